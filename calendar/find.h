// Find text in events (F4 of the month view) and the text matcher it shares with the
// address find: a Boyer-Moore-Horspool search that folds the 26 ASCII letters only, with
// a sentinel skip value for the pattern's last character. The matcher knows nothing of
// events or screens; the find knows nothing of how the matcher moves.
#pragma once

#include <cstdint>
#include <string_view>

#include "calendar/event_record.h"
#include "ui/keys.h"

namespace kelmor {

// The sentinel skip of the pattern's last character. Texts searched are far shorter (77
// characters at most here); find_pattern cuts longer ones into pieces that stay below it.
constexpr int16_t kSearchLarge = 32767;
// compile_pattern takes any length; beyond this the pattern is cut.
constexpr int kSearchPatternCapacity = 80;

struct SearchPattern {
  int16_t length = 0;
  uint8_t folded[kSearchPatternCapacity] = {};  // a-z as A-Z, other bytes unchanged
  int16_t skip[256] = {};                       // by text byte, unsigned
  int16_t mismatch_shift = 0;
};

// One for the whole program, rebuilt by every new search of either find.
extern SearchPattern g_search_pattern;

// Builds g_search_pattern from the zero-terminated `text`.
void compile_pattern(const char* text);
// Position of the first character of the leftmost match in the `length` bytes of
// `text`, or -1. A text shorter than the pattern, or an empty pattern, gives -1.
int find_pattern(const uint8_t* text, int length);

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

// The key a left press on row 24 of the find stands for, bounds excluded; 0 for none.
KeyCode find_legend_key(int col);

// Texts the find shows, exactly.
extern const char kFindPromptLabel[];
extern const char kFindShortEntryText[];
extern const char kFindBusyText[];
extern const char kFindLegend[];


}  // namespace kelmor
