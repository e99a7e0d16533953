// Content hashes and content equality for the import and the vdir state: a 64-bit
// FNV-1a over bytes, and over the fields of a record that the mappings carry (never its
// reserved bytes, which come from each file's own template). Not a cryptographic hash:
// it tells changed from unchanged, nothing more.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "address/address_record.h"
#include "calendar/event_record.h"
#include "storage/archive_header.h"

namespace kelmor {

uint64_t content_hash(std::string_view bytes);
// Sixteen lower-case hex digits, and back (false for anything else).
std::string hash_text(uint64_t hash);
bool parse_hash_text(std::string_view text, uint64_t& hash);

// The fields an event's mapping carries: the frequency character, the time, blank and
// clock, the date fields, the end, the added flag, the fourteen lines, the note, and the
// schedule. The account digits are left out: they name the member, not its content.
uint64_t event_content_hash(const EventRecord& r, const Schedule& s);
bool same_event_content(const EventRecord& a, const Schedule& sa, const EventRecord& b, const Schedule& sb);

// The fields of an address that a vCard carries: company, name, street, State/Prov as
// the form shows it, city, zip, phone, fax and the four note lines.
uint64_t address_content_hash(const AddressRecord& r);
bool same_address_content(const AddressRecord& a, const AddressRecord& b);

}  // namespace kelmor
