// Month occurrence expansion: turns the schedules of the ClientArray into the shadows of
// one displayed month (the EventArray), relisting the archive first when RelistFlag says
// it changed, and computes the next account number. Works on DayNumbers and the schedule
// fields alone; no member is opened and nothing is allocated.
#pragma once

#include <cstdint>

#include "calendar/day_number.h"
#include "storage/client_array.h"

namespace kelmor {

constexpr uint16_t kEventArrayCapacity = 500;
constexpr int kCandidateCount = 31;

// Pass modes, set by the caller around load_month_occurrences.
constexpr uint16_t kMonthMode = 1;
constexpr uint16_t kAddressMode = 2;

struct EventEntry {
  uint32_t archive_position = 0;  // the member's header offset; the extract position hint
  // Kept as wide as the ClientArray keeps it, so a member named by another tool with a
  // number above 65535 is still read back under its own name.
  uint32_t account = 0;
  DayNumber day = 0;              // the shadow
  uint16_t day_of_month = 0;      // 0 from the pass; set by the month view's draw
  uint16_t ordinal = 0;           // 0 from the pass; set by the draw, from 1 within a day
};

// Entries 0..count-1: Client array order, and for one event ascending dates.
struct EventArray {
  EventEntry entries[kEventArrayCapacity];
  uint16_t count = 0;
};

// Everything the pass reads and leaves behind. One instance; tests assign
// g_expansion = ExpansionState{}.
struct ExpansionState {
  uint16_t pass_mode = 0;         // kMonthMode, kAddressMode, 0 between passes
  int displayed_month = 0;        // of the month view's last grid build
  int displayed_year = 0;
  EventArray events;
  bool overflow = false;          // a shadow beyond the 500th was found; kept until the next pass
  // The highest account of the Client array plus 1, and as five digits. When the highest
  // is already 65535 no new number exists: next_account is 0, the digits read "00000"
  // and accounts_exhausted is set, so the add form must refuse.
  uint32_t next_account = 1;
  char next_account_digits[6] = "00001";
  bool accounts_exhausted = false;
  int list_status = 0;            // of the last relisting (kArchive* of the engine)
};

extern ExpansionState g_expansion;

// The pass. With RelistFlag set it lists the archive named by ArchiveName first; a
// listing that fails leaves RelistFlag set, so the next pass tries again, and returns the
// engine's status (the ClientArray then holds what was read; kArchiveClientArrayFull
// means the program must stop). Returns 0 otherwise. Touches no screen: a shadow beyond
// the 500th sets `overflow`, which the month view shows.
int load_month_occurrences();

// The days one schedule proposes for a month of a year. Fills `out` from index 0 and
// returns how many (0 for a month outside 1900..2077); days beyond 31 December 2077 are
// never proposed. Proposals still need accept_candidate.
int propose_candidates(const ClientEntry& entry, int month, int year, DayNumber out[kCandidateCount]);

// The acceptance test: a day of the month, not before the start, not after the end.
bool accept_candidate(DayNumber d, DayNumber start, DayNumber end, DayNumber first, DayNumber last);

// The days of one entry in a month exactly as the pass lays them out (the month view
// highlights these): nothing for a start of 0 or past 2077, or for an event that starts
// after the month or ends before it; otherwise the proposals that pass accept_candidate,
// in proposal order (Multi interval days in interval order, a repeat kept). Returns how
// many. For everything that shows an event's days outside the month view.
int month_shadows(const ClientEntry& entry, int month, int year, DayNumber out[kCandidateCount]);

// What each draw of the month view does to the array for the month beginning on
// `first` with `days` days: gives every entry of the month its day of the month and its
// position among the entries of the same day (1, 2, ... in array order).
void number_event_days(EventArray& events, DayNumber first, int days);

// The texts the overflow shows, exactly.
extern const char kEventArrayFullText[];
extern const char kIncompleteDisplayWarning[];

}  // namespace kelmor
