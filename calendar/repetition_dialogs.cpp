// The Frequency menu, the three rule dialogs, their date texts and the quarterly check.
// Every dialog fills the CurrentSchedule only; screen saving and the write belong to
// the save (event_entry.cpp).
#include "calendar/repetition_dialogs.h"

#include <cstdio>
#include <cstring>

#include "calendar/event_record.h"
#include "storage/archive_header.h"
#include "ui/form.h"
#include "ui/input.h"
#include "ui/legend.h"
#include "ui/message_box.h"
#include "ui/pick_list.h"
#include "ui/popup_menu.h"
#include "ui/screen.h"
#include "ui/settings.h"
#include "ui/text_field.h"

namespace kelmor {

namespace {

constexpr char kDefaultDateText[] = "31/12/2066";
constexpr char kDialogLegend[] = " F3/ESC=Cancel  F6=Accept ";
constexpr char kDateTemplates[] = "/";
constexpr uint8_t kBlankAttr = 0x07;

Attribute normal() { return static_cast<Attribute>(g_display.normal); }
Attribute reverse() { return static_cast<Attribute>(g_display.reverse); }
Attribute highlight() { return static_cast<Attribute>(g_display.highlight); }

void dialog_window(int top, int left, int bottom, int right) {
  draw_window(normal(), static_cast<FrameType>(g_display.frame_type), top, left, bottom, right,
              g_display.grow != 0, g_display.shadow != 0);
}

// Leading blanks, then digits, within `width` characters and before any zero byte.
int read_number(const char* text, int width) {
  int i = 0;
  while (i < width && text[i] == ' ') ++i;
  int value = 0;
  while (i < width && text[i] >= '0' && text[i] <= '9') value = value * 10 + (text[i++] - '0');
  return value;
}

// The first `count` characters of `text` as far as its terminator, so that a part after
// an early zero byte reads as blanks.
int bounded_length(const char* text, int count) {
  int n = 0;
  while (n < count && text[n] != '\0') ++n;
  return n;
}

int read_part(const char* text, int from, int width) {
  const int length = bounded_length(text, kDateTextLength);
  if (from >= length) return 0;
  return read_number(text + from, length - from < width ? length - from : width);
}

// Which of the press's legend zones (both bounds excluded) was hit: F3, F6 or 0.
KeyCode legend_key(int col, int f3_from, int f3_to, int f6_from, int f6_to) {
  const LegendZone zones[] = {{f3_from, f3_to, kKeyF3}, {f6_from, f6_to, kKeyF6}};
  return legend_key_at(zones, col);
}

// The key a dialog handler acts on: an unused key, an exit key, or a press on the
// legend row standing for F3 or F6 (the press is then cleared).
KeyCode dialog_key(const FormState& s, int legend_row, int f3_from, int f3_to, int f6_from,
                   int f6_to) {
  if (s.message == kFieldClickOutside) {
    if (g_mouse.left_down && g_mouse.left_press_row == legend_row) {
      take_left_press();
      return legend_key(g_mouse.left_press_col, f3_from, f3_to, f6_from, f6_to);
    }
    return 0;
  }
  if (s.message == kFieldUnusedKey || s.message == kFieldExitKey) return s.key;
  return 0;
}

// Dates and intervals take digits and are typed over what stands there, so the slashes
// never move.
void set_text_field(TextField& f, const char* label, int label_row, int label_col, int row,
                    int col, int width, char* buffer, const char* templates) {
  set_up_text_field(f, label, label_row, label_col, row, col, width, kClassDigits, buffer, templates);
}

// Where a date dialog writes its two messages and what it blanks afterwards.
struct MessagePlace {
  int row, col, blank_from, blank_to;
};

void show_date_message(const MessagePlace& at, const char* text) {
  put_text(normal(), at.row, at.col, text);
  key_get();
  put_run(normal(), at.row, at.blank_from, at.blank_to - at.blank_from + 1, ' ');
}

// What the test of a changed date text did.
enum class DateTaken {
  kTaken,     // the end is the typed date
  kReplaced,  // the date lay before the start: the end and the text are 31/12/2066
  kRefused,   // not a date: the text was repaired and must be edited again
};

// The test of a changed date text, when the cursor leaves the field or at F6. A refused
// text keeps its modified flag, so that it is tested again however the user goes on.
DateTaken take_end_date(TextField& f, const MessagePlace& at) {
  DateParts parts;
  const int part = parse_date_text(f.buffer, parts);
  if (part != kDateValid) {
    char line[80];
    std::snprintf(line, sizeof line, " Invalid date %10.10s. Enter dd/mm/yyyy  touch a key...",
                  f.buffer);
    show_date_message(at, line);
    repair_date_text(f.buffer, part);
    f.position = static_cast<uint16_t>(part == kDatePartYear ? 6 : part == kDatePartMonth ? 3 : 0);
    f.first_shown = 0;
    text_field(kFieldDrawValue, f);
    return DateTaken::kRefused;
  }
  g_schedule.end_day = date_to_day_number(parts.month, parts.day, parts.year);
  f.modified = 0;
  if (g_schedule.end_day < g_schedule.start_day) {
    show_date_message(at, " EventAppt end date less than start date?   touch a key..");
    g_schedule.end_day = kDefaultEndDay;
    // The text shows the end that is kept, not the date that was refused.
    format_date_text(kDefaultEndDay, f.buffer);
    text_field(kFieldDrawValue, f);
    return DateTaken::kReplaced;
  }
  return DateTaken::kTaken;
}

// --- End-date dialog.

struct EndDateDialog {
  char date_text[kDateTextLength + 1] = {};
  TextField field;
  FieldEntry table[2];
  FormState state;
  bool cancelled = false;
};
EndDateDialog g_end_dialog;

constexpr MessagePlace kEndDateMessages{13, 6, 6, 69};

int end_date_handler(FormState& s) {
  EndDateDialog& d = g_end_dialog;
  const int answer = default_field_handler(s);
  const KeyCode key = dialog_key(s, 12, 26, 39, 40, 50);
  if (key == kKeyF3 || key == kKeyEsc) {
    d.cancelled = true;
    return kNavLeave;
  }
  if (key == kKeyF6) {
    // The date still being typed is tested and taken as if the cursor had left it; a
    // date that was refused or replaced stays on the screen for another look.
    if (d.field.modified && take_end_date(d.field, kEndDateMessages) != DateTaken::kTaken)
      return kNavStay;
    return kNavLeave;
  }
  if (d.field.modified && answer == kNavNext &&
      take_end_date(d.field, kEndDateMessages) == DateTaken::kRefused)
    return kNavStay;
  return answer == kNavLeave ? kNavStay : answer;
}

// --- Fixed-interval dialog.

struct FixedIntervalDialog {
  char interval_text[5] = {};
  char date_text[kDateTextLength + 1] = {};
  TextField interval, date;
  FieldEntry table[3];
  FormState state;
  bool cancelled = false;
};
FixedIntervalDialog g_fixed_dialog;

constexpr MessagePlace kFixedMessages{12, 7, 4, 72};

int fixed_interval_handler(FormState& s) {
  FixedIntervalDialog& d = g_fixed_dialog;
  const int answer = default_field_handler(s);
  const KeyCode key = dialog_key(s, 11, 25, 39, 40, 50);
  if (key == kKeyF3 || key == kKeyEsc) {
    d.cancelled = true;
    return kNavLeave;
  }
  if (key == kKeyF6) {
    if (d.date.modified && take_end_date(d.date, kFixedMessages) != DateTaken::kTaken) {
      s.current = 1;
      return kNavGoTo;
    }
    g_schedule.intervals[0] = parse_interval_text(d.interval_text);
    return kNavLeave;
  }
  if (s.current == 1 && d.date.modified && answer == kNavNext &&
      take_end_date(d.date, kFixedMessages) == DateTaken::kRefused)
    return kNavStay;
  return answer == kNavLeave ? kNavStay : answer;
}

// --- Multi-interval dialog.

struct MultiIntervalDialog {
  char texts[4][5] = {};
  TextField fields[4];
  FieldEntry table[5];
  FormState state;
  bool cancelled = false;
};
MultiIntervalDialog g_multi_dialog;

void take_intervals(const MultiIntervalDialog& d) {
  for (int j = 0; j < 4; ++j) g_schedule.intervals[j] = parse_interval_text(d.texts[j]);
}

// " days, effective: ..." for start + interval j; a day past 2077 (or no start) shows
// the placeholder of a missing day rather than a wrapped date.
void write_effective_line(int j) {
  const uint32_t day = static_cast<uint32_t>(g_schedule.start_day) + g_schedule.intervals[j];
  int month = 0, dom = 0, year = 0, weekday = 7;
  if (g_schedule.start_day != 0 && day <= kLastDayNumber)
    day_number_to_date(static_cast<DayNumber>(day), month, dom, year, weekday);
  char line[80];
  std::snprintf(line, sizeof line, " days, effective: %3.3s, %2.2d %3.3s, %4.4d ",
                weekday_name(weekday), dom, month_name(month), year);
  put_text(normal(), 8 + j + 1, 25, line);
}

int multi_interval_handler(FormState& s) {
  MultiIntervalDialog& d = g_multi_dialog;
  const int answer = default_field_handler(s);
  take_intervals(d);
  for (int j = 0; j < 4; ++j) write_effective_line(j);
  const KeyCode key = dialog_key(s, 13, 27, 41, 42, 52);
  if (key == kKeyF3 || key == kKeyEsc) {
    d.cancelled = true;
    return kNavLeave;
  }
  if (key == kKeyF6) {
    take_intervals(d);
    return kNavLeave;
  }
  return answer == kNavLeave ? kNavStay : answer;
}

// The value as decimal digits followed by blanks, four characters; a value from another
// tool that needs five digits keeps its last four.
void format_interval_text(uint16_t value, char out[5]) {
  char digits[4];
  int n = 0;
  unsigned v = value % 10000u;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  for (int i = 0; i < 4; ++i) out[i] = i < n ? digits[n - 1 - i] : ' ';
  out[4] = '\0';
}

// --- Frequency menu and its help.

PopupItem g_frequency_items[] = {
    {4, 29, "Once                 ", 'O'}, {5, 29, "Same Date each year  ", 'y'},
    {6, 29, "Same Day each month  ", 'D'}, {7, 29, "Same Date each month ", 'm'},
    {8, 29, "Last Day of the month", 'L'}, {9, 29, "Same Day each week   ", 'w'},
    {10, 29, "BiWeekly             ", 'B'}, {11, 29, "Quarterly            ", 'Q'},
    {12, 29, "Fixed interval days  ", 'F'}, {13, 29, "Multi interval days  ", 'M'},
    {14, 29, "Help                 ", 'H'}, {15, 29, "Cancel               ", 'C'},
};
constexpr int kMenuHelp = 11;
uint8_t g_frequency_save[(16 - 3 + 1) * (50 - 28 + 1) * 2];
PopupMenu g_frequency_menu{3, 28, 16, 50, 12, g_frequency_save, g_frequency_items};

// A topic's first line names it; the lines after it (topic null) continue it; a line
// with neither topic nor text is the blank line between topics.
struct HelpText {
  const char* topic;
  const char* text;
};

constexpr HelpText kFrequencyHelp[] = {
    {"** N O T E  **", "Function keys may also be clicked with the mouse."},
    {nullptr, "Choose a rule with the arrow keys and Enter, with its"},
    {nullptr, "highlighted letter or with the mouse."},
    {nullptr, "One original record is created for each event added;"},
    {nullptr, "every other appearance of the event is a shadow of"},
    {nullptr, "the original record, computed and never stored."},
    {nullptr, "Every rule but Once, Fixed interval days and Multi"},
    {nullptr, "interval days then asks for the EventAppt end date;"},
    {nullptr, "the default is 31/12/2066. No shadow falls after it."},
    {nullptr, "Highlighted date(s) implies blinking."},
    {nullptr, nullptr},
    {"Once", "The event is scheduled on the blinking highlighted"},
    {nullptr, "date only. Its end date is that same date."},
    {nullptr, "Use it for an appointment that happens only once."},
    {nullptr, nullptr},
    {"Same Date each Year", "The event repeats every year on the same month and"},
    {nullptr, "day, for example a birthday or an anniversary."},
    {nullptr, "An event on 29 February shows in leap years only."},
    {nullptr, nullptr},
    {"Same Day each month", "The event repeats every month on the same weekday of"},
    {nullptr, "the same week: a date from the 1st to the 7th gives"},
    {nullptr, "the first weekday, the 8th to the 14th the second,"},
    {nullptr, "and so on. A date from the 29th on gives the fifth"},
    {nullptr, "weekday, which only some months have."},
    {nullptr, nullptr},
    {"Last Day of the month", "The event repeats on the last weekday of its kind in"},
    {nullptr, "every month, for example the last Tuesday in October"},
    {nullptr, "or the last Saturday in February."},
    {nullptr, nullptr},
    {"Same Day each week", "The event repeats every week on the same weekday,"},
    {nullptr, "for example a class every Monday."},
    {nullptr, nullptr},
    {"BiWeekly", "The event repeats every 14 days from the blinking"},
    {nullptr, "highlighted date, for example a PTA meeting on the"},
    {nullptr, "3rd and the 17th of August."},
    {nullptr, nullptr},
    {"Quarterly", "The event repeats every third month on the same day"},
    {nullptr, "of the month, for example on 15 January, April, July"},
    {nullptr, "and October. A day that a quarter lacks (the 31st of"},
    {nullptr, "April) is warned about when the event is saved."},
    {nullptr, "The check only warns: the event is saved anyway."},
    {nullptr, nullptr},
    {"Fixed interval days", "The event repeats after a fixed number of days, up"},
    {nullptr, "to 9999, counted from the blinking highlighted date:"},
    {nullptr, "from 15 January every 90 days gives 15 April, then"},
    {nullptr, "14 July and so on until the end date."},
    {nullptr, "A day that would fall on the end date is not shown."},
    {nullptr, nullptr},
    {"Multi interval days", "Up to 4 additional variable intervals, each a number"},
    {nullptr, "of days. All interval dates are relative to the"},
    {nullptr, "blinking highlighted date, not to each other: from"},
    {nullptr, "1 August with intervals 15, 30, 45 and 123 the event"},
    {nullptr, "shows on 1 August, 16 August, 31 August, 15 September"},
    {nullptr, "and 2 December. An interval of 0 adds no date."},
    {nullptr, "The event has no end date of its own."},
    {nullptr, nullptr},
    {"Help", "Shows this page. Scroll it with the arrow keys, PgUp"},
    {nullptr, "and PgDn or the scroll bar; type a letter to jump to"},
    {nullptr, "a topic. F3 or Esc returns to the menu."},
    {nullptr, nullptr},
    {"Cancel", "Returns without saving: nothing is written and the"},
    {nullptr, "event file keeps what it held."},
    {nullptr, "Esc in this menu does the same."},
};
constexpr int kFrequencyHelpCount = sizeof kFrequencyHelp / sizeof kFrequencyHelp[0];
static_assert(kFrequencyHelpCount == kFrequencyHelpLines);

HelpLine g_help_lines[kFrequencyHelpLines];
const char* g_help_page[kFrequencyHelpLines + 1];

// The menu as popup_menu draws it (frame type 4, hot letters in the highlight colour),
// so that it stays on the screen above the help page; popup_menu itself has already
// given its box back when it returns Help.
void draw_menu_picture() {
  const PopupMenu& m = g_frequency_menu;
  fill_rect(normal(), m.top, m.left, m.bottom, m.right);
  draw_frame(normal(), 4, m.top, m.left, m.bottom, m.right);
  for (int i = 0; i < m.count; ++i) {
    const PopupItem& item = m.items[i];
    put_text(normal(), item.row, item.col, item.text);
    if (const char* hot = std::strchr(item.text, static_cast<char>(item.hot))) {
      const char letter[2] = {*hot, '\0'};
      put_text(highlight(), item.row, item.col + static_cast<int>(hot - item.text), letter);
    }
  }
}

void show_frequency_help() {
  static uint8_t under_menu[sizeof g_frequency_save];
  SaveState state = 0xFE;
  const PopupMenu& m = g_frequency_menu;
  swap_area(normal(), m.top, m.left, m.bottom, m.right, state, under_menu);
  draw_menu_picture();

  PickList list;
  help_page_at(list, frequency_help_page(), 19, 0, 23, 78, kFrequencyHelpTitle, 19);
  swap_area(normal(), m.top, m.left, m.bottom, m.right, state, under_menu);
}

}  // namespace

const char kFrequencyHelpTitle[] =
    "  Selecting              Function                                              ";
static_assert(sizeof kFrequencyHelpTitle == 80);

HelpPage frequency_help_page() {
  for (int i = 0; i < kFrequencyHelpLines; ++i) {
    const HelpText& t = kFrequencyHelp[i];
    if (t.topic == nullptr && t.text == nullptr)
      help_blank_line(g_help_lines[i]);
    else
      help_line(g_help_lines[i], t.topic, t.text);
    g_help_page[i] = g_help_lines[i].text;
  }
  g_help_page[kFrequencyHelpLines] = nullptr;
  return g_help_page;
}

int parse_date_text(const char* text, DateParts& out) {
  out.year = read_part(text, 6, 4);
  out.month = read_part(text, 3, 2);
  out.day = read_part(text, 0, 2);
  if (out.year < kFirstEntryYear || out.year > kLastEntryYear) return kDatePartYear;
  if (out.month < 1 || out.month > 12) return kDatePartMonth;
  if (out.day < 1 || out.day > days_in_month(out.year, out.month)) return kDatePartDay;
  return kDateValid;
}

DayNumber date_text_day_number(const char* text) {
  DateParts p;
  if (parse_date_text(text, p) != kDateValid) return 0;
  return date_to_day_number(p.month, p.day, p.year);
}

void repair_date_text(char* text, int part) {
  int from = 0, width = 0;
  switch (part) {
    case kDatePartYear:
      from = 6, width = 4;
      break;
    case kDatePartMonth:
      from = 3, width = 2;
      break;
    case kDatePartDay:
      from = 0, width = 2;
      break;
    default:
      return;
  }
  // A text cut short by a zero byte gets its slashes back, so that every part exists.
  for (int i = bounded_length(text, kDateTextLength); i < kDateTextLength; ++i)
    text[i] = (i == 2 || i == 5) ? '/' : ' ';
  text[kDateTextLength] = '\0';
  std::memcpy(text + from, kDefaultDateText + from, static_cast<size_t>(width));
}

void format_date_text(DayNumber d, char out[kDateTextLength + 1]) {
  int month = 0, day = 0, year = 0, weekday = 0;
  day_number_to_date(d, month, day, year, weekday);
  std::snprintf(out, kDateTextLength + 1, "%2.2d/%2.2d/%4.4d", day, month, year);
}

uint16_t parse_interval_text(const char* text) {
  return static_cast<uint16_t>(read_number(text, bounded_length(text, 4)));
}

int frequency_menu() {
  int result = 0;
  for (;;) {
    put_text(normal(), 2, 34, " Frequency ");
    const int chosen = popup_menu(static_cast<uint8_t>(normal()), static_cast<uint8_t>(reverse()),
                                  static_cast<uint8_t>(highlight()), g_frequency_menu);
    if (chosen == kMenuHelp) {
      show_frequency_help();  // blanks rows 19-24 on leaving
      continue;
    }
    if (chosen >= 1 && chosen <= 10) {
      result = chosen;
    } else if (chosen == -1 && g_mouse.left_down) {
      // A press outside the menu cancels it and is used up here, so that it does not
      // also act on the screen under the menu.
      take_left_press();
    }
    break;
  }
  put_run(reverse(), 2, 34, 11, ' ');
  return result;
}

int end_date_dialog() {
  EndDateDialog& d = g_end_dialog;
  d.cancelled = false;
  // An end before the start, or one past 2077 from another tool, offers the default.
  if (g_schedule.end_day < g_schedule.start_day || g_schedule.end_day > kLastDayNumber)
    g_schedule.end_day = kDefaultEndDay;
  format_date_text(g_schedule.end_day, d.date_text);

  set_text_field(d.field, "EventAppt end date dd/mm/yyyy. Default:", 11, 13, 11, 52, 10,
                 d.date_text, kDateTemplates);
  d.table[0] = text_field_entry(d.field, end_date_handler);
  d.table[1] = FieldEntry{};
  form(kFormClear, d.table, d.state);
  form(kFormColours, d.table, d.state, normal(), reverse());

  dialog_window(9, 1, 14, 70);
  const RepetitionRule* rule = rule_for_code(g_schedule.frequency);
  if (rule) put_centred(normal(), 10, 38, rule->display_label);
  put_centred(normal(), 12, 38, kDialogLegend);
  form(kFormPrepare, d.table, d.state);
  form(kFormRun, d.table, d.state);
  return d.cancelled ? kDialogCancelled : kDialogAccepted;
}

int fixed_interval_dialog() {
  FixedIntervalDialog& d = g_fixed_dialog;
  d.cancelled = false;
  g_schedule.end_day = kDefaultEndDay;
  format_interval_text(g_schedule.intervals[0], d.interval_text);
  std::memcpy(d.date_text, kDefaultDateText, sizeof d.date_text);

  set_text_field(d.interval, "EventAppt every ", 10, 6, 10, 22, 4, d.interval_text, nullptr);
  set_text_field(d.date, "days, end date dd/mm/yyyy. default:", 10, 27, 10, 62, 10, d.date_text,
                 kDateTemplates);
  d.table[0] = text_field_entry(d.interval, fixed_interval_handler);
  d.table[1] = text_field_entry(d.date, fixed_interval_handler);
  d.table[2] = FieldEntry{};
  form(kFormClear, d.table, d.state);
  form(kFormColours, d.table, d.state, normal(), reverse());

  dialog_window(7, 3, 13, 73);
  put_centred(normal(), 8, 40, " Fixed interval days ");
  put_centred(normal(), 11, 38, kDialogLegend);
  form(kFormPrepare, d.table, d.state);
  form(kFormRun, d.table, d.state);
  return d.cancelled ? kDialogCancelled : kDialogAccepted;
}

int multi_interval_dialog() {
  MultiIntervalDialog& d = g_multi_dialog;
  d.cancelled = false;
  for (int j = 0; j < 4; ++j) {
    format_interval_text(g_schedule.intervals[j], d.texts[j]);
    set_text_field(d.fields[j], j == 0 ? " EventAppt every " : "           every ", 9 + j, 4,
                   9 + j, 21, 4, d.texts[j], nullptr);
    d.table[j] = text_field_entry(d.fields[j], multi_interval_handler);
  }
  d.table[4] = FieldEntry{};
  form(kFormClear, d.table, d.state);
  form(kFormColours, d.table, d.state, normal(), reverse());

  dialog_window(7, 3, 14, 76);
  put_centred(normal(), 8, 40, " Multi interval days ");
  put_centred(normal(), 13, 40, kDialogLegend);
  form(kFormPrepare, d.table, d.state);
  form(kFormRun, d.table, d.state);
  return d.cancelled ? kDialogCancelled : kDialogAccepted;
}

void quarterly_warning_text(int day, int month, int year, char out[256]) {
  std::snprintf(out, 256,
                "** Warning %2.2d %3.3s %4.4d is an invalid   \n"
                "date,insure when scheduling your events\n"
                "the date will fall on a valid date for \n"
                "all quarters. You may Reschedule this  \n"
                "event if you like. Touch a Key.. Thanks\n",
                day % 100, month_name(month), year % 10000);
}

void quarterly_check() {
  int month = 0, day = 0, year = 0, weekday = 0;
  day_number_to_date(g_schedule.start_day, month, day, year, weekday);
  if (month == 0) return;  // no start date: nothing to check
  for (int q = 0; q < 4; ++q) {
    int m = month + 3 * q;
    if (m > 12) m -= 12;
    if (day <= days_in_month(year, m)) continue;
    char text[256];
    quarterly_warning_text(day, m, year, text);
    message_box(static_cast<uint8_t>(normal()), text);
    key_get();
    message_box_close();
  }
}

void reset_repetition_dialogs() {
  g_end_dialog = EndDateDialog{};
  g_fixed_dialog = FixedIntervalDialog{};
  g_multi_dialog = MultiIntervalDialog{};
}

}  // namespace kelmor
