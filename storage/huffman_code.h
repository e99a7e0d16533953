// Builds the Huffman codes of a block from symbol frequencies: lengths limited to
// 16 bits, codes canonical. Encoder side only; the decoder builds its lookup tables
// from the lengths it reads (block_decoder.cpp).
#pragma once

#include <cstdint>

namespace kelmor {

constexpr unsigned kLongestCode = 16;

// Result of building a code over `symbol_count` symbols.
struct CodeShape {
  // -1 when at least two symbols occur. Otherwise the one symbol in use (0 when none
  // occurs): its code is empty and every length is 0, which the format sends in a
  // one-symbol form.
  int single_symbol = -1;
};

// Fills lengths[0..symbol_count) and codes[0..symbol_count) from frequencies.
// Format notes:
//  - symbols with a non-zero frequency enter a min-heap in ascending order; a parent
//    moves down only past a strictly smaller child, taking the left child on a tie;
//  - the leaves are numbered in the order they leave the heap, and the lengths are
//    handed out in that order from the longest down, after the depth counts were
//    squeezed into 16 levels;
//  - codes are canonical: shorter codes take the numerically smaller prefixes, and
//    within one length the codes rise with the symbol.
// symbol_count is at most 509.
CodeShape build_code(unsigned symbol_count, const uint16_t* frequencies, uint8_t* lengths,
                     uint16_t* codes);

// Canonical codes for given lengths (each 0..16, forming a complete or empty code).
void make_canonical_codes(unsigned symbol_count, const uint8_t* lengths, uint16_t* codes);

}  // namespace kelmor
