// Speed of the member body codec on a typical event body (a few lines of text, the
// rest blanks) and on a larger text. The compressed size is reported as a counter,
// next to zlib's best level on the same content when the benchmark is built with zlib;
// then each decompression also runs beside zlib's inflate of that zlib stream.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "storage/codec.h"

#ifdef KELMOR_HAVE_ZLIB
#include <zlib.h>
#endif

namespace kelmor {
namespace {

// Blank record of `size` bytes with text lines at the given columns, like an event's
// description and note fields.
std::vector<uint8_t> event_body(uint32_t size) {
  std::vector<uint8_t> body(size, ' ');
  const char* lines[] = {"Dentist appointment with Dr. Miller",
                         "Bring the insurance card and the X-ray pictures",
                         "Room 4B, second floor, ring twice",
                         "Call Anna afterwards about the project review"};
  uint32_t at = 12;
  for (const char* line : lines) {
    for (const char* p = line; *p && at < size; ++p) body[at++] = static_cast<uint8_t>(*p);
    at = (at / 76 + 1) * 76 + 12;
  }
  body[0] = 0x2F;  // some binary schedule bytes at the start
  body[1] = 0x9A;
  body[4] = 3;
  return body;
}

std::vector<uint8_t> larger_text() {
  std::string text;
  const char* words[] = {"the", "calendar", "shows", "every", "day", "on", "which", "an", "event",
                         "falls", "and", "the", "address", "keeper", "holds", "names", "notes"};
  uint32_t x = 1;
  while (text.size() < 40000) {
    x = x * 1103515245u + 12345u;
    text += words[(x >> 16) % (sizeof words / sizeof words[0])];
    text += (x >> 8) % 11 == 0 ? ".\n" : " ";
  }
  return std::vector<uint8_t>(text.begin(), text.end());
}

void report_sizes(benchmark::State& state, const std::vector<uint8_t>& content, size_t compressed) {
  state.counters["in"] = static_cast<double>(content.size());
  state.counters["out"] = static_cast<double>(compressed);
#ifdef KELMOR_HAVE_ZLIB
  uLongf zsize = compressBound(static_cast<uLong>(content.size()));
  std::vector<Bytef> z(zsize);
  compress2(z.data(), &zsize, content.data(), static_cast<uLong>(content.size()), Z_BEST_COMPRESSION);
  state.counters["zlib9"] = static_cast<double>(zsize);
#endif
}

void compress(benchmark::State& state, const std::vector<uint8_t>& content) {
  size_t out = 0;
  for (auto _ : state) {
    CompressResult r = compress_body(content.data(), static_cast<uint32_t>(content.size()));
    out = r.body.size();
    benchmark::DoNotOptimize(r.body.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * content.size()));
  report_sizes(state, content, out);
}

void decompress(benchmark::State& state, const std::vector<uint8_t>& content) {
  CompressResult packed = compress_body(content.data(), static_cast<uint32_t>(content.size()));
  uint8_t window[2048];
  for (auto _ : state) {
    BodyDecoderPtr d = decoder_start(packed.body.data(), static_cast<uint32_t>(packed.body.size()));
    uint32_t left = static_cast<uint32_t>(content.size());
    while (left > 0) {
      unsigned n = left < 2048 ? left : 2048;
      if (decoder_decode(*d, n, window) != DecodeStatus::kOk) state.SkipWithError("bad table");
      benchmark::DoNotOptimize(window);
      left -= n;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * content.size()));
  report_sizes(state, content, packed.body.size());
}

#ifdef KELMOR_HAVE_ZLIB
// The yardstick for decompress(): zlib's inflate, with a fresh stream per record as the
// decoder starts afresh per member, on the same content compressed at zlib's best level.
void inflate_with_zlib(benchmark::State& state, const std::vector<uint8_t>& content) {
  uLongf zsize = compressBound(static_cast<uLong>(content.size()));
  std::vector<Bytef> z(zsize);
  compress2(z.data(), &zsize, content.data(), static_cast<uLong>(content.size()), Z_BEST_COMPRESSION);
  std::vector<Bytef> out(content.size());
  for (auto _ : state) {
    uLongf out_size = static_cast<uLongf>(out.size());
    if (uncompress(out.data(), &out_size, z.data(), zsize) != Z_OK) state.SkipWithError("zlib failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * content.size()));
  state.counters["in"] = static_cast<double>(content.size());
  state.counters["zlib9"] = static_cast<double>(zsize);
}

void BM_ZlibInflateEvent(benchmark::State& state) { inflate_with_zlib(state, event_body(1848)); }
void BM_ZlibInflateAddress(benchmark::State& state) { inflate_with_zlib(state, event_body(620)); }
void BM_ZlibInflateLargerText(benchmark::State& state) { inflate_with_zlib(state, larger_text()); }
#endif

void BM_CompressEvent(benchmark::State& state) { compress(state, event_body(1848)); }
void BM_DecompressEvent(benchmark::State& state) { decompress(state, event_body(1848)); }
void BM_CompressAddress(benchmark::State& state) { compress(state, event_body(620)); }
void BM_DecompressAddress(benchmark::State& state) { decompress(state, event_body(620)); }
void BM_CompressLargerText(benchmark::State& state) { compress(state, larger_text()); }
void BM_DecompressLargerText(benchmark::State& state) { decompress(state, larger_text()); }

BENCHMARK(BM_CompressEvent);
BENCHMARK(BM_DecompressEvent);
#ifdef KELMOR_HAVE_ZLIB
BENCHMARK(BM_ZlibInflateEvent);
#endif
BENCHMARK(BM_CompressAddress);
BENCHMARK(BM_DecompressAddress);
#ifdef KELMOR_HAVE_ZLIB
BENCHMARK(BM_ZlibInflateAddress);
#endif
BENCHMARK(BM_CompressLargerText);
BENCHMARK(BM_DecompressLargerText);
#ifdef KELMOR_HAVE_ZLIB
BENCHMARK(BM_ZlibInflateLargerText);
#endif

}  // namespace
}  // namespace kelmor
