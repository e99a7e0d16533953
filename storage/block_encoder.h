// The Huffman stage of the compressor: collects literals and back-references in a
// block buffer, and sends each full block with its own code tables. The caller
// (the LZSS encoder) starts it once per member, outputs items, and ends it.
#pragma once

#include <cstdint>

#include "storage/bit_io.h"
#include "storage/codec_memory.h"

namespace kelmor {

constexpr unsigned kCSymbols = 509;  // 0-255 literals, 256-508 lengths 3-255
constexpr unsigned kPSymbols = 12;   // bit length of a distance code, 0-11
constexpr unsigned kTSymbols = 19;   // alphabet of the C code lengths
constexpr unsigned kMinMatch = 3;
constexpr unsigned kMaxMatch = 255;
constexpr unsigned kWindowSize = 2048;
constexpr unsigned kLengthSymbolBase = 253;  // C symbol of a match = length + 253

constexpr uint32_t kBlockBufferSize = 16384;
constexpr uint32_t kSmallestBlockBuffer = 4096;

struct BlockEncoder {
  BitWriter out;
  CodecBuffer<uint8_t> buffer;
  uint32_t buffer_size = 0;
  uint32_t position = 0;        // next free byte of the buffer
  uint32_t flag_position = 0;   // the flag byte of the current group of eight
  unsigned group_mask = 0;      // bit of the current item in its flag byte; 0 = new group
  uint16_t c_freq[kCSymbols] = {};
  uint16_t p_freq[kPSymbols] = {};
  uint8_t c_len[kCSymbols] = {};
  uint16_t c_code[kCSymbols] = {};
  uint8_t p_len[kTSymbols] = {};  // also the T lengths while the C lengths are sent
  uint16_t p_code[kTSymbols] = {};
  uint16_t t_freq[kTSymbols] = {};
};

// Allocates the block buffer: 16384 bytes, shrinking by nine tenths while that fails.
// Below 4096 bytes: fatalStop "HES - Out of memory.". `byte_limit` caps the output
// (BitWriter::kNoLimit for none).
void block_encoder_start(BlockEncoder& encoder, uint32_t byte_limit);
// code: 0-255 a literal, 256-508 a match of length code - 253 at distance
// distance_code + 1 (distance_code 0-2047; ignored for literals).
void block_encoder_output(BlockEncoder& encoder, unsigned code, unsigned distance_code);
// Sends the last block and pads the last byte with zero bits; releases the buffer.
void block_encoder_end(BlockEncoder& encoder);

// Number of significant bits of a distance code: its P symbol.
inline unsigned distance_bit_length(unsigned distance_code) {
  unsigned bits = 0;
  while (distance_code != 0) {
    ++bits;
    distance_code >>= 1;
  }
  return bits;
}

}  // namespace kelmor
