// kelmor-arc agenda against the month view's own pass: over every month from 1980 to
// 2066 of the fixture files it gives exactly the days the pass lays out, in date and
// then time order; the 500-a-month limit of the screen does not hold it back; the line
// and the default range (today and six more days, KELMOR_TODAY pinning today).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>

#include "calendar/calendar_state.h"
#include "calendar/day_number.h"
#include "calendar/month_expansion.h"
#include "exchange/event_time.h"
#include "storage/storage_state.h"
#include "tests/arc/exchange/arc_run_support.h"
#include "tests/exchange/exchange_support.h"
#include "tests/support/scratch_folder.h"

namespace kelmor {
namespace {

using test::ArcRun;

// Takes the month first, as the calendar code does: day(3, 6, 2024) is 6 March 2024.
DayNumber day(int month, int d, int year) { return date_to_day_number(month, d, year); }

// One occurrence reduced to what both sides can supply. The defaulted == lets EXPECT_EQ compare
// whole vectors, so a different order fails just as a missing day does.
struct Shown {
  DayNumber day;
  uint32_t account;
  bool operator==(const Shown&) const = default;
};

// Used by gtest when a comparison fails. The account is not padded here: C1 stands for what the
// command prints as C00001.
std::ostream& operator<<(std::ostream& os, const Shown& s) {
  return os << test::iso_date(s.day) << " C" << s.account;
}

class AgendaCommand : public ::testing::Test {
 protected:
  // The month pass works on globals that outlive a test, so the calendar state is reset first.
  // Entering the folder lets the calls made in this process use the same bare archive names as the
  // command, which runs in folder.path.
  void SetUp() override {
    reset_calendar_state();
    ASSERT_TRUE(folder.enter());
  }

  ArcRun agenda(const std::string& args, const std::string& env = "") {
    return test::arc(folder.path, "agenda " + args, env);
  }

  // What the month view's pass shows of `file` in each month of `years`, each month in
  // the agenda's order: by day, then by EventTime, then as the pass has them.
  // The month view's pass over `file` for one month, as the screen runs it.
  static void pass(const std::string& file, int month, int year) {
    // load_month_occurrences takes no arguments, so the file, mode, month and year have to be in
    // the globals before the call. The result stays in g_expansion, where the next pass replaces
    // it; callers must read it before then.
    std::strcpy(g_storage.archive_name, file.c_str());
    g_expansion.pass_mode = kMonthMode;
    g_expansion.displayed_month = month;
    g_expansion.displayed_year = year;
    g_storage.relist_flag = 1;
    EXPECT_EQ(load_month_occurrences(), 0);
  }

  // Keys are year * 100 + month, so March 2024 is 202403. A month without occurrences still gets
  // an empty entry, which the comparison with by_month has to allow for.
  std::map<int, std::vector<Shown>> month_view(const std::string& file, int from_year, int to_year) {
    std::map<uint32_t, int> minutes;
    // The times are looked up by account from the archive's own records, once for the whole range,
    // to serve as the second sort key.
    for (const test::LiveMember& m : test::live_members(file, false)) minutes[m.account] = event_time_of_day(m.event);
    std::map<int, std::vector<Shown>> out;
    for (int year = from_year; year <= to_year; ++year) {
      for (int month = 1; month <= 12; ++month) {
        pass(file, month, year);
        // An overflowing pass stops at the array's capacity, and its list would then be no fair
        // measure of the agenda.
        EXPECT_FALSE(g_expansion.overflow);
        std::vector<Shown>& shown = out[year * 100 + month];
        for (uint16_t k = 0; k < g_expansion.events.count; ++k)
          shown.push_back({g_expansion.events.entries[k].day, g_expansion.events.entries[k].account});
        // The sort must be stable: two events on one day at the same minute keep the order the
        // pass gave them, and the vectors are compared in order.
        std::stable_sort(shown.begin(), shown.end(), [&](const Shown& a, const Shown& b) {
          return a.day != b.day ? a.day < b.day : minutes[a.account] < minutes[b.account];
        });
      }
    }
    return out;
  }

  // The agenda's --tsv lines by month.
  static std::map<int, std::vector<Shown>> by_month(const ArcRun& r) {
    // The lines are kept in the order the command printed them and are not sorted here, so that
    // the comparison also tests the command's ordering.
    std::map<int, std::vector<Shown>> out;
    for (const std::string& line : r.lines()) {
      std::vector<std::string> fields;
      std::stringstream s(line);
      // getline yields empty fields between tabs but nothing after a final tab, so a line ending
      // in an empty text column would count 6 fields, not 7.
      for (std::string f; std::getline(s, f, '\t');) fields.push_back(f);
      EXPECT_EQ(fields.size(), 7u) << line;
      // EXPECT_EQ does not stop the loop; this skip keeps the indexing below within the fields
      // that exist.
      if (fields.size() != 7) continue;
      const DayNumber d = test::parse_iso_date(fields[0]);
      int month, dd, year, weekday;
      day_number_to_date(d, month, dd, year, weekday);
      EXPECT_EQ(fields[1], std::string(weekday_name(weekday)).substr(0, 3)) << line;
      // The sixth field is a letter and a padded number: "C00004" loses its C and is read as
      // decimal 4.
      out[year * 100 + month].push_back({d, static_cast<uint32_t>(std::stoul(fields[5].substr(1)))});
    }
    return out;
  }

  testing::ScratchFolder folder{"agenda"};
};

TEST_F(AgendaCommand, EveryMonthOfTheFixtureFilesHasExactlyTheDaysOfTheMonthView) {
  std::filesystem::copy_file(test::session_file("CEVENT01.CDB"), folder.file("CEVENT01.CDB"));
  test::make_every_rule_file(folder.file("CRULES01.CDB"));
  for (const std::string file : {"CEVENT01.CDB", "CRULES01.CDB"}) {
    SCOPED_TRACE(file);
    // Both end days count, hence the + 1: 87 years of 365 days and 22 leap days make 31777.
    const ArcRun r = agenda(file + " --from 1980-01-01 --days " +
                            std::to_string(day(12, 31, 2066) - day(1, 1, 1980) + 1) + " --tsv");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::map<int, std::vector<Shown>> want = month_view(file, 1980, 2066), got = by_month(r);
    // Counts the expected occurrences, because two empty results would also compare equal; the
    // check after the loops demands more than 1000.
    size_t shadows = 0;
    for (const auto& [month, shown] : want) {
      shadows += shown.size();
      const auto it = got.find(month);
      // by_month has no entry for a month the command printed nothing for, so a missing month is
      // compared as an empty list.
      EXPECT_EQ(it == got.end() ? std::vector<Shown>{} : it->second, shown) << "month " << month;
    }
    // The loop above visits just the months of the month view; this one catches output that falls
    // outside them.
    for (const auto& [month, shown] : got) EXPECT_TRUE(want.count(month)) << "the agenda's month " << month;
    EXPECT_GT(shadows, 1000u);
  }
}

// Twenty events repeating daily from 1 January give 20 * 31 = 620 lines in March, more than the
// month view's array can hold.
TEST_F(AgendaCommand, AMonthOfMoreThanFiveHundredOccurrencesIsShownWhole) {
  test::make_archive(folder.file("CBUSY001.CDB"), false);
  for (uint32_t account = 1; account <= 20; ++account) {
    EventRecord r;
    Schedule s;
    test::make_event(test::event_fields(kFixedInterval, day(1, 1, 2024), 0, {1}, "08:00", "HR"), r, s);
    test::add_event_member(folder.file("CBUSY001.CDB"), account, r, s);
  }
  const ArcRun r = agenda("CBUSY001.CDB --from 2024-03-01 --days 31 --tsv");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.lines().size(), 620u);
  // pass() expects a return of 0 here too: a full array is reported by the overflow flag, not by
  // the return value.
  pass("CBUSY001.CDB", 3, 2024);  // the screen's own limit, for contrast
  EXPECT_TRUE(g_expansion.overflow);
  EXPECT_EQ(g_expansion.events.count, kEventArrayCapacity);
}

TEST_F(AgendaCommand, EachLineHasTheDateTheEventTimeTheRuleAndTheFirstLineInTimeOrder) {
  test::make_archive(folder.file("CEVENT01.CDB"), false);
  const DayNumber wednesday = day(3, 6, 2024);
  // Account 4 has no time and comes first in its day. 14:30 HR and 02:30 PM are the same minute,
  // so accounts 1 and 3 tie and stay in that order. Account 2 starts with a blank line, so its
  // text comes from the next one, without the indent; account 5 has no text at all.
  struct {
    uint32_t account;
    uint16_t code;
    const char *time, *clock;
    std::vector<std::string> lines;
  } events[] = {
      {1, kSameDayEachWeek, "14:30", "HR", {"Harbour board"}},
      {2, kOnce, "09:00", "AM", {"", "  Dentist, Dr. Hargreaves"}},
      {3, kSameDayEachWeek, "02:30", "PM", {"Tide \x01 tables"}},
      {4, kSameDayEachWeek, "", "", {"Market day"}},
      {5, kOnce, "10:00", "HR", {}},
  };
  for (const auto& e : events) {
    test::EventFields f = test::event_fields(e.code, e.code == kOnce ? static_cast<DayNumber>(wednesday + 1) : wednesday,
                                             0, {}, e.time, e.clock);
    f.lines = e.lines;
    EventRecord r;
    Schedule s;
    test::make_event(f, r, s);
    test::add_event_member(folder.file("CEVENT01.CDB"), e.account, r, s);
  }
  // Pinned to Tuesday 5 March: today and the six days after it.
  const ArcRun r = agenda("CEVENT01.CDB", "KELMOR_TODAY=2024-03-05");
  ASSERT_EQ(r.status, 0) << r.err;
  // The range is 5 to 11 March, so each weekly event falls in it once. Byte 0x01 comes out as the
  // UTF-8 form of its CP437 glyph, and the line without text ends at the rule, with no trailing
  // blanks.
  EXPECT_EQ(r.lines(), (std::vector<std::string>{
                           "Wed 06 Mar 2024            Same Day each week    Market day",
                           "Wed 06 Mar 2024  14:30 HR  Same Day each week    Harbour board",
                           "Wed 06 Mar 2024  02:30 PM  Same Day each week    Tide \xE2\x98\xBA tables",
                           "Thu 07 Mar 2024  09:00 AM  Once                  Dentist, Dr. Hargreaves",
                           "Thu 07 Mar 2024  10:00 HR  Once",
                       }));
  // One week on, the weekly events return and the single ones do not. The missing time leaves two
  // empty columns, so the later fields keep their places.
  const ArcRun tsv = agenda("CEVENT01.CDB --from 2024-03-13 --days 1 --tsv");
  EXPECT_EQ(tsv.lines(), (std::vector<std::string>{
                             "2024-03-13\tWed\t\t\tSame Day each week\tC00004\tMarket day",
                             "2024-03-13\tWed\t14:30\tHR\tSame Day each week\tC00001\tHarbour board",
                             "2024-03-13\tWed\t02:30\tPM\tSame Day each week\tC00003\tTide \xE2\x98\xBA tables",
                         }));
  // 7 to 12 March lies between two Wednesdays, which leaves the two single events of the 7th.
  EXPECT_EQ(agenda("CEVENT01.CDB --from 2024-03-07 --days 6").lines().size(), 2u);
  EXPECT_EQ(agenda("CEVENT01.CDB --from 2077-12-30 --days 400").status, 0) << "the range ends with 2077";
}

// Both archives exist, so the cases with a bad value fail on that value alone. A missing file has
// its own status, 44, apart from the 1 of a usage error.
TEST_F(AgendaCommand, ABadRangeOrAnotherFileIsAUsageError) {
  test::make_archive(folder.file("CEVENT01.CDB"), false);
  test::make_archive(folder.file("CADDRESS.ADB"), true);
  const struct {
    const char* args;
    int status;
    const char* says;
  } cases[] = {
      {"CEVENT01.CDB --from 2023-02-29", 1, "bad value for --from: 2023-02-29"},
      {"CEVENT01.CDB --from 06.03.2024", 1, "bad value for --from"},
      {"CEVENT01.CDB --from 1899-12-31", 1, "bad value for --from"},
      {"CEVENT01.CDB --days 0", 1, "bad value for --days: 0"},
      {"CEVENT01.CDB --days many", 1, "bad value for --days: many"},
      {"CADDRESS.ADB", 1, "agenda reads an event file"},
      {"CMISSING.CDB", 44, "Can't open EventApptFile"},
  };
  for (const auto& c : cases) {
    const ArcRun r = agenda(c.args);
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << ": " << r.err;
    // Nothing may reach stdout on failure, so a script reading it cannot take an error for an
    // agenda.
    EXPECT_EQ(r.out, "") << c.args;
  }
}

}  // namespace
}  // namespace kelmor
