// The LZSS stage of the compressor: finds the longest match for each position over a
// 2048-byte sliding window with a suffix tree whose children are found through a hash
// table, parses with one step of lazy evaluation, and hands literals and matches to the
// Huffman stage (block_encoder.h). All working memory lives for one member only.
#pragma once

#include <cstdint>
#include <vector>

#include "storage/codec.h"

namespace kelmor {

// One item as handed to the Huffman stage: code 0-255 a literal, 256-508 a match of
// length code - 253 at distance distance_code + 1.
struct EncoderItem {
  uint16_t code = 0;
  uint16_t distance_code = 0;
  bool operator==(const EncoderItem&) const = default;
};

// Compresses size bytes. byte_limit caps the body as the bit output describes
// (BitWriter::kNoLimit: no cap); once it is reached the parse stops and the result is
// marked too large. When items is not null, every item sent is also appended there.
// Out of memory: fatalStop "1401 - AM * Out of memory." (match finder) or
// "HES - Out of memory." (block buffer).
CompressResult lzss_compress(const uint8_t* content, uint32_t size, uint32_t byte_limit,
                             std::vector<EncoderItem>* items);

}  // namespace kelmor
