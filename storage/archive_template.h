// The template member every archive starts with: "A0000094.MNU", the blank body the
// event form and the address form start from. A new event file or address file holds it
// alone; Setup makes those files, and so does kelmor-arc when it imports into a file
// that is not there yet.
#pragma once

#include <cstdint>
#include <string>

#include "storage/archive.h"

namespace kelmor {

constexpr const char kTemplateMemberName[] = "A0000094.MNU";

// The blank bodies: 1848 bytes for events, 620 for addresses. Format notes: account
// digits "00000" at 2; an event has fourteen description lines of 77 blanks, each
// ended by a 0 byte, and a note of 72 blanks; an address has its text slots blank.
void fill_event_template(uint8_t body[1848]);
void fill_address_template(uint8_t body[620]);

// Makes the archive `name` with only its template member: the event body for
// `body_size` kEventBodySize, the address body for kAddressBodySize. The template's
// schedule is all zero; `current` is the CurrentSchedule the add leaves behind.
ArchiveChange create_template_archive(const std::string& name, uint16_t body_size, Schedule& current);

}  // namespace kelmor
