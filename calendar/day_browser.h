// The day browser (F2 of the month view): the events of the current day one at a time,
// each read from the archive and laid out by format_event_display, with reschedule,
// change, previous/next, print and delete. It keeps only its current index; after any
// operation that changed the archive it leaves, since the EventArray was rebuilt.
#pragma once

#include <cstdint>

#include "calendar/calendar_actions.h"
#include "calendar/day_number.h"
#include "ui/keys.h"

namespace kelmor {

constexpr int kDisplayLineCount = 18;
constexpr int kDisplayLineWidth = 77;
constexpr int kSummaryWidth = 74;
// The summary line from column 19 to 74, kept for change_event.
constexpr int kChangeLineStart = 19;
constexpr int kChangeLineWidth = 56;
constexpr int kListTitleWidth = 78;

// What format_event_display fills. The lines end with a newline (which the list never
// shows) so that a 77-character line fits the list's box without a horizontal bar.
struct EventDisplay {
  char lines[kDisplayLineCount][kDisplayLineWidth + 2];
  const char* line_refs[kDisplayLineCount + 1];  // for the list, ended by a null reference
  char title[kListTitleWidth + 1];
  char change_line[kChangeLineWidth + 1];
};

extern EventDisplay g_event_display;

// Fills the display lines, the list title and the change line from the shared event
// record and the CurrentSchedule. For a "Y" record it sets the record's end to 31 December
// 2066, for an unknown frequency character to the record's own date.
void format_event_display();

// Shows the events of the month view's current day, starting at EventArray entry
// `first_index`.
void day_browser(int first_index, const CalendarActions& actions = kCalendarActions);
// Puts the browser's state back as at the program's start.
void reset_day_browser();

// The key a left press on row 24 of the browser stands for, bounds excluded; 0 for none.
KeyCode day_browser_legend_key(int col);

// The browser's help page, 32 lines.
constexpr int kDayBrowserHelpLines = 32;
const char* const* day_browser_help_page();

}  // namespace kelmor
