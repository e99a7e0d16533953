// The Huffman stage: exact bits for small bodies, codes of 16 bits, blocks cut at the
// buffer size, the buffer shrinking when memory is short, and the out-of-memory stop.
#include "storage/block_encoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "codec_support.h"
#include "platform/exit.h"
#include "platform/headless_console.h"
#include "storage/codec.h"
#include "storage/lzss_encoder.h"

namespace kelmor {
namespace {

std::vector<uint8_t> bytes_of(const char* text) { return std::vector<uint8_t>(text, text + std::strlen(text)); }

TEST(BlockEncoder, SendsOneByteInTheOneSymbolForm) {
  TestBitWriter w;
  w.bits(16, 1);    // N = 1
  w.bits(5, 0);     // T count 0 ...
  w.bits(5, 0);     // ... symbol 0
  w.bits(9, 0);     // C count 0 ...
  w.bits(9, 'A');   // ... the one symbol
  w.bits(4, 0);     // P count 0 ...
  w.bits(4, 0);     // ... symbol 0
  w.bits(7, 0);     // the item takes no bits; 7 zero bits end the body
  std::vector<uint8_t> expected = w.finish();
  expected.pop_back();  // only whole bytes: 59 bits leave 3 unwritten
  std::vector<uint8_t> content = bytes_of("A");
  EXPECT_EQ(hex(compress_body(content.data(), 1).body), hex(expected));
}

TEST(BlockEncoder, SendsAnEmptyContentAsOneEmptyBlock) {
  CompressResult packed = compress_body(nullptr, 0);
  EXPECT_EQ(hex(packed.body), "00000000000000");  // 16 + 5 + 5 + 9 + 9 + 4 + 4 + 7 zero bits
  EXPECT_FALSE(packed.too_large);
}

// No match in "ABBA": two one-bit C codes, and the P lengths go as 0, 0.
TEST(BlockEncoder, SendsABlockWithoutMatchesWithAnEmptyPCode) {
  TestBitWriter w;
  w.bits(16, 4);  // N = 4
  w.bits(5, 4);   // T count 4: T symbols 2 (a run of 65 zeros) and 3 (length 1)
  w.length(0);    // T[0]
  w.length(0);    // T[1]
  w.length(1);    // T[2]
  w.bits(2, 0);   // no zeros at positions 3-5
  w.length(1);    // T[3]
  w.bits(9, 67);  // C count 67
  w.bits(1, 0);   // T 2: 20 + ...
  w.bits(9, 45);  // ... 45 zeros
  w.bits(1, 1);   // 'A' length 1
  w.bits(1, 1);   // 'B' length 1
  w.bits(4, 0);   // P count 0 ...
  w.bits(4, 0);   // ... symbol 0
  w.bits(4, 0b0110);  // A B B A
  w.bits(7, 0);
  std::vector<uint8_t> expected = w.finish();
  if (w.used_bits != 0) expected.pop_back();
  std::vector<uint8_t> content = bytes_of("ABBA");
  EXPECT_EQ(hex(compress_body(content.data(), 4).body), hex(expected));
}

struct Encoded {
  std::vector<uint8_t> body;
  uint8_t c_len[kCSymbols];
  uint32_t buffer_size;
};

Encoded encode_items(const std::vector<EncoderItem>& items) {
  BlockEncoder e;
  block_encoder_start(e, BitWriter::kNoLimit);
  Encoded out{};
  out.buffer_size = e.buffer_size;
  for (const EncoderItem& it : items) block_encoder_output(e, it.code, it.distance_code);
  block_encoder_end(e);
  std::copy(std::begin(e.c_len), std::end(e.c_len), out.c_len);
  out.body = std::move(e.out.bytes);
  return out;
}

// Literal frequencies 1, 1, 2, 3, 5, ... for 19 literals make a tree 18 levels deep:
// the code is cut to 16 bits, and the rarest literals go through the decoder's
// overflow tree.
TEST(BlockEncoder, LimitsCodesTo16BitsAndTheDecoderReadsThem) {
  std::vector<EncoderItem> items;
  std::vector<uint8_t> content;
  unsigned a = 1, b = 1;
  for (unsigned symbol = 0; symbol < 19; ++symbol) {
    for (unsigned i = 0; i < a; ++i) content.push_back(static_cast<uint8_t>('A' + symbol));
    unsigned c = a + b;
    a = b;
    b = c;
  }
  ASSERT_LT(content.size(), 16000u);
  // Interleave so that the decoder meets long and short codes in turn.
  for (size_t i = 0; i < content.size(); ++i) std::swap(content[i], content[(i * 7919) % content.size()]);
  for (uint8_t byte : content) items.push_back({byte, 0});
  Encoded enc = encode_items(items);
  unsigned longest = 0;
  for (uint8_t len : enc.c_len) longest = std::max<unsigned>(longest, len);
  EXPECT_EQ(longest, 16u);
  DecodedBody out = decode_body(enc.body, static_cast<uint32_t>(content.size()));
  ASSERT_EQ(out.status, DecodeStatus::kOk);
  EXPECT_TRUE(out.content == content);
}

// Every item as a literal byte sequence for decoding comparisons.
std::vector<uint8_t> expand(const std::vector<EncoderItem>& items) {
  std::vector<uint8_t> out;
  for (const EncoderItem& it : items) {
    if (it.code < 256) {
      out.push_back(static_cast<uint8_t>(it.code));
    } else {
      size_t from = out.size() - it.distance_code - 1;
      for (unsigned k = 0; k < it.code - kLengthSymbolBase; ++k) out.push_back(out[from + k]);
    }
  }
  return out;
}

unsigned first_block_items(const std::vector<uint8_t>& body) { return (unsigned{body[0]} << 8) | body[1]; }

// Matches fill the buffer fastest. A block is sent when a new group of eight would
// start at or past 16384 - 24: the first group takes 17 bytes (4 literals, 4 matches),
// the next ones 25, so groups start at 17, 42, ..., 16342, and the one due at 16367
// opens the second block. The first block holds 655 groups.
TEST(BlockEncoder, SendsABlockWhenTheBufferIsNearlyFull) {
  std::vector<EncoderItem> items;
  for (int i = 0; i < 4; ++i) items.push_back({static_cast<uint16_t>('a' + i), 0});
  for (int i = 0; i < 12000; ++i) {
    items.push_back({static_cast<uint16_t>(256 + i % 5), static_cast<uint16_t>(i % 4)});
  }
  Encoded enc = encode_items(items);
  EXPECT_EQ(enc.buffer_size, 16384u);
  EXPECT_EQ(first_block_items(enc.body), 655u * 8);
  DecodedBody out = decode_body(enc.body, static_cast<uint32_t>(expand(items).size()));
  ASSERT_EQ(out.status, DecodeStatus::kOk);
  EXPECT_TRUE(out.content == expand(items));
}

std::vector<std::size_t> g_tried;
std::size_t g_refuse_above = 0;

bool refuse_large(std::size_t bytes) {
  g_tried.push_back(bytes);
  return bytes > g_refuse_above;
}

class BlockEncoderMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_tried.clear();
    g_codec_memory.refuse = refuse_large;
    clear_exit_handlers();
    (void)take_stop_texts();
  }
  void TearDown() override { g_codec_memory = CodecMemory{}; }
};

TEST_F(BlockEncoderMemoryTest, ShrinksTheBlockBufferByNineTenthsWhileMemoryIsShort) {
  g_refuse_above = 5000;
  std::vector<EncoderItem> items;
  for (int i = 0; i < 5000; ++i) items.push_back({static_cast<uint16_t>(i * 7 % 256), 0});
  Encoded enc = encode_items(items);
  EXPECT_EQ(g_tried, (std::vector<std::size_t>{16384, 14742, 13266, 11934, 10737, 9657, 8685, 7812, 7029,
                                               6318, 5679, 5103, 4590}));
  EXPECT_EQ(enc.buffer_size, 4590u);
  EXPECT_LT(first_block_items(enc.body), 5000u) << "the small buffer cuts more blocks";
  DecodedBody out = decode_body(enc.body, 5000);
  ASSERT_EQ(out.status, DecodeStatus::kOk);
  EXPECT_TRUE(out.content == expand(items));
}

TEST_F(BlockEncoderMemoryTest, StopsBelow4096Bytes) {
  g_refuse_above = 4000;
  HeadlessConsole console;
  int code = run_headless(console, [] {
    BlockEncoder e;
    block_encoder_start(e, BitWriter::kNoLimit);
  });
  EXPECT_EQ(code, 1);
  EXPECT_EQ(g_tried.back(), 4131u) << "4131 is tried; 3717 is below the floor";
  EXPECT_NE(console.screen_text().find("HES - Out of memory."), std::string::npos);
  EXPECT_EQ(take_stop_texts(), "HES - Out of memory.\n");
}

}  // namespace
}  // namespace kelmor
