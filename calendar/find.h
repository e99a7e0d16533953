// Find text in events (F4 of the month view), with the matcher it shares with the
// address find (find/search_pattern.h).
#pragma once

#include <cstdint>
#include <string_view>

#include "calendar/event_record.h"
#include "find/search_pattern.h"
#include "ui/keys.h"

namespace kelmor {

// The fields the find searches, in order: description lines 1 to 14, then the note; each
// on its own, so no match spans two. True on the first field that holds the pattern.
bool event_holds_pattern(const EventRecord& r);

// Reads Client array entry k (1-based) into the shared event record, going straight to
// the member by its stored position. Returns the engine's status. Inside a read session
// on the event file (archive_session_begin) it uses the session's descriptor.
int read_client_event(uint32_t k);

// F4 of the month view. 1 when the user left a found event with F2: the month view's
// current day, month and year are then the event's, and the event is in the shared
// event record. 0 in every other case.
uint16_t find_in_events();
// Forgets the last search text and the find's lists, as at the program's start.
void reset_event_find();

// The key a left press on row 24 of the find stands for, bounds excluded; 0 for none.
KeyCode find_legend_key(int col);

// Texts the find shows, exactly.
extern const char kFindLegend[];

}  // namespace kelmor
