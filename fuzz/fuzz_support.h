// Shared pieces of the fuzz targets: decoding a whole body through codec.h alone, a
// loud failure that libFuzzer records as a crash, and a guard that turns the engine's
// stops into a result. Header-only: each target is one translation unit.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "platform/exit.h"
#include "storage/codec.h"

namespace kelmor::fuzz {

constexpr unsigned kWindow = 2048;

// A broken property: says which, then aborts so that libFuzzer saves the input. The
// replay tests define KELMOR_FUZZ_FAIL_THROWS to get an exception they can report.
[[noreturn]] inline void fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline void fail(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
#ifdef KELMOR_FUZZ_FAIL_THROWS
  throw std::runtime_error(text);
#else
  std::fprintf(stderr, "fuzz property broken: %s\n", text);
  std::abort();
#endif
}

struct Decoded {
  bool ok = true;
  std::vector<uint8_t> content;  // what came out before any failure
};

// Decodes `size` bytes in calls of min(left, chunk) bytes into one window buffer, as the
// engine does; chunk is 1..2048.
inline Decoded decode_all(const uint8_t* body, uint32_t body_size, uint32_t size, unsigned chunk) {
  Decoded out;
  out.content.reserve(size);
  BodyDecoderPtr decoder = decoder_start(body, body_size);
  uint8_t window[kWindow];
  for (uint32_t done = 0; done < size;) {
    unsigned n = size - done < chunk ? size - done : chunk;
    if (decoder_decode(*decoder, n, window) != DecodeStatus::kOk) {
      out.ok = false;
      return out;
    }
    out.content.insert(out.content.end(), window, window + n);
    done += n;
  }
  return out;
}

// Runs `fn`; a stop (ExitRequest) is caught and the exit handlers run as main would run
// them. Returns the stop's exit code, or -1 when `fn` returned normally.
template <typename Fn>
int guarded(Fn&& fn) {
  try {
    fn();
  } catch (const ExitRequest& stop) {
    run_exit_handlers();
    take_stop_texts();  // the texts would pile up over millions of runs
    return stop.code;
  }
  return -1;
}

}  // namespace kelmor::fuzz
