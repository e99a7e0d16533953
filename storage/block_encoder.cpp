// The Huffman stage: block buffer, code tables and the sending of a block.
#include "storage/block_encoder.h"

#include <cstring>

#include "platform/stops.h"
#include "storage/huffman_code.h"

namespace kelmor {
namespace {

// The group of eight needs at most 1 flag byte and 8 matches of 3 bytes.
constexpr uint32_t kGroupRoom = 24;

// Walks the first n C lengths as the T code sends them, handing each T symbol with its
// extra field to step(t, extra_bits, extra). T symbols: 0 one zero length, 1 a run of
// 3-18 zeros (4 more bits), 2 a run of 20 or more (9 more bits), 3-18 the lengths 1-16.
// The count pass and the send pass both walk here, so they cannot disagree.
template <typename Step>
void walk_c_lengths(const uint8_t* c_len, unsigned n, Step step) {
  unsigned i = 0;
  while (i < n) {
    unsigned k = c_len[i++];
    if (k != 0) {
      step(k + 2, 0, 0);
      continue;
    }
    unsigned run = 1;
    while (i < n && c_len[i] == 0) {
      ++i;
      ++run;
    }
    if (run <= 2) {
      for (unsigned r = 0; r < run; ++r) step(0, 0, 0);
    } else if (run <= 18) {
      step(1, 4, run - 3);
    } else if (run == 19) {
      // Format note: a run of 19 does not fit the 4-bit field, so it goes out as
      // one single zero and a run of 18.
      step(0, 0, 0);
      step(1, 4, 15);
    } else {
      step(2, 9, run - 20);
    }
  }
}

void count_t_frequencies(BlockEncoder& e, unsigned c_count) {
  std::memset(e.t_freq, 0, sizeof e.t_freq);
  walk_c_lengths(e.c_len, c_count, [&e](unsigned t, unsigned, unsigned) { ++e.t_freq[t]; });
}

unsigned used_count(const uint8_t* lengths, unsigned n) {
  while (n > 0 && lengths[n - 1] == 0) --n;
  return n;
}

// Sends T or P lengths. special: after that many lengths, a 2-bit count of the zero
// lengths that follow (at most 3) replaces them; 0 for none.
void send_pt_lengths(BlockEncoder& e, unsigned n, unsigned count_bits, unsigned special) {
  n = used_count(e.p_len, n);
  e.out.put(count_bits, n);
  unsigned i = 0;
  while (i < n) {
    unsigned k = e.p_len[i++];
    if (k <= 6) {
      e.out.put(3, k);
    } else {
      e.out.put(k - 3, (1u << (k - 3)) - 2);  // k - 4 one-bits, then a zero-bit
    }
    if (i == special) {
      unsigned zeros = 0;
      while (zeros < 3 && i < n && e.p_len[i] == 0) {
        ++zeros;
        ++i;
      }
      e.out.put(2, zeros);
    }
  }
}

void send_c_lengths(BlockEncoder& e) {
  unsigned n = used_count(e.c_len, kCSymbols);
  e.out.put(9, n);
  walk_c_lengths(e.c_len, n, [&e](unsigned t, unsigned extra_bits, unsigned extra) {
    e.out.put(e.p_len[t], e.p_code[t]);
    if (extra_bits != 0) e.out.put(extra_bits, extra);
  });
}

void send_block(BlockEncoder& e) {
  unsigned items = 0;
  for (unsigned i = 0; i < kCSymbols; ++i) items += e.c_freq[i];
  e.out.put(16, items);

  CodeShape c_shape = build_code(kCSymbols, e.c_freq, e.c_len, e.c_code);
  if (c_shape.single_symbol >= 0) {
    // Format note: one C symbol is sent as an empty T list (count 0, symbol 0) and an
    // empty C list followed by the symbol; its code then has no bits at all.
    e.out.put(5, 0);
    e.out.put(5, 0);
    e.out.put(9, 0);
    e.out.put(9, static_cast<unsigned>(c_shape.single_symbol));
  } else {
    count_t_frequencies(e, used_count(e.c_len, kCSymbols));
    CodeShape t_shape = build_code(kTSymbols, e.t_freq, e.p_len, e.p_code);
    if (t_shape.single_symbol >= 0) {
      e.out.put(5, 0);
      e.out.put(5, static_cast<unsigned>(t_shape.single_symbol));
    } else {
      send_pt_lengths(e, kTSymbols, 5, 3);
    }
    send_c_lengths(e);
  }

  CodeShape p_shape = build_code(kPSymbols, e.p_freq, e.p_len, e.p_code);
  if (p_shape.single_symbol >= 0) {
    e.out.put(4, 0);
    e.out.put(4, static_cast<unsigned>(p_shape.single_symbol));
  } else {
    send_pt_lengths(e, kPSymbols, 4, 0);
  }

  uint32_t pos = 0;
  unsigned flags = 0;
  for (unsigned i = 0; i < items && !e.out.too_large; ++i) {
    if (i % 8 == 0) flags = e.buffer[pos++];
    if (flags & (0x80u >> (i % 8))) {
      unsigned c = e.buffer[pos++] + 256u;
      unsigned d = (unsigned{e.buffer[pos]} << 8) | e.buffer[pos + 1];
      pos += 2;
      e.out.put(e.c_len[c], e.c_code[c]);
      unsigned b = distance_bit_length(d);
      e.out.put(e.p_len[b], e.p_code[b]);
      if (b > 1) e.out.put(b - 1, d & ((1u << (b - 1)) - 1u));  // the top bit is implied
    } else {
      unsigned c = e.buffer[pos++];
      e.out.put(e.c_len[c], e.c_code[c]);
    }
  }
  std::memset(e.c_freq, 0, sizeof e.c_freq);
  std::memset(e.p_freq, 0, sizeof e.p_freq);
}

}  // namespace

void block_encoder_start(BlockEncoder& e, uint32_t byte_limit) {
  uint32_t size = kBlockBufferSize;
  for (;;) {
    e.buffer = codec_allocate<uint8_t>(size);
    if (e.buffer) break;
    size = size / 10 * 9;
    if (size < kSmallestBlockBuffer) fatalStop("HES - Out of memory.");
  }
  e.buffer_size = size;
  e.position = 0;
  e.flag_position = 0;
  e.group_mask = 0;
  std::memset(e.c_freq, 0, sizeof e.c_freq);
  std::memset(e.p_freq, 0, sizeof e.p_freq);
  e.out = BitWriter{};
  e.out.limit = byte_limit;
}

void block_encoder_output(BlockEncoder& e, unsigned code, unsigned distance_code) {
  e.group_mask >>= 1;
  if (e.group_mask == 0) {
    if (e.position >= e.buffer_size - kGroupRoom) {
      send_block(e);
      if (e.out.too_large) return;
      e.position = 0;
    }
    e.group_mask = 0x80;
    e.flag_position = e.position;
    e.buffer[e.position++] = 0;
  }
  ++e.c_freq[code];
  if (code < 256) {
    e.buffer[e.position++] = static_cast<uint8_t>(code);
  } else {
    e.buffer[e.flag_position] |= static_cast<uint8_t>(e.group_mask);
    e.buffer[e.position++] = static_cast<uint8_t>(code - 256);
    e.buffer[e.position++] = static_cast<uint8_t>(distance_code >> 8);
    e.buffer[e.position++] = static_cast<uint8_t>(distance_code);
    ++e.p_freq[distance_bit_length(distance_code)];
  }
}

void block_encoder_end(BlockEncoder& e) {
  if (!e.out.too_large) {
    send_block(e);
    e.out.put(7, 0);
  }
  e.buffer.reset();
}

}  // namespace kelmor
