// The body decoder: block headers, lookup tables with the overflow tree, and the
// window with copies that carry over from one call to the next. See block_decoder.h.
#include "storage/block_decoder.h"

#include <cstring>

namespace kelmor {
namespace {

constexpr uint16_t kEmpty = 0xFFFF;

bool fail(BodyDecoder& d, DecodeFault fault) {
  if (d.fault == DecodeFault::kNone) d.fault = fault;
  return false;
}

// One T or P symbol. A value at or above the alphabet size is a tree node; the code is
// complete (checked when the table was built), so the walk ends on a symbol within 16
// bits. The bounds in the walk and the test after it only guard the arrays should that
// reasoning ever fail: then it answers symbol_count with the fault set.
unsigned decode_pt(BodyDecoder& d, unsigned symbol_count) {
  unsigned bits = d.in.peek(16);
  unsigned value = d.pt_table[bits >> (16 - kPTableBits)];
  for (unsigned mask = 1u << (15 - kPTableBits); value >= symbol_count && value < kTreeNodes && mask != 0;
       mask >>= 1) {
    value = (bits & mask) ? d.right[value] : d.left[value];
  }
  if (value >= symbol_count) {
    fail(d, DecodeFault::kIncompleteCode);
    return symbol_count;
  }
  d.in.skip(d.pt_len[value]);
  return value;
}

// T lengths (count width 5, special position 3) or P lengths (width 4, none).
bool read_pt_lengths(BodyDecoder& d, unsigned symbol_count, unsigned count_bits, unsigned special) {
  unsigned n = d.in.get(count_bits);
  if (n == 0) {
    // Format note: a zero count means one symbol with an empty code.
    unsigned symbol = d.in.get(count_bits);
    if (symbol >= symbol_count) return fail(d, DecodeFault::kSymbolTooLarge);
    std::memset(d.pt_len, 0, sizeof d.pt_len);
    for (uint16_t& entry : d.pt_table) entry = static_cast<uint16_t>(symbol);
    return true;
  }
  if (n > symbol_count) return fail(d, DecodeFault::kCountTooLarge);
  unsigned i = 0;
  while (i < n) {
    unsigned len = d.in.peek(3);
    if (len == 7) {
      // 7 and up: one more for each further 1-bit, then a 0-bit.
      unsigned bits = d.in.peek(16);
      for (unsigned mask = 1u << 12; bits & mask; mask >>= 1) {
        if (++len > kLongestCode) return fail(d, DecodeFault::kLengthTooLong);
      }
    }
    d.in.skip(len < 7 ? 3 : len - 3);
    d.pt_len[i++] = static_cast<uint8_t>(len);
    if (i == special) {
      unsigned zeros = d.in.get(2);
      if (i + zeros > n) return fail(d, DecodeFault::kRunPastEnd);
      while (zeros-- > 0) d.pt_len[i++] = 0;
    }
  }
  while (i < kTSymbols) d.pt_len[i++] = 0;
  return build_decode_table(symbol_count, d.pt_len, kPTableBits, d.pt_table, d.left, d.right, d.fault);
}

bool read_c_lengths(BodyDecoder& d) {
  unsigned n = d.in.get(9);
  if (n == 0) {
    unsigned symbol = d.in.get(9);
    if (symbol >= kCSymbols) return fail(d, DecodeFault::kSymbolTooLarge);
    std::memset(d.c_len, 0, sizeof d.c_len);
    for (uint16_t& entry : d.c_table) entry = static_cast<uint16_t>(symbol);
    return true;
  }
  if (n > kCSymbols) return fail(d, DecodeFault::kCountTooLarge);
  unsigned i = 0;
  while (i < n) {
    unsigned t = decode_pt(d, kTSymbols);
    if (t >= kTSymbols) return false;
    if (t > 2) {
      d.c_len[i++] = static_cast<uint8_t>(t - 2);
      continue;
    }
    unsigned zeros = t == 0 ? 1 : t == 1 ? 3 + d.in.get(4) : 20 + d.in.get(9);
    if (i + zeros > n) return fail(d, DecodeFault::kRunPastEnd);
    while (zeros-- > 0) d.c_len[i++] = 0;
  }
  while (i < kCSymbols) d.c_len[i++] = 0;
  return build_decode_table(kCSymbols, d.c_len, kCTableBits, d.c_table, d.left, d.right, d.fault);
}

bool read_block_header(BodyDecoder& d) {
  d.block_items = d.in.get(16);
  // An encoder never sends an empty block before content that is still wanted; past the
  // end of a cut body the zero bits would otherwise read as empty blocks forever.
  if (d.block_items == 0) return fail(d, DecodeFault::kEmptyBlock);
  return read_pt_lengths(d, kTSymbols, 5, 3) && read_c_lengths(d) && read_pt_lengths(d, kPSymbols, 4, 0);
}

// One C symbol, or kCSymbols when the block header was bad.
unsigned decode_c(BodyDecoder& d) {
  if (d.block_items == 0 && !read_block_header(d)) return kCSymbols;
  --d.block_items;
  unsigned bits = d.in.peek(16);
  unsigned value = d.c_table[bits >> (16 - kCTableBits)];
  for (unsigned mask = 1u << (15 - kCTableBits); value >= kCSymbols && value < kTreeNodes && mask != 0;
       mask >>= 1) {
    value = (bits & mask) ? d.right[value] : d.left[value];
  }
  if (value >= kCSymbols) {
    fail(d, DecodeFault::kIncompleteCode);
    return kCSymbols;
  }
  d.in.skip(d.c_len[value]);
  return value;
}

unsigned decode_distance_code(BodyDecoder& d) {
  unsigned b = decode_pt(d, kPSymbols);
  if (b >= kPSymbols) return 0;  // the fault is set; the caller stops after this item
  if (b <= 1) return b;
  return (1u << (b - 1)) + d.in.get(b - 1);
}

}  // namespace

bool build_decode_table(unsigned symbol_count, const uint8_t* lengths, unsigned table_bits,
                        uint16_t* table, uint16_t* left, uint16_t* right, DecodeFault& fault) {
  auto bad = [&fault](DecodeFault f) {
    if (fault == DecodeFault::kNone) fault = f;
    return false;
  };
  uint32_t count[kLongestCode + 1] = {};
  for (unsigned i = 0; i < symbol_count; ++i) {
    if (lengths[i] > kLongestCode) return bad(DecodeFault::kLengthTooLong);
    ++count[lengths[i]];
  }
  // Codes as 16-bit left-aligned values; a complete code ends exactly at 2^16.
  uint32_t start[kLongestCode + 2] = {};
  for (unsigned i = 1; i <= kLongestCode; ++i) start[i + 1] = start[i] + (count[i] << (kLongestCode - i));
  if (start[kLongestCode + 1] != (1u << kLongestCode)) return bad(DecodeFault::kIncompleteCode);

  const unsigned table_size = 1u << table_bits;
  const unsigned shift = kLongestCode - table_bits;
  for (unsigned i = 0; i < table_size; ++i) table[i] = kEmpty;
  unsigned next_node = symbol_count;
  for (unsigned symbol = 0; symbol < symbol_count; ++symbol) {
    unsigned len = lengths[symbol];
    if (len == 0) continue;
    uint32_t code = start[len];
    start[len] += 1u << (kLongestCode - len);
    if (len <= table_bits) {
      unsigned first = code >> shift;
      unsigned entries = 1u << (table_bits - len);
      for (unsigned i = 0; i < entries; ++i) table[first + i] = static_cast<uint16_t>(symbol);
      continue;
    }
    // A complete canonical code is prefix-free, so the path of a long code meets only
    // empty links or nodes of other long codes, never a symbol.
    uint16_t* link = &table[code >> shift];
    for (int bit = 15 - static_cast<int>(table_bits); bit >= 16 - static_cast<int>(len); --bit) {
      if (*link == kEmpty) {
        if (next_node >= 2 * symbol_count - 1) return bad(DecodeFault::kIncompleteCode);
        left[next_node] = kEmpty;
        right[next_node] = kEmpty;
        *link = static_cast<uint16_t>(next_node++);
      }
      link = (code >> bit) & 1u ? &right[*link] : &left[*link];
    }
    *link = static_cast<uint16_t>(symbol);
  }
  return true;
}

DecodeFault decoder_fault(const BodyDecoder& decoder) { return decoder.fault; }

void BodyDecoderDeleter::operator()(BodyDecoder* d) const { delete d; }

BodyDecoderPtr decoder_start(const uint8_t* body, uint32_t body_size) {
  BodyDecoderPtr d(new BodyDecoder);
  d->body.assign(body, body + body_size);
  d->in.start(d->body.data(), body_size);
  return d;
}

namespace {

constexpr unsigned kWindowMask = kWindowSize - 1;

// Copies n bytes within the window from copy_from to window_pos, a byte at a time in
// effect: a copy may overlap its own output and wraps at the end of the window.
void copy_in_window(BodyDecoder& d, unsigned n) {
  uint8_t* w = d.window;
  unsigned from = d.copy_from;
  unsigned to = d.window_pos;
  unsigned distance = (to - from) & kWindowMask;  // 0 stands for 2048
  if (distance == 0) {
    // 2048 back is the byte already at the place: nothing changes.
  } else if (from + n <= kWindowSize && to + n <= kWindowSize && distance >= n) {
    // No byte is read after it was written here, but the source may still lie just
    // ahead of the destination (a distance near 2048): memmove, not memcpy.
    std::memmove(w + to, w + from, n);
  } else if (distance == 1 && to + n <= kWindowSize) {
    std::memset(w + to, w[from], n);
  } else {
    for (unsigned i = 0; i < n; ++i) w[(to + i) & kWindowMask] = w[(from + i) & kWindowMask];
  }
  d.copy_from = (from + n) & kWindowMask;
  d.window_pos = (to + n) & kWindowMask;
}

}  // namespace

DecodeStatus decoder_decode(BodyDecoder& d, unsigned count, uint8_t* window) {
  if (d.fault != DecodeFault::kNone) return DecodeStatus::kBadTable;
  if (count > kWindowSize) count = kWindowSize;
  const unsigned start = d.window_pos;
  unsigned produced = 0;
  if (d.copy_left > 0) {
    unsigned n = d.copy_left < count ? d.copy_left : count;
    copy_in_window(d, n);
    d.copy_left -= n;
    produced = n;
  }
  while (produced < count) {
    unsigned c = decode_c(d);
    if (c >= kCSymbols) return DecodeStatus::kBadTable;
    if (c < 256) {
      d.window[d.window_pos] = static_cast<uint8_t>(c);
      d.window_pos = (d.window_pos + 1) & kWindowMask;
      ++produced;
      continue;
    }
    unsigned length = c - kLengthSymbolBase;
    // Format note: the distance counts back from the byte before the current one, and
    // the source wraps in the window, so a copy may overlap its own output.
    unsigned distance_code = decode_distance_code(d);
    if (d.fault != DecodeFault::kNone) return DecodeStatus::kBadTable;
    d.copy_from = (d.window_pos - distance_code - 1) & kWindowMask;
    unsigned n = length < count - produced ? length : count - produced;
    copy_in_window(d, n);
    d.copy_left = length - n;
    produced += n;
  }
  // The count bytes just made, out of the window (count <= 2048, so no overlap).
  unsigned first = kWindowSize - start < count ? kWindowSize - start : count;
  std::memcpy(window, d.window + start, first);
  std::memcpy(window + first, d.window, count - first);
  return DecodeStatus::kOk;
}

}  // namespace kelmor
