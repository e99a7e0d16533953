// Scaffolding for the month view and day browser screen tests: fresh process state, a
// private folder holding a small event file made with the archive engine (the template
// member and whatever events a test saves), a headless console with the mouse installed,
// and a test stand-in for the reschedule save. Header-only so each test program takes it
// without the other calendar tests.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "calendar/calendar_actions.h"
#include "calendar/calendar_state.h"
#include "tests/calendar/calendar_stand_ins.h"
#include "tests/support/scratch_folder.h"
#include "calendar/day_number.h"
#include "calendar/event_record.h"
#include "calendar/event_store.h"
#include "calendar/month_expansion.h"
#include "calendar/month_view.h"
#include "platform/exit.h"
#include "platform/headless_console.h"
#include "storage/archive.h"
#include "storage/client_array.h"
#include "storage/storage_state.h"
#include "ui/input.h"
#include "ui/message_box.h"
#include "ui/prompts.h"
#include "ui/screen.h"
#include "ui/settings.h"

namespace kelmor::testing {

struct Date {
  int month = 0, day = 0, year = 0;
};

inline std::ostream& operator<<(std::ostream& os, const Date& d) {
  return os << d.day << "/" << d.month << "/" << d.year;
}
inline bool operator==(const Date& a, const Date& b) {
  return a.month == b.month && a.day == b.day && a.year == b.year;
}

inline DayNumber dn(Date d) { return date_to_day_number(d.month, d.day, d.year); }

struct Intervals {
  uint16_t v[4] = {0, 0, 0, 0};
};

// One live event of the file, as a listing sees it.
struct LiveEvent {
  uint32_t account;
  DayNumber start;
  uint16_t frequency;
};

// Attribute letters for the default colours: Normal 1Fh, the highlighted day 70h, the
// blinking current day (Reverse 71h + 80h), Highlight 4Bh for legends, Reverse 71h.
inline const std::vector<std::pair<uint8_t, char>> kColourLetters = {
    {0x1F, 'N'}, {0x70, 'H'}, {0xF1, 'C'}, {0x4B, 'L'}, {0x71, 'R'}, {0x07, '.'}};

class CalendarScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_calendar_state();
    actions = testing::kNoCalendarActions;
    ASSERT_TRUE(folder_.enter());
    std::strcpy(g_storage.archive_name, "CTEST001.CDB");
  }

  void TearDown() override {
    TempCleanup();
    set_console(&con);
    message_box_close();
    set_console(nullptr);
    clear_exit_handlers();
    actions = testing::kNoCalendarActions;
  }

  // The template member "A0000094.MNU", the first member of a new file; its first
  // description line reads `first_line`.
  void make_event_file(const std::string& first_line = "") {
    EventRecord blank;
    std::memset(blank.bytes, ' ', sizeof blank.bytes);
    set_event_line(blank, 0, first_line);
    g_storage.new_archive = 1;
    ASSERT_EQ(engine_add("A0000094.MNU", Schedule{}, blank), 0);
    g_storage.new_archive = 0;
  }

  int engine_add(const std::string& name, const Schedule& s, EventRecord& body) {
    return run_headless(con, [&] {
      g_schedule = s;
      if (archive_add(g_storage.archive_name, name, body.bytes, g_schedule).status != kArchiveOk)
        throw ExitRequest{99};
    });
  }

  // An event saved as the entry form saves it, with `text` as its first line.
  // `edit` may then change the record as another tool might have written it.
  void save(uint32_t account, uint16_t frequency, DayNumber start, DayNumber end,
            const std::string& text, Intervals in = {},
            const std::function<void(EventRecord&)>& edit = nullptr) {
    EventRecord r;
    std::memset(r.bytes, ' ', sizeof r.bytes);
    set_event_frequency_char(r, static_cast<uint8_t>(frequency_character(frequency)));
    set_event_account(r, account);
    set_event_date(r, start);
    set_event_end(r, end);
    set_event_time(r, "09:30");
    set_event_clock(r, "AM");
    set_event_line(r, 0, text);
    set_event_note(r, "note of " + text);
    if (edit) edit(r);
    Schedule s;
    s.start_day = start;
    s.frequency = frequency;
    s.start_weekday = static_cast<uint8_t>(start % 7);
    s.end_day = end;
    for (int i = 0; i < 4; ++i) s.intervals[i] = in.v[i];
    char name[13];
    make_event_member_name(account, name);
    ASSERT_EQ(engine_add(name, s, r), 0);
  }

  // The live events of the file, through the list command.
  std::vector<LiveEvent> live_events() {
    std::vector<LiveEvent> out;
    run_headless(con, [&] {
      archive_list(g_storage.archive_name, 0, g_client_array, g_schedule);
    });
    for (uint32_t k = 1; k <= g_client_array.count; ++k)
      out.push_back({g_client_array.accounts[k], g_client_array.entries[k].start_day,
                     g_client_array.entries[k].frequency});
    g_storage.relist_flag = 1;
    return out;
  }

  // Runs `body` on the headless console with the mouse installed.
  int run(const std::function<void()>& body) {
    return run_headless(con, [&] {
      mouse_init(false);
      body();
    });
  }

  // The month view as the main menu starts it, on `today`.
  int run_month_view(Date today) {
    con.set_clock(CalendarDate{dn(today) % 7, today.day, today.month, today.year}, TimeOfDay{10, 0, 0, 0});
    g_storage.relist_flag = 1;
    return run([this] { month_view(actions); });
  }

  // The cell of `day` in the month view's grid (row, first column); {-1, -1} if none.
  std::pair<int, int> cell_of(int day) const {
    for (const CalendarCell& c : g_month_view.cells)
      if (c.day == day) return {c.row, c.col};
    return {-1, -1};
  }

  std::string row(int r) const { return con.row_text(r); }
  // Row r without its trailing blanks.
  std::string trimmed(int r) const {
    std::string s = con.row_text(r);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  bool screen_has(const std::string& text) const {
    return con.screen_text().find(text) != std::string::npos;
  }

  HeadlessConsole con;
  CalendarActions actions = testing::kNoCalendarActions;  // what the month view hands on to
  testing::ScratchFolder folder_{"calendar"};  // the current folder while the test runs
};

// A stand-in for save_rescheduled_event: stores the shared event record under the
// shared member name with its date as the new start and the rule of its character, as
// the real save does once its dialogs are accepted. Counts its calls.
inline int g_reschedule_saves = 0;
inline int save_rescheduled_for_test() {
  ++g_reschedule_saves;
  EventRecord& r = g_event_record;
  const DayNumber start = event_date(r);
  Schedule s;
  s.start_day = start;
  s.start_weekday = static_cast<uint8_t>(start % 7);
  const uint8_t ch = event_frequency_char(r);
  s.frequency = ch == 'A' ? 10 : (ch >= '1' && ch <= '9') ? ch - '0' : 1;
  s.end_day = s.frequency == 1 ? start : kDefaultEndDay;
  uint32_t account = 0;
  parse_account_number(g_member_name + 1, account);
  set_event_account(r, account);
  g_schedule = s;
  return archive_add(g_storage.archive_name, g_member_name, r.bytes, g_schedule).status;
}

}  // namespace kelmor::testing
