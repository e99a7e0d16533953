// The CalendarControl and the month view loop; see month_view.h.
// The grid only marks days: the occurrences come from load_month_occurrences, which the
// draw runs whenever the shown month is not the loaded one, and every change of the
// events asks for explicitly.
#include "calendar/month_view.h"

#include <cstdio>
#include <cstring>

#include "calendar/calendar_help.h"
#include "calendar/day_browser.h"
#include "calendar/event_entry.h"
#include "calendar/event_record.h"
#include "calendar/event_store.h"
#include "calendar/month_expansion.h"
#include "platform/console.h"
#include "storage/archive.h"
#include "storage/client_array.h"
#include "storage/storage_state.h"
#include "ui/help_page.h"
#include "ui/input.h"
#include "ui/legend.h"
#include "ui/message_box.h"
#include "ui/message_line.h"
#include "ui/pick_list.h"
#include "ui/screen.h"
#include "ui/settings.h"
#include "ui/text_field.h"

namespace kelmor {

MonthViewState g_month_view;

const char kWeekdayHeader[] = "  Sun Mon Tue Wed Thu Fri Sat ";

const KeyCode kMonthViewExitKeys[] = {kKeyF3, kKeyEsc, 0};

namespace {

constexpr Attribute kHighlightedDayAttr = 0x70;
constexpr Attribute kBoxAttr = 0x70;  // black on grey, for the boxes that stop or warn
constexpr Attribute kPlainAttr = 0x07;
constexpr KeyCode kKeyMinus = 0x0C2D, kKeyPlus = 0x0D2B;
constexpr uint16_t kArrowRepeatPause = 25;  // about four steps a second while held

const char kBusyText[] = " Busy creating the calendar setup.  please wait....";
const char kLegendRow23[] = " Arrow Keys=DAY PgUp/PgDn=Month +-=YEAR ";
const char kLegendRow24[] = " F1=Help F2=Process F3=Quit F4=Find F6=Add F9=Print ";

const char kNoEventToProcess[] =
    "F2=Process - No event previously added \n"
    "on this date. Once you have added at   \n"
    "least one event, the date will be      \n"
    "Highlighted. This indicate you may use \n"
    "the F2=Process function. Touch a Key.. \n";
const char kNoEventToPrint[] =
    "F9=Print - No event previously added   \n"
    "on this date. Once you have added at   \n"
    "least one event, the date will be      \n"
    "Highlighted. This indicate you may use \n"
    "the F9=Print function.   Touch a Key.. \n";

Attribute normal() { return static_cast<Attribute>(g_display.normal); }
Attribute reverse() { return static_cast<Attribute>(g_display.reverse); }
Attribute highlight() { return static_cast<Attribute>(g_display.highlight); }

int screen_columns() { return g_screen.columns == 40 ? 40 : 80; }

}  // namespace

void save_screen_for_form(SavedScreen& saved) {
  cursor_push();
  cursor_hide();
  // Saved and blanked: the entry form covers rows 0-18 and columns 0-78 only, so
  // whatever lay around it (the browser's box, the legends) would show through.
  save_whole_screen(saved, true);
}

void restore_screen_after_form(SavedScreen& saved) {
  restore_whole_screen(saved);
  cursor_pop();
}

namespace {

// ---- The grid ----

void build_grid(CalendarControl& c) {
  MonthViewState& v = g_month_view;
  EventArray& events = g_expansion.events;
  for (EventEntry& e : events.entries) {
    e.account = 0;
    e.day = 0;
    e.day_of_month = 0;
    e.ordinal = 0;
  }
  DayNumber d1 = date_to_day_number(c.month, 1, c.year);
  if (d1 == 0) {
    int m, d, y;
    calendar_today(m, d, y);
    c.month = static_cast<int16_t>(m);
    c.day = static_cast<int16_t>(d);
    c.year = static_cast<int16_t>(y);
    d1 = date_to_day_number(c.month, 1, c.year);
  }
  if (d1 == 0) {
    // Only a console that reports nonsense gets here; never loop on it.
    c.month = 1;
    c.day = 1;
    c.year = kCalendarFirstYear;
    d1 = date_to_day_number(1, 1, kCalendarFirstYear);
  }
  const int w = weekday_of(d1);
  const int n = days_in_month(c.year, c.month);
  for (int i = 0; i < kCalendarCells; ++i) {
    CalendarCell& cell = v.cells[i];
    cell.row = static_cast<int16_t>(c.top + 5 + i / 7);
    cell.col = static_cast<int16_t>(c.left + 3 + 4 * (i % 7));
    cell.day = static_cast<uint16_t>(i >= w && i < w + n ? i - w + 1 : 0);
  }
  v.first_day = d1;
  v.built_for = &c;
  v.built_month = c.month;
  v.built_year = c.year;
  g_expansion.displayed_month = c.month;
  g_expansion.displayed_year = c.year;
}

void show_overflow_box() {
  cursor_push();
  cursor_hide();
  message_box(kBoxAttr, kEventArrayFullText);
  key_get();
  message_box_close();
  cursor_pop();
}

// The pass in month mode, and what it found that the user must see: a listing into a
// full Client array ends the program; a month with more than 500 shadows gets the box
// and the warning on row 0, which the next pass that fits takes away again.
void reload_month() {
  const bool warned = g_expansion.overflow;
  g_expansion.pass_mode = kMonthMode;
  const int status = load_month_occurrences();
  g_expansion.pass_mode = 0;
  if (status == kArchiveClientArrayFull)
    message_box_stop(kBoxAttr, kClientArrayFullText, kClientArrayFullExitCode);
  if (warned) fill_rect(normal(), 0, 0, 0, 79);
  if (g_expansion.overflow) {
    show_overflow_box();
    put_centred(reverse(), 0, 38, kIncompleteDisplayWarning);
  }
}

void draw_frame_parts(const CalendarControl& c) {
  const Attribute a = static_cast<Attribute>(c.normal_attr);
  const int t = c.top, l = c.left;
  draw_frame(a, c.frame_type, t, l, t + 11, l + 31);
  fill_rect(a, t + 1, l + 1, t + 10, l + 30);
  draw_divider(a, c.frame_type, t + 2, l, t + 2, l + 31);
  put_text(a, t + 3, l + 1, kWeekdayHeader);
  put_run(a, t, l + 4, 1, kArrowUp);
  put_run(a, t, l + 24, 1, kArrowUp);
  put_run(a, t + 2, l + 4, 1, kArrowDown);
  put_run(a, t + 2, l + 24, 1, kArrowDown);
}

// `reload` asks for the month's events to be read again (they changed); a month other
// than the loaded one is always read.
void draw(CalendarControl& c, bool with_frame, bool reload = false) {
  MonthViewState& v = g_month_view;
  c.frame_type = g_display.frame_type;
  if (with_frame) draw_frame_parts(c);
  const Attribute a = static_cast<Attribute>(c.normal_attr);

  if (v.built_for != &c || v.built_month != c.month || v.built_year != c.year) build_grid(c);
  // The title after the build: a build that fell back to today changes the date.
  put_field(a, c.top + 1, c.left + 4, 20, month_title(c.month));
  char year[8];
  std::snprintf(year, sizeof year, "%d", c.year);
  put_field(a, c.top + 1, c.left + 24, 7, year);

  if (reload || c.year != v.loaded_year || c.month != v.loaded_month) {
    put_centred(normal(), 22, 40, kBusyText);
    reload_month();
    v.loaded_month = c.month;
    v.loaded_year = c.year;
  }

  const int days = days_in_month(c.year, c.month);
  number_event_days(g_expansion.events, v.first_day, days);
  bool has_event[32] = {};
  const EventArray& events = g_expansion.events;
  for (uint16_t i = 0; i < events.count && i < kEventArrayCapacity; ++i) {
    const uint16_t dom = events.entries[i].day_of_month;
    if (dom >= 1 && dom <= 31) has_event[dom] = true;
  }
  for (const CalendarCell& cell : v.cells) {
    if (cell.day == 0) {
      fill_rect(a, cell.row, cell.col, cell.row, cell.col + 2);
      continue;
    }
    Attribute attr = a;
    if (has_event[cell.day]) attr = kHighlightedDayAttr;
    if (cell.day == c.day) attr = static_cast<Attribute>(c.current_attr);
    char text[8];
    std::snprintf(text, sizeof text, "%2u", static_cast<unsigned>(cell.day));
    put_text(attr, cell.row, cell.col, text);
  }

  uint16_t count = 0;
  for (uint16_t i = 0; i < events.count && i < kEventArrayCapacity; ++i)
    if (events.entries[i].day_of_month == c.day) ++count;
  v.day_count = count;
  fill_rect(normal(), 13, 0, 13, screen_columns() - 1);
  char line[48];
  std::snprintf(line, sizeof line, "  %i Scheduled events on this day ", static_cast<int>(count));
  put_centred(normal(), 13, 39, line);
  put_centred_field(normal(), 22, 40, 51, "");
}

bool in_list(const KeyCode* keys, KeyCode k) {
  for (; keys && *keys; ++keys)
    if (*keys == k) return true;
  return false;
}

void step_done(CalendarControl& c) {
  int m = c.month, d = c.day, y = c.year;
  normalise_calendar_date(m, d, y);
  c.month = static_cast<int16_t>(m);
  c.day = static_cast<int16_t>(d);
  c.year = static_cast<int16_t>(y);
  draw(c, false);
}

// A navigation key: true when the key moved the date.
bool navigate_by_key(CalendarControl& c, KeyCode k) {
  if (k == kKeyMinus || k == kKeyPadMinus) {
    --c.year;
  } else if (k == kKeyPlus || k == kKeyPadPlus) {
    ++c.year;
  } else if (is_key(k, kKeyLeft)) {
    --c.day;
  } else if (is_key(k, kKeyRight)) {
    ++c.day;
  } else if (is_key(k, kKeyUp)) {
    c.day = static_cast<int16_t>(c.day - 7);
  } else if (is_key(k, kKeyDown)) {
    c.day = static_cast<int16_t>(c.day + 7);
  } else if (is_key(k, kKeyPgUp)) {
    --c.month;
  } else if (is_key(k, kKeyPgDn)) {
    ++c.month;
  } else {
    return false;
  }
  return true;
}

int press_in_box(CalendarControl& c, int col, int row) {
  MonthViewState& v = g_month_view;
  for (const CalendarCell& cell : v.cells) {
    if (cell.row == row && cell.col <= col && col < cell.col + 4 && cell.day != 0) {
      c.day = static_cast<int16_t>(cell.day);
      const bool second_press = col == g_mouse.left_release_col;
      take_left_press();
      step_done(c);
      if (second_press) {
        v.mouse_key = kKeyF2;
        return kCalendarPressOutside;
      }
      return kCalendarMoved;
    }
  }
  const int t = c.top, l = c.left;
  bool arrow = true;
  if (row == t && col == l + 4) {
    --c.month;
  } else if (row == t && col == l + 24) {
    --c.year;
  } else if (row == t + 2 && col == l + 4) {
    ++c.month;
  } else if (row == t + 2 && col == l + 24) {
    ++c.year;
  } else {
    arrow = false;
  }
  if (!arrow) {
    // Nothing here wants the press; dropping it keeps the next run from seeing it again.
    take_left_press();
    return kCalendarPressInBox;
  }
  // The press stays down: a held button steps again on the next run.
  delay(kArrowRepeatPause);
  step_done(c);
  return kCalendarMoved;
}

int run(CalendarControl& c) {
  draw(c, false);
  for (;;) {
    if (key_peek() != 0) {
      const KeyCode k = key_get();
      if (in_list(c.exit_keys, k)) {
        c.last_key = k;
        return kCalendarExitKey;
      }
      if (navigate_by_key(c, k)) {
        step_done(c);
        return kCalendarMoved;
      }
      c.last_key = k;
      return kCalendarUnusedKey;
    }
    if (g_mouse.left_down) {
      const int col = g_mouse.left_press_col, row = g_mouse.left_press_row;
      if (c.left <= col && col <= c.left + 31 && c.top <= row && row <= c.top + 11)
        return press_in_box(c, col, row);
      g_month_view.mouse_key = row == 24 ? month_view_legend_key(col) : KeyCode{};
      take_left_press();
      return kCalendarPressOutside;
    }
    input_idle();
  }
}

void init(CalendarControl& c) {
  c = CalendarControl{};
  c.normal_attr = g_toolkit_colours.label;
  c.current_attr = g_toolkit_colours.field;
  c.top = 5;
  c.left = static_cast<int16_t>(screen_columns() == 40 ? 12 : 24);
  int m, d, y;
  calendar_today(m, d, y);
  c.month = static_cast<int16_t>(m);
  c.day = static_cast<int16_t>(d);
  c.year = static_cast<int16_t>(y);
  g_month_view.built_for = nullptr;
}

// ---- The month view's keys ----

void blank_lower_rows() {
  fill_rect(normal(), 13, 0, 24, screen_columns() - 1);
  show_month_view_legend();
}

DayNumber current_day_number() {
  const CalendarControl& c = g_month_view.control;
  return date_to_day_number(c.month, c.day, c.year);
}

int first_entry_of_current_day() {
  const EventArray& events = g_expansion.events;
  for (uint16_t i = 0; i < events.count && i < kEventArrayCapacity; ++i)
    if (events.entries[i].day_of_month == g_month_view.control.day) return i;
  return -1;
}

void show_box_and_wait(const char* text) {
  message_box(normal(), text);
  key_get();
  message_box_close();
}

void show_help() {
  PickList list;
  show_key_help(list, month_view_help_page());
  blank_lower_rows();
}

const CalendarActions& actions() { return *g_month_view.actions; }

void find_event() {
  CalendarControl& c = g_month_view.control;
  if (actions().find_in_events() == 1) {
    // The find leaves the found event, with its own date, in the shared record.
    const DayNumber found = event_date(g_event_record);
    if (found != 0) {
      int m, d, y, wd;
      day_number_to_date(found, m, d, y, wd);
      c.month = static_cast<int16_t>(m);
      c.day = static_cast<int16_t>(d);
      c.year = static_cast<int16_t>(y);
      blank_lower_rows();
      set_event_date(g_event_record, found);
      SavedScreen saved;
      save_screen_for_form(saved);
      actions().change_event();
      g_storage.relist_flag = 1;
      reload_month();
      restore_screen_after_form(saved);
      draw(c, true);
    }
  }
  blank_lower_rows();
}

// False when the month view has to end.
bool add_new_event() {
  // No new account number means no new member: adding would reuse or wrap a name.
  if (!can_add_event()) {
    show_event_file_full();
    return false;
  }
  const int status = extract_template(g_event_record);
  if (status != kArchiveOk) {
    char text[64];
    std::snprintf(text, sizeof text, "1005 - Error reading/File not found A00000  verror=%i", status);
    put_text(normal(), 24, 1, text);
    delay(400);
    return false;
  }
  set_event_date(g_event_record, current_day_number());
  g_schedule = Schedule{};
  SavedScreen saved;
  save_screen_for_form(saved);
  actions().add_event();
  restore_screen_after_form(saved);
  draw(g_month_view.control, true, true);
  return true;
}

void print_day() {
  if (first_entry_of_current_day() < 0) {
    show_box_and_wait(kNoEventToPrint);
    blank_lower_rows();
    return;
  }
  actions().set_print_file_name(0, "CFULLDAY", 8);
  actions().set_print_batch(1, 0);
  const EventArray& events = g_expansion.events;
  const uint16_t day = static_cast<uint16_t>(g_month_view.control.day);
  for (uint16_t i = 0; i < events.count && i < kEventArrayCapacity; ++i) {
    const KeyCode k = key_peek();
    if (k == kKeyEsc || k == kKeyF3) {
      key_get();
      break;
    }
    const EventEntry& e = events.entries[i];
    if (e.day_of_month != day) continue;
    const int status = extract_event(e.account, e.archive_position);
    if (status != kArchiveOk) {
      char text[80];
      std::snprintf(text, sizeof text, "0901 - Error reading/File not found %.12s verror=%i    \n",
                    g_member_name, status);
      put_text(normal(), 24, 3, text);
      delay(400);
    } else {
      actions().print_event();
      actions().set_print_batch(1, 1);
    }
    // Only after the day's own entries: a pause after every entry of a full month would
    // hold the print for up to 50 seconds.
    delay(10);
  }
  actions().set_print_batch(0, 0);
  blank_lower_rows();
}

// Acts on the key that ended a run; false when the month view ends.
bool act_on(KeyCode key) {
  switch (key) {
    case kKeyF1:
      show_help();
      return true;
    case kKeyF2: {
      const int first = first_entry_of_current_day();
      if (first >= 0)
        day_browser(first, actions());
      else
        show_box_and_wait(kNoEventToProcess);
      return true;
    }
    case kKeyF3:
    case kKeyEsc:
      return false;
    case kKeyF4:
      find_event();
      return true;
    case kKeyF6:
      return add_new_event();
    case kKeyF9:
      print_day();
      return true;
    default:
      return true;
  }
}

}  // namespace

// ---- Public ----

void calendar_today(int& month, int& day, int& year) {
  const CalendarDate today = console().date();
  month = today.month;
  day = today.day;
  year = today.year;
  if (year < kFirstYear || year > kLastYear)
    year = year < kCalendarFirstYear ? kCalendarFirstYear : kCalendarLastYear;
  if (month < 1 || month > 12) month = 1;
  const int n = days_in_month(year, month);
  if (day < 1) day = 1;
  if (day > n) day = n;
}

void normalise_calendar_date(int& month, int& day, int& year) {
  if (month > 12) month = 1;
  if (month < 1) month = 12;
  const int n = days_in_month(year, month);
  if (day < 1) day = n;
  if (day > n) day = 1;
  if (year < kCalendarFirstYear) year = kCalendarFirstYear;
  if (year > kCalendarLastYear) year = kCalendarLastYear;
}

KeyCode month_view_legend_key(int col) {
  static constexpr LegendZone kZones[] = {{14, 22, kKeyF1}, {22, 33, kKeyF2}, {33, 41, kKeyF3},
                                          {41, 49, kKeyF4}, {49, 56, kKeyF6}, {56, 65, kKeyF9}};
  return legend_key_at(kZones, col);
}

int calendar_control(int message, CalendarControl& c) {
  switch (message) {
    case kCalendarInit:
      init(c);
      return 0;
    case kCalendarDraw:
      draw(c, true);
      return 0;
    case kCalendarRun:
      return run(c);
    default:
      return 0;
  }
}

void show_month_view_legend() {
  put_centred(highlight(), 23, 40, kLegendRow23);
  put_centred(highlight(), 24, 40, kLegendRow24);
}

void redraw_month_view() { draw(g_month_view.control, true); }

void reload_displayed_month() { reload_month(); }

const char kNoEventFileText[] = " No EventApptFile chosen: choose one in Setup with F4";

void month_view(const CalendarActions& actions) {
  // A name still holding wildcards is no file at all: not a file that cannot be opened
  // (which stops with exit code 44), so the user is sent back to choose one.
  if (std::strpbrk(g_storage.archive_name, "?*") != nullptr) {
    message_line_set(kNoEventFileText);
    message_line_show_row24();
    fill_rect(kPlainAttr, 0, 0, kScreenRows - 1, screen_columns() - 1);
    return;
  }
  MonthViewState& v = g_month_view;
  v.actions = &actions;
  fill_rect(normal(), 0, 0, kScreenRows - 1, screen_columns() - 1);
  show_month_view_legend();
  CalendarControl& c = v.control;
  calendar_control(kCalendarInit, c);
  c.exit_keys = kMonthViewExitKeys;
  c.normal_attr = normal();
  c.current_attr = static_cast<uint16_t>(reverse() | 0x80);
  c.top = 1;
  c.left = 23;
  v.loaded_month = 0;
  v.loaded_year = 0;
  calendar_control(kCalendarDraw, c);
  for (;;) {
    c.last_key = 0;
    v.mouse_key = 0;
    const int result = calendar_control(kCalendarRun, c);
    if (result == kCalendarPressOutside) c.last_key = v.mouse_key;
    if (!act_on(c.last_key)) break;
  }
  fill_rect(kPlainAttr, 0, 0, kScreenRows - 1, screen_columns() - 1);
}

}  // namespace kelmor
