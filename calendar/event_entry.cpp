// The event entry form and the saves. The form edits the shared event record: the
// description lines and the note in place, the time and the clock through two small
// buffers copied into the record at every step, because a text field ends its buffer
// with a zero byte and the bytes after the time and the clock are not theirs.
#include "calendar/event_entry.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "calendar/day_browser.h"
#include "calendar/event_record.h"
#include "calendar/event_store.h"
#include "calendar/month_expansion.h"
#include "calendar/repetition_dialogs.h"
#include "platform/stops.h"
#include "storage/archive.h"
#include "storage/archive_header.h"
#include "storage/client_array.h"
#include "storage/storage_state.h"
#include "ui/form.h"
#include "ui/input.h"
#include "ui/message_box.h"
#include "ui/message_line.h"
#include "ui/screen.h"
#include "ui/settings.h"
#include "ui/text_field.h"

namespace kelmor {

EventEntryState g_event_entry;

const char kChangedElsewhereText[] = "0714 - Changed by another KELMOR: reread and try again. Touch a key";

namespace {

constexpr int kTimeField = 0, kClockField = 1, kFirstLineField = 2, kNoteField = 16;
constexpr int kFieldCount = 17;
constexpr int kLegendRow = 18, kMessageRow = 20;
constexpr uint8_t kBlankAttr = 0x07;

constexpr char kLegendTime[] = " F3/ESC when finished. F1=Help ";
constexpr char kLegendPlain[] = " F3/ESC when finished.         ";
constexpr char kTimeHelp[] =
    " Time format. Specify AM / PM /  HR for 24hour clock. Touch a Key..";
constexpr char kInvalidClock[] =
    " Invalid time format. Specify AM / PM /  HR for 24hour clock. Touch a Key..";
constexpr char kInvalidTime[] = " Invalid time specified. Touch a Key...";

struct EventForm {
  TextField fields[kFieldCount];
  FieldEntry table[kFieldCount + 1];
  FormState state;
  char time_text[kTimeWidth + 1] = {};
  char clock_text[kClockWidth + 1] = {};
};
EventForm g_form;

Attribute normal() { return static_cast<Attribute>(g_display.normal); }
Attribute reverse() { return static_cast<Attribute>(g_display.reverse); }
Attribute highlight() { return static_cast<Attribute>(g_display.highlight); }
FrameType frame() { return static_cast<FrameType>(g_display.frame_type); }

char* record_text(size_t offset) { return reinterpret_cast<char*>(g_event_record.bytes + offset); }

void draw_title() {
  const EventRecord& r = g_event_record;
  char title[80];
  std::snprintf(title, sizeof title, "* Event on %3.3s %2.2d %3.3s %4.4d *",
                weekday_name(event_weekday(r)), event_day(r), month_name(event_month(r)),
                event_year(r));
  put_centred(normal(), 0, 40, title);
}

void draw_form_window(const char* legend) {
  draw_window(normal(), frame(), 0, 0, 18, 78, g_display.grow != 0, g_display.shadow != 0);
  draw_title();
  put_centred(highlight(), kLegendRow, 40, legend);
}

void load_time_fields() {
  std::memcpy(g_form.time_text, record_text(kTimeOffset), kTimeWidth);
  g_form.time_text[kTimeWidth] = '\0';
  std::memcpy(g_form.clock_text, record_text(kClockOffset), kClockWidth);
  g_form.clock_text[kClockWidth] = '\0';
}

void store_time_fields() {
  std::memcpy(record_text(kTimeOffset), g_form.time_text, kTimeWidth);
  std::memcpy(record_text(kClockOffset), g_form.clock_text, kClockWidth);
}

// A message about the time fields on the form's message row, until a key.
void show_form_message(const char* text) {
  put_centred(highlight(), kMessageRow, 40, text);
  key_get();
  fill_rect(kBlankAttr, kMessageRow, 0, kMessageRow, kScreenCols - 1);
}

bool digit_in(char c, char low, char high) { return c >= low && c <= high; }

}  // namespace

bool event_time_is_valid(const char* t, char clock_letter) {
  const bool day_clock =
      (t[0] == '0' || t[0] == '1' || (t[0] == '2' && digit_in(t[1], '0', '3'))) &&
      digit_in(t[3], '0', '5');
  if (clock_letter == 'M') {
    const bool twelve = (t[0] == '0' && digit_in(t[1], '1', '9')) ||
                        (t[0] == '1' && digit_in(t[1], '0', '2'));
    return twelve && day_clock;
  }
  if (clock_letter == 'R') return day_clock;
  return true;  // any other clock: no test
}

namespace {

int event_form_handler(FormState& s) {
  EventForm& f = g_form;
  int answer = default_field_handler(s);
  store_time_fields();
  const bool on_time = s.current == kTimeField || s.current == kClockField;
  put_centred(highlight(), kLegendRow, 40, on_time ? kLegendTime : kLegendPlain);
  // The checks answer what a field's run did; before a run there is nothing new, and
  // checking then would show each message twice.
  if (s.message == kFormStarting || s.message == kFormBeforeRun) return answer;

  if (s.message == kFieldUnusedKey || s.message == kFieldExitKey) {
    if (s.key == kKeyEsc || s.key == kKeyF3) answer = kNavLeave;
    else if (s.key == kKeyF1 && on_time) show_form_message(kTimeHelp);
  } else if (s.message == kFieldClickOutside && g_mouse.left_down &&
             g_mouse.left_press_row == kLegendRow) {
    const int col = g_mouse.left_press_col;
    take_left_press();
    if (on_time && 47 < col && col < 55) show_form_message(kTimeHelp);
    else if (25 < col && col < 47) answer = kNavLeave;
  }

  if (f.fields[kClockField].modified) {
    const char first = f.clock_text[0];
    if (first == 'A' || first == 'P') {
      f.clock_text[1] = 'M';
    } else if (first == 'H') {
      f.clock_text[1] = 'R';
    } else {
      show_form_message(kInvalidClock);
      if (s.current == kClockField) f.fields[kClockField].position = 0;  // retype from the start
      return kNavStay;
    }
    text_field(kFieldDrawValue, f.fields[kClockField]);
    store_time_fields();
  }
  if (!event_time_is_valid(f.time_text, f.clock_text[1])) {
    show_form_message(kInvalidTime);
    return kNavStay;
  }
  fill_rect(kBlankAttr, kMessageRow, 0, kMessageRow, kScreenCols - 1);
  return answer;
}

// Form messages 0 and 21 with the fields laid out over the shared event record.
void prepare_event_form() {
  EventForm& f = g_form;
  load_time_fields();
  set_up_text_field(f.fields[kTimeField], "EventTime ", 1, 1, 1, 11, kTimeWidth, kClassDigits, f.time_text,
            ":");
  set_up_text_field(f.fields[kClockField], nullptr, 0, 0, 1, 17, kClockWidth, kClassLetters | kClassUpper,
            f.clock_text, nullptr);
  for (int n = 0; n < static_cast<int>(kLineCount); ++n)
    set_up_text_field(f.fields[kFirstLineField + n], nullptr, 0, 0, 2 + n, 1, kLineWidth, kClassAny,
              record_text(kLinesOffset + kLineSlot * n), nullptr);
  set_up_text_field(f.fields[kNoteField], "Note:", 17, 1, 17, 6, kNoteWidth, kClassAny,
            record_text(kNoteOffset), nullptr);
  for (int i = 0; i < kFieldCount; ++i)
    f.table[i] = text_field_entry(f.fields[i], event_form_handler);
  f.table[kFieldCount] = FieldEntry{};
  form(kFormClear, f.table, f.state);
  form(kFormColours, f.table, f.state, normal(), reverse());
}

void run_event_form() {
  form(kFormRun, g_form.table, g_form.state);
  store_time_fields();
}

// A dialog with the cursor saved and hidden and the whole screen saved (the form stays
// visible behind it) and both given back afterwards.
int run_dialog(int (*dialog)()) {
  cursor_push();
  cursor_hide();
  static SavedScreen saved;
  save_whole_screen(saved, false);
  const int result = dialog();
  restore_whole_screen(saved);
  cursor_pop();
  return result;
}

void set_start_from_record() {
  const EventRecord& r = g_event_record;
  g_schedule.start_day = date_to_day_number(event_month(r), event_day(r), event_year(r));
  g_schedule.start_weekday = static_cast<uint8_t>(weekday_of(g_schedule.start_day));
}

// The rule's own step, then the end-date dialog for the rules 2 to 8.
void complete_rule(uint16_t code) {
  g_schedule.frequency = code;
  switch (code) {
    case kOnce:
      g_schedule.end_day = g_schedule.start_day;
      break;
    case kQuarterly:
      quarterly_check();
      break;
    case kFixedInterval:
      g_event_entry.cancel = static_cast<uint16_t>(run_dialog(fixed_interval_dialog));
      break;
    case kMultiInterval:
      g_event_entry.cancel = static_cast<uint16_t>(run_dialog(multi_interval_dialog));
      break;
    default:
      break;
  }
  if (code >= kSameDateEachYear && code <= kQuarterly)
    g_event_entry.cancel = static_cast<uint16_t>(run_dialog(end_date_dialog));
}

// The end and the account into the record, then the add (unless cancelled). A write
// that fails without changing the file is shown with its reason and reported, so that
// the caller can keep what was typed.
int write_event() {
  set_event_end(g_event_record, g_schedule.end_day);
  if (!g_event_entry.new_event)
    std::memcpy(g_event_record.bytes + kAccountOffset, g_member_name + 1, kAccountWidth);
  if (g_event_entry.cancel) return g_event_entry.cancel;

  const ArchiveChange a = g_event_entry.new_event ? store_new_event() : store_event();
  switch (a.status) {
    case kArchiveOk:
      return 0;
    case kArchiveWriteFailed:
      show_failure_at(kMessageRow, a.notice.c_str(),
                      std::string(g_storage.archive_name) + ": " + a.reason + ". Touch a key");
      return kEventNotWritten;
    case kArchiveChanged:
      show_failure_at(kMessageRow, kChangedElsewhereText);
      return kEventChangedElsewhere;
    case kArchiveNoAccount:
      show_event_file_full();
      return kEventRefused;
    case kArchiveDamaged:
      // Refused on a file damaged before its end; the reason was shown, and nothing can
      // be saved into it before a salvage.
      return 0;
    default:
      timedStop(24, 3, 200, 23, "       Error Writing verror %d  ", a.status);
  }
}

// The form and the save. A save whose write failed comes back to the form with
// everything typed, so that it can be tried again once the disk has room.
int edit_and_save(bool new_event, const char* legend) {
  for (bool first = true;; first = false) {
    if (!first) draw_form_window(legend);
    prepare_event_form();
    form(kFormPrepare, g_form.table, g_form.state);
    if (!new_event) {
      char line[kChangeLineWidth + 1];
      std::memcpy(line, g_event_display.change_line, kChangeLineWidth);
      line[kChangeLineWidth] = '\0';
      put_text(normal(), 1, 20, line);
    }
    run_event_form();
    g_schedule.end_day = kDefaultEndDay;
    if (new_event) set_event_added_flag(g_event_record, 1);
    g_event_entry.new_event = new_event;
    const int result = save_event();
    g_event_entry.new_event = false;
    if (result != kEventNotWritten) return result;
  }
}

}  // namespace

int add_event() {
  // Without a new account number the add would replace or wrap onto a member in use.
  if (!can_add_event()) {
    show_event_file_full();
    return kEventRefused;
  }
  g_event_entry.cancel = 0;
  fill_rect(kBlankAttr, 0, 0, kScreenRows - 1, kScreenCols - 1);
  draw_form_window(kLegendTime);

  for (size_t n = 0; n < kLineCount; ++n)
    std::memset(g_event_record.bytes + kLinesOffset + kLineSlot * n, ' ', kLineWidth);
  std::memset(g_event_record.bytes + kNoteOffset, ' ', kNoteWidth);

  set_event_time(g_event_record, time_now());
  g_event_record.bytes[kTimeBlankOffset] = ' ';
  set_event_clock(g_event_record, "HR");
  // The engine gives the number when it writes; this one names the event until then.
  set_event_member_name(g_expansion.next_account);
  return edit_and_save(true, kLegendTime);
}

int change_event() {
  g_event_entry.cancel = 0;
  fill_rect(kBlankAttr, 24, 0, 24, kScreenCols - 1);
  draw_form_window(kLegendPlain);
  return edit_and_save(false, kLegendPlain);
}

int save_event() {
  draw_frame(normal(), frame(), 0, 0, 18, 78);
  draw_title();
  const int code = frequency_menu();
  if (code == 0) return 0;
  g_event_entry.cancel = 0;  // only this save's dialog decides
  set_event_frequency_char(g_event_record, static_cast<uint8_t>(frequency_character(static_cast<uint16_t>(code))));
  set_start_from_record();
  complete_rule(static_cast<uint16_t>(code));
  return write_event();
}

int save_rescheduled_event() {
  g_event_entry.cancel = 0;
  set_start_from_record();
  uint16_t code = 0;
  const uint8_t c = event_frequency_char(g_event_record);
  if (c >= '1' && c <= '9') code = static_cast<uint16_t>(c - '0');
  else if (c == 'A') code = kMultiInterval;
  else if (c == 'Y') code = kSameDateEachYear;
  if (code == 0) code = kOnce;
  complete_rule(code);
  return write_event();
}

void reset_event_entry() {
  g_event_entry = EventEntryState{};
  g_form = EventForm{};
}

}  // namespace kelmor
