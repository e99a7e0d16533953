// The LZSS stage: its items against a brute-force parse with the same rules (longest
// match, most recent among equals, one lazy step, lengths cut at the end), the known
// sequences, the working memory per member, the cap, and the out-of-memory stop.
#include "storage/lzss_encoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "codec_support.h"
#include "platform/exit.h"
#include "platform/headless_console.h"
#include "storage/bit_io.h"
#include "storage/codec_memory.h"

namespace kelmor {
namespace {

std::vector<EncoderItem> items_of(const std::vector<uint8_t>& content) {
  std::vector<EncoderItem> items;
  CompressResult r = lzss_compress(content.data(), static_cast<uint32_t>(content.size()), BitWriter::kNoLimit, &items);
  EXPECT_FALSE(r.too_large);
  return items;
}

std::vector<EncoderItem> items_of(const char* text) {
  return items_of(std::vector<uint8_t>(text, text + std::strlen(text)));
}

EncoderItem literal(char c) { return {static_cast<uint16_t>(static_cast<uint8_t>(c)), 0}; }
EncoderItem match(unsigned length, unsigned distance) {
  return {static_cast<uint16_t>(length + 253), static_cast<uint16_t>(distance - 1)};
}

std::string describe(const std::vector<EncoderItem>& items) {
  std::string s;
  for (const EncoderItem& it : items) {
    if (it.code < 256) {
      s += static_cast<char>(it.code);
    } else {
      s += "<" + std::to_string(it.code - 253) + "," + std::to_string(it.distance_code + 1) + ">";
    }
  }
  return s;
}

// The window holds the 2047 positions before the current one: the leaf 2048 bytes back
// is removed just before the current position goes in.
constexpr unsigned kFarthest = 2047;

struct Match {
  unsigned length = 0;
  unsigned distance = 0;
};

Match longest_match(const std::vector<uint8_t>& c, size_t p) {
  size_t left = c.size() - p;
  unsigned cap = left < 255 ? static_cast<unsigned>(left) : 255;
  Match best;
  for (unsigned d = 1; d <= kFarthest && d <= p; ++d) {
    unsigned len = 0;
    while (len < cap && c[p + len] == c[p - d + len]) ++len;
    if (len > best.length) best = {len, d};  // the nearest wins among equals
  }
  return best;
}

// The parse rules, with brute force for the matches.
std::vector<EncoderItem> reference_parse(const std::vector<uint8_t>& c) {
  std::vector<EncoderItem> items;
  size_t p = 0;
  Match current = longest_match(c, 0);
  while (p < c.size()) {
    Match last = current;
    current = longest_match(c, p + 1 <= c.size() ? p + 1 : c.size());
    if (current.length > last.length || last.length < 3) {
      items.push_back(literal(static_cast<char>(c[p])));
      p += 1;
    } else {
      items.push_back(match(last.length, last.distance));
      p += last.length;
      current = longest_match(c, p);
    }
  }
  return items;
}

// The finder may pick any occurrence for a match that runs to the very end of the
// content (it compares bytes past the end before the length is cut); elsewhere it must
// be the nearest one.
void expect_reference_parse(const std::vector<uint8_t>& c, const std::string& what) {
  std::vector<EncoderItem> got = items_of(c);
  std::vector<EncoderItem> want = reference_parse(c);
  ASSERT_EQ(got.size(), want.size()) << what;
  size_t p = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    if (got[i].code >= 256 && got[i].code == want[i].code && p + got[i].code - 253 == c.size() &&
        c.size() - p < 255) {
      unsigned len = got[i].code - 253, d = got[i].distance_code + 1u;
      ASSERT_LE(d, p) << what << " item " << i;
      ASSERT_EQ(std::memcmp(&c[p], &c[p - d], len), 0) << what << " item " << i;
    } else {
      ASSERT_EQ(got[i], want[i]) << what << " item " << i << " at " << p << ": got "
                                 << describe({got[i]}) << " want " << describe({want[i]});
    }
    p += got[i].code < 256 ? 1 : got[i].code - 253;
  }
}

TEST(LzssEncoder, Sends1848EqualBytesAsOneLiteralAndEightCopiesAtDistanceOne) {
  std::vector<EncoderItem> want = {literal(' ')};
  for (int i = 0; i < 7; ++i) want.push_back(match(255, 1));
  want.push_back(match(62, 1));
  EXPECT_EQ(describe(items_of(std::vector<uint8_t>(1848, ' '))), describe(want));
}

TEST(LzssEncoder, FollowsTheParseRulesOnSmallCases) {
  struct Case {
    const char* what;
    const char* content;
    const char* items;
  };
  const Case kCases[] = {
      {"too short to match", "abab", "abab"},
      {"a repeat of 3", "abcXabc", "abcX<3,4>"},
      {"a match overlapping itself, cut at the end", "aaaa", "a<3,1>"},
      {"the longest wins over a nearer shorter one", "abcdeXabcYabcdeZ", "abcdeX<3,6>Y<5,10>Z"},
      {"the most recent of two equal matches", "abcd1abcd2abcd3", "abcd1<4,5>2<4,5>3"},
      // At the last "abc", "bcde" at the next byte is longer: 'a' goes out first.
      {"lazy step: a literal when the next match is longer", "abcXbcdeYabcde!", "abcXbcdeYa<4,6>!"},
      // At the last "abcd", "bcde" at the next byte is as long, not longer.
      {"lazy step: an equal next match does not win", "abcdXbcdeYabcdeZ", "abcdX<3,4>eY<4,10>eZ"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(describe(items_of(c.content)), c.items) << c.what;
  }
}

TEST(LzssEncoder, MatchesTheReferenceParseOnSmallAndStructuredInputs) {
  expect_reference_parse(event_like_text(1848, 11), "event text");
  expect_reference_parse(event_like_text(620, 12), "address text");
  for (unsigned alphabet : {1u, 2u, 3u, 4u, 16u, 256u}) {
    expect_reference_parse(random_from_alphabet(1848, alphabet, alphabet), "alphabet " + std::to_string(alphabet));
  }
}

// Past 2048 bytes the window slides: old leaves leave the tree, branch nodes are freed
// and reused, and the text buffer moves down by 2048.
TEST(LzssEncoder, MatchesTheReferenceParseWhileTheWindowSlides) {
  for (unsigned alphabet : {2u, 4u, 30u}) {
    expect_reference_parse(random_from_alphabet(9000, alphabet + 100, alphabet), "alphabet " + std::to_string(alphabet));
  }
  std::vector<uint8_t> repeats;
  std::vector<uint8_t> part = random_from_alphabet(700, 1, 5);
  for (int i = 0; i < 10; ++i) {
    repeats.insert(repeats.end(), part.begin(), part.end());
    repeats.push_back(static_cast<uint8_t>('A' + i));
    part[i * 37 % part.size()] ^= 1;
  }
  expect_reference_parse(repeats, "near-repeats of 700 bytes");
  // Blank runs of many lengths between words build long chains of branch nodes, whose
  // latest positions must stay exact while only their lower ends are touched.
  std::vector<uint8_t> runs;
  for (unsigned i = 0; runs.size() < 9000; ++i) {
    runs.insert(runs.end(), (i * 37) % 300 + 1, ' ');
    runs.push_back(static_cast<uint8_t>('a' + i % 3));
  }
  expect_reference_parse(runs, "blank runs of 1-300 between letters");
  std::vector<uint8_t> spaced(7000, ' ');
  for (size_t i = 0; i < spaced.size(); i += 2047) spaced[i] = 'x';
  expect_reference_parse(spaced, "a marker every 2047 bytes");
}

TEST(LzssEncoder, NeverReachesFartherThan2047) {
  // The same 300 bytes 2048 apart and nowhere else: the older copy has just left.
  std::vector<uint8_t> content = random_bytes(2048 + 300, 4);
  std::copy(content.begin(), content.begin() + 300, content.begin() + 2048);
  for (const EncoderItem& it : items_of(content)) {
    EXPECT_LT(it.distance_code, 2047u);
  }
  content = random_bytes(2048 + 300, 4);
  std::copy(content.begin(), content.begin() + 300, content.begin() + 2047);  // 2047 apart
  std::vector<EncoderItem> items = items_of(content);
  bool far = false;
  for (const EncoderItem& it : items) far = far || (it.code >= 256 && it.distance_code == 2046);
  EXPECT_TRUE(far);
}

std::vector<std::size_t> g_sizes;
int g_refuse_at = -1;

bool note_and_refuse(std::size_t bytes) {
  g_sizes.push_back(bytes);
  return static_cast<int>(g_sizes.size()) - 1 == g_refuse_at;
}

class LzssMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_sizes.clear();
    g_refuse_at = -1;
    g_codec_memory.refuse = note_and_refuse;
    clear_exit_handlers();
    (void)take_stop_texts();
  }
  void TearDown() override { g_codec_memory = CodecMemory{}; }
};

TEST_F(LzssMemoryTest, AllocatesTheWorkingMemoryPerMember) {
  std::vector<uint8_t> content = event_like_text(1848, 1);
  compress_body(content.data(), 1848);
  // text, depth, child count, latest position, parent, previous, next; block buffer.
  const std::vector<std::size_t> kPerMember = {4351, 2304, 2304, 4608, 8192, 8192, 14840, 16384};
  EXPECT_EQ(g_sizes, kPerMember);
  std::size_t work = 0;
  for (size_t i = 0; i + 1 < g_sizes.size(); ++i) work += g_sizes[i];
  EXPECT_EQ(work, 44791u);
  compress_body(content.data(), 1848);
  EXPECT_EQ(g_sizes.size(), 2 * kPerMember.size()) << "nothing is kept for the next member";
}

TEST_F(LzssMemoryTest, StopsWhenAnyWorkTableIsRefused) {
  for (int refused = 0; refused < 7; ++refused) {
    g_sizes.clear();
    g_refuse_at = refused;
    HeadlessConsole console;
    std::vector<uint8_t> content(100, 'q');
    int code = run_headless(console, [&] { compress_body(content.data(), 100); });
    EXPECT_EQ(code, 1) << "table " << refused;
    EXPECT_EQ(g_sizes.size(), static_cast<size_t>(refused + 1)) << "nothing after the refused one";
    EXPECT_EQ(take_stop_texts(), "1401 - AM * Out of memory.\n");
  }
}

// With a cap (the bit output's rule), incompressible content is cut and marked; without
// one, which is what compress_body does, the whole stream is kept and decodes.
TEST(LzssEncoder, CutsAtTheCapButCompressBodyKeepsTheWholeStream) {
  std::vector<uint8_t> noise = random_bytes(1848, 77);
  CompressResult capped = lzss_compress(noise.data(), 1848, 1848, nullptr);
  EXPECT_TRUE(capped.too_large);
  EXPECT_EQ(capped.body.size(), 1848u);

  CompressResult whole = compress_body(noise.data(), 1848);
  EXPECT_FALSE(whole.too_large);
  EXPECT_GT(whole.body.size(), 1848u);
  DecodedBody back = decode_body(whole.body, 1848);
  ASSERT_EQ(back.status, DecodeStatus::kOk);
  EXPECT_TRUE(back.content == noise);

  std::vector<uint8_t> text = event_like_text(1848, 5);
  CompressResult fits = lzss_compress(text.data(), 1848, 1848, nullptr);
  EXPECT_FALSE(fits.too_large);
  EXPECT_EQ(fits.body, compress_body(text.data(), 1848).body);
}

}  // namespace
}  // namespace kelmor
