// Test helpers for the codec: decoding a whole body, a bit writer of its own for
// hand-built streams, and content generators. Linked into every storage test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "storage/codec.h"

namespace kelmor {

struct DecodedBody {
  DecodeStatus status = DecodeStatus::kOk;
  std::vector<uint8_t> content;  // what was produced before any failure
};

// Decodes `size` bytes of content the way the engine does: calls of min(left, chunk)
// bytes (chunk 1..2048) into one 2048-byte window buffer.
DecodedBody decode_body(const std::vector<uint8_t>& body, uint32_t size, unsigned chunk = 2048);

// Writes bits most significant first, one at a time, independent of storage/bit_io.h
// so that a fault there cannot hide in both halves of a test.
struct TestBitWriter {
  std::vector<uint8_t> bytes;
  unsigned used_bits = 0;  // in the last byte

  void bits(unsigned count, unsigned value);
  // A T or P length as the format sends it: 0-6 in 3 bits, else k-4 ones and a zero.
  void length(unsigned k);
  std::vector<uint8_t> finish() const { return bytes; }
};

// Content makers; all deterministic.
std::vector<uint8_t> random_bytes(uint32_t size, uint32_t seed);
std::vector<uint8_t> random_from_alphabet(uint32_t size, uint32_t seed, unsigned alphabet);
// Lines of words with the rest blank, like an event record's text fields.
std::vector<uint8_t> event_like_text(uint32_t size, uint32_t seed);

std::string hex(const std::vector<uint8_t>& bytes);

}  // namespace kelmor
