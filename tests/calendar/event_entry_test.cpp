// The event entry form and its saves, headless, against a real event file in a temp
// folder: an add with a time that fails and is repaired, the clock letters, F1 and the
// legend clicks, every rule through its dialog with consecutive accounts, a change and
// the rescheduled saves, cancelled saves, the refusal of a full file and the write
// failure that ends the program with exit code 23.
#include "calendar/event_entry.h"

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
#include "calendar/day_browser.h"
#include "calendar/event_record.h"
#include "calendar/event_store.h"
#include "calendar/month_expansion.h"
#include "calendar/repetition_dialogs.h"
#include "platform/exit.h"
#include "platform/file_durability.h"
#include "platform/files.h"
#include "platform/headless_console.h"
#include "storage/archive.h"
#include "storage/archive_header.h"
#include "storage/client_array.h"
#include "storage/storage_state.h"
#include "tests/platform/unprivileged_child.h"
#include "ui/input.h"
#include "ui/keys.h"
#include "ui/message_box.h"
#include "ui/screen.h"
#include "ui/settings.h"
#include "ui/text_field.h"
#include "calendar/calendar_state.h"
#include "tests/support/scratch_folder.h"

namespace kelmor {
namespace {

DayNumber dn(int day, int month, int year) { return date_to_day_number(month, day, year); }

// The template member's bytes: a pattern, so that a reserved byte that the save does not
// keep shows up.
uint8_t template_byte(size_t i) { return static_cast<uint8_t>(i * 7 + 3); }

// The bytes that the forms and the save may write; every other byte is reserved.
bool is_event_field(size_t i) {
  const size_t fields[][2] = {{1, 1},     {2, 6},     {78, 82},   {83, 83},     {84, 85},
                              {106, 113}, {134, 135}, {156, 156}, {194, 1285}, {1286, 1358}};
  for (const auto& f : fields)
    if (i >= f[0] && i <= f[1]) return true;
  return false;
}

std::vector<size_t> changed_reserved_bytes(const EventRecord& r) {
  std::vector<size_t> out;
  for (size_t i = 0; i < kEventRecordSize; ++i)
    if (!is_event_field(i) && r.bytes[i] != template_byte(i)) out.push_back(i);
  return out;
}

std::string padded(const std::string& text, size_t width) {
  return text + std::string(width - text.size(), ' ');
}

class EventEntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_calendar_state();
    g_archive_lock_wait_ms = 0;
    ASSERT_TRUE(folder_.enter());
    std::strcpy(g_storage.archive_name, "CTEST001.CDB");
    g_storage.new_archive = 1;
    load_template();
    ASSERT_EQ(engine([] {
                if (archive_add(g_storage.archive_name, "A0000094.MNU", g_event_record.bytes, g_schedule)
                        .status != kArchiveOk)
                  throw ExitRequest{99};
              }),
              0);
    g_storage.new_archive = 0;
    g_storage.relist_flag = 0;
  }
  void TearDown() override {
    if (lock_.is_open) file_close(lock_);
    TempCleanup();
    set_console(&con);
    message_box_close();
    set_console(nullptr);
    clear_exit_handlers();
  }

  // What the month view does before F6: the template member with the current day.
  void load_template(DayNumber day = 0) {
    for (size_t i = 0; i < kEventRecordSize; ++i) g_event_record.bytes[i] = template_byte(i);
    g_schedule = Schedule{};  // as the template's header leaves it
    if (day) set_event_date(g_event_record, day);
  }

  // Runs `body` on the headless console with the mouse installed; the exit code, 0, or
  // kScriptEnded when the script ran out first.
  template <typename Body>
  int run(HeadlessConsole& c, Body body) {
    return run_headless(c, [&] {
      mouse_init(false);
      body();
    });
  }
  template <typename Body>
  int engine(Body body) {
    HeadlessConsole quiet;
    return run_headless(quiet, body);
  }

  std::vector<ArchiveHeader> live_events() {
    std::vector<ArchiveHeader> out;
    engine([&] {
      ArchiveInspection in;
      if (archive_inspect(g_storage.archive_name, in) != kArchiveOk) throw ExitRequest{97};
      for (const ArchiveHeader& h : in.members)
        if (!h.deleted() && h.name[0] == 'C') out.push_back(h);
    });
    return out;
  }

  EventRecord extract(uint32_t account) {
    EventRecord r;
    const int code = engine([&] {
      char name[13];
      make_event_member_name(account, name);
      Schedule current;
      if (archive_extract(g_storage.archive_name, name, 0, r.bytes, kEventRecordSize, current).status != kArchiveOk)
        throw ExitRequest{98};
    });
    EXPECT_EQ(code, 0) << "extract of " << account;
    return r;
  }

  // What the callers do after a save: reload the month, which gives the next account.
  void reload() {
    g_expansion.pass_mode = kMonthMode;
    g_expansion.displayed_month = 1;
    g_expansion.displayed_year = 1995;
    engine([] { load_month_occurrences(); });
  }

  // Adds an event on `day` through the form with `keys` (after F3, which leaves the
  // form), as F6 of the month view does.
  int add_on(DayNumber day, std::initializer_list<KeyCode> keys, const std::string& line = "") {
    load_template(day);
    HeadlessConsole c;
    c.key(kKeyEnter).key(kKeyEnter).type(line).key(kKeyF3);
    for (KeyCode k : keys) c.key(k);
    int result = -1;
    const int code = run(c, [&] { result = add_event(); });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(c.script_empty());
    return result;
  }

  HeadlessConsole con;
  CalendarActions actions = testing::kNoCalendarActions;
  testing::ScratchFolder folder_{"entry"};  // the current folder while the test runs
  File lock_;
};

const std::vector<std::pair<uint8_t, char>> kRoles = {
    {0x07, '.'}, {0x1F, 'N'}, {0x71, 'R'}, {0x4B, 'H'}};

TEST_F(EventEntryTest, AddsAnEventAfterATimeThatFailsAndIsRepaired) {
  load_template(dn(10, 8, 1994));
  // The clock reads 10:00: "24" makes 24:00, refused with HR. The time is checked at
  // every step, so moving back over the hour shows the message once more; then 0 makes
  // 20:00. Then the first description line, F3 and Once.
  con.type("24").key(kKeyEnter).key(kKeyLeft).key(kKeyEnter).type("0");
  con.key(kKeyEnter).key(kKeyEnter).type("Dentist at noon").key(kKeyF3).key('o');
  int result = -1;
  ASSERT_EQ(run(con, [&] { result = add_event(); }), 0);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(con.script_empty());

  const std::vector<ArchiveHeader> events = live_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(std::string(events[0].name, 6), "C00001");
  EXPECT_EQ(events[0].schedule.start_day, dn(10, 8, 1994));
  EXPECT_EQ(events[0].schedule.frequency, kOnce);
  EXPECT_EQ(events[0].schedule.start_weekday, 3);  // Wednesday
  EXPECT_EQ(events[0].schedule.end_day, dn(10, 8, 1994));

  const EventRecord r = extract(1);
  EXPECT_EQ(event_frequency_char(r), '1');
  uint32_t account = 0;
  EXPECT_TRUE(event_account(r, account));
  EXPECT_EQ(account, 1u);
  EXPECT_EQ(event_time(r), "20:00");
  EXPECT_EQ(r.bytes[kTimeBlankOffset], ' ');
  EXPECT_EQ(event_clock(r), "HR");
  EXPECT_EQ(event_date(r), dn(10, 8, 1994));
  EXPECT_EQ(event_end(r), dn(10, 8, 1994));
  EXPECT_EQ(event_added_flag(r), 1);
  EXPECT_EQ(event_line(r, 0), padded("Dentist at noon", 77));
  for (size_t n = 1; n < kLineCount; ++n) EXPECT_EQ(event_line(r, n), std::string(77, ' ')) << n;
  EXPECT_EQ(event_note(r), std::string(72, ' '));
  EXPECT_EQ(changed_reserved_bytes(r), std::vector<size_t>{});
}

TEST_F(EventEntryTest, TheTimeFailureShowsItsMessageOnRow20UnderTheForm) {
  load_template(dn(10, 8, 1994));
  con.type("24");  // the script ends while the message waits for its key
  ASSERT_EQ(run(con, [] { add_event(); }), kScriptEnded);
  EXPECT_EQ(con.text(0, 25, 1, 30), "═* Event on Wed 10 Aug 1994 *═");
  EXPECT_EQ(con.text(1, 0, 1, 20), "║EventTime 24:00 HR ");
  EXPECT_EQ(con.attrs(1, 0, 1, 20, kRoles), "NNNNNNNNNNNRRRRRNRRN");
  EXPECT_EQ(con.text(18, 25, 1, 31), " F3/ESC when finished. F1=Help ");
  EXPECT_EQ(con.attrs(18, 25, 1, 31, kRoles), std::string(31, 'H'));
  EXPECT_EQ(con.row_text(20), padded(std::string(21, ' ') + " Invalid time specified. Touch a Key...", 80));
  EXPECT_EQ(con.attrs(20, 21, 1, 39, kRoles), std::string(39, 'H'));
  EXPECT_EQ(con.text(24, 0, 1, 80), std::string(80, ' '));
}

struct ClockCase {
  std::vector<KeyCode> keys;  // typed in the clock field, which starts as "HR"
  const char* clock;          // what the record holds afterwards
  int messages;               // invalid-format messages acknowledged on the way
};

TEST_F(EventEntryTest, ClockLettersBecomeAmPmOrHrAndOthersAreRefused) {
  const ClockCase cases[] = {
      {{'a'}, "AM", 0},
      {{'p'}, "PM", 0},
      {{'A', kKeyHome, 'h'}, "HR", 0},
      {{'x', kKeyEnter, 'p'}, "PM", 1},  // after the message the letter is typed again
      {{'7'}, "HR", 0},                  // not a letter: refused by the field
  };
  for (const ClockCase& c : cases) {
    SCOPED_TRACE(c.clock);
    load_template(dn(10, 8, 1994));
    HeadlessConsole h;
    h.key(kKeyEnter);  // to the clock
    for (KeyCode k : c.keys) h.key(k);
    h.key(kKeyF3).key('c');  // leave, and cancel the save
    int result = -1;
    ASSERT_EQ(run(h, [&] { result = add_event(); }), 0);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(event_clock(g_event_record), c.clock);
    EXPECT_EQ(event_time(g_event_record), "10:00");
  }
  EXPECT_TRUE(live_events().empty());  // a cancelled menu writes nothing
}

TEST_F(EventEntryTest, AnInvalidClockLetterShowsTheFormatMessage) {
  load_template(dn(10, 8, 1994));
  con.key(kKeyEnter).key('x');
  ASSERT_EQ(run(con, [] { add_event(); }), kScriptEnded);
  const std::string text =
      " Invalid time format. Specify AM / PM /  HR for 24hour clock. Touch a Key..";
  EXPECT_EQ(con.text(20, 40 - static_cast<int>(text.size()) / 2, 1, static_cast<int>(text.size())),
            text);
}

struct TimeCase {
  const char* time;
  char clock;
  bool valid;
};

TEST(EventTimeTest, ChecksTheTimeByTheClock) {
  const TimeCase cases[] = {
      {"12:30", 'M', true},  {"00:30", 'M', false}, {"13:00", 'M', false},
      {"01:00", 'M', true},  {"10:59", 'M', true},  {"09:75", 'M', false},
      {"23:59", 'R', true},  {"24:00", 'R', false}, {"00:00", 'R', true},
      {"19:59", 'R', true},  {"09:75", 'R', false}, {"30:00", 'R', false},
      {"  :  ", 'R', false}, {"99:99", 'X', true},  // no clock letter: no test
  };
  for (const TimeCase& c : cases)
    EXPECT_EQ(event_time_is_valid(c.time, c.clock), c.valid) << c.time << " " << c.clock;
}

TEST_F(EventEntryTest, F1InTheTimeFieldShowsTheTimeFormatHelp) {
  load_template(dn(10, 8, 1994));
  con.key(kKeyF1);
  ASSERT_EQ(run(con, [] { add_event(); }), kScriptEnded);
  EXPECT_NE(con.row_text(20).find(" Time format. Specify AM / PM /  HR for 24hour clock. Touch a Key.."),
            std::string::npos);

  // On a description line F1 does nothing, and the legend loses its F1.
  HeadlessConsole h;
  load_template(dn(10, 8, 1994));
  h.key(kKeyEnter).key(kKeyEnter).key(kKeyF1);
  ASSERT_EQ(run(h, [] { add_event(); }), kScriptEnded);
  EXPECT_EQ(h.row_text(20), std::string(80, ' '));
  EXPECT_EQ(h.text(18, 25, 1, 31), " F3/ESC when finished.         ");
}

struct LegendCase {
  int col;
  bool on_time;    // the press comes while the time field runs, else on line 1
  bool help;       // shows the time-format help
  bool leaves;     // leaves the form: the Frequency menu follows
};

TEST_F(EventEntryTest, LegendClicksShowHelpOrLeaveWithBothBoundsExcluded) {
  const LegendCase cases[] = {
      {48, true, true, false},  {54, true, true, false},  {47, true, false, false},
      {55, true, false, false}, {50, false, false, false}, {26, true, false, true},
      {46, false, false, true}, {25, true, false, false},
  };
  for (const LegendCase& k : cases) {
    SCOPED_TRACE(k.col);
    load_template(dn(10, 8, 1994));
    HeadlessConsole h;
    if (!k.on_time) h.key(kKeyEnter).key(kKeyEnter);
    h.click(k.col, 18);
    ASSERT_EQ(run(h, [] { add_event(); }), kScriptEnded);
    EXPECT_EQ(h.row_text(20).find("Time format") != std::string::npos, k.help);
    EXPECT_EQ(h.text(2, 34, 1, 11) == " Frequency ", k.leaves);
    EXPECT_EQ(g_mouse.left_down, 0);
  }
}

TEST_F(EventEntryTest, LeavingWithF3OrEscStillAsksTheRuleAndCancelSavesNothing) {
  for (KeyCode leave : {kKeyF3, kKeyEsc}) {
    for (KeyCode cancel : {KeyCode{'c'}, kKeyEsc}) {
      load_template(dn(10, 8, 1994));
      HeadlessConsole h;
      h.type("11").key(leave).key(cancel);
      int result = -1;
      ASSERT_EQ(run(h, [&] { result = add_event(); }), 0);
      EXPECT_EQ(result, 0);
      EXPECT_EQ(event_time(g_event_record), "11:00");  // the typing is kept in the record
    }
  }
  EXPECT_TRUE(live_events().empty());
}

struct RuleCase {
  std::vector<KeyCode> keys;  // after F3: the menu and the dialog
  uint16_t code;
  char character;
  DayNumber end;
  uint16_t intervals[4];
};

TEST_F(EventEntryTest, EveryRuleIsSavedThroughItsDialogWithConsecutiveAccounts) {
  const DayNumber start = dn(15, 1, 1995);  // a Sunday
  const std::vector<RuleCase> cases = {
      {{'o'}, kOnce, '1', start, {0, 0, 0, 0}},
      {{'y', kKeyF6}, kSameDateEachYear, '2', kDefaultEndDay, {0, 0, 0, 0}},
      {{'d', kKeyF6}, kSameDayEachMonth, '3', kDefaultEndDay, {0, 0, 0, 0}},
      {{kKeyDown, kKeyDown, kKeyDown, kKeyEnter, kKeyF6}, kSameDateEachMonth, '4', kDefaultEndDay, {0, 0, 0, 0}},
      {{'l', kKeyF6}, kLastDayOfMonth, '5', kDefaultEndDay, {0, 0, 0, 0}},
      {{'w', '0', '1', '0', '6', '1', '9', '9', '5', kKeyF6}, kSameDayEachWeek, '6', dn(1, 6, 1995), {0, 0, 0, 0}},
      {{'b', kKeyF6}, kBiWeekly, '7', kDefaultEndDay, {0, 0, 0, 0}},
      {{'q', kKeyF6}, kQuarterly, '8', kDefaultEndDay, {0, 0, 0, 0}},
      {{'f', '9', '0', kKeyF6}, kFixedInterval, '9', kDefaultEndDay, {90, 0, 0, 0}},
      {{'m', '1', '5', kKeyEnter, '3', '0', kKeyF6}, kMultiInterval, 'A', kDefaultEndDay, {15, 30, 0, 0}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i + 1);
    const RuleCase& c = cases[i];
    load_template(start);
    HeadlessConsole h;
    h.key(kKeyF3);
    for (KeyCode k : c.keys) h.key(k);
    int result = -1;
    ASSERT_EQ(run(h, [&] { result = add_event(); }), 0);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(h.script_empty());
    reload();
    EXPECT_EQ(g_expansion.next_account, i + 2);  // the next add gets the next number
  }
  const std::vector<ArchiveHeader> events = live_events();
  ASSERT_EQ(events.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i + 1);
    const RuleCase& c = cases[i];
    char name[13];
    make_event_member_name(static_cast<uint32_t>(i + 1), name);
    EXPECT_EQ(std::string(events[i].name, 6), std::string(name, 6));
    EXPECT_EQ(events[i].schedule.frequency, c.code);
    EXPECT_EQ(events[i].schedule.start_day, start);
    EXPECT_EQ(events[i].schedule.start_weekday, 0);
    EXPECT_EQ(events[i].schedule.end_day, c.end);
    if (c.code == kFixedInterval || c.code == kMultiInterval) {
      for (int j = 0; j < 4; ++j) EXPECT_EQ(events[i].schedule.intervals[j], c.intervals[j]) << j;
    }
    const EventRecord r = extract(static_cast<uint32_t>(i + 1));
    EXPECT_EQ(event_frequency_char(r), c.character);
    EXPECT_EQ(event_end(r), c.end);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.bytes + kAccountOffset), 5),
              std::string(name + 1, 5));
  }
}

TEST_F(EventEntryTest, QuarterlyOnThe31stWarnsAndStillSaves) {
  load_template(dn(31, 1, 1995));
  con.key(kKeyF3).key('q');  // the script ends while the warning waits for its key
  ASSERT_EQ(run(con, [] { add_event(); }), kScriptEnded);
  EXPECT_NE(con.text(7, 20, 1, 40).find("** Warning 31 Apr 1995 is an invalid"), std::string::npos)
      << con.text(6, 19, 7, 42);
  set_console(&con);
  message_box_close();
  set_console(nullptr);

  // April lacks a 31st: one warning, acknowledged with a key, then the end-date dialog.
  EXPECT_EQ(add_on(dn(31, 1, 1995), {'q', kKeyEnter, kKeyF6}), 0);
  const std::vector<ArchiveHeader> events = live_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].schedule.frequency, kQuarterly);
  EXPECT_EQ(events[0].schedule.end_day, kDefaultEndDay);
}

TEST_F(EventEntryTest, ACancelledDialogSavesNothingAndReturnsItsResult) {
  EXPECT_EQ(add_on(dn(15, 1, 1995), {'w', kKeyEsc}), kDialogCancelled);
  EXPECT_EQ(add_on(dn(15, 1, 1995), {'f', kKeyF3}), kDialogCancelled);
  EXPECT_EQ(add_on(dn(15, 1, 1995), {'m', kKeyEsc}), kDialogCancelled);
  EXPECT_TRUE(live_events().empty());
}

TEST_F(EventEntryTest, TheDialogGivesTheFormBackWhenItCloses) {
  load_template(dn(15, 1, 1995));
  con.key(kKeyF3).key('w');  // the script ends inside the end-date dialog
  ASSERT_EQ(run(con, [] { add_event(); }), kScriptEnded);
  EXPECT_NE(con.row_text(11).find("EventAppt end date"), std::string::npos);
  EXPECT_NE(con.row_text(1).find("EventTime 10:00 HR"), std::string::npos);  // still behind it

  HeadlessConsole h;
  load_template(dn(15, 1, 1995));
  h.key(kKeyF3).key('w').key(kKeyF6);
  ASSERT_EQ(run(h, [] { add_event(); }), 0);
  EXPECT_EQ(h.row_text(11).find("EventAppt end date"), std::string::npos);
  EXPECT_NE(h.row_text(1).find("EventTime 10:00 HR"), std::string::npos);
}

TEST_F(EventEntryTest, DescriptionLinesAndNoteStayInTheirSlots) {
  load_template(dn(15, 1, 1995));
  // Shift-Tab from the time goes to the note; 72 characters fill it and the 73rd
  // is the time field's, which refuses a letter. Back over the note, line 14 is filled
  // the same way and its last character moves on to the note, which keeps its text.
  con.key(kKeyShiftTab).type(std::string(73, 'n'));
  con.key(kKeyShiftTab).key(kKeyShiftTab).type(std::string(77, 'z'));
  con.key(kKeyF3).key('c');
  ASSERT_EQ(run(con, [] { add_event(); }), 0);
  EXPECT_EQ(event_note(g_event_record), std::string(72, 'n'));
  EXPECT_EQ(event_line(g_event_record, 13), std::string(77, 'z'));
  EXPECT_EQ(event_line(g_event_record, 12), std::string(77, ' '));
  EXPECT_EQ(event_time(g_event_record), "10:00");
  EXPECT_EQ(changed_reserved_bytes(g_event_record), std::vector<size_t>{});
}

TEST_F(EventEntryTest, ChangeReplacesTheEventUnderItsOwnNameFromTheChangedDay) {
  ASSERT_EQ(add_on(dn(10, 8, 1994), {'o'}, "Dentist at noon"), 0);
  reload();

  // The day browser's F6 on 17 August: the event read back, its date fields moved.
  g_event_record = extract(1);
  set_event_date(g_event_record, dn(17, 8, 1994));
  set_event_member_name(1);
  std::strcpy(g_event_display.change_line, "Wed 10 Aug 1994  Once");
  con.key(kKeyEnter).key(kKeyEnter).type("Changed").key(kKeyF3).key('w').key(kKeyF6);
  int result = -1;
  ASSERT_EQ(run(con, [&] { result = change_event(); }), 0);
  EXPECT_EQ(result, 0);

  const std::vector<ArchiveHeader> events = live_events();
  ASSERT_EQ(events.size(), 1u);  // replaced, not added
  EXPECT_EQ(std::string(events[0].name, 6), "C00001");
  EXPECT_EQ(events[0].schedule.frequency, kSameDayEachWeek);
  EXPECT_EQ(events[0].schedule.start_day, dn(17, 8, 1994));
  EXPECT_EQ(events[0].schedule.end_day, kDefaultEndDay);  // a change resets the end
  const EventRecord r = extract(1);
  EXPECT_EQ(event_line(r, 0), padded("Changed at noon", 77));
  EXPECT_EQ(event_frequency_char(r), '6');
  EXPECT_EQ(changed_reserved_bytes(r), std::vector<size_t>{});
}

TEST_F(EventEntryTest, ChangeShowsTheChangeLineBesideTheTime) {
  load_template(dn(17, 8, 1994));
  set_event_clock(g_event_record, "PM");
  set_event_time(g_event_record, "02:15");
  set_event_member_name(4);
  std::strcpy(g_event_display.change_line, "Wed 10 Aug 1994   Same Day each week  ");
  ASSERT_EQ(run(con, [] { change_event(); }), kScriptEnded);
  EXPECT_EQ(con.text(1, 1, 1, 58), "EventTime 02:15 PM Wed 10 Aug 1994   Same Day each week   ");
  EXPECT_EQ(con.text(0, 25, 1, 30), "═* Event on Wed 17 Aug 1994 *═");
}

TEST_F(EventEntryTest, ATitleFromARecordOfAnotherToolShowsBlanksForNamesOutOfRange) {
  load_template(dn(17, 8, 1994));
  const uint8_t fields[] = {9, 0, 99, 0, 13, 0, 0, 0};  // weekday 9, day 99, month 13, year 0
  std::memcpy(g_event_record.bytes + kWeekdayOffset, fields, 2);
  std::memcpy(g_event_record.bytes + kDayOffset, fields + 2, 2);
  std::memcpy(g_event_record.bytes + kMonthOffset, fields + 4, 2);
  std::memcpy(g_event_record.bytes + kYearOffset, fields + 6, 2);
  set_event_member_name(4);
  std::memset(g_event_display.change_line, 'x', kChangeLineWidth);  // no terminator
  g_event_display.change_line[kChangeLineWidth] = 'y';
  ASSERT_EQ(run(con, [] { change_event(); }), kScriptEnded);
  EXPECT_EQ(con.text(0, 26, 1, 28), "* Event on     99     0000 *");
  EXPECT_EQ(con.text(1, 19, 1, 60), " " + std::string(56, 'x') + "  ║");
}

struct RescheduleCase {
  char character;
  std::vector<KeyCode> keys;
  uint16_t code;
  DayNumber end;  // 0: the start
};

TEST_F(EventEntryTest, ARescheduleTakesTheRuleFromTheRecordsCharacter) {
  const DayNumber start = dn(31, 1, 1995);
  const DayNumber old_end = dn(1, 1, 2000);
  const RescheduleCase cases[] = {
      {'1', {}, kOnce, 0},
      {'5', {kKeyF6}, kLastDayOfMonth, old_end},
      {'Y', {kKeyF6}, kSameDateEachYear, old_end},
      {'8', {kKeyEnter, kKeyF6}, kQuarterly, old_end},  // one warning: 31 April
      {'9', {kKeyF6}, kFixedInterval, kDefaultEndDay},
      {'A', {kKeyF6}, kMultiInterval, old_end},
      {'x', {}, kOnce, 0},
      {' ', {}, kOnce, 0},
  };
  uint32_t account = 20;
  for (const RescheduleCase& c : cases) {
    SCOPED_TRACE(c.character);
    load_template(start);
    set_event_frequency_char(g_event_record, static_cast<uint8_t>(c.character));
    g_schedule.end_day = old_end;  // as the extract of the event left it
    g_schedule.intervals[0] = 30;
    g_schedule.intervals[1] = 60;
    set_event_member_name(++account);
    HeadlessConsole h;
    for (KeyCode k : c.keys) h.key(k);
    int result = -1;
    ASSERT_EQ(run(h, [&] { result = save_rescheduled_event(); }), 0);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(h.script_empty());
    const std::vector<ArchiveHeader> events = live_events();
    ASSERT_FALSE(events.empty());
    const ArchiveHeader& e = events.back();
    EXPECT_EQ(e.schedule.frequency, c.code);
    EXPECT_EQ(e.schedule.start_day, start);
    EXPECT_EQ(e.schedule.end_day, c.end ? c.end : start);
    if (c.code == kFixedInterval || c.code == kMultiInterval) {
      EXPECT_EQ(e.schedule.intervals[0], 30);
      EXPECT_EQ(e.schedule.intervals[1], 60);
    }
    const EventRecord r = extract(account);
    EXPECT_EQ(event_frequency_char(r), static_cast<uint8_t>(c.character));  // kept as it was
    EXPECT_EQ(event_end(r), c.end ? c.end : start);
  }
}

TEST_F(EventEntryTest, ACancelledRescheduleKeepsTheMemberAsItWas) {
  ASSERT_EQ(add_on(dn(10, 8, 1994), {'w', kKeyF6}), 0);
  g_event_record = extract(1);
  set_event_date(g_event_record, dn(1, 9, 1994));
  set_event_member_name(1);
  con.key(kKeyEsc);
  int result = -1;
  ASSERT_EQ(run(con, [&] { result = save_rescheduled_event(); }), 0);
  EXPECT_EQ(result, kDialogCancelled);
  const std::vector<ArchiveHeader> events = live_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].schedule.start_day, dn(10, 8, 1994));
}

TEST_F(EventEntryTest, AFileWithoutAccountNumbersRefusesTheAdd) {
  for (int variant = 0; variant < 2; ++variant) {
    SCOPED_TRACE(variant);
    g_expansion = ExpansionState{};
    if (variant == 0) {
      g_expansion.accounts_exhausted = true;
      g_expansion.next_account = 0;
    } else {
      g_client_array.count = kClientArrayCapacity;
    }
    load_template(dn(10, 8, 1994));
    HeadlessConsole h;
    h.key(kKeyF3).key('o');
    int result = -1;
    ASSERT_EQ(run(h, [&] { result = add_event(); }), 0);
    EXPECT_EQ(result, kEventRefused);
    EXPECT_EQ(h.script_left(), 2u);  // no form, no menu
    EXPECT_EQ(h.text(23, 3, 1, 53), "1002 - Data base did not accept this EventAppt entry.");
    EXPECT_EQ(h.text(24, 3, 1, 67),
              "1001 - Client ID data base is full... Please Start a new data base.");
    EXPECT_GE(h.now(), 550u);
    g_client_array.count = 0;
  }
  EXPECT_TRUE(live_events().empty());
}

TEST_F(EventEntryTest, AFailedWriteEndsTheProgramWithExitCode23) {
  // Another program holds the event file locked, so the add cannot write.
  ASSERT_EQ(file_open(g_storage.archive_name, lock_), kFileOk);
  ASSERT_EQ(file_lock(lock_, true, 0), kFileOk);
  load_template(dn(10, 8, 1994));
  con.key(kKeyF3).key('o');
  const int code = run(con, [] { add_event(); });
  EXPECT_EQ(code, 23);
  EXPECT_EQ(con.text(24, 3, 1, 31), "       Error Writing verror 5  ");
  EXPECT_GE(con.now(), 200u);
  take_stop_texts();
  file_close(lock_);
  EXPECT_TRUE(live_events().empty());
}

// A full disk at the save used to end the program and lose what was typed: now the
// message and its reason show under the form, the form comes back as it was typed, and
// the same save goes through once there is room. The file is never touched meanwhile.
TEST_F(EventEntryTest, AFullDiskAtTheSaveShowsWhyAndGoesBackToTheFormWithWhatWasTyped) {
  const struct {
    int write;
    const char* text;
  } cases[] = {{1, "1601 - Unable to write: the disk may be full"},  // the new member's header
               {2, " 0712 - Can't write, Disk space available?"}};   // its body
  for (const auto& c : cases) {
    SCOPED_TRACE(c.write);
    const auto typed = [](HeadlessConsole& h) {
      h.key(kKeyEnter).key(kKeyEnter).type("Dentist at noon").key(kKeyF3).key('o');
    };
    // The script ends while the message waits for its key.
    load_template(dn(10, 8, 1994));
    HeadlessConsole shown;
    typed(shown);
    reset_file_faults();
    g_file_faults.no_space_at = c.write;
    ASSERT_EQ(run(shown, [] { add_event(); }), kScriptEnded);
    EXPECT_EQ(shown.row_text(20), padded(" " + std::string(c.text), 80));
    EXPECT_EQ(shown.row_text(21), padded(" CTEST001.CDB: no space left on the device. Touch a key", 80));
    EXPECT_EQ(shown.attrs(20, 1, 2, 78, kRoles), std::string(78, 'H') + "\n" + std::string(78, 'H'));
    EXPECT_TRUE(live_events().empty());

    // After the key: the form again, with the line as typed and the rows put back.
    load_template(dn(10, 8, 1994));
    HeadlessConsole back;
    typed(back);
    back.key(kKeyEnter);
    reset_file_faults();
    g_file_faults.no_space_at = c.write;
    ASSERT_EQ(run(back, [] { add_event(); }), kScriptEnded);
    EXPECT_EQ(back.text(2, 1, 1, 20), "Dentist at noon     ");
    EXPECT_EQ(back.text(18, 25, 1, 31), " F3/ESC when finished. F1=Help ");
    EXPECT_EQ(back.row_text(21), std::string(80, ' '));

    // F3 and Once again: saved, as typed, under the first number.
    load_template(dn(10, 8, 1994));
    HeadlessConsole saved;
    typed(saved);
    saved.key(kKeyEnter).key(kKeyF3).key('o');
    reset_file_faults();
    g_file_faults.no_space_at = c.write;
    int result = -1;
    ASSERT_EQ(run(saved, [&] { result = add_event(); }), 0);
    reset_file_faults();
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(saved.script_empty());
    const std::vector<ArchiveHeader> events = live_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(std::string(events[0].name, 6), "C00001");
    EXPECT_EQ(event_line(extract(1), 0), padded("Dentist at noon", 77));
    // The next case starts from an empty file again.
    engine([] {
      Schedule s;
      archive_delete(g_storage.archive_name, "C00001", s);
    });
  }
}

// A read-only event file or folder used to end the program with a text that did not say
// what was wrong: now the text stays, the file and the system's reason show beneath it,
// and the program goes on.
TEST_F(EventEntryTest, ARefusedSaveNamesTheFileAndTheSystemsReasonUnderItsText) {
  const struct {
    mode_t archive_mode;  // the folder is read-only in both
    const char* text;
    const char* detail;
  } cases[] = {
      {0644, " ** Can't open EventApptFile  'CTEST001.CDB'", " CTEST001.CDB: permission denied. Touch a key"},
      {0666, " 0711 - Can't open temporary file",
       " CTEST001.CDB: no temporary file beside it: permission denied. Touch a key"},
  };
  ASSERT_EQ(::chmod(folder_.path.c_str(), 0755), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_EQ(::chmod(g_storage.archive_name, c.archive_mode), 0);
    const test::ChildResult r = test::run_unprivileged([&](std::string& report) {
      load_template(dn(10, 8, 1994));
      HeadlessConsole h;
      h.key(kKeyEnter).key(kKeyEnter).type("Dentist at noon").key(kKeyF3).key('o');
      const int code = run(h, [] { add_event(); });
      report = h.row_text(20) + "\n" + h.row_text(21);
      return code == kScriptEnded ? 0 : code;  // the message waits for its key
    });
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.report, padded(std::string(" ") + c.text, 80) + "\n" + padded(c.detail, 80));
  }
  EXPECT_TRUE(live_events().empty());
}

TEST_F(EventEntryTest, TheMonthViewsActionsReachTheEntry) {
  g_expansion.accounts_exhausted = true;
  g_expansion.next_account = 0;
  int result = -1;
  ASSERT_EQ(run(con, [&] { result = kCalendarActions.add_event(); }), 0);
  EXPECT_EQ(result, kEventRefused);  // the refusal of add_event, not a stand-in's
  EXPECT_EQ(kCalendarActions.change_event, &change_event);
  EXPECT_EQ(kCalendarActions.save_rescheduled_event, &save_rescheduled_event);
}

// A save into an event file damaged before its end is refused: the reason waits on the
// message row for a key, nothing is written, and the program goes on.
TEST_F(EventEntryTest, ASaveIntoADamagedFileShowsWhyOnRow24AndTheProgramGoesOn) {
  for (int day = 1; day <= 3; ++day) {
    reload();
    add_on(dn(day, 8, 1994), {'o'});
  }
  const std::string archive = folder_.file(g_storage.archive_name);
  std::ifstream in(archive, std::ios::binary);
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  // The third member's compressed size: the template, C00001, then C00002.
  size_t third = 0;
  for (int k = 0; k < 2; ++k)
    third += kHeaderSize + (file[third + 5] | (file[third + 6] << 8) | (file[third + 7] << 16));
  for (int i = 5; i < 9; ++i) file[third + static_cast<size_t>(i)] = 0xFF;
  std::ofstream(archive, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  g_storage.relist_flag = 1;
  reload();
  EXPECT_EQ(g_expansion.next_account, 4u);

  load_template(dn(4, 8, 1994));
  con.key(kKeyEnter).key(kKeyEnter).type("Not saved").key(kKeyF3).key('o');
  EXPECT_EQ(run(con, [] { add_event(); }), kScriptEnded);  // waiting for the key
  const std::string text = " 0715 - Damaged archive, not saved. Run: kelmor-arc salvage CTEST001.CDB ";
  EXPECT_EQ(con.row_text(24).substr(1, text.size()), text);
  EXPECT_EQ(con.attrs(24, 1, 1, text.size(), kRoles), std::string(text.size(), 'H'));

  load_template(dn(4, 8, 1994));
  HeadlessConsole again;
  again.key(kKeyEnter).key(kKeyEnter).type("Not saved").key(kKeyF3).key('o').key(kKeyEnter);
  int result = -1;
  EXPECT_EQ(run(again, [&] { result = add_event(); }), 0);  // no stop
  EXPECT_EQ(result, 0);
  std::ifstream after(archive, std::ios::binary);
  EXPECT_EQ(std::vector<uint8_t>((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>()), file);
}

}  // namespace
}  // namespace kelmor
