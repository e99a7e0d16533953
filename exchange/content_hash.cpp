// FNV-1a and the content of records; see content_hash.h.
#include "exchange/content_hash.h"

#include <cstring>

#include "exchange/vcard_mapping.h"

namespace kelmor {

namespace {

// Computes 64-bit hashes over raw bytes or over the fields of event and address records, and
// compares those records field by field for equality. A record hash feeds one running Fnv state,
// so the order of the add calls is part of the result. Each record hash has an equality twin that
// must cover the same fields with the same trimming, or equal content would hash differently.
constexpr uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001b3ull;

struct Fnv {
  uint64_t h = kFnvOffset;
  void add(const void* data, size_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t k = 0; k < n; ++k) {
      // The xor comes before the multiply, which is what makes this FNV-1a; swapping the two gives
      // other values for the same bytes. The unsigned product wraps modulo 2^64, as the algorithm
      // expects.
      h ^= p[k];
      h *= kFnvPrime;
    }
  }
  // Each field ends with its length, so ("ab", "c") and ("a", "bc") differ.
  void add_field(std::string_view s) {
    add(s.data(), s.size());
    // The length goes in as 32 bits, so it adds four bytes whatever the width of size_t.
    const uint32_t n = static_cast<uint32_t>(s.size());
    add(&n, sizeof n);
  }
  void add16(uint16_t v) { add(&v, sizeof v); }
};

// Trailing blanks carry nothing: slots are blank-padded however the text came in.
std::string_view trimmed(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

void add_schedule(Fnv& f, const Schedule& s) {
  f.add16(s.start_day);
  f.add16(s.frequency);
  f.add16(s.start_weekday);
  f.add16(s.end_day);
  for (uint16_t i : s.intervals) f.add16(i);
}

void add_event_fields(Fnv& f, const EventRecord& r) {
  f.add(&r.bytes[kFrequencyCharOffset], 1);
  // One run from the time's first byte to the clock's last, so the bytes between them count too.
  f.add(r.bytes + kTimeOffset, kClockOffset + kClockWidth - kTimeOffset);
  f.add16(event_day(r));
  f.add16(event_weekday(r));
  f.add16(event_month(r));
  f.add16(event_year(r));
  f.add16(event_end(r));
  f.add(&r.bytes[kAddedFlagOffset], 1);
  for (size_t n = 0; n < kLineCount; ++n) f.add_field(trimmed(event_line(r, n)));
  f.add_field(trimmed(event_note(r)));
}

// Both the address hash and the address comparison walk this table. Its order is part of the hash,
// so moving or adding a slot changes the hashes.
constexpr const AddressSlot* kCardSlots[] = {&kCompanySlot, &kNameSlot,  &kStreetSlot,   &kCitySlot,
                                             &kZipSlot,     &kPhoneSlot, &kFaxSlot,      &kNoteSlots[0],
                                             &kNoteSlots[1], &kNoteSlots[2], &kNoteSlots[3]};

void add_address_fields(Fnv& f, const AddressRecord& r) {
  for (const AddressSlot* slot : kCardSlots) f.add_field(address_field(r, *slot));
  f.add_field(address_state(r));
}

}  // namespace

uint64_t content_hash(std::string_view bytes) {
  Fnv f;
  f.add(bytes.data(), bytes.size());
  return f.h;
}

std::string hash_text(uint64_t hash) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(16, '0');
  // Fills from the right, four bits at a time: 0x2f puts 'f' at index 15, '2' at index 14 and
  // zeros before them.
  for (int k = 15; k >= 0; --k, hash >>= 4) out[k] = kHex[hash & 15];
  return out;
}

bool parse_hash_text(std::string_view text, uint64_t& hash) {
  // Exactly 16 digits fill the 64 bits, so the shifts below lose nothing. The caller's hash is
  // written only after every digit has passed.
  if (text.size() != 16) return false;
  uint64_t v = 0;
  for (char c : text) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else return false;
    v = v << 4 | static_cast<uint64_t>(d);
  }
  hash = v;
  return true;
}

uint64_t event_content_hash(const EventRecord& r, const Schedule& s) {
  Fnv f;
  add_event_fields(f, r);
  add_schedule(f, s);
  return f.h;
}

bool same_event_content(const EventRecord& a, const Schedule& sa, const EventRecord& b, const Schedule& sb) {
  if (!(sa == sb)) return false;
  if (a.bytes[kFrequencyCharOffset] != b.bytes[kFrequencyCharOffset] ||
      a.bytes[kAddedFlagOffset] != b.bytes[kAddedFlagOffset] ||
      std::memcmp(a.bytes + kTimeOffset, b.bytes + kTimeOffset, kClockOffset + kClockWidth - kTimeOffset) != 0)
    return false;
  if (event_day(a) != event_day(b) || event_weekday(a) != event_weekday(b) || event_month(a) != event_month(b) ||
      event_year(a) != event_year(b) || event_end(a) != event_end(b))
    return false;
  for (size_t n = 0; n < kLineCount; ++n)
    if (trimmed(event_line(a, n)) != trimmed(event_line(b, n))) return false;
  return trimmed(event_note(a)) == trimmed(event_note(b));
}

uint64_t address_content_hash(const AddressRecord& r) {
  Fnv f;
  add_address_fields(f, r);
  return f.h;
}

bool same_address_content(const AddressRecord& a, const AddressRecord& b) {
  for (const AddressSlot* slot : kCardSlots)
    if (address_field(a, *slot) != address_field(b, *slot)) return false;
  return address_state(a) == address_state(b);
}

}  // namespace kelmor
