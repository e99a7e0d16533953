// The month view's help page: the key table and the drawing of the calendar box for
// March 2022, laid out by the same cell arithmetic as the month view's grid. Built once,
// on first use, into static lines.
#include <cstdio>
#include <cstring>

#include "calendar/day_number.h"
#include "calendar/month_view.h"
#include "ui/screen.h"

namespace kelmor {
namespace {

// Neither string may be null, since help_text_line reads the first character of both; an empty
// string leaves its column blank. Keys over 18 characters and texts over 57 are cut without
// notice.
struct HelpEntry {
  const char* key;
  const char* text;
};

// The page: the entries before the drawing, the drawing of the calendar box for March
// 2022 (built from the same layout as the grid), then the entries after it.
constexpr int kDrawingLines = 14;

// An entry with an empty key continues the topic above it; one with both strings empty is a blank
// line between topics.
const HelpEntry kHelpBefore[] = {
    {"<Blinking date   >", "The blinking date is your current location in the"},
    {"", "calendar. The function keys act on this date."},
    {"", ""},
    {"<Highlighted date>", "At least one EventAppt is scheduled on this date."},
    {"", "F2=Process shows its events, F6=Add adds another one."},
    {"", ""},
    {"* WARNING:", "Incomplete EventAppt Displays: the month holds more"},
    {"", "events than can be displayed. Back up your .CDB, .ADB"},
    {"", "and .IDB files, then delete the expired events of the"},
    {"", "month to make room."},
    {"", ""},
    {" Arrow Keys=Day", "Left and Right move one day, Up and Down one week;"},
    {"", "past the first or last day they wrap within the month."},
    {"", ""},
    {" PgUp/PgDn=Month", "PgUp shows the previous month, PgDn the next month;"},
    {"", "the year stays, so PgDn from December shows January."},
    {"", ""},
    {" + -=Year", "Plus or Minus will change the Year from 1980 thru 2066"},
    {"", ""},
    {" F2=Process", "Shows the events of the blinking date one at a time"},
    {"", "to reschedule, change, print or delete them."},
    {"", ""},
    {" F3=Quit", "Returns to the main menu."},
    {"", ""},
    {" F4=Find", "Finds the events that contain a text of 2 to 8 letters."},
    {"", ""},
    {" F6=Add", "Adds an event on the blinking date."},
    {"", "Maximum Events you may Add per Database Est. 5000"},
    {"", "Maximum Event that will be displayed per Month Est. 500"},
    {"", ""},
    {" F9=Print", "Prints every event of the blinking date to the printer"},
    {"", "or a file. Select a font that uses fixed pitch."},
    {"", ""},
    {" Mouse", "Click a date to make it the blinking date and click it"},
    {"", "again to process it. You may also click the mouse on"},
    {"", "the four arrows of the calendar; hold the button down"},
    {"", "to keep stepping:"},
    {"", ""},
};

const HelpEntry kHelpAfter[] = {
    {"", ""},
    {" Key line", "A click on a key name in the bottom line acts as that"},
    {"", "key. Both ends of each key name are left out."},
    {"", ""},
    {" Scrolling", "The arrow keys and PgUp/PgDn scroll this page; a letter"},
    {"", "jumps to the next topic that starts with it."},
    {"", ""},
    {" F3/ESC", "Returns from this help to the calendar."},
    {"", ""},
};

constexpr int kBeforeCount = static_cast<int>(sizeof kHelpBefore / sizeof kHelpBefore[0]);
constexpr int kAfterCount = static_cast<int>(sizeof kHelpAfter / sizeof kHelpAfter[0]);
// 38 entries before, 14 drawing lines and 9 entries after make 61. Adding or removing an entry
// stops the build until kMonthViewHelpLines follows, which keeps every index into g_help_lines
// within bounds.
static_assert(kBeforeCount + kDrawingLines + kAfterCount == kMonthViewHelpLines);

constexpr int kHelpKeyWidth = 18;
constexpr int kHelpTextWidth = 57;
constexpr int kHelpTextLine = kHelpKeyWidth + 1 + kHelpTextWidth;  // 76

// The two extra bytes hold the newline and the terminating zero.
char g_help_lines[kMonthViewHelpLines][kHelpTextLine + 2];
// One pointer more than there are lines, for the null that ends the list.
const char* g_help_refs[kMonthViewHelpLines + 1];

// Fills the whole line with blanks first, so short strings need no padding and the "|" stands in
// column 18 on every line. n must be below kMonthViewHelpLines.
void help_text_line(int n, const char* key, const char* text) {
  char* out = g_help_lines[n];
  std::memset(out, ' ', kHelpTextLine);
  for (int i = 0; i < kHelpKeyWidth && key[i]; ++i) out[i] = key[i];
  out[kHelpKeyWidth] = '|';
  for (int i = 0; i < kHelpTextWidth && text[i]; ++i) out[kHelpKeyWidth + 1 + i] = text[i];
  out[kHelpTextLine] = '\n';
  out[kHelpTextLine + 1] = '\0';
}

// The calendar box as the month view draws it, for March 2022, with the arrows named.
void draw_help_calendar() {
  const uint8_t* f = kFrameChars[1];
  const uint8_t* tee = kFrameTees[1];
  constexpr int kIndent = 3;
  char rows[kDrawingLines][kHelpTextWidth + 1];
  for (auto& r : rows) {
    std::memset(r, ' ', kHelpTextWidth);
    r[kHelpTextWidth] = '\0';
  }
  // Columns count from the left edge of the box, so box columns 0 to 31 land in text columns 3 to
  // 34.
  auto at = [&](int row, int col) -> char& { return rows[row][kIndent + col]; };
  // Copies without the terminator, so the blanks to the right survive and each row keeps its full
  // width.
  auto text = [&](int row, int col, const char* s) {
    for (int i = 0; s[i]; ++i) at(row, col + i) = s[i];
  };
  // Row 0 names the up arrows, rows 1..12 are the box, row 13 names the down arrows.
  text(0, 2, "Month");
  text(0, 22, "Year");
  const int t = 1;
  // The top edge, the line under the title and the bottom edge. The arrows replace some of these
  // characters, so they must be drawn later.
  for (int c = 1; c < 31; ++c) at(t, c) = at(t + 2, c) = at(t + 11, c) = static_cast<char>(f[4]);
  at(t, 0) = static_cast<char>(f[0]);
  at(t, 31) = static_cast<char>(f[1]);
  at(t + 11, 31) = static_cast<char>(f[2]);
  at(t + 11, 0) = static_cast<char>(f[3]);
  at(t + 2, 0) = static_cast<char>(tee[0]);
  at(t + 2, 31) = static_cast<char>(tee[1]);
  // The sides skip the line under the title, whose ends already hold the tees.
  for (int r = t + 1; r < t + 11; ++r)
    if (r != t + 2) at(r, 0) = at(r, 31) = static_cast<char>(f[7]);
  at(t, 4) = at(t, 24) = static_cast<char>(kArrowUp);
  at(t + 2, 4) = at(t + 2, 24) = static_cast<char>(kArrowDown);
  text(t + 1, 4, "MARCH");
  text(t + 1, 24, "2022");
  text(t + 3, 1, kWeekdayHeader);
  const DayNumber first = date_to_day_number(3, 1, 2022);
  const int w = weekday_of(first);
  for (int i = 0; i < kCalendarCells; ++i) {
    // w is the column of the 1st. March 2022 began on a Tuesday, so w is 2, cell 2 holds day 1 and
    // cell 32 holds day 31; the other cells stay blank.
    const int day = i >= w && i < w + 31 ? i - w + 1 : 0;
    if (day == 0) continue;
    char number[8];
    std::snprintf(number, sizeof number, "%2d", day);
    // Seven cells to a row, four columns to a cell: day 31 in cell 32 goes to row 10, column 19,
    // under Thu.
    text(t + 5 + i / 7, 3 + 4 * (i % 7), number);
  }
  text(13, 2, "Month");
  text(13, 22, "Year");
  text(0, 9, "\x1E previous");
  text(0, 28, "\x1E previous");
  text(13, 9, "\x1F next");
  text(13, 28, "\x1F next");
  for (int r = 0; r < kDrawingLines; ++r) help_text_line(kBeforeCount + r, "", rows[r]);
}

}  // namespace

const char* const* month_view_help_page() {
  // The first pointer doubles as the built flag: it is null until the pointers are filled, which
  // happens after all the lines are written. Later calls return the same static array, which the
  // caller must not free.
  if (g_help_refs[0] == nullptr) {
    for (int n = 0; n < kBeforeCount; ++n) help_text_line(n, kHelpBefore[n].key, kHelpBefore[n].text);
    draw_help_calendar();
    for (int n = 0; n < kAfterCount; ++n)
      help_text_line(kBeforeCount + kDrawingLines + n, kHelpAfter[n].key, kHelpAfter[n].text);
    for (int n = 0; n < kMonthViewHelpLines; ++n) g_help_refs[n] = g_help_lines[n];
    g_help_refs[kMonthViewHelpLines] = nullptr;
  }
  return g_help_refs;
}

}  // namespace kelmor
