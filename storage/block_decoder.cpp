// The body decoder: block headers, lookup tables with the overflow tree, and the
// window with copies that carry over from one call to the next. See block_decoder.h.
#include "storage/block_decoder.h"

#include <cstring>

namespace kelmor {
namespace {

constexpr uint16_t kEmpty = 0xFFFF;

// Format of a table entry: the low 10 bits hold a symbol or a tree node (nodes are
// numbered from the alphabet size upward, up to 1016); above them, for a symbol the
// table resolves, its code length, so the hot path reads no second array. A tree node
// has 0 there, and so has the one symbol of a one-symbol form, whose code is empty.
constexpr unsigned kValueBits = 10;
constexpr unsigned kValueMask = (1u << kValueBits) - 1;
static_assert(kTreeNodes <= kValueMask && (kCTableBits << kValueBits | kValueMask) < kEmpty,
              "a table entry holds a node or a symbol with its length, and never reads as kEmpty");

bool fail(BodyDecoder& d, DecodeFault fault) {
  if (d.fault == DecodeFault::kNone) d.fault = fault;
  return false;
}

// One symbol through `table` (table_bits wide) and the overflow tree. A value at or
// above the alphabet size is a tree node; the code is complete (checked when the table
// was built), so the walk ends on a symbol within 16 bits. The bounds in the walk and
// the test after it only guard the arrays should that reasoning ever fail: then it
// answers symbol_count with the fault set.
inline unsigned decode_symbol(BodyDecoder& d, BitReader& in, const uint16_t* table, unsigned table_bits,
                              const uint8_t* lengths, unsigned symbol_count) {
  const unsigned bits = in.peek(16);
  const unsigned entry = table[bits >> (16 - table_bits)];
  unsigned value = entry & kValueMask;
  if (value < symbol_count) {
    in.skip(entry >> kValueBits);
    return value;
  }
  for (unsigned mask = 1u << (15 - table_bits); value >= symbol_count && value < kTreeNodes && mask != 0;
       mask >>= 1) {
    value = (bits & mask) ? d.right[value] : d.left[value];
  }
  if (value >= symbol_count) {
    fail(d, DecodeFault::kIncompleteCode);
    return symbol_count;
  }
  in.skip(lengths[value]);
  return value;
}

unsigned decode_pt(BodyDecoder& d, BitReader& in, unsigned symbol_count) {
  return decode_symbol(d, in, d.pt_table, d.pt_bits, d.pt_len, symbol_count);
}

// Builds `table` from the lengths of the symbols in d.used[0..used_count): as wide as
// the longest code but at most widest_bits, with longer codes continuing in the tree.
// False (with the fault set) unless the lengths form a complete prefix code with no
// length above 16.
bool build_decode_table(BodyDecoder& d, unsigned symbol_count, const uint8_t* lengths, unsigned widest_bits,
                        uint16_t* table, unsigned& table_bits) {
  uint32_t count[kLongestCode + 1] = {};
  for (unsigned k = 0; k < d.used_count; ++k) {
    const unsigned len = lengths[d.used[k]];
    if (len > kLongestCode) return fail(d, DecodeFault::kLengthTooLong);
    ++count[len];
  }
  // Codes as 16-bit left-aligned values; a complete code ends exactly at 2^16.
  uint32_t start[kLongestCode + 2] = {};
  for (unsigned i = 1; i <= kLongestCode; ++i) start[i + 1] = start[i] + (count[i] << (kLongestCode - i));
  if (start[kLongestCode + 1] != (1u << kLongestCode)) return fail(d, DecodeFault::kIncompleteCode);

  // A complete code has at least one length of 1 or more, so the width is never 0 here.
  unsigned longest = kLongestCode;
  while (longest > 1 && count[longest] == 0) --longest;
  table_bits = longest < widest_bits ? longest : widest_bits;
  const unsigned shift = kLongestCode - table_bits;
  // Without codes longer than the table, the short codes cover every entry.
  if (longest > table_bits) {
    for (unsigned i = 0; i < (1u << table_bits); ++i) table[i] = kEmpty;
  }
  unsigned next_node = symbol_count;
  for (unsigned k = 0; k < d.used_count; ++k) {
    const unsigned symbol = d.used[k];
    const unsigned len = lengths[symbol];
    uint32_t code = start[len];
    start[len] += 1u << (kLongestCode - len);
    if (len <= table_bits) {
      const uint16_t entry = static_cast<uint16_t>(symbol | len << kValueBits);
      unsigned first = code >> shift;
      unsigned entries = 1u << (table_bits - len);
      for (unsigned i = 0; i < entries; ++i) table[first + i] = entry;
      continue;
    }
    // A complete canonical code is prefix-free, so the path of a long code meets only
    // empty links or nodes of other long codes, never a symbol.
    uint16_t* link = &table[code >> shift];
    for (int bit = 15 - static_cast<int>(table_bits); bit >= 16 - static_cast<int>(len); --bit) {
      if (*link == kEmpty) {
        if (next_node >= 2 * symbol_count - 1) return fail(d, DecodeFault::kIncompleteCode);
        d.left[next_node] = kEmpty;
        d.right[next_node] = kEmpty;
        *link = static_cast<uint16_t>(next_node++);
      }
      link = (code >> bit) & 1u ? &d.right[*link] : &d.left[*link];
    }
    *link = static_cast<uint16_t>(symbol);
  }
  return true;
}

// T lengths (count width 5, special position 3) or P lengths (width 4, none).
bool read_pt_lengths(BodyDecoder& d, unsigned symbol_count, unsigned count_bits, unsigned special) {
  unsigned n = d.in.get(count_bits);
  if (n == 0) {
    // Format note: a zero count means one symbol with an empty code.
    unsigned symbol = d.in.get(count_bits);
    if (symbol >= symbol_count) return fail(d, DecodeFault::kSymbolTooLarge);
    std::memset(d.pt_len, 0, sizeof d.pt_len);
    d.pt_bits = 0;
    d.pt_table[0] = static_cast<uint16_t>(symbol);
    return true;
  }
  if (n > symbol_count) return fail(d, DecodeFault::kCountTooLarge);
  // Zero first, so that a run of zero lengths only moves on.
  std::memset(d.pt_len, 0, sizeof d.pt_len);
  // A local reader and count while the lengths are read: the byte stores into pt_len
  // could alias the decoder's own, which would keep them in memory. After a failure
  // nothing reads on, so only success hands them back.
  BitReader in = d.in;
  unsigned used = 0;
  unsigned i = 0;
  while (i < n) {
    unsigned len = in.peek(3);
    if (len == 7) {
      // 7 and up: one more for each further 1-bit, then a 0-bit.
      unsigned bits = in.peek(16);
      for (unsigned mask = 1u << 12; bits & mask; mask >>= 1) {
        if (++len > kLongestCode) return fail(d, DecodeFault::kLengthTooLong);
      }
    }
    in.skip(len < 7 ? 3 : len - 3);
    if (len != 0) d.used[used++] = static_cast<uint16_t>(i);
    d.pt_len[i++] = static_cast<uint8_t>(len);
    if (i == special) {
      unsigned zeros = in.get(2);
      if (i + zeros > n) return fail(d, DecodeFault::kRunPastEnd);
      i += zeros;
    }
  }
  d.in = in;
  d.used_count = used;
  return build_decode_table(d, symbol_count, d.pt_len, kPTableBits, d.pt_table, d.pt_bits);
}

bool read_c_lengths(BodyDecoder& d) {
  unsigned n = d.in.get(9);
  if (n == 0) {
    unsigned symbol = d.in.get(9);
    if (symbol >= kCSymbols) return fail(d, DecodeFault::kSymbolTooLarge);
    std::memset(d.c_len, 0, sizeof d.c_len);
    d.c_bits = 0;
    d.c_table[0] = static_cast<uint16_t>(symbol);
    return true;
  }
  if (n > kCSymbols) return fail(d, DecodeFault::kCountTooLarge);
  std::memset(d.c_len, 0, sizeof d.c_len);
  // A local reader and count, as in read_pt_lengths.
  BitReader in = d.in;
  unsigned used = 0;
  unsigned i = 0;
  while (i < n) {
    unsigned t = decode_pt(d, in, kTSymbols);
    if (t >= kTSymbols) return false;
    if (t > 2) {
      d.used[used++] = static_cast<uint16_t>(i);
      d.c_len[i++] = static_cast<uint8_t>(t - 2);
      continue;
    }
    unsigned zeros = t == 0 ? 1 : t == 1 ? 3 + in.get(4) : 20 + in.get(9);
    if (i + zeros > n) return fail(d, DecodeFault::kRunPastEnd);
    i += zeros;
  }
  d.in = in;
  d.used_count = used;
  return build_decode_table(d, kCSymbols, d.c_len, kCTableBits, d.c_table, d.c_bits);
}

bool read_block_header(BodyDecoder& d) {
  d.block_items = d.in.get(16);
  // An encoder never sends an empty block before content that is still wanted; past the
  // end of a cut body the zero bits would otherwise read as empty blocks forever.
  if (d.block_items == 0) return fail(d, DecodeFault::kEmptyBlock);
  return read_pt_lengths(d, kTSymbols, 5, 3) && read_c_lengths(d) && read_pt_lengths(d, kPSymbols, 4, 0);
}

// One C symbol read from `in`, the caller's copy of d.in; kCSymbols when the block
// header or the code was bad.
unsigned decode_c(BodyDecoder& d, BitReader& in) {
  if (d.block_items == 0) {
    d.in = in;
    const bool ok = read_block_header(d);
    in = d.in;
    if (!ok) return kCSymbols;
  }
  --d.block_items;
  return decode_symbol(d, in, d.c_table, d.c_bits, d.c_len, kCSymbols);
}

unsigned decode_distance_code(BodyDecoder& d, BitReader& in) {
  unsigned b = decode_pt(d, in, kPSymbols);
  if (b >= kPSymbols) return 0;  // the fault is set; the caller stops after this item
  if (b <= 1) return b;
  return (1u << (b - 1)) + in.get(b - 1);
}

}  // namespace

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
// effect: a copy may overlap its own output and wraps at the end of the window. Inlined:
// a small member has a copy every few symbols.
[[gnu::always_inline]] inline void copy_in_window(BodyDecoder& d, unsigned n) {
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
  // The loop reads from a local copy of the bit input and keeps the window position in
  // a local: stores into the window could alias the decoder's own fields, which would
  // keep both in memory on every symbol.
  BitReader in = d.in;
  unsigned pos = d.window_pos;
  bool ok = true;
  while (produced < count) {
    unsigned c = decode_c(d, in);
    if (c >= kCSymbols) {
      ok = false;
      break;
    }
    if (c < 256) {
      d.window[pos] = static_cast<uint8_t>(c);
      pos = (pos + 1) & kWindowMask;
      ++produced;
      continue;
    }
    unsigned length = c - kLengthSymbolBase;
    // Format note: the distance counts back from the byte before the current one, and
    // the source wraps in the window, so a copy may overlap its own output.
    unsigned distance_code = decode_distance_code(d, in);
    if (d.fault != DecodeFault::kNone) {
      ok = false;
      break;
    }
    d.copy_from = (pos - distance_code - 1) & kWindowMask;
    unsigned n = length < count - produced ? length : count - produced;
    d.window_pos = pos;
    copy_in_window(d, n);
    pos = d.window_pos;
    d.copy_left = length - n;
    produced += n;
  }
  d.in = in;
  d.window_pos = pos;
  if (!ok) return DecodeStatus::kBadTable;
  // The count bytes just made, out of the window (count <= 2048, so no overlap).
  unsigned first = kWindowSize - start < count ? kWindowSize - start : count;
  std::memcpy(window, d.window + start, first);
  std::memcpy(window + first, d.window, count - first);
  return DecodeStatus::kOk;
}

}  // namespace kelmor
