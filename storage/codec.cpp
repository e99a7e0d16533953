// compress_body: the LZSS stage feeding the Huffman stage, uncapped. The decoder side
// of codec.h lives in block_decoder.cpp.
#include "storage/bit_io.h"
#include "storage/codec.h"
#include "storage/lzss_encoder.h"

namespace kelmor {

// The whole stream is always written, even when it comes out longer than the content:
// the size fields and the decoder allow it, and a cut body would be an unusable member.
CompressResult compress_body(const uint8_t* content, uint32_t size) {
  return lzss_compress(content, size, BitWriter::kNoLimit, nullptr);
}

}  // namespace kelmor
