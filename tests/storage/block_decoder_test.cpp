// The body decoder against hand-built streams: the one-symbol forms, a block without
// matches, codes that need the overflow trees, copies pending across calls, and every
// check that turns hostile input into kBadTable. Then cut and damaged real bodies.
#include "storage/block_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec_support.h"
#include "storage/codec.h"

namespace kelmor {
namespace {

std::string as_text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// 'A' four times as a one-symbol C code: nothing at all is sent per item.
std::vector<uint8_t> one_symbol_stream(unsigned symbol, unsigned items) {
  TestBitWriter w;
  w.bits(16, items);   // item count N
  w.bits(5, 0);        // T count 0: one T symbol ...
  w.bits(5, 0);        // ... which is 0 (unused)
  w.bits(9, 0);        // C count 0: one C symbol ...
  w.bits(9, symbol);   // ... this one
  w.bits(4, 0);        // P count 0: one P symbol ...
  w.bits(4, 0);        // ... distance bit length 0
  return w.finish();   // the items take no bits
}

TEST(BlockDecoder, DecodesTheOneSymbolForm) {
  DecodedBody out = decode_body(one_symbol_stream('A', 4), 4);
  ASSERT_EQ(out.status, DecodeStatus::kOk);
  EXPECT_EQ(as_text(out.content), "AAAA");
}

// A one-symbol match code whose copies start before any output: they read the
// zero-filled window, never the caller's buffer or memory outside the window.
TEST(BlockDecoder, CopiesFromTheZeroFilledWindowBeforeAnyOutput) {
  std::vector<uint8_t> body = one_symbol_stream(256 + 4, 3);  // length 7, distance 1
  BodyDecoderPtr decoder = decoder_start(body.data(), static_cast<uint32_t>(body.size()));
  uint8_t window[2048];
  std::fill(std::begin(window), std::end(window), 0xEE);
  ASSERT_EQ(decoder_decode(*decoder, 21, window), DecodeStatus::kOk);
  EXPECT_EQ(std::vector<uint8_t>(window, window + 21), std::vector<uint8_t>(21, 0));
}

// "ABBA" with a two-symbol C code (A = 0, B = 1) and no match: P goes as 0, 0.
TEST(BlockDecoder, DecodesABlockWithoutMatches) {
  TestBitWriter w;
  w.bits(16, 4);  // N = 4
  // T lengths: symbol 2 (long zero run) and symbol 3 (length 1), one bit each.
  w.bits(5, 4);   // T count 4
  w.length(0);    // T[0]
  w.length(0);    // T[1]
  w.length(1);    // T[2]
  w.bits(2, 0);   // no zeros at positions 3-5
  w.length(1);    // T[3]
  // C lengths, coded with T: 2 -> 0, 3 -> 1.
  w.bits(9, 67);  // C count: symbols 0-66
  w.bits(1, 0);   // T 2: a run of 20 + ...
  w.bits(9, 45);  // ... 45 = 65 zeros (symbols 0-64)
  w.bits(1, 1);   // T 3: 'A' has length 1
  w.bits(1, 1);   // T 3: 'B' has length 1
  w.bits(4, 0);   // P count 0 ...
  w.bits(4, 0);   // ... symbol 0
  w.bits(4, 0b0110);  // A B B A
  DecodedBody out = decode_body(w.finish(), 4);
  ASSERT_EQ(out.status, DecodeStatus::kOk);
  EXPECT_EQ(as_text(out.content), "ABBA");
}

// C lengths 1, 2, ..., 15, 16, 16 for 'A'..'Q': 'O', 'P' and 'Q' have codes of 15 and
// 16 bits, so they are found through the overflow tree below the 12-bit table.
TEST(BlockDecoder, DecodesSixteenBitCodesThroughTheOverflowTree) {
  TestBitWriter w;
  w.bits(16, 5);  // N = 5
  // T lengths: symbols 2-16 four bits, 17 and 18 five bits (15/16 + 2/32 = 1).
  w.bits(5, 19);  // T count 19
  w.length(0);    // T[0]
  w.length(0);    // T[1]
  w.length(4);    // T[2]
  w.bits(2, 0);   // no zeros follow
  for (int t = 3; t <= 16; ++t) w.length(4);
  w.length(5);    // T[17]
  w.length(5);    // T[18]
  // T codes: symbol t (2-16) = t - 2 in 4 bits; 17 = 11110, 18 = 11111.
  w.bits(9, 82);  // C count: symbols 0-81
  w.bits(4, 0);   // T 2: run of 20 + ...
  w.bits(9, 45);  // ... 45 = 65 zeros
  for (unsigned len = 1; len <= 14; ++len) w.bits(4, len);  // T len + 2: 'A'..'N'
  w.bits(5, 0b11110);  // T 17: 'O' length 15
  w.bits(5, 0b11111);  // T 18: 'P' length 16
  w.bits(5, 0b11111);  // T 18: 'Q' length 16
  w.bits(4, 0);   // P count 0 ...
  w.bits(4, 0);   // ... symbol 0
  // Canonical C codes: length L (1-15) is L-1 ones and a zero; 'P' = FFFE, 'Q' = FFFF.
  w.bits(16, 0xFFFF);  // Q
  w.bits(16, 0xFFFE);  // P
  w.bits(15, 0x7FFE);  // O
  w.bits(1, 0);        // A
  w.bits(2, 0b10);     // B
  DecodedBody out = decode_body(w.finish(), 5);
  ASSERT_EQ(out.status, DecodeStatus::kOk);
  EXPECT_EQ(as_text(out.content), "QPOAB");
}

// P lengths 1, 2, ..., 11, 11: distance bit lengths 8-11 have codes longer than the
// 8-bit table. "ab", a copy of 3 at distance 2, a copy of 3 at distance 601 (zeros).
TEST(BlockDecoder, DecodesLongDistanceCodesThroughTheOverflowTree) {
  TestBitWriter w;
  w.bits(16, 4);  // N = 4
  // T: symbol 2 one bit (0), 3 and 4 two bits (10, 11).
  w.bits(5, 5);   // T count 5
  w.length(0);    // T[0]
  w.length(0);    // T[1]
  w.length(1);    // T[2]
  w.bits(2, 0);   // no zeros follow
  w.length(2);    // T[3]
  w.length(2);    // T[4]
  // C: 'a' and 'b' length 2, symbol 256 (copy of 3) length 1.
  w.bits(9, 257);     // C count: symbols 0-256
  w.bits(1, 0);       // T 2: run of 20 + ...
  w.bits(9, 77);      // ... 77 = 97 zeros
  w.bits(2, 0b11);    // T 4: 'a' length 2
  w.bits(2, 0b11);    // T 4: 'b' length 2
  w.bits(1, 0);       // T 2: run of 20 + ...
  w.bits(9, 137);     // ... 137 = 157 zeros (99-255)
  w.bits(2, 0b10);    // T 3: symbol 256 length 1
  // P lengths, no special position.
  w.bits(4, 12);  // P count 12
  for (unsigned len = 1; len <= 11; ++len) w.length(len);
  w.length(11);
  // C codes: 256 = 0, 'a' = 10, 'b' = 11. P code of bit length b (0-10): b ones and a zero.
  w.bits(2, 0b10);     // 'a'
  w.bits(2, 0b11);     // 'b'
  w.bits(1, 0);        // copy of 3 ...
  w.bits(2, 0b10);     // ... P 1: distance code 1
  w.bits(1, 0);        // copy of 3 ...
  w.bits(11, 0x7FE);   // ... P 10: distance code 512 + ...
  w.bits(9, 88);       // ... 88 = 600
  DecodedBody out = decode_body(w.finish(), 8);
  ASSERT_EQ(out.status, DecodeStatus::kOk);
  EXPECT_EQ(out.content, (std::vector<uint8_t>{'a', 'b', 'a', 'b', 'a', 0, 0, 0}));
}

// 'x', then `copies` copies of 255 at distance 1: 1 + 255 * copies bytes of 'x'.
std::vector<uint8_t> long_copies_stream(unsigned copies) {
  TestBitWriter w;
  w.bits(16, 1 + copies);  // N
  w.bits(5, 4);    // T count 4
  w.length(0);     // T[0]
  w.length(0);     // T[1]
  w.length(1);     // T[2]
  w.bits(2, 0);    // no zeros follow
  w.length(1);     // T[3]
  w.bits(9, 509);  // C count: all symbols
  w.bits(1, 0);    // T 2: run of 20 + ...
  w.bits(9, 100);  // ... 100 = 120 zeros
  w.bits(1, 1);    // T 3: 'x' length 1
  w.bits(1, 0);    // T 2: run of 20 + ...
  w.bits(9, 367);  // ... 367 = 387 zeros (121-507)
  w.bits(1, 1);    // T 3: 508 (copy of 255) length 1
  w.bits(4, 0);    // P count 0 ...
  w.bits(4, 0);    // ... symbol 0: distance code 0
  w.bits(1, 0);    // 'x'
  for (unsigned i = 0; i < copies; ++i) w.bits(1, 1);  // copy of 255
  return w.finish();
}

TEST(BlockDecoder, ProducesExactly2048BytesInOneCallAndKeepsTheRestPending) {
  std::vector<uint8_t> body = long_copies_stream(9);  // 2296 bytes
  BodyDecoderPtr decoder = decoder_start(body.data(), static_cast<uint32_t>(body.size()));
  uint8_t window[2048];
  ASSERT_EQ(decoder_decode(*decoder, 2048, window), DecodeStatus::kOk);
  EXPECT_EQ(std::vector<uint8_t>(window, window + 2048), std::vector<uint8_t>(2048, 'x'));
  std::fill(std::begin(window), std::end(window), 0);
  ASSERT_EQ(decoder_decode(*decoder, 248, window), DecodeStatus::kOk);
  EXPECT_EQ(std::vector<uint8_t>(window, window + 248), std::vector<uint8_t>(248, 'x'));
  EXPECT_EQ(window[248], 0) << "nothing beyond the count is written";
}

// Content of 2100 bytes whose last copy runs past the end: the last call asks for 52
// bytes and the rest of the copy is dropped.
TEST(BlockDecoder, EndsWithAShortCallThatDropsTheRestOfACopy) {
  DecodedBody out = decode_body(long_copies_stream(9), 2100);
  ASSERT_EQ(out.status, DecodeStatus::kOk);
  EXPECT_EQ(out.content, std::vector<uint8_t>(2100, 'x'));
}

TEST(BlockDecoder, CarriesACopyAcrossCallsOfAnySize) {
  for (unsigned chunk : {1u, 7u, 254u, 255u, 256u, 2047u}) {
    DecodedBody out = decode_body(long_copies_stream(9), 2296, chunk);
    ASSERT_EQ(out.status, DecodeStatus::kOk) << "chunk " << chunk;
    EXPECT_EQ(out.content, std::vector<uint8_t>(2296, 'x')) << "chunk " << chunk;
  }
}

// Valid T header (symbols 2 and 3, one bit each) for streams that then go wrong.
void write_small_t_header(TestBitWriter& w) {
  w.bits(5, 4);   // T count 4
  w.length(0);
  w.length(0);
  w.length(1);
  w.bits(2, 0);
  w.length(1);
}

struct BadStream {
  const char* what;
  void (*write)(TestBitWriter& w);
  DecodeFault fault;
};

const BadStream kBadStreams[] = {
    {"an empty body reads as a block of 0 items", [](TestBitWriter&) {}, DecodeFault::kEmptyBlock},
    {"item count 0", [](TestBitWriter& w) { w.bits(16, 0); w.bits(16, 0xFFFF); }, DecodeFault::kEmptyBlock},
    {"T count 20", [](TestBitWriter& w) { w.bits(16, 1); w.bits(5, 20); }, DecodeFault::kCountTooLarge},
    {"T one-symbol 19",
     [](TestBitWriter& w) { w.bits(16, 1); w.bits(5, 0); w.bits(5, 19); }, DecodeFault::kSymbolTooLarge},
    {"T length 17",
     [](TestBitWriter& w) {
       w.bits(16, 1);
       w.bits(5, 2);
       w.length(17);  // 13 ones and a zero
       w.length(1);
     },
     DecodeFault::kLengthTooLong},
    {"T length of 16 one-bits",
     [](TestBitWriter& w) { w.bits(16, 1); w.bits(5, 2); w.bits(16, 0xFFFF); }, DecodeFault::kLengthTooLong},
    {"T zeros after position 3 pass the count",
     [](TestBitWriter& w) {
       w.bits(16, 1);
       w.bits(5, 4);
       w.length(1);
       w.length(1);
       w.length(0);
       w.bits(2, 2);  // two zeros, but only one length is left
     },
     DecodeFault::kRunPastEnd},
    {"T code over-full",
     [](TestBitWriter& w) {
       w.bits(16, 1);
       w.bits(5, 4);
       w.length(1);
       w.length(1);
       w.length(1);
       w.bits(2, 0);
       w.length(0);
     },
     DecodeFault::kIncompleteCode},
    {"T code incomplete",
     [](TestBitWriter& w) {
       w.bits(16, 1);
       w.bits(5, 4);
       w.length(0);
       w.length(0);
       w.length(1);
       w.bits(2, 0);
       w.length(2);
     },
     DecodeFault::kIncompleteCode},
    {"C count 510",
     [](TestBitWriter& w) { w.bits(16, 1); write_small_t_header(w); w.bits(9, 510); }, DecodeFault::kCountTooLarge},
    {"C one-symbol 509",
     [](TestBitWriter& w) { w.bits(16, 1); w.bits(5, 0); w.bits(5, 0); w.bits(9, 0); w.bits(9, 509); },
     DecodeFault::kSymbolTooLarge},
    {"C lengths from a one-symbol T of 0 are all zero",
     [](TestBitWriter& w) { w.bits(16, 1); w.bits(5, 0); w.bits(5, 0); w.bits(9, 40); },
     DecodeFault::kIncompleteCode},
    {"C run of 20 + 9 bits passes the count",
     [](TestBitWriter& w) {
       w.bits(16, 1);
       write_small_t_header(w);
       w.bits(9, 30);
       w.bits(1, 0);  // T 2: 20 + ...
       w.bits(9, 11);  // ... 11 = 31 zeros > 30
     },
     DecodeFault::kRunPastEnd},
    {"C run of 3 + 4 bits passes the count",
     [](TestBitWriter& w) {
       w.bits(16, 1);
       w.bits(5, 0);
       w.bits(5, 1);  // one-symbol T: every T symbol is 1 (a short zero run)
       w.bits(9, 10);
       w.bits(4, 15);  // 18 zeros > 10
     },
     DecodeFault::kRunPastEnd},
    {"C code with one length of 1",
     [](TestBitWriter& w) {
       w.bits(16, 1);
       write_small_t_header(w);
       w.bits(9, 1);
       w.bits(1, 1);  // T 3: symbol 0 length 1, and nothing else
     },
     DecodeFault::kIncompleteCode},
    {"P count 13",
     [](TestBitWriter& w) {
       w.bits(16, 1);
       w.bits(5, 0);
       w.bits(5, 0);
       w.bits(9, 0);
       w.bits(9, 'a');
       w.bits(4, 13);
     },
     DecodeFault::kCountTooLarge},
    {"P one-symbol 12",
     [](TestBitWriter& w) {
       w.bits(16, 1);
       w.bits(5, 0);
       w.bits(5, 0);
       w.bits(9, 0);
       w.bits(9, 'a');
       w.bits(4, 0);
       w.bits(4, 12);
     },
     DecodeFault::kSymbolTooLarge},
    {"P code over-full",
     [](TestBitWriter& w) {
       w.bits(16, 1);
       w.bits(5, 0);
       w.bits(5, 0);
       w.bits(9, 0);
       w.bits(9, 'a');
       w.bits(4, 3);
       w.length(1);
       w.length(1);
       w.length(2);
     },
     DecodeFault::kIncompleteCode},
    {"P zeros are not inserted after position 3",
     [](TestBitWriter& w) {
       w.bits(16, 1);
       w.bits(5, 0);
       w.bits(5, 0);
       w.bits(9, 0);
       w.bits(9, 'a');
       w.bits(4, 4);
       w.length(1);
       w.length(2);
       w.length(3);
       // P has no special position: 11 starts the fourth length (110 = 6), which leaves
       // the code incomplete. Read as a count of zeros it would pass the count instead.
       w.bits(2, 3);
       w.length(3);
     },
     DecodeFault::kIncompleteCode},
};

TEST(BlockDecoder, RefusesHostileHeadersWithTheCheckThatFired) {
  for (const BadStream& s : kBadStreams) {
    TestBitWriter w;
    s.write(w);
    std::vector<uint8_t> body = w.finish();
    BodyDecoderPtr decoder = decoder_start(body.data(), static_cast<uint32_t>(body.size()));
    uint8_t window[2048];
    EXPECT_EQ(decoder_decode(*decoder, 10, window), DecodeStatus::kBadTable) << s.what;
    EXPECT_EQ(decoder_fault(*decoder), s.fault) << s.what;
    EXPECT_EQ(decoder_decode(*decoder, 10, window), DecodeStatus::kBadTable) << s.what << ": stays failed";
  }
}

// A second block header is read once the first block's items are used up; a body that
// ends there reads zeros, which make an empty block.
TEST(BlockDecoder, ReadsTheNextBlockAfterTheItemCountRunsOut) {
  std::vector<uint8_t> body = one_symbol_stream('A', 2);
  BodyDecoderPtr decoder = decoder_start(body.data(), static_cast<uint32_t>(body.size()));
  uint8_t window[2048];
  EXPECT_EQ(decoder_decode(*decoder, 2, window), DecodeStatus::kOk);
  EXPECT_EQ(decoder_decode(*decoder, 1, window), DecodeStatus::kBadTable);
  EXPECT_EQ(decoder_fault(*decoder), DecodeFault::kEmptyBlock);

  // Two one-symbol blocks back to back: the second header follows the first block's
  // last item (which takes no bits) without any alignment.
  TestBitWriter w;
  w.bits(16, 2);
  w.bits(5, 0);
  w.bits(5, 0);
  w.bits(9, 0);
  w.bits(9, 'A');
  w.bits(4, 0);
  w.bits(4, 0);
  w.bits(16, 3);  // second block
  w.bits(5, 0);
  w.bits(5, 0);
  w.bits(9, 0);
  w.bits(9, 'B');
  w.bits(4, 0);
  w.bits(4, 0);
  DecodedBody two = decode_body(w.finish(), 5);
  ASSERT_EQ(two.status, DecodeStatus::kOk);
  EXPECT_EQ(as_text(two.content), "AABBB");
}

TEST(BlockDecoder, StopsOrDecodesButNeverCrashesOnACutBody) {
  std::vector<uint8_t> content = random_from_alphabet(1848, 5, 20);
  for (int i = 0; i < 1848; i += 3) content[i] = ' ';
  CompressResult packed = compress_body(content.data(), 1848);
  ASSERT_GT(packed.body.size(), 100u);
  int failed = 0;
  for (size_t cut = 0; cut < packed.body.size(); ++cut) {
    std::vector<uint8_t> body(packed.body.begin(), packed.body.begin() + cut);
    DecodedBody out = decode_body(body, 1848);
    if (out.status == DecodeStatus::kBadTable) ++failed;
    if (cut <= packed.body.size() / 2) {
      EXPECT_FALSE(out.status == DecodeStatus::kOk && out.content == content) << "cut at " << cut;
    }
  }
  EXPECT_GT(failed, 0) << "some cut should end in the checks";
}

TEST(BlockDecoder, StopsOrDecodesButNeverCrashesOnFlippedBits) {
  std::vector<uint8_t> content = event_like_text(620, 3);
  CompressResult packed = compress_body(content.data(), 620);
  int failed = 0, wrong = 0;
  for (size_t bit = 0; bit < packed.body.size() * 8; ++bit) {
    std::vector<uint8_t> body = packed.body;
    body[bit / 8] ^= static_cast<uint8_t>(0x80u >> (bit % 8));
    DecodedBody out = decode_body(body, 620, 100);
    if (out.status == DecodeStatus::kBadTable) {
      ++failed;
    } else if (out.content != content) {
      ++wrong;
    }
  }
  EXPECT_GT(failed, 0);
  EXPECT_GT(wrong, 0) << "with no checksum, many flips decode to other content";
}

TEST(BlockDecoder, SurvivesRandomGarbage) {
  int ok = 0;
  for (uint32_t seed = 0; seed < 3000; ++seed) {
    std::vector<uint8_t> body = random_bytes(seed % 300, seed);
    if (body.size() >= 2 && seed % 2 == 0) {
      body[0] = 0;  // small item counts, so that tables are reached more often
    }
    DecodedBody out = decode_body(body, 3000, 1000);
    if (out.status == DecodeStatus::kOk) ++ok;
    EXPECT_LE(out.content.size(), 3000u);
  }
  EXPECT_LT(ok, 3000);
}

}  // namespace
}  // namespace kelmor
