// Shared by the printing and find tests: fresh process state, a private working folder
// (print files and the event archive are made in the current folder), events built the
// way the entry form saves them, and whole-file reads. Header-only so that each test
// program takes only what it uses.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "calendar/calendar_actions.h"
#include "tests/calendar/calendar_stand_ins.h"
#include "calendar/event_record.h"
#include "calendar/event_store.h"
#include "calendar/find.h"
#include "calendar/month_expansion.h"
#include "calendar/month_view.h"
#include "print/printing.h"
#include "platform/exit.h"
#include "platform/files.h"
#include "platform/headless_console.h"
#include "platform/printer.h"
#include "storage/archive.h"
#include "storage/client_array.h"
#include "storage/storage_state.h"
#include "ui/input.h"
#include "ui/message_box.h"
#include "ui/message_line.h"
#include "ui/screen.h"
#include "ui/settings.h"

namespace kelmor::test {

inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void spit(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline mode_t mode_of(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// What an event needs for the print and the find.
struct EventText {
  uint32_t account = 1;
  int month = 9, day = 15, year = 1994;
  const char* time = "10:30";
  const char* clock = "AM";
  std::vector<std::string> lines;  // description lines 1..14, from the first
  std::string note;
};

// A record as the entry form leaves it: blanks, then the fields.
inline EventRecord make_event(const EventText& e) {
  EventRecord r;
  std::memset(r.bytes, ' ', sizeof r.bytes);
  set_event_frequency_char(r, static_cast<uint8_t>(frequency_character(kOnce)));
  set_event_account(r, e.account);
  const DayNumber d = date_to_day_number(e.month, e.day, e.year);
  set_event_date(r, d);
  set_event_end(r, d);
  set_event_time(r, e.time);
  set_event_clock(r, e.clock);
  for (size_t i = 0; i < kLineCount; ++i) set_event_line(r, i, i < e.lines.size() ? e.lines[i] : "");
  set_event_note(r, e.note);
  return r;
}

class PrintFindFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    g_display = DisplaySettings{};
    g_screen = ScreenInfo{};
    g_mouse = MouseState{};
    g_mouse_present = false;
    g_print = PrintState{};
    g_page_buffer = PageBuffer{};
    g_printer = PrinterSettings{};
    g_storage = StorageState{};
    g_expansion = ExpansionState{};
    g_event_source = EventSource{};
    g_month_view = MonthViewState{};
    g_schedule = Schedule{};
    g_search_pattern = SearchPattern{};
    g_client_array.count = 0;
    std::memset(g_message_line.text, ' ', kMessageLineWidth);
    g_message_line.text[kMessageLineWidth] = '\0';
    actions = testing::kNoCalendarActions;
    reset_file_faults();
    cursor_stack_clear();
    clear_exit_handlers();
    char pattern[] = "/tmp/kelmor-printfind-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ASSERT_NE(::getcwd(old_cwd_, sizeof old_cwd_), nullptr);
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    set_console(&con);
    message_box_close();
    set_console(nullptr);
    reset_file_faults();
    TempCleanup();
    clear_exit_handlers();
    actions = testing::kNoCalendarActions;
    ASSERT_EQ(::chdir(old_cwd_), 0);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // Runs `body` on the headless console; the result of run_headless.
  template <typename Body>
  int run(Body body) {
    return run_headless(con, [&] { body(); });
  }

  // --- An event archive in the working folder, made with the engine.

  void make_archive() {
    std::strcpy(g_storage.archive_name, "CTEST001.CDB");
    EventRecord blank;
    std::memset(blank.bytes, ' ', sizeof blank.bytes);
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

  // Saves a Once event as the entry form would.
  void save(const EventText& e) {
    EventRecord r = make_event(e);
    Schedule s;
    s.start_day = date_to_day_number(e.month, e.day, e.year);
    s.frequency = kOnce;
    s.start_weekday = static_cast<uint8_t>(s.start_day % 7);
    s.end_day = s.start_day;
    char name[13];
    make_event_member_name(e.account, name);
    ASSERT_EQ(engine_add(name, s, r), 0);
  }

  std::string file(const std::string& name) const { return dir_ + "/" + name; }

  HeadlessConsole con;
  CalendarActions actions = testing::kNoCalendarActions;  // what the month view hands on to
  std::string dir_;
  char old_cwd_[4096] = {};
};

}  // namespace kelmor::test
