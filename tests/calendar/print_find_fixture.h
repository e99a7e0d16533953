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
#include "calendar/calendar_state.h"
#include "tests/calendar/calendar_stand_ins.h"
#include "tests/support/scratch_folder.h"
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
    reset_calendar_state();
    actions = testing::kNoCalendarActions;
    ASSERT_TRUE(folder_.enter());
  }
  void TearDown() override {
    set_console(&con);
    message_box_close();
    set_console(nullptr);
    reset_file_faults();
    TempCleanup();
    clear_exit_handlers();
    actions = testing::kNoCalendarActions;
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

  std::string file(const std::string& name) const { return folder_.file(name); }

  HeadlessConsole con;
  CalendarActions actions = testing::kNoCalendarActions;  // what the month view hands on to
  testing::ScratchFolder folder_{"printfind"};  // the current folder while the test runs
  const std::string& dir_ = folder_.path;
};

}  // namespace kelmor::test
