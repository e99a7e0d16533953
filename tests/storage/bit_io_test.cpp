// Bit output and input: most significant bit first, the byte limit that marks a body
// too large, and zero bits past the end of a body without reading past it.
#include "storage/bit_io.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "codec_support.h"

namespace kelmor {
namespace {

TEST(BitWriter, FillsBytesFromTheTopBit) {
  BitWriter out;
  out.put(1, 1);        // 1
  out.put(3, 0b010);    // 010
  out.put(16, 0xABCD);  // 1010 1011 1100 1101
  out.put(7, 0);        // pads the last partial byte
  // 1010 1010 1011 1100 1101 000|0 000 (the last bit is still pending)
  EXPECT_EQ(hex(out.bytes), "aabcd0");
  EXPECT_EQ(out.pending_count, 3u);
  EXPECT_FALSE(out.too_large);
}

TEST(BitWriter, IgnoresBitsAboveTheCount) {
  BitWriter out;
  out.put(4, 0xFFF5);  // only 0101 counts
  out.put(4, 0x1A);    // only 1010
  EXPECT_EQ(hex(out.bytes), "5a");
}

TEST(BitWriter, KeepsBytesUpToTheLimitThenMarksTooLarge) {
  BitWriter out;
  out.limit = 2;
  out.put(16, 0x1234);
  EXPECT_FALSE(out.too_large) << "reaching the limit exactly is not yet too large";
  out.put(8, 0x56);
  EXPECT_TRUE(out.too_large);
  out.put(16, 0x789A);
  EXPECT_EQ(hex(out.bytes), "1234") << "nothing is written once the limit was reached";
}

TEST(BitWriter, WithALimitOfZeroWritesNothing) {
  BitWriter out;
  out.limit = 0;
  out.put(7, 0);
  EXPECT_FALSE(out.too_large);
  out.put(1, 0);
  EXPECT_TRUE(out.too_large);
  EXPECT_TRUE(out.bytes.empty());
}

TEST(BitReader, ReadsFromTheTopBitAcrossBytes) {
  const uint8_t body[] = {0xAA, 0xBC, 0xD0};
  BitReader in;
  in.start(body, sizeof body);
  EXPECT_EQ(in.get(1), 1u);
  EXPECT_EQ(in.get(3), 0b010u);
  EXPECT_EQ(in.peek(16), 0xABCDu);
  EXPECT_EQ(in.get(16), 0xABCDu);
  EXPECT_EQ(in.get(4), 0u);
  EXPECT_EQ(in.get(0), 0u);
}

TEST(BitReader, SuppliesZeroBitsPastTheEndWithoutReadingThere) {
  // A heap block of exactly the body's size, so that a read past it shows under ASan.
  std::unique_ptr<uint8_t[]> body(new uint8_t[3]{0xFF, 0xFF, 0xFF});
  BitReader in;
  in.start(body.get(), 3);
  EXPECT_EQ(in.get(16), 0xFFFFu);
  EXPECT_EQ(in.get(12), 0xFF0u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(in.get(16), 0u);
  EXPECT_EQ(in.next_byte, 3u);
}

TEST(BitReader, ReadsAnEmptyBodyAsZeros) {
  BitReader in;
  in.start(nullptr, 0);
  EXPECT_EQ(in.get(16), 0u);
  EXPECT_EQ(in.next_byte, 0u);
}

TEST(BitIo, ReaderGivesBackWhatTheWriterPut) {
  struct Field {
    unsigned count, value;
  };
  std::vector<Field> fields;
  uint32_t x = 12345;
  for (int i = 0; i < 500; ++i) {
    x = x * 1103515245u + 12345u;
    unsigned count = (x >> 8) % 17;
    fields.push_back({count, count == 0 ? 0 : (x >> 12) & ((1u << count) - 1)});
  }
  BitWriter out;
  for (const Field& f : fields) out.put(f.count, f.value);
  out.put(7, 0);
  BitReader in;
  in.start(out.bytes.data(), static_cast<uint32_t>(out.bytes.size()));
  for (size_t i = 0; i < fields.size(); ++i) {
    ASSERT_EQ(in.get(fields[i].count), fields[i].value) << "field " << i;
  }
}

}  // namespace
}  // namespace kelmor
