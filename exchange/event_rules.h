// The ten repetition rules against iCalendar recurrence: KELMOR's own days of a schedule
// (through the month expansion the screens use, so there is one truth), the RRULE that
// gives the same days in other programs, and the search for a schedule whose days are
// exactly a given list. Pure functions over DayNumbers; no libical here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "calendar/day_number.h"
#include "storage/archive_header.h"
#include "storage/client_array.h"

namespace kelmor {

// The days KELMOR can show, and the range an incoming event is expanded over.
constexpr DayNumber kFirstShownDay = 29220;  // 1 January 1980
constexpr DayNumber kLastShownDay = 60996;   // 31 December 2066

// KELMOR's days of `s` from `from` to `to` (both included), ascending. Two equal
// intervals of Multi interval days give the day twice, as the month view shows it.
std::vector<DayNumber> kelmor_days(const Schedule& s, DayNumber from, DayNumber to);
// The first day of `s`, 0 when it has none at all.
DayNumber first_kelmor_day(const Schedule& s);
// True when KELMOR's days of `s` between `from` and `to`, repeats merged, are `days`
// (ascending, no repeats). Stops at the first difference.
bool kelmor_days_are(const Schedule& s, const std::vector<DayNumber>& days, DayNumber from, DayNumber to);

// What a schedule becomes in iCalendar. The RRULE text has no UNTIL: its form follows
// DTSTART's (a DATE or a floating DATE-TIME), which the writer knows.
struct IcalRecurrence {
  DayNumber dtstart = 0;    // the first occurrence; 0 when the schedule has none
  std::string rrule;        // "FREQ=..."; empty for Once and Multi interval days
  DayNumber until = 0;      // the last day UNTIL allows (with rrule)
  std::vector<DayNumber> extra_days;  // Multi interval days: the days after dtstart, in interval order
};
IcalRecurrence ical_recurrence(const Schedule& s);

// Why a schedule has no occurrence at all, for the export's report; empty when it has.
std::string no_occurrence_reason(const Schedule& s);

// A schedule whose days are exactly `days` (ascending, no repeats, inside the shown
// range). `open_ended` says the incoming rule goes on past the shown range, so the end
// is 31 December 2066 rather than the last day. Tries the rules in their order and
// Multi interval days (at most five days) last; false when none fits.
bool schedule_for_days(const std::vector<DayNumber>& days, bool open_ended, Schedule& out);

// The Schedule as the ClientArray holds it, for the month expansion.
ClientEntry client_entry_of(const Schedule& s);

}  // namespace kelmor
