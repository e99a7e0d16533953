// Code building: the heap's tie rule and the removal order that hands out lengths, the
// squeeze into 16 levels, canonical codes, and the one-symbol answers.
#include "storage/huffman_code.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <queue>
#include <random>
#include <vector>

namespace kelmor {
namespace {

struct Built {
  CodeShape shape;
  std::vector<uint8_t> lengths;
  std::vector<uint16_t> codes;
};

Built build(const std::vector<uint16_t>& freq) {
  Built b;
  b.lengths.assign(freq.size(), 99);
  b.codes.assign(freq.size(), 9999);
  b.shape = build_code(static_cast<unsigned>(freq.size()), freq.data(), b.lengths.data(), b.codes.data());
  return b;
}

uint64_t kraft_units(const std::vector<uint8_t>& lengths) {
  uint64_t sum = 0;
  for (uint8_t len : lengths) {
    if (len != 0) sum += uint64_t{1} << (16 - len);
  }
  return sum;
}

// Cost of an unrestricted Huffman code, by the textbook merge of the two lightest.
uint64_t optimal_cost(const std::vector<uint16_t>& freq) {
  std::priority_queue<uint64_t, std::vector<uint64_t>, std::greater<>> q;
  for (uint16_t f : freq) {
    if (f) q.push(f);
  }
  uint64_t cost = 0;
  while (q.size() > 1) {
    uint64_t a = q.top();
    q.pop();
    uint64_t b = q.top();
    q.pop();
    cost += a + b;
    q.push(a + b);
  }
  return cost;
}

TEST(HuffmanCode, BuildsTheTextbookCodeForDistinctFrequencies) {
  Built b = build({1, 1, 2, 4});
  EXPECT_EQ(b.shape.single_symbol, -1);
  EXPECT_EQ(b.lengths, (std::vector<uint8_t>{3, 3, 2, 1}));
  // Canonical: the length-1 code is 0, then 10, then 110 and 111 in symbol order.
  EXPECT_EQ(b.codes, (std::vector<uint16_t>{0b110, 0b111, 0b10, 0b0}));
}

// Five equal frequencies: the tie rule (left child on a tie, move down only past a
// strictly smaller child) makes the leaves leave the heap as 0, 4, 1, 3, 2, and the
// two longest lengths go to the first two removed, though in the tree itself those
// two sit at depth 2.
TEST(HuffmanCode, HandsOutLengthsInHeapRemovalOrder) {
  Built b = build({1, 1, 1, 1, 1});
  EXPECT_EQ(b.lengths, (std::vector<uint8_t>{3, 2, 2, 2, 3}));
  EXPECT_EQ(b.codes, (std::vector<uint16_t>{0b110, 0b00, 0b01, 0b10, 0b111}));
}

// Fibonacci frequencies make a chain 21 levels deep. Depths 16-21 count as 16 (seven
// leaves), and five squeezes (16->15 split, 14, 15, 15, 13) leave one leaf on each of
// levels 1-12, two on 14 and eight on 16.
TEST(HuffmanCode, SqueezesADeepTreeInto16Levels) {
  std::vector<uint16_t> freq(22);
  freq[0] = freq[1] = 1;
  for (size_t i = 2; i < freq.size(); ++i) freq[i] = static_cast<uint16_t>(freq[i - 1] + freq[i - 2]);
  Built b = build(freq);
  std::vector<uint8_t> expected(22);
  for (int i = 0; i < 8; ++i) expected[i] = 16;
  expected[8] = expected[9] = 14;
  for (int i = 10; i < 22; ++i) expected[i] = static_cast<uint8_t>(22 - i);
  EXPECT_EQ(b.lengths, expected);
  EXPECT_EQ(kraft_units(b.lengths), 1u << 16);
  EXPECT_EQ(b.codes[21], 0u);
  EXPECT_EQ(b.codes[0], 0xFFF8u) << "the first length-16 code follows the one of length 14";
  EXPECT_EQ(b.codes[7], 0xFFFFu);
}

TEST(HuffmanCode, AnswersOneSymbolWhenFewerThanTwoOccur) {
  Built one = build({0, 0, 7, 0});
  EXPECT_EQ(one.shape.single_symbol, 2);
  EXPECT_EQ(one.lengths, (std::vector<uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(one.codes, (std::vector<uint16_t>{0, 0, 0, 0}));
  Built none = build({0, 0, 0});
  EXPECT_EQ(none.shape.single_symbol, 0);
  EXPECT_EQ(none.lengths, (std::vector<uint8_t>{0, 0, 0}));
}

TEST(HuffmanCode, GivesOnlyTwoSymbolsOneBitEach) {
  std::vector<uint16_t> freq(509, 0);
  freq[10] = 100;
  freq[500] = 1;
  Built b = build(freq);
  EXPECT_EQ(b.lengths[10], 1);
  EXPECT_EQ(b.lengths[500], 1);
  EXPECT_EQ(b.codes[10], 0u);
  EXPECT_EQ(b.codes[500], 1u);
  EXPECT_EQ(kraft_units(b.lengths), 1u << 16);
}

// Random frequency sets: the code is complete, no longer than 16 bits, never gives a
// rarer symbol a shorter code, is prefix-free, and costs what an optimal code costs
// whenever the limit did not have to bite.
TEST(HuffmanCode, BuildsCompleteOptimalCodesForRandomFrequencies) {
  std::mt19937 rng(99);
  for (int round = 0; round < 300; ++round) {
    unsigned n = round % 3 == 0 ? 509 : round % 3 == 1 ? 19 : 12;
    std::vector<uint16_t> freq(n);
    unsigned used = 2 + rng() % (n - 1);
    for (unsigned i = 0; i < used; ++i) {
      unsigned shape = rng() % 4;
      freq[rng() % n] = static_cast<uint16_t>(shape == 0 ? 1 : shape == 1 ? 1 + rng() % 10 : 1 + rng() % 3000);
    }
    if (std::count_if(freq.begin(), freq.end(), [](uint16_t f) { return f != 0; }) < 2) continue;
    Built b = build(freq);
    ASSERT_EQ(b.shape.single_symbol, -1);
    ASSERT_EQ(kraft_units(b.lengths), 1u << 16) << "round " << round;
    uint64_t cost = 0;
    unsigned longest = 0;
    for (unsigned i = 0; i < n; ++i) {
      ASSERT_EQ(freq[i] == 0, b.lengths[i] == 0) << "round " << round << " symbol " << i;
      ASSERT_LE(b.lengths[i], 16);
      cost += uint64_t{freq[i]} * b.lengths[i];
      longest = std::max<unsigned>(longest, b.lengths[i]);
      for (unsigned j = 0; j < n; ++j) {
        if (freq[i] != 0 && freq[j] != 0 && freq[i] < freq[j]) {
          ASSERT_GE(b.lengths[i], b.lengths[j]);
        }
        if (i != j && b.lengths[i] != 0 && b.lengths[j] != 0 && b.lengths[i] <= b.lengths[j]) {
          ASSERT_NE(b.codes[j] >> (b.lengths[j] - b.lengths[i]), b.codes[i]) << "prefix in round " << round;
        }
      }
    }
    if (longest < 16) {
      EXPECT_EQ(cost, optimal_cost(freq)) << "round " << round;
    }
  }
}

TEST(HuffmanCode, MakesCanonicalCodesFromLengths) {
  const uint8_t lengths[] = {2, 0, 3, 3, 2, 2};
  uint16_t codes[6];
  make_canonical_codes(6, lengths, codes);
  EXPECT_EQ(codes[0], 0b00);
  EXPECT_EQ(codes[4], 0b01);
  EXPECT_EQ(codes[5], 0b10);
  EXPECT_EQ(codes[2], 0b110);
  EXPECT_EQ(codes[3], 0b111);
  EXPECT_EQ(codes[1], 0);
}

}  // namespace
}  // namespace kelmor
