// libFuzzer target for compress_body and the decoder together: whatever goes in must
// come back out, whole and unchanged, however it is asked for.
// Input: chunk size (1 byte, 0 means 2048), shape (1 byte), length (2 bytes,
// little-endian), then the seed bytes. The shape turns a short seed into the inputs the
// encoder finds hardest:
//   bit 0  tile the seed to `length` bytes (at most 20000), so that long matches, window
//          slides and many blocks come from a few input bytes;
//   bit 1  fold every byte into an alphabet of (shape >> 2) % 16 + 1 letters, for long
//          runs and many equal matches;
//   otherwise the seed is the content as it is.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "storage/codec.h"

using namespace kelmor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || size > 70000) return 0;
  const unsigned chunk = data[0] == 0 ? fuzz::kWindow : data[0];
  const uint8_t shape = data[1];
  const uint32_t length = (data[2] | (uint32_t{data[3]} << 8)) % 20001;
  const uint8_t* seed = data + 4;
  const size_t seed_size = size - 4;

  std::vector<uint8_t> content(seed, seed + seed_size);
  if ((shape & 1) && seed_size > 0) {
    content.resize(length);
    for (uint32_t i = 0; i < length; ++i) content[i] = seed[i % seed_size];
  }
  if (shape & 2) {
    const unsigned letters = (shape >> 2) % 16 + 1;
    for (uint8_t& b : content) b = static_cast<uint8_t>('a' + b % letters);
  }
  const uint32_t content_size = static_cast<uint32_t>(content.size());

  CompressResult packed = compress_body(content.data(), content_size);
  if (packed.too_large) fuzz::fail("compress_body marked %u bytes too large", content_size);
  const uint32_t body_size = static_cast<uint32_t>(packed.body.size());
  fuzz::Decoded whole = fuzz::decode_all(packed.body.data(), body_size, content_size, fuzz::kWindow);
  if (!whole.ok) fuzz::fail("a body of %u bytes made by compress_body does not decode", content_size);
  if (whole.content != content) fuzz::fail("%u bytes came back changed", content_size);
  if (chunk != fuzz::kWindow) {
    fuzz::Decoded pieces = fuzz::decode_all(packed.body.data(), body_size, content_size, chunk);
    if (!pieces.ok || pieces.content != content)
      fuzz::fail("%u bytes came back changed when read %u at a time", content_size, chunk);
  }
  return 0;
}
