// Test helpers for the codec; see codec_support.h.
#include "codec_support.h"

#include <cstdio>
#include <random>

namespace kelmor {

// Decodes size bytes in steps of at most chunk, which must be 1 to 2048: a larger step would
// overrun the window, and 0 would make no progress. After a failure the content holds only the
// steps that succeeded. With size 0 the decoder is started but never asked for data.
DecodedBody decode_body(const std::vector<uint8_t>& body, uint32_t size, unsigned chunk) {
  DecodedBody out;
  BodyDecoderPtr decoder = decoder_start(body.data(), static_cast<uint32_t>(body.size()));
  uint8_t window[2048];
  uint32_t left = size;
  while (left > 0) {
    unsigned n = left < chunk ? left : chunk;
    out.status = decoder_decode(*decoder, n, window);
    if (out.status != DecodeStatus::kOk) break;
    out.content.insert(out.content.end(), window, window + n);
    left -= n;
  }
  return out;
}

// Writes the low count bits of value, highest first. used_bits is the fill of the last byte, and 0
// means the next bit opens a new one. On an empty writer, bits(5, 4) writes 00100 and leaves the
// byte 0x20.
void TestBitWriter::bits(unsigned count, unsigned value) {
  for (unsigned i = count; i-- > 0;) {
    if (used_bits == 0) bytes.push_back(0);
    if ((value >> i) & 1u) bytes.back() |= static_cast<uint8_t>(0x80u >> used_bits);
    used_bits = (used_bits + 1) % 8;
  }
}

// Lengths up to 6 take three bits. From 7 on, k - 4 ones and a closing zero are sent: 7 is 1110
// and 16 is twelve ones and a zero. Three leading ones thus always mean the long form.
void TestBitWriter::length(unsigned k) {
  if (k <= 6) {
    bits(3, k);
    return;
  }
  for (unsigned i = 0; i < k - 4; ++i) bits(1, 1);
  bits(1, 0);
}

std::vector<uint8_t> random_bytes(uint32_t size, uint32_t seed) {
  return random_from_alphabet(size, seed, 256);
}

// The same seed gives the same bytes on every platform, as the standard fixes the output of
// mt19937. The alphabet must not be 0; 1 gives all zero bytes.
std::vector<uint8_t> random_from_alphabet(uint32_t size, uint32_t seed, unsigned alphabet) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> out(size);
  for (uint8_t& b : out) b = static_cast<uint8_t>(rng() % alphabet);
  return out;
}

std::vector<uint8_t> event_like_text(uint32_t size, uint32_t seed) {
  static const char* const kWords[] = {"Dentist", "meeting", "with", "Dr.", "Miller", "at",
                                       "10:30", "bring", "papers", "call", "Anna", "lunch",
                                       "room", "4B", "project", "review", "the", "and"};
  std::mt19937 rng(seed);
  std::vector<uint8_t> out(size, ' ');
  // A few 60-column lines of text at the start, blanks after them.
  uint32_t text_end = size < 400 ? size : 400;
  uint32_t at = 0;
  while (at < text_end) {
    const char* word = kWords[rng() % (sizeof kWords / sizeof kWords[0])];
    for (const char* p = word; *p && at < text_end; ++p) out[at++] = static_cast<uint8_t>(*p);
    if (at < text_end) out[at++] = ' ';
    // About one word in nine ends its line: from column position 75 the next word starts at 120,
    // and the skipped places keep their blanks. A jump past text_end just ends the loop.
    if (rng() % 9 == 0) at = (at / 60 + 1) * 60;
  }
  return out;
}

std::string hex(const std::vector<uint8_t>& bytes) {
  std::string s;
  char buf[4];
  for (uint8_t b : bytes) {
    std::snprintf(buf, sizeof buf, "%02x", b);
    s += buf;
  }
  return s;
}

}  // namespace kelmor
