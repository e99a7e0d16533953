// The address record's slots; see address_record.h.
#include "address/address_record.h"

#include <cstring>

namespace kelmor {

// Moves text between callers' buffers and fixed byte ranges of a record passed by reference. Only
// the two setters change the record, and both take their text as given.
AddressRecord g_address_record;

bool address_has_layout_a(const AddressRecord& r) {
  return r.bytes[kAddressLayoutOffset] == static_cast<uint8_t>(kAddressLayoutA);
}

bool address_account(const AddressRecord& r, uint32_t& number) {
  number = 0;
  uint32_t n = 0;
  for (size_t i = 0; i < kAddressAccountWidth; ++i) {
    const uint8_t c = r.bytes[kAddressAccountOffset + i];
    // `number` is already 0 and gets `n` only after the fifth digit, so "12 45" yields false and
    // 0, not 12.
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  number = n;
  return true;
}

void set_address_account(AddressRecord& r, const char digits[5]) {
  std::memcpy(r.bytes + kAddressAccountOffset, digits, kAddressAccountWidth);
}

void address_state_for_form(const AddressRecord& r, char out[20]) {
  if (address_has_layout_a(r)) {
    std::memcpy(out, r.bytes + kStateSlot.offset, kStateSlot.width);
    return;
  }
  // Blanks go down first, then the two characters over their start; the other way round the blanks
  // would wipe the state.
  std::memset(out, ' ', kStateSlot.width);
  std::memcpy(out, r.bytes + kAddressOldStateOffset, kAddressOldStateWidth);
}

void read_address_slot(const AddressRecord& r, const AddressSlot& slot, char* out) {
  std::memcpy(out, r.bytes + slot.offset, slot.width);
  out[slot.width] = '\0';
}

void write_address_slot(AddressRecord& r, const AddressSlot& slot, const char* text) {
  const size_t len = strnlen(text, slot.width);
  // Blanks the field before copying, so `text` must not point into this slot.
  std::memset(r.bytes + slot.offset, ' ', slot.width);
  std::memcpy(r.bytes + slot.offset, text, len);
}

std::string address_slot_text(const AddressRecord& r, const AddressSlot& slot) {
  return std::string(reinterpret_cast<const char*>(r.bytes + slot.offset), slot.width);
}

}  // namespace kelmor
