// Find text in events; see find.h. The scan opens each event once, in Client array order,
// and keeps no position inside an event: F5 goes on with the next one, so an event is
// reported at most once per scan. Its reads share one engine read session.
#include "calendar/find.h"

#include <cstdio>
#include <cstring>

#include "calendar/calendar_help.h"
#include "calendar/day_browser.h"
#include "calendar/event_store.h"
#include "calendar/month_view.h"
#include "calendar/event_print.h"
#include "print/printing.h"
#include "storage/archive.h"
#include "storage/client_array.h"
#include "storage/storage_state.h"
#include "ui/help_page.h"
#include "ui/input.h"
#include "ui/legend.h"
#include "ui/message_box.h"
#include "ui/message_line.h"
#include "ui/pick_list.h"
#include "ui/prompts.h"
#include "ui/screen.h"
#include "ui/settings.h"
#include "ui/text_field.h"

namespace kelmor {


const char kFindLegend[] = "F1=Help F2=Accessit F3=Return F4=Find F5=FindNext F9=Print ";

namespace {

constexpr Attribute kPlainAttr = 0x07;
constexpr Attribute kFieldAttr = 0x70;
constexpr int kSearchTextWidth = 8;
constexpr uint32_t kProgressThreshold = 300;

const char kMonthLegend[] = " Arrow Keys=DAY PgUp/PgDn=Month +-=YEAR ";
const KeyCode kFoundKeys[] = {kKeyF1, kKeyF2, kKeyF3, kKeyEsc, kKeyF4, kKeyF5, kKeyF9, 0};

Attribute normal() { return static_cast<Attribute>(g_display.normal); }
Attribute reverse() { return static_cast<Attribute>(g_display.reverse); }
Attribute highlight() { return static_cast<Attribute>(g_display.highlight); }


// ---- The find's state ----

struct FindState {
  char text[kSearchTextWidth + 1] = {};
  PickList list;
  PickList help_list;
  ProgressBar bar;
  char header[80] = {};
};

FindState g_find;

// ---- Help ----

struct HelpEntry {
  const char* topic;
  const char* text;
};

const HelpEntry kFindHelp[] = {
    // An explanation has 54 cells after the 22-cell key column: the two longest texts
    // go on over a second line.
    {" F2=Accessit", "Allow you to access and/or change the displayed"},
    {nullptr, "event."},
    {"", nullptr},
    {" F3=Return", "Return to previous menu."},
    {"", nullptr},
    {" F4=Find", "Allow you to search for text within an event using 2"},
    {nullptr, "to 8 letters to find it. If found the event is"},
    {nullptr, "displayed."},
    {"", nullptr},
    {" F5=FindNext", "Find the next event with the occurence of the text you"},
    {nullptr, "previously searched and found."},
    {"", nullptr},
    {" F9=Print", "Print the Event displayed to the printer, a file or"},
    {nullptr, "append the print to an existing file."},
    {nullptr, "Select a Font that uses Fixed Pitch."},
};
constexpr int kFindHelpLines = sizeof kFindHelp / sizeof kFindHelp[0];

HelpLine g_help_lines[kFindHelpLines];
const char* g_help_refs[kFindHelpLines + 1];

const char* const* find_help_page() {
  if (g_help_refs[0] == nullptr) {
    for (int n = 0; n < kFindHelpLines; ++n) {
      if (kFindHelp[n].text == nullptr)
        help_blank_line(g_help_lines[n]);
      else
        help_line(g_help_lines[n], kFindHelp[n].topic, kFindHelp[n].text);
      g_help_refs[n] = g_help_lines[n].text;
    }
    g_help_refs[kFindHelpLines] = nullptr;
  }
  return g_help_refs;
}

void show_help() {
  show_key_help(g_find.help_list, find_help_page());
  fill_rect(normal(), 13, 1, 23, 79);
}

// ---- The found-event display ----

void show_found_list() {
  const EventRecord& r = g_event_record;
  PickList& l = g_find.list;
  pick_list(kPickDefaults, l);
  l.top = 14;
  l.left = 1;
  l.bottom = 22;
  l.right = 77;
  l.normal_attr = l.title_attr = normal();
  l.highlight_attr = reverse();
  l.frame_type = static_cast<int16_t>(g_display.frame_type);
  l.scroll_bars = 1;
  l.bar_attr = static_cast<uint16_t>(g_display.scroll_bars);
  l.lines = g_event_display.line_refs;
  l.exit_keys = kFoundKeys;
  pick_list(kPickDraw, l);
  std::snprintf(g_find.header, sizeof g_find.header, "* Event on %3.3s %2.2d %3.3s %4.4d *",
                weekday_name(event_weekday(r)), event_day(r), month_name(event_month(r)), event_year(r));
  put_centred(normal(), 14, 40, g_find.header);
  put_centred(highlight(), 24, 40, kFindLegend);
}

// Runs the display until a key that leaves it; F1 and F9 are handled here. Returns F2,
// F3 (for Esc too), F4 or F5.
KeyCode found_display() {
  show_found_list();
  for (;;) {
    PickList& l = g_find.list;
    const int result = pick_list(kPickRun, l);
    KeyCode key = 0;
    if (result == kPickExitKey) {
      key = l.last_key;
    } else if (result == kPickNoLines) {
      key = kKeyEsc;
    } else if (result == kPickPressOutside) {
      const int col = g_mouse.left_press_col, row = g_mouse.left_press_row;
      take_left_press();
      if (row == 24) key = find_legend_key(col);
    }
    switch (key) {
      case kKeyF1:
        show_help();
        show_found_list();
        break;
      case kKeyF2:
        return kKeyF2;
      case kKeyF3:
      case kKeyEsc:
        fill_rect(normal(), 13, 1, 24, 79);
        put_centred(highlight(), 24, 40, kMonthLegend);
        return kKeyF3;
      case kKeyF4:
      case kKeyF5:
        fill_rect(normal(), 13, 1, 23, 79);
        return key;
      case kKeyF9:
        print_event();
        put_centred(highlight(), 24, 40, kFindLegend);
        break;
      default:
        break;
    }
  }
}

// ---- The scan ----

enum class ScanEnd { kDone, kNewSearch, kLeave, kAccessit };

ScanEnd scan_events(bool& last_hit) {
  const uint32_t count = g_client_array.count;
  ProgressBar& bar = g_find.bar;
  progress_bar(0, bar, 0);
  bar.attr = highlight();
  bar.row = 15;
  bar.col = 10;
  bar.width = 60;
  bar.total = static_cast<uint16_t>(count);
  put_centred(highlight(), 14, 40, kFindBusyText);
  progress_bar(1, bar, 0);

  // One open and shared lock for the run of reads. The lock is let go before anything
  // waits for the user, so that another copy of KELMOR can still save meanwhile.
  ArchiveSessionScope session(g_storage.archive_name);
  for (uint32_t k = 1; k <= count && k <= kClientArrayCapacity; ++k) {
    if (key_peek() != 0 && key_get() == kKeyEsc) {
      fill_rect(kPlainAttr, 13, 1, 23, 79);
      return ScanEnd::kLeave;
    }
    // A damaged header's event cannot be read, but the others after it still can.
    const int status = read_client_event(k);
    if (status != kArchiveOk && status != kArchiveHeaderDamaged) {
      archive_session_release();
      char text[96];
      std::snprintf(text, sizeof text, "0901 - Error reading/File not found %.12s verror=%i    \n",
                    g_member_name, status);
      cursor_goto(24, 3);
      put_text(normal(), 24, 3, text);
      delay(400);
      return ScanEnd::kLeave;
    }
    last_hit = status == kArchiveOk && event_holds_pattern(g_event_record);
    if (last_hit) {
      archive_session_release();
      format_event_display();
      switch (found_display()) {
        case kKeyF2: {
          const EventRecord& r = g_event_record;
          CalendarControl& c = g_month_view.control;
          c.day = static_cast<int16_t>(event_day(r));
          c.month = static_cast<int16_t>(event_month(r));
          c.year = static_cast<int16_t>(event_year(r));
          return ScanEnd::kAccessit;
        }
        case kKeyF4:
          last_hit = true;
          return ScanEnd::kNewSearch;
        case kKeyF5:
          break;
        default:
          return ScanEnd::kLeave;
      }
    }
    if (count > kProgressThreshold) progress_bar(2, bar, k);
  }
  return ScanEnd::kDone;
}

void show_short_entry() {
  message_line_set(kFindShortEntryText);
  message_line_show_row24();
}

void show_not_found() {
  fill_rect(normal(), 24, 0, 24, 79);
  cursor_goto(24, 1);
  char text[64];
  std::snprintf(text, sizeof text, " < %8.8s > Text not found. Press a key...  ", g_find.text);
  put_text(normal(), 24, 1, text);
  key_get();
  fill_rect(normal(), 24, 0, 24, 79);
}

}  // namespace

bool event_holds_pattern(const EventRecord& r) {
  for (size_t i = 0; i < kLineCount; ++i) {
    const std::string_view line = event_line(r, i);
    if (field_holds_pattern(reinterpret_cast<const uint8_t*>(line.data()), static_cast<int>(line.size())))
      return true;
  }
  const std::string_view note = event_note(r);
  return field_holds_pattern(reinterpret_cast<const uint8_t*>(note.data()), static_cast<int>(note.size()));
}

int read_client_event(uint32_t k) {
  // Inside the scan's read session this reuses its descriptor; alone it is a plain X.
  return extract_event(g_client_array.accounts[k], g_client_array.entries[k].offset);
}

KeyCode find_legend_key(int col) {
  // The legend starts at column 11 (centred on 40), so each label lies inside its zone.
  static constexpr LegendZone kZones[] = {{10, 18, kKeyF1}, {18, 30, kKeyF2}, {30, 40, kKeyF3},
                                          {40, 48, kKeyF4}, {48, 60, kKeyF5}, {60, 69, kKeyF9}};
  return legend_key_at(kZones, col);
}

uint16_t find_in_events() {
  FindState& f = g_find;
  for (;;) {
    fill_rect(normal(), 24, 0, 24, 79);
    std::memset(f.text, 0, sizeof f.text);
    const int typed = text_prompt(kPlainAttr, 24, 1, kFindPromptLabel, kFieldAttr, 24, 71,
                                  kSearchTextWidth, kClassAny, f.text);
    if (typed < 0) return 0;
    if (typed < 2) {
      show_short_entry();
      continue;
    }
    f.text[kSearchTextWidth] = '\0';
    compile_pattern(f.text);

    reload_displayed_month();
    fill_rect(normal(), 13, 1, 24, 79);
    put_centred(highlight(), 24, 40, kFindLegend);

    bool last_hit = false;
    switch (scan_events(last_hit)) {
      case ScanEnd::kAccessit:
        return 1;
      case ScanEnd::kLeave:
        return 0;
      case ScanEnd::kNewSearch:
      case ScanEnd::kDone:
        break;
    }
    fill_rect(normal(), 14, 1, 15, 79);
    if (!last_hit) show_not_found();
  }
}


void reset_event_find() { g_find = FindState{}; }

}  // namespace kelmor
