// The body of an address member: the 620-byte AddressRecord, in both of its layouts
// (layout "A" keeps State/Prov in 20 characters at 141, the older one a 2-character
// state at 203). The record is kept as the raw bytes it was read as, so that every byte
// the address form does not cover keeps what the buffer held; the accessors touch only
// their own slots. No file access here: the archive engine reads and writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kelmor {

constexpr size_t kAddressRecordSize = 620;  // BodySize of CADDRESS.ADB

// Format notes: text slots are code-page-437 characters padded with blanks; where a slot
// is one byte longer than its field, that byte follows the text and ends it. Bytes 0-1,
// 7, 9-27, 161-171 (layout "A"), 205 and 535-619 are not used by the address book.
constexpr size_t kAddressAccountOffset = 2;  // five ASCII digits, as in the member name
constexpr size_t kAddressAccountWidth = 5;
constexpr size_t kAddressLayoutOffset = 8;   // "A", or anything else for the older layout
constexpr char kAddressLayoutA = 'A';
constexpr size_t kAddressOldStateOffset = 203;  // the older layout's 2-character state
constexpr size_t kAddressOldStateWidth = 2;

// One text slot of the record: where it starts, the characters of its field and the
// bytes it spans (the field and its end byte, where it has one).
struct AddressSlot {
  uint16_t offset;
  uint16_t width;
  uint16_t size;
};

constexpr AddressSlot kCompanySlot{28, 40, 41};
constexpr AddressSlot kNameSlot{69, 40, 41};
constexpr AddressSlot kStreetSlot{110, 30, 31};  // "Address"
constexpr AddressSlot kStateSlot{141, 20, 20};   // State/Prov of layout "A", no end byte
constexpr AddressSlot kCitySlot{172, 30, 31};
constexpr AddressSlot kOldStateSlot{203, 2, 2};
constexpr AddressSlot kZipSlot{206, 10, 11};
constexpr AddressSlot kPhoneSlot{217, 30, 31};
constexpr AddressSlot kFaxSlot{248, 30, 31};
constexpr AddressSlot kNoteSlots[4] = {{279, 63, 64}, {343, 63, 64}, {407, 63, 64}, {471, 63, 64}};
static_assert(kNoteSlots[3].offset + kNoteSlots[3].size == 535);

struct AddressRecord {
  uint8_t bytes[kAddressRecordSize] = {};
};
static_assert(sizeof(AddressRecord) == kAddressRecordSize);

// The one record buffer of the address book: read fills it, the form's collect writes
// its fields into it, add and replace store all 620 bytes. Lives for the whole run and
// is all zero until the first read.
extern AddressRecord g_address_record;

bool address_has_layout_a(const AddressRecord& r);

// The account number of bytes 2-6; false (and 0) when they are not five digits.
bool address_account(const AddressRecord& r, uint32_t& number);
void set_address_account(AddressRecord& r, const char digits[5]);

// State/Prov as the form shows it: the 20 characters at 141 in layout "A"; otherwise the
// older 2-character state followed by 18 blanks. `out` receives 20 characters, no NUL.
void address_state_for_form(const AddressRecord& r, char out[20]);

// Copies the `slot.width` characters of a slot into `out` (width + 1 bytes), NUL
// terminated after them. A zero byte inside the slot ends the text there.
void read_address_slot(const AddressRecord& r, const AddressSlot& slot, char* out);
// Writes `text` into the field part of a slot, blank-padded to its width and cut at it.
// The end byte of the slot is left as it was.
void write_address_slot(AddressRecord& r, const AddressSlot& slot, const char* text);
// The slot's field text as a string (for tests and prints), width characters.
std::string address_slot_text(const AddressRecord& r, const AddressSlot& slot);

}  // namespace kelmor
