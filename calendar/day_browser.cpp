// The day browser and the event display; see day_browser.h.
// Every text is built with bounded formatting and cut at the end of its line, and every
// name comes from the tables of event_record.h, so a record written by another tool
// (huge intervals, weekday 9, no terminators) shows blanks rather than overflowing.
#include "calendar/day_browser.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "calendar/calendar_help.h"
#include "calendar/event_entry.h"
#include "calendar/event_record.h"
#include "calendar/event_store.h"
#include "calendar/month_expansion.h"
#include "calendar/month_view.h"
#include "calendar/repetition_dialogs.h"
#include "storage/archive.h"
#include "storage/client_array.h"
#include "storage/storage_state.h"
#include "ui/form.h"
#include "ui/help_page.h"
#include "ui/input.h"
#include "ui/legend.h"
#include "ui/message_line.h"
#include "ui/pick_list.h"
#include "ui/prompts.h"
#include "ui/screen.h"
#include "ui/settings.h"
#include "ui/text_field.h"

namespace kelmor {

// The event form reads change_line from here when it changes an event, so the display must have
// been filled for that event before change_event runs.
EventDisplay g_event_display;

namespace {

constexpr Attribute kPlainAttr = 0x07;
constexpr uint16_t kStepRepeatPause = 25;  // F7/F8 held: about four events a second

// Exactly 80 characters, the full width of the row. The zones in day_browser_legend_key are
// counted from this text, so a changed word means changed columns there.
const char kBrowserLegend[] =
    " F1=Help F3=Return F4=Reschedule F6=Change F7=Prev F8=Next F9=Print F10=Delete  ";
const char kDeletePrompt[] = " OK? You are about to Delete the\noriginal record for this event. ";
const char kClonePrompt[] =
    "YES=Create a Clone of this event.     \nNO=Schedule this event on a new   \ndate.                       ";
// Ten characters and the terminator, the size of date_text, so copying sizeof bytes also ends the
// string.
const char kEmptyDateText[] = "  /  /    ";
const KeyCode kBrowserKeys[] = {kKeyF1, kKeyF3, kKeyEsc, kKeyF4, kKeyF6, kKeyF7,
                                kKeyF8, kKeyF9, kKeyF10, 0};

Attribute normal() { return static_cast<Attribute>(g_display.normal); }
Attribute reverse() { return static_cast<Attribute>(g_display.reverse); }
Attribute highlight() { return static_cast<Attribute>(g_display.highlight); }

// ---- Formatting ----

struct ShownDate {
  const char* weekday;
  int day;
  const char* month;
  int year;
};

// 0 and anything past 31 December 2077 (a start plus a large interval) is no date: it
// shows the placeholder of weekday 7, day 00, no month and year 0000.
ShownDate parts_of(uint32_t d) {
  if (d == 0 || d > kLastDayNumber) return {weekday_name(7), 0, month_name(0), 0};
  int m, day, y, wd;
  // The range test has to come before this cast: day 65000 plus an interval of 600 is 65600, which
  // 16 bits would wrap to 64, a date in March 1900.
  day_number_to_date(static_cast<DayNumber>(d), m, day, y, wd);
  return {weekday_name(wd), day, month_name(m), y};
}

// Writes `text` into `line` from `col`, never past `limit`.
void place(char* line, int col, int limit, std::string_view text) {
  // Writes no terminator and leaves the columns around the text alone, so a line can be put
  // together from several pieces in any order.
  for (size_t i = 0; i < text.size() && col + static_cast<int>(i) < limit; ++i)
    line[col + i] = text[i];
}

void place_date(char* line, int col, int limit, uint32_t d, const char* after) {
  const ShownDate p = parts_of(d);
  char text[96];
  // The date takes 15 characters, so from column 19 it ends at column 33 and `after` begins at 34.
  // The precisions cut longer names to three letters.
  std::snprintf(text, sizeof text, "%3.3s %2.2d %3.3s %4.4d%s", p.weekday, p.day, p.month, p.year,
                after);
  place(line, col, limit, text);
}

void finish_line(char* line, std::string_view text) {
  // The buffer must hold kDisplayLineWidth + 2 bytes, for the newline and the terminator after the
  // 77 columns.
  std::memset(line, ' ', kDisplayLineWidth);
  place(line, 0, kDisplayLineWidth, text);
  line[kDisplayLineWidth] = '\n';
  line[kDisplayLineWidth + 1] = '\0';
}

// ---- The browser ----

struct BrowserState {
  int first = 0;
  int current = 0;
  int last = 0;
  uint16_t ordinal = 0;
  PickList list;
  // Not owned: the caller's table must live as long as the browser runs. It is kept here because
  // reschedule_handler is called by the form and gets only a FormState.
  const CalendarActions* actions = &kCalendarActions;  // as day_browser was given it
};

// Everything the browser keeps between calls; reset_day_browser puts it back.
struct DayBrowserModule {
  BrowserState browser;
  char date_text[11] = {};
  TextField date_field;
};

DayBrowserModule g_day;

uint16_t current_day() { return static_cast<uint16_t>(g_month_view.control.day); }

bool of_current_day(int index) {
  const EventArray& events = g_expansion.events;
  // The index is tested before the array is read. An entry whose day_of_month was set to 0 matches
  // no day of a month, so stepping passes over it.
  return index >= 0 && index < events.count && index < kEventArrayCapacity &&
         events.entries[index].day_of_month == current_day();
}

void blank_lower_rows() {
  fill_rect(normal(), 13, 0, 24, 79);
  show_month_view_legend();
}

int read_event(const EventEntry& e) { return extract_event(e.account, e.archive_position); }

void show_header() {
  const EventRecord& r = g_event_record;
  const uint8_t ch = event_frequency_char(r);
  // Any other character, '1' and unknown ones included, counts as not repeating, and the header
  // then shows the record's own date.
  const bool repeating = (ch >= '2' && ch <= '9') || ch == 'Y' || ch == 'A';
  const char* weekday;
  int day, year;
  const char* month;
  if (repeating) {
    // A shadow: the day being viewed, not the start.
    const CalendarControl& c = g_month_view.control;
    const ShownDate p = parts_of(date_to_day_number(c.month, c.day, c.year));
    weekday = p.weekday;
    day = c.day;
    month = month_name(c.month);
    year = c.year;
  } else {
    weekday = weekday_name(event_weekday(r));
    day = event_day(r);
    month = month_name(event_month(r));
    year = event_year(r);
  }
  char text[96];
  std::snprintf(text, sizeof text, "{   %i of  %i Scheduled Event on %3.3s %2.2d %3.3s %4.4d   }",
                static_cast<int>(g_day.browser.ordinal), static_cast<int>(g_month_view.day_count),
                weekday, day, month, year);
  put_centred(normal(), 13, 40, text);
}

// Shows the event and runs its list until a browser key; returns that key.
KeyCode browser_view() {
  PickList& l = g_day.browser.list;
  // The defaults go in first, and the fields set below then replace them. This is done anew for
  // each view.
  pick_list(kPickDefaults, l);
  l.top = 14;
  l.left = 1;
  l.bottom = 22;
  l.right = 79;
  l.normal_attr = l.title_attr = normal();
  l.highlight_attr = reverse();
  l.frame_type = static_cast<int16_t>(g_display.frame_type);
  l.bar_attr = static_cast<uint16_t>(g_display.scroll_bars);
  // These refer to the lines inside g_event_display, so format_event_display must have run before
  // the list is drawn.
  l.lines = g_event_display.line_refs;
  l.title = g_event_display.title;
  l.exit_keys = kBrowserKeys;
  pick_list(kPickDraw, l);
  show_header();
  put_centred(highlight(), 24, 40, kBrowserLegend);
  for (;;) {
    const int result = pick_list(kPickRun, l);
    if (result == kPickExitKey) return l.last_key;
    // Without lines there is no key to wait for; answering Esc makes day_browser leave rather than
    // come straight back here.
    if (result == kPickNoLines) return kKeyEsc;
    if (result == kPickUnusedKey) {
      help_letter_jump(l);
      continue;
    }
    if (result != kPickPressOutside) continue;
    const int col = g_mouse.left_press_col, row = g_mouse.left_press_row;
    const KeyCode k = row == 24 ? day_browser_legend_key(col) : KeyCode{};
    if (k == kKeyF7 || k == kKeyF8) {
      // The press stays down, so a held button steps again on the next view.
      delay(kStepRepeatPause);
      return k;
    }
    // Takes the press off before going on, whether it hit a key name or nothing; left in place,
    // the next run of the list would meet it again.
    take_left_press();
    if (k != 0) return k;
  }
}

// With `stays` false the 17 columns of " * First event * " are blanked after the pause; otherwise
// the notice is left on row 23.
void flash_notice(const char* text, bool stays) {
  put_text(normal(), 23, 0, text);
  delay(2);
  if (stays)
    put_text(normal(), 23, 0, text);
  else
    put_run(normal(), 23, 0, 17, ' ');
  // Drops the keys that arrived during the pause, so that a held F7 or F8 does not queue further
  // steps at the end of the events.
  key_flush();
}

void step_previous() {
  // Walks down past entries of other days, but not below `first`. Arriving there already gives the
  // notice: with first 3 and current 4, i is 3, the loop does not run, the notice flashes and
  // entry 3 is shown.
  int i = g_day.browser.current - 1;
  while (i > g_day.browser.first && !of_current_day(i)) --i;
  if (i <= g_day.browser.first) {
    flash_notice(" * First event * ", false);
    g_day.browser.current = g_day.browser.first;
    return;
  }
  g_day.browser.current = i;
}

void step_next() {
  // `last` is the end of the whole array, not of this day, so the search may run off it and must
  // walk back. With events of this day at 2 and 5, last 9 and current 5, i reaches 10, the notice
  // shows, and the way back from 9 stops at 5.
  int i = g_day.browser.current + 1;
  while (i <= g_day.browser.last && !of_current_day(i)) ++i;
  if (i > g_day.browser.last) {
    flash_notice(" * Last event * ", true);
    i = g_day.browser.last;
    while (i > g_day.browser.first && !of_current_day(i)) --i;
  }
  // i is below `first` only if `last` is, as with an empty array, where `last` is -1.
  g_day.browser.current = i < g_day.browser.first ? g_day.browser.first : i;
}

void show_help() {
  PickList list;
  show_key_help(list, day_browser_help_page());
  blank_lower_rows();
}

// ---- Reschedule ----

int reschedule_handler(FormState& s) {
  // The default handling runs first, so the field has taken the key before its contents are
  // judged; the tests below only replace the answer where this form differs.
  int answer = default_field_handler(s);
  TextField& f = g_day.date_field;
  if ((s.message == kFieldExitKey || s.message == kFieldUnusedKey) &&
      (s.key == kKeyF3 || s.key == kKeyEsc))
    return kNavLeave;
  if (s.message == kFieldClickOutside) {
    const int col = g_mouse.left_press_col, row = g_mouse.left_press_row;
    // Nothing else on the line takes a press; dropping it keeps the field from seeing
    // it again at once.
    take_left_press();
    // The label starts at column 10 and "F3/ESC=Cancel" is 13 characters long, so columns 10 to 22
    // act as the key.
    if (row == 23 && 9 < col && col < 23) return kNavLeave;
    return kNavStay;
  }
  // Only an edited date that the form is about to move on from is checked and saved; while the
  // user is still typing, the answer passes through.
  if (!f.modified || answer != kNavNext) return answer;

  const DayNumber d = date_text_day_number(g_day.date_text);
  if (d == 0) {
    put_text(normal(), 23, 1, "Invalid date. re-enter date as dd/mm/yyyy touch a key.. ");
    key_get();
    std::memcpy(g_day.date_text, kEmptyDateText, sizeof kEmptyDateText);
    // The emptied field must count as untouched, or moving on from it would have the blank date
    // checked and refused again.
    f.modified = 0;
    f.position = 0;
    f.first_shown = 0;
    put_run(normal(), 23, 1, 56, ' ');
    // The message covered the label too: show both again.
    text_field(kFieldDraw, f);
    return kNavStay;
  }
  // The new date goes into the shared record before the question, since both answers save that
  // same record; they differ only in the member name and the new_event flag.
  set_event_date(g_event_record, d);
  prompt_place(4, 10);
  fill_rect(kPlainAttr, 24, 0, 24, 79);
  if (yes_no_prompt(normal(), reverse(), 1, kClonePrompt) == 1) {
    // A clone needs a new account number; a full file has none to give.
    if (!can_add_event()) {
      // Nothing is saved in this case, and the original stays in the archive under its old date.
      show_event_file_full();
    } else {
      // The engine gives the clone its number when it writes it; this one names it until then.
      set_event_member_name(g_expansion.next_account);
      // write_event looks at this flag: set, it stores a new event; clear, it copies the account
      // from the member name and stores under that. It is cleared again right after the save, or a
      // later reschedule would add a copy instead of replacing.
      g_event_entry.new_event = true;
      g_day.browser.actions->save_rescheduled_event();
      g_event_entry.new_event = false;
    }
  } else {
    // The member name is still the event's own: the original is replaced.
    g_day.browser.actions->save_rescheduled_event();
  }
  return kNavLeave;
}

// Runs a form with a single date field on row 23. The handler checks the date, asks about the
// clone and saves, so when the form returns nothing is left to do, and the caller is not told
// whether the user cancelled.
void reschedule() {
  std::memcpy(g_day.date_text, kEmptyDateText, sizeof kEmptyDateText);
  TextField& f = g_day.date_field;
  set_up_text_field(f, "F3/ESC=Cancel - Reschedule to Date dd/mm/yyyy:", 23, 10, 23, 58, 10, kClassDigits,
                    g_day.date_text, "/");
  f.label_attr = normal();
  f.field_attr = reverse();
  static FieldEntry table[2];
  table[0] = text_field_entry(f, reschedule_handler);
  // An empty entry ends the table.
  table[1] = FieldEntry{};
  FormState state;
  form(kFormClear, table, state);
  form(kFormPrepare, table, state);
  form(kFormColours, table, state, normal(), reverse());
  form(kFormRedraw, table, state);
  form(kFormRun, table, state);
}

// ---- Delete ----

// True when the event was deleted.
bool delete_event() {
  prompt_place(14, 40);
  if (yes_no_prompt(normal(), reverse(), 0, kDeletePrompt) != 1) return false;
  const int status = erase_event();
  char text[96];
  if (status != kArchiveOk) {
    std::snprintf(text, sizeof text, "  08 - error #%i, unable to erase file %13.13s      ", status,
                  g_member_name);
    put_text(normal(), 24, 8, text);
    delay(300);
    fill_rect(normal(), 13, 0, 13, 79);
    return false;
  }
  fill_rect(normal(), 24, 0, 24, 79);
  std::snprintf(text, sizeof text, "  * File deleted =%6.6s     ", g_member_name);
  put_text(normal(), 24, 8, text);
  delay(200);
  // Marked as gone before the reload. Afterwards the index may stand for another event, so neither
  // `e` nor `current` may be used again, and day_browser leaves when this returns true.
  EventEntry& e = g_expansion.events.entries[g_day.browser.current];
  e.day_of_month = 0;
  e.day = 0;
  e.account = 0;
  reload_displayed_month();
  fill_rect(normal(), 13, 0, 24, 79);
  redraw_month_view();
  fill_rect(normal(), 13, 0, 13, 79);
  show_month_view_legend();
  return true;
}

// ---- Help ----

struct HelpTopic {
  // Null on a line that continues the topic above it or separates two topics.
  const char* topic;
  const char* text;
};

// The array size is the line count from the header: a row too many does not compile, while a row
// too few would leave a null text for help_line.
const HelpTopic kBrowserHelp[kDayBrowserHelpLines] = {
    {" F3=Return", "Returns to the calendar."},
    {nullptr, ""},
    {" F4=Reschedule", "Moves this event to another date, or copies it"},
    {nullptr, "there. Type the new date as dd/mm/yyyy, then:"},
    {nullptr, "YES creates a Clone of this event on the new date and"},
    {nullptr, "keeps the original event;"},
    {nullptr, "NO schedules this event on the new date and deletes"},
    {nullptr, "the original."},
    {nullptr, ""},
    {" F6=Change", "Changes this event's text and its repetition rule."},
    {nullptr, "The event then starts on the date in the header."},
    {nullptr, ""},
    {" F7=Previous", "Shows the previous event of this date."},
    {nullptr, ""},
    {" F8=Next", "Shows the next event of this date."},
    {nullptr, ""},
    {" F9=Print", "Prints this event to the printer, to a new file or at"},
    {nullptr, "the end of an existing file."},
    {nullptr, "Select a Font that uses Fixed Pitch. F9 of the"},
    {nullptr, "calendar prints a date's events into CFULLDAY.PRT."},
    {nullptr, ""},
    {" F10=Delete", "Deletes the original record of this event, once you"},
    {nullptr, "have confirmed it."},
    {nullptr, ""},
    {" ** N O T E  **-->", "Deleting removes the original record and every"},
    {nullptr, "shadow with it: the event no longer shows on any"},
    {nullptr, "date. An event may be deleted from any of its dates."},
    {nullptr, ""},
    {" Mouse", "A click on a key name in the bottom line acts as that"},
    {nullptr, "key; hold the button on F7 or F8 to keep stepping."},
    {nullptr, ""},
    {" F3/ESC", "Returns from this help to the event."},
};

HelpLine g_help_lines[kDayBrowserHelpLines];
const char* g_help_refs[kDayBrowserHelpLines + 1];

}  // namespace

// ---- Public ----

void format_event_display() {
  EventDisplay& out = g_event_display;
  EventRecord& r = g_event_record;
  const Schedule& s = g_schedule;

  char summary[kDisplayLineWidth + 1];
  std::memset(summary, ' ', kDisplayLineWidth);
  summary[kDisplayLineWidth] = '\0';
  // Columns of the summary: the time at 10 to 14, the clock at 16 and 17, the start date from 19
  // and the rule's label from 36. The form shows the part from kChangeLineStart on, so the date
  // and that constant must move together.
  place(summary, 0, kSummaryWidth, "EventTime ");
  place(summary, 10, 15, event_time(r));
  place(summary, 16, 18, event_clock(r));

  const DisplayRule rule = display_rule(event_frequency_char(r));
  // Changes the shared record itself, not just the display, and must come before event_end is read
  // for the title below.
  if (rule.end == DisplayEnd::kDefaultEnd) set_event_end(r, kDefaultEndDay);
  if (rule.end == DisplayEnd::kRecordDate) set_event_end(r, event_date(r));

  char text[160];
  if (rule.rule->code == kMultiInterval) {
    char after[64];
    std::snprintf(after, sizeof after, " Multi interval (%d-%d-%d-%d) days", s.intervals[0],
                  s.intervals[1], s.intervals[2], s.intervals[3]);
    place_date(summary, 19, kSummaryWidth, s.start_day, after);
    ShownDate p[4];
    // Each interval counts from the start day, not from the one before: start 100 with 7, 14, 0
    // and 0 gives days 107 and 114 and two placeholders. Without the test, a zero interval would
    // show the start date again.
    for (int j = 0; j < 4; ++j)
      p[j] = s.intervals[j] == 0 ? parts_of(0) : parts_of(uint32_t{s.start_day} + s.intervals[j]);
    // Four dates of 15 characters, three separators of 3 and the brackets make 72 characters,
    // which fits the title's 78.
    std::snprintf(text, sizeof text,
                  " (%3.3s %2.2d %3.3s %4.4d - %3.3s %2.2d %3.3s %4.4d - %3.3s %2.2d %3.3s %4.4d - "
                  "%3.3s %2.2d %3.3s %4.4d)",
                  p[0].weekday, p[0].day, p[0].month, p[0].year, p[1].weekday, p[1].day, p[1].month,
                  p[1].year, p[2].weekday, p[2].day, p[2].month, p[2].year, p[3].weekday, p[3].day,
                  p[3].month, p[3].year);
  } else {
    place_date(summary, 19, kSummaryWidth, s.start_day, " ");
    char label[48];
    if (rule.rule->code == kFixedInterval)
      std::snprintf(label, sizeof label, "%s (%d)", rule.rule->display_label, s.intervals[0]);
    else
      std::snprintf(label, sizeof label, "%s  ", rule.rule->display_label);
    place(summary, 36, kSummaryWidth, label);
    const ShownDate e = parts_of(event_end(r));
    std::snprintf(text, sizeof text, "  End date: %3.3s %2.2d %3.3s %4.4d ", e.weekday, e.day,
                  e.month, e.year);
  }
  // Cut at the line's end: four intervals of a record from another tool may be longer.
  const size_t n = std::min(std::strlen(text), sizeof out.title - 1);
  std::memcpy(out.title, text, n);
  out.title[n] = '\0';

  // A zero byte carried over from the record would end the change line early when it is shown as a
  // string; a blank keeps the columns after it.
  for (int i = 0; i < kSummaryWidth; ++i)
    if (summary[i] == '\0') summary[i] = ' ';
  // Takes columns 19 to 74. The last one lies beyond kSummaryWidth, where nothing is placed, and
  // still holds its blank.
  std::memcpy(out.change_line, summary + kChangeLineStart, kChangeLineWidth);
  out.change_line[kChangeLineWidth] = '\0';

  finish_line(out.lines[0], std::string_view(summary, kSummaryWidth));
  // Fills the rows from 1 on. The fixed rows 15 to 17 below rely on kLineCount being no more than
  // 14; with more, they would overwrite the last description lines.
  for (size_t n = 0; n < kLineCount; ++n) finish_line(out.lines[1 + n], event_line(r, n));
  finish_line(out.lines[15], "");
  char note[kDisplayLineWidth + 1];
  std::memset(note, ' ', kDisplayLineWidth);
  place(note, 0, kDisplayLineWidth, "Note:");
  place(note, 5, kDisplayLineWidth, event_note(r));
  finish_line(out.lines[16], std::string_view(note, kDisplayLineWidth));
  finish_line(out.lines[17], "");
  // The references point into this same structure, so a copy of it would still show the lines of
  // the original.
  for (int i = 0; i < kDisplayLineCount; ++i) out.line_refs[i] = out.lines[i];
  out.line_refs[kDisplayLineCount] = nullptr;
}

KeyCode day_browser_legend_key(int col) {
  // Neighbouring zones share a bound, which is the blank between two names: column 9 gives F3,
  // while columns 8 and 18 give nothing.
  static constexpr LegendZone kZones[] = {{0, 8, kKeyF1},   {8, 18, kKeyF3},  {18, 32, kKeyF4},
                                          {32, 42, kKeyF6}, {42, 50, kKeyF7}, {50, 58, kKeyF8},
                                          {58, 67, kKeyF9}, {67, 78, kKeyF10}};
  return legend_key_at(kZones, col);
}

const char* const* day_browser_help_page() {
  // A null first reference means the page is not built yet; it is built once, and later calls
  // return the same lines.
  if (g_help_refs[0] == nullptr) {
    for (int n = 0; n < kDayBrowserHelpLines; ++n) {
      help_line(g_help_lines[n], kBrowserHelp[n].topic, kBrowserHelp[n].text);
      g_help_refs[n] = g_help_lines[n].text;
    }
    g_help_refs[kDayBrowserHelpLines] = nullptr;
  }
  return g_help_refs;
}

void day_browser(int first_index, const CalendarActions& actions) {
  BrowserState& b = g_day.browser;
  b.actions = &actions;
  draw_window(normal(), static_cast<FrameType>(g_display.frame_type), 14, 1, 20, 79, false, false);
  fill_rect(normal(), 13, 0, 13, 79);
  b.first = first_index;
  b.current = first_index;
  // The end of the whole array, whatever day that entry belongs to; the stepping filters by day.
  b.last = g_expansion.events.count - 1;
  b.ordinal = 0;
  for (;;) {
    // Runs again on every turn, so after help or printing the event is read afresh. If the entry
    // is not of the current day, the record and the ordinal stay as they were.
    if (of_current_day(b.current)) {
      const EventEntry& e = g_expansion.events.entries[b.current];
      const int status = read_event(e);
      if (status != kArchiveOk) {
        char text[96];
        std::snprintf(text, sizeof text, "0901 - Error reading/File not found %.12s verror=%i    \n",
                      g_member_name, status);
        put_text(normal(), 24, 3, text);
        delay(400);
        return;
      }
      b.ordinal = e.ordinal;
    }
    format_event_display();
    const KeyCode key = browser_view();
    switch (key) {
      case kKeyF3:
      case kKeyEsc:
        blank_lower_rows();
        return;
      case kKeyF1:
        show_help();
        break;
      case kKeyF4:
        fill_rect(normal(), 23, 0, 24, 79);
        reschedule();
        // Reached after a cancel too, since reschedule reports nothing back. The array is then
        // reloaded, so the indices kept here no longer hold and the browser leaves.
        g_expansion.events.entries[b.current].day_of_month = 0;
        g_storage.relist_flag = 1;
        reload_displayed_month();
        blank_lower_rows();
        return;
      case kKeyF6: {
        const CalendarControl& c = g_month_view.control;
        // save_event takes the start day from the record, so this makes the viewed date the new
        // start: an event begun on 1 January and changed while viewing 15 March starts on 15
        // March.
        set_event_date(g_event_record, date_to_day_number(c.month, c.day, c.year));
        SavedScreen saved;
        save_screen_for_form(saved);
        actions.change_event();
        g_storage.relist_flag = 1;
        reload_displayed_month();
        restore_screen_after_form(saved);
        blank_lower_rows();
        // The restored screen is the picture from before the change, so the month has to be drawn
        // over it once more.
        redraw_month_view();
        return;
      }
      case kKeyF7:
        step_previous();
        break;
      case kKeyF8:
        step_next();
        break;
      case kKeyF9:
        // The name must be set before the print starts. Six characters of the member name and "EV"
        // replace the first eight; any characters after them are left alone.
        actions.set_print_file_name(0, g_member_name, 6);
        actions.set_print_file_name(6, "EV", 2);
        actions.print_event();
        show_month_view_legend();
        break;
      case kKeyF10:
        // After a refused or failed delete the event is still there, and the next turn shows it
        // again.
        if (delete_event()) return;
        break;
      default:
        break;
    }
  }
}

void reset_day_browser() {
  // This also points the actions back at kCalendarActions, so a table passed in by an earlier
  // caller is not kept.
  g_day = DayBrowserModule{};
  g_event_display = EventDisplay{};
}

}  // namespace kelmor
