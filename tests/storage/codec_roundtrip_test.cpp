// Round trips through compress_body and the decoder: structured, random and boundary
// lengths, in whole windows and in small chunks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec_support.h"
#include "storage/bit_io.h"
#include "storage/codec.h"
#include "storage/lzss_encoder.h"

namespace kelmor {
namespace {

void expect_round_trip(const std::vector<uint8_t>& content, const std::string& what, unsigned chunk = 2048) {
  CompressResult packed = compress_body(content.data(), static_cast<uint32_t>(content.size()));
  EXPECT_FALSE(packed.too_large) << what;
  DecodedBody back = decode_body(packed.body, static_cast<uint32_t>(content.size()), chunk);
  ASSERT_EQ(back.status, DecodeStatus::kOk) << what;
  EXPECT_TRUE(back.content == content) << what << " (size " << content.size() << ")";
}

TEST(CodecRoundTrip, GivesBackStructuredContent) {
  std::vector<uint8_t> all_values(256);
  for (unsigned i = 0; i < 256; ++i) all_values[i] = static_cast<uint8_t>(i);
  std::vector<uint8_t> all_values_repeated;
  for (int i = 0; i < 40; ++i) all_values_repeated.insert(all_values_repeated.end(), all_values.begin(), all_values.end());
  expect_round_trip(std::vector<uint8_t>(1848, ' '), "1848 blanks");
  expect_round_trip(std::vector<uint8_t>(1848, 0), "1848 zeros");
  expect_round_trip(all_values, "all 256 values once");
  expect_round_trip(all_values_repeated, "all 256 values, 40 times");
  expect_round_trip(event_like_text(1848, 1), "event text");
  expect_round_trip(event_like_text(620, 2), "address text");
}

}  // namespace
}  // namespace kelmor

namespace kelmor {
namespace {

// Lengths around the window (2048), the first read (2303 = window + longest match),
// a block buffer's worth of items, and inputs that slide the window many times.
TEST(CodecRoundTrip, GivesBackEveryBoundaryLength) {
  const uint32_t kLengths[] = {0, 1, 2, 3, 4, 255, 256, 257, 2047, 2048, 2049, 2302, 2303, 2304,
                               4095, 4096, 4097, 6399, 10000, 16384, 40000};
  for (uint32_t n : kLengths) {
    expect_round_trip(std::vector<uint8_t>(n, 'x'), "one byte value, length " + std::to_string(n));
    expect_round_trip(event_like_text(n, n), "text, length " + std::to_string(n));
    expect_round_trip(random_from_alphabet(n, n, 4), "4-letter random, length " + std::to_string(n));
    expect_round_trip(random_bytes(n, n), "random bytes, length " + std::to_string(n));
  }
}

// Small alphabets make deep trees, many splits and many full-length matches.
TEST(CodecRoundTrip, GivesBackASeededRandomCorpus) {
  for (uint32_t seed = 1; seed <= 120; ++seed) {
    uint32_t size = (seed * 2654435761u) % 10001;
    unsigned alphabet = 1 + seed % 7 * (seed % 3 == 0 ? 40 : 1);
    expect_round_trip(random_from_alphabet(size, seed, alphabet),
                      "seed " + std::to_string(seed) + " alphabet " + std::to_string(alphabet));
  }
}

// Periodic content with long and short periods: matches of every length, the
// lazy step taking over, replacements of full-length leaves.
TEST(CodecRoundTrip, GivesBackPeriodicContent) {
  for (unsigned period : {1u, 2u, 3u, 7u, 100u, 254u, 255u, 256u, 257u, 1000u, 2047u, 2048u, 2049u, 3000u}) {
    std::vector<uint8_t> base = random_bytes(period, period);
    std::vector<uint8_t> content;
    while (content.size() < 12000) content.insert(content.end(), base.begin(), base.end());
    expect_round_trip(content, "period " + std::to_string(period));
  }
}

TEST(CodecRoundTrip, DecodesInSmallChunks) {
  std::vector<uint8_t> content = event_like_text(5000, 7);
  for (int i = 0; i < 200; ++i) content[1000 + i * 17] = static_cast<uint8_t>(i);
  for (unsigned chunk : {1u, 2u, 3u, 16u, 255u, 1000u, 2047u}) {
    expect_round_trip(content, "chunk " + std::to_string(chunk), chunk);
  }
}

}  // namespace
}  // namespace kelmor

namespace kelmor {
namespace {

// Found by the fuzzers: a match at distance 2045 has its source 3 bytes ahead of its
// destination in the 2048-byte window, so the two ranges overlap although no byte of
// the copy depends on another. The decoder copied them with memcpy.
TEST(CodecRoundTrip, CopiesWhoseSourceLiesJustAheadInTheWindow) {
  for (unsigned distance : {2041u, 2045u, 2046u, 2047u}) {
    std::vector<uint8_t> content = random_bytes(4000, distance);
    std::copy(content.begin() + 100, content.begin() + 140, content.begin() + 100 + distance);
    CompressResult packed = compress_body(content.data(), 4000);
    std::vector<EncoderItem> items;
    lzss_compress(content.data(), 4000, BitWriter::kNoLimit, &items);
    bool far = false;
    for (const EncoderItem& it : items) far = far || (it.code >= 256 && it.distance_code + 1u == distance);
    EXPECT_TRUE(far) << "the content should make a copy at distance " << distance;
    expect_round_trip(content, "copy at distance " + std::to_string(distance));
    expect_round_trip(content, "copy at distance " + std::to_string(distance) + ", chunks of 7", 7);
  }
}

}  // namespace
}  // namespace kelmor
