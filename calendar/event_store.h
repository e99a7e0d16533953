// The calendar's calls into the archive: reading an event or the template into the
// shared event record, saving and deleting the event named by the shared member name,
// and whether a new event can still get an account number. Each shows what the engine
// had to say (its row-24 notice) where the program always showed it; the statuses are
// the engine's.
#pragma once

#include <cstdint>
#include <string>

#include "calendar/event_record.h"
#include "storage/archive.h"

namespace kelmor {

// The member the shared event record was last read from or written as: a change
// replaces it only while it is still the live member of its name, so that a change made
// by another copy of KELMOR meanwhile is never overwritten unseen. One instance.
struct EventSource {
  bool known = false;
  std::string archive;  // the event file it was read from
  uint32_t account = 0;
  uint64_t offset = 0;  // of its header
};
// One instance; tests assign EventSource{}.
extern EventSource g_event_source;

// Extracts event `account` into the shared event record, its header looked for at
// `position` first (the ClientArray's offset; 0 = walk), and fills the CurrentSchedule
// from its header. Sets the shared member name and, on success, g_event_source. Inside an
// archive read session it reuses the session's descriptor. On failure the record is
// untouched.
int extract_event(uint32_t account, uint32_t position);

// The template member "A0000094.MNU" into `record`; the CurrentSchedule is left alone,
// so that a new event's schedule is made by its own form and dialogs only.
int extract_template(EventRecord& record);

// Adds the shared event record under the shared member name with the CurrentSchedule.
// When the record was read from that member (g_event_source), it replaces it only while
// it is still the live one (else kArchiveChanged, nothing written). kArchiveDamaged:
// refused on an archive damaged before its end, nothing written, and the reason already
// shown on row 24 (the program goes on); the same for store_new_event.
ArchiveChange store_event();
// Adds the shared event record as a new event. The engine gives it its account number
// under the archive's lock, from the file as it is then; the number goes into the record,
// the shared member name and g_event_source.
ArchiveChange store_new_event();

// Marks the event of the shared member name deleted.
int erase_event();

// False when the event file can give out no new account number (5000 events in use, or
// none above the highest left): an add or a clone must then be refused.
bool can_add_event();

}  // namespace kelmor
