// The body decoder: reads the blocks of a member body and rebuilds its content into
// a 2048-byte window. Every input is treated as hostile: a count, a symbol, a length
// or a zero run that does not fit, or a code that is not a complete prefix code,
// stops decoding with kBadTable, and no table is ever read or written out of range.
#pragma once

#include <cstdint>
#include <vector>

#include "storage/bit_io.h"
#include "storage/block_encoder.h"
#include "storage/codec.h"
#include "storage/huffman_code.h"

namespace kelmor {

// Which check stopped a decoder (kNone while it is sound); sticky once set.
enum class DecodeFault {
  kNone,
  kEmptyBlock,        // a block header with item count 0
  kCountTooLarge,     // T count > 19, P count > 12 or C count > 509
  kSymbolTooLarge,    // a one-symbol form names a symbol outside its alphabet
  kLengthTooLong,     // a T or P length above 16
  kRunPastEnd,        // inserted zeros or a zero run pass the count sent
  kIncompleteCode,    // code lengths that are over-full or leave gaps (Kraft sum != 1)
};

// The widest the lookup tables get. A block whose longest code is shorter gets a table
// only that wide: for a small member, filling a wide table costs more than decoding it.
constexpr unsigned kCTableBits = 12;
constexpr unsigned kPTableBits = 8;
constexpr unsigned kTreeNodes = 2 * kCSymbols - 1;

struct BodyDecoder {
  std::vector<uint8_t> body;  // the decoder's own copy; `in` reads from it
  BitReader in;
  uint32_t block_items = 0;  // C codes left in the current block
  DecodeFault fault = DecodeFault::kNone;

  uint8_t c_len[kCSymbols] = {};
  uint8_t pt_len[kTSymbols] = {};      // T lengths, then P lengths of the block
  // The tables and the tree are left unset here: a block header builds each one before
  // any symbol is read through it, and a failed header stops the decoder for good.
  unsigned c_bits = 0;   // width of c_table as built for this block (0..kCTableBits)
  unsigned pt_bits = 0;  // width of pt_table as built (0..kPTableBits)
  uint16_t c_table[1u << kCTableBits];  // entry format: see block_decoder.cpp
  uint16_t pt_table[1u << kPTableBits];  // T codes, then P codes
  uint16_t left[kTreeNodes];   // overflow tree for codes longer than the table width;
  uint16_t right[kTreeNodes];  // nodes are numbered from the alphabet size upward
  // The symbols with a non-zero length in the code being read, in rising order, so that
  // building its table visits only those.
  uint16_t used[kCSymbols];
  unsigned used_count = 0;

  // Content so far, as a ring: position of the next byte, and any copy not yet done.
  uint8_t window[kWindowSize] = {};
  unsigned window_pos = 0;
  unsigned copy_left = 0;
  unsigned copy_from = 0;
};

DecodeFault decoder_fault(const BodyDecoder& decoder);

}  // namespace kelmor
