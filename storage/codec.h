// The member body codec: LZSS over a 2048-byte window with static-Huffman blocks.
// This header is the contract between the codec and the archive engine; the codec
// lives in lzss_encoder.*, block_encoder.*, block_decoder.*, bit_io.*, huffman_code.*.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace kelmor {

struct CompressResult {
  std::vector<uint8_t> body;  // the compressed body
  bool too_large = false;     // output reached the content size and was cut (unusable member)
};

// Compresses `size` bytes. Out of memory ends the program through fatalStop.
CompressResult compress_body(const uint8_t* content, uint32_t size);

enum class DecodeStatus { kOk, kBadTable };

struct BodyDecoder;  // opaque: window, pending copy, tables, bit input
struct BodyDecoderDeleter {
  void operator()(BodyDecoder* d) const;
};
using BodyDecoderPtr = std::unique_ptr<BodyDecoder, BodyDecoderDeleter>;

// Starts decoding a body of body_size bytes; the decoder keeps its own copy.
// Reading past the end of the body yields zero bits.
BodyDecoderPtr decoder_start(const uint8_t* body, uint32_t body_size);
// Fills window[0..count) with the next count bytes of content (count <= 2048). The
// window buffer must be the same 2048-byte buffer on every call of one member.
// Returns kBadTable on incomplete or over-full code lengths; the caller decides how to stop.
DecodeStatus decoder_decode(BodyDecoder& decoder, unsigned count, uint8_t* window);

}  // namespace kelmor
