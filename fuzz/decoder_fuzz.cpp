// libFuzzer target for the body decoder on hostile bodies.
// Input: content size (2 bytes, little-endian, taken modulo kLargestContent + 1), chunk
// size (1 byte, 0 means 2048), then the body.
// Beyond what the sanitizers catch, it checks that
//  - the result does not depend on how the content is asked for: calls of `chunk` bytes
//    and calls of 2048 bytes give the same status and the same bytes;
//  - the decoder keeps its own copy: the caller's buffer is wiped right after the start;
//  - whatever decodes also survives the encoder: compress_body of the decoded content
//    decodes back to it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "storage/codec.h"

using namespace kelmor;

// The most content an input may ask for. A body can make any amount cheaply (blocks of
// one symbol cost next to no input), and each byte asked for is decoded twice, encoded
// and decoded again; two windows and a bit cover every path that more would, the
// engine's members (1848 bytes at most) included.
constexpr uint32_t kLargestContent = fuzz::kWindow + 64;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const uint32_t content_size = (data[0] | (uint32_t{data[1]} << 8)) % (kLargestContent + 1);
  const unsigned chunk = data[2] == 0 ? fuzz::kWindow : data[2];
  const uint32_t body_size = static_cast<uint32_t>(size - 3);

  // A heap copy of exact size, wiped once the decoder has started.
  std::vector<uint8_t> body(data + 3, data + size);
  fuzz::Decoded by_chunk;
  {
    by_chunk.content.reserve(content_size);
    BodyDecoderPtr decoder = decoder_start(body.data(), body_size);
    if (!body.empty()) std::memset(body.data(), 0xA5, body.size());
    uint8_t window[fuzz::kWindow];
    for (uint32_t done = 0; done < content_size;) {
      unsigned n = content_size - done < chunk ? content_size - done : chunk;
      if (decoder_decode(*decoder, n, window) != DecodeStatus::kOk) {
        by_chunk.ok = false;
        // A stopped decoder stays stopped.
        if (decoder_decode(*decoder, 1, window) != DecodeStatus::kBadTable)
          fuzz::fail("a decoder went on after kBadTable");
        break;
      }
      by_chunk.content.insert(by_chunk.content.end(), window, window + n);
      done += n;
    }
  }

  fuzz::Decoded whole = fuzz::decode_all(data + 3, body_size, content_size, fuzz::kWindow);
  if (whole.ok != by_chunk.ok)
    fuzz::fail("status differs: chunk %u says %d, chunk 2048 says %d", chunk, by_chunk.ok, whole.ok);
  const size_t common = std::min(whole.content.size(), by_chunk.content.size());
  if (!std::equal(whole.content.begin(), whole.content.begin() + long(common), by_chunk.content.begin()))
    fuzz::fail("content differs between chunk %u and chunk 2048", chunk);
  if (!whole.ok) return 0;

  CompressResult again = compress_body(whole.content.data(), content_size);
  if (again.too_large) fuzz::fail("compress_body marked a body too large");
  fuzz::Decoded back = fuzz::decode_all(again.body.data(), static_cast<uint32_t>(again.body.size()),
                                        content_size, fuzz::kWindow);
  if (!back.ok || back.content != whole.content)
    fuzz::fail("decoded content of %u bytes does not survive a round trip", content_size);
  return 0;
}
