// Bit output and input for member bodies. Bits go most significant first: the first
// bit of a body is bit 7 of its first byte. Pure memory; no files, no stops.
#pragma once

#include <cstdint>
#include <vector>

namespace kelmor {

// Appends bits to a growing byte vector. With a byte limit, whole bytes are kept only
// while fewer than `limit` bytes have been written; the next one is dropped and the
// output is marked too large, after which nothing more is written.
struct BitWriter {
  static constexpr uint32_t kNoLimit = UINT32_MAX;

  std::vector<uint8_t> bytes;
  uint32_t limit = kNoLimit;
  bool too_large = false;
  uint32_t pending = 0;       // bits not yet in a whole byte, in the low `pending_count` bits
  unsigned pending_count = 0;  // 0..7 between calls

  // Appends the low `count` bits of `value` (count 0..16).
  void put(unsigned count, unsigned value) {
    pending = (pending << count) | (value & ((1u << count) - 1u));
    pending_count += count;
    while (pending_count >= 8) {
      pending_count -= 8;
      emit(static_cast<uint8_t>(pending >> pending_count));
    }
    pending &= (1u << pending_count) - 1u;
  }

  void emit(uint8_t byte) {
    if (bytes.size() < limit) {
      bytes.push_back(byte);
    } else {
      too_large = true;
    }
  }
};

// Reads bits from a body of `size` bytes; past the end it supplies zero bits, so a cut
// body can never make a read fail. It never reads more than `size` bytes of `data`.
// The data must outlive the reader.
struct BitReader {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  uint32_t next_byte = 0;  // bytes of data taken into `window` so far
  uint64_t window = 0;     // the next bits of the stream, top-aligned
  unsigned window_bits = 0;  // how many of them are valid (zero bytes past the end count too)

  void start(const uint8_t* body, uint32_t body_size) {
    data = body;
    size = body_size;
    next_byte = 0;
    window = 0;
    window_bits = 0;
    refill();
  }

  // Tops the window up to at least 57 bits. While eight bytes are left it takes them in
  // one load, with the bytes the loop would take; the bits of the next byte that come
  // along are the stream's own, and putting them in again later changes nothing.
  void refill() {
    if (window_bits <= 56 && size >= 8 && next_byte <= size - 8) {
      const uint8_t* p = data + next_byte;
      const uint64_t word = uint64_t{p[0]} << 56 | uint64_t{p[1]} << 48 | uint64_t{p[2]} << 40 |
                            uint64_t{p[3]} << 32 | uint64_t{p[4]} << 24 | uint64_t{p[5]} << 16 |
                            uint64_t{p[6]} << 8 | p[7];
      window |= word >> window_bits;
      next_byte += (64 - window_bits) / 8;
      window_bits += (64 - window_bits) / 8 * 8;
      return;
    }
    while (window_bits <= 56) {
      uint64_t byte = next_byte < size ? data[next_byte++] : 0;
      window |= byte << (56 - window_bits);
      window_bits += 8;
    }
  }

  // The next `count` bits (1..16) without consuming them.
  unsigned peek(unsigned count) const { return static_cast<unsigned>(window >> (64 - count)); }

  // Refills only once fewer than 32 bits are left: still enough for any peek, and most
  // skips then cost a shift.
  void skip(unsigned count) {
    window <<= count;
    window_bits -= count;
    if (window_bits < 32) refill();
  }

  unsigned get(unsigned count) {
    if (count == 0) return 0;
    unsigned value = peek(count);
    skip(count);
    return value;
  }
};

}  // namespace kelmor
