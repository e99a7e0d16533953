// The month view behind the main menu's Calendar entry: the CalendarControl (a 6 x 7 grid
// of days under a framed title, driven by message codes like the toolkit's controls) and
// the loop around it that dispatches the function keys. The date rules it needs
// (normalising after a step, today clamped into the reachable years) are plain functions
// so that tests reach them without a screen.
#pragma once

#include <cstdint>

#include "calendar/calendar_actions.h"
#include "calendar/day_number.h"
#include "ui/keys.h"
#include "ui/screen.h"

namespace kelmor {

// Years the user can reach; the grid itself can show any month of 1900..2077.
constexpr int kCalendarFirstYear = 1980;
constexpr int kCalendarLastYear = 2066;

constexpr int kCalendarCells = 42;
constexpr uint8_t kArrowUp = 0x1E, kArrowDown = 0x1F;  // the four arrows of the box
extern const char kWeekdayHeader[];                    // "  Sun Mon Tue Wed Thu Fri Sat "

struct CalendarControl {
  uint16_t normal_attr = 0;
  uint16_t current_attr = 0;  // the month view gives Reverse + 80h: the current day blinks
  int16_t top = 0, left = 0;
  uint16_t frame_type = 0;             // taken from the setup at every draw
  const KeyCode* exit_keys = nullptr;  // ended by 0
  // Signed, so that a step below 1 can be seen and normalised.
  int16_t month = 1, day = 1, year = 1980;
  KeyCode last_key = 0;
};

// Messages and run results of calendar_control.
constexpr int kCalendarInit = 0, kCalendarDraw = 1, kCalendarRun = 3;
constexpr int kCalendarExitKey = 1;       // last key holds it
constexpr int kCalendarPressOutside = 2;  // the key it stands for is in g_month_view.mouse_key
constexpr int kCalendarUnusedKey = 5;     // last key holds it
constexpr int kCalendarMoved = 8;
constexpr int kCalendarPressInBox = 15;   // hit neither a day nor an arrow

struct CalendarCell {
  int16_t row = 0, col = 0;
  uint16_t day = 0;  // 0: an empty position
};

// Everything the month view keeps while it runs. One instance; tests assign
// g_month_view = MonthViewState{}.
struct MonthViewState {
  CalendarControl control;
  CalendarCell cells[kCalendarCells];
  // The last grid build: which control, month and year the cells describe.
  const CalendarControl* built_for = nullptr;
  int built_month = 0, built_year = 0;
  DayNumber first_day = 0;  // of the built month
  // The month whose occurrences are in the EventArray; 0/0 when nothing is loaded.
  int loaded_month = 0, loaded_year = 0;
  // EventArray entries on the current day, counted by every draw.
  uint16_t day_count = 0;
  // The key a press outside the box stood for (run result 2); 0 for none.
  KeyCode mouse_key = 0;
  // What the keys hand on to, as month_view was given it; set while it runs.
  const CalendarActions* actions = &kCalendarActions;
};

extern MonthViewState g_month_view;

// The month view's exit keys: F3 and Esc.
extern const KeyCode kMonthViewExitKeys[];

int calendar_control(int message, CalendarControl& control);

// Runs until F3 or Esc, or until a failure ends it; then clears the screen to 07h.
// `actions` must outlive the call.
// When ArchiveName names no file (the setup keeps "???????" after the current event file
// was deleted or never chosen), it shows kNoEventFileText on row 24, waits for a key and
// returns to the menu instead.
void month_view(const CalendarActions& actions = kCalendarActions);
extern const char kNoEventFileText[];

// The two legend rows (23 and 24), which the day browser also puts back.
void show_month_view_legend();
// Draws the calendar with its frame, as after a dialog.
void redraw_month_view();
// load_month_occurrences in month mode for the displayed month.
void reload_displayed_month();
// Around a form or a dialog: saves the cursor (then hides it) and the whole screen,
// blanking it, and gives both back.
void save_screen_for_form(SavedScreen& saved);
void restore_screen_after_form(SavedScreen& saved);

// Today as the system gives it. A year outside 1900..2077, which no DayNumber can hold,
// is clamped into 1980..2066 (the grid would otherwise never find a first day); other
// years are kept, so a system date in 2070 shows that month. Month and day are made valid.
void calendar_today(int& month, int& day, int& year);

// After a navigation step, in this order: the month wraps within the year, the day wraps
// within the month (its length taken with the year as it stands), then the year is
// clamped to 1980..2066.
void normalise_calendar_date(int& month, int& day, int& year);

// The key a left press on row 24 of the month view stands for, by column with both bounds
// of each label excluded; 0 for none.
KeyCode month_view_legend_key(int col);

// The help page of F1: 61 lines, each an 18-character key column, "|" and 57 characters.
constexpr int kMonthViewHelpLines = 61;
const char* const* month_view_help_page();

}  // namespace kelmor
