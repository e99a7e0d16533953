// The month pass: every rule against worked examples, wide day sums, the 500-shadow
// limit with its box and row-0 warning, the next account number, ordinals that stay put
// when paging, and the same pass over real archives made with the engine.
#include "calendar/month_expansion.h"
#include "calendar/month_view.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "calendar/event_record.h"
#include "platform/exit.h"
#include "platform/files.h"
#include "platform/headless_console.h"
#include "storage/archive.h"
#include "storage/storage_state.h"
#include "ui/keys.h"
#include "ui/message_box.h"
#include "ui/screen.h"
#include "ui/settings.h"
#include "calendar/calendar_state.h"
#include "tests/support/scratch_folder.h"

namespace kelmor {
namespace {

// A default Date has month 0 and stands for "no date given". The rule table uses it for events
// without an end, so the month is tested before such a Date goes to dn().
struct Date {
  int month = 0, day = 0, year = 0;
};

// Day 1 is 1 January 1900, a Monday, so a day number modulo 7 gives the weekday with 0 for Sunday:
// 3 August 1994 is 34548, and 34548 % 7 is 3, a Wednesday.
DayNumber dn(Date d) { return date_to_day_number(d.month, d.day, d.year); }

// An aggregate lets a case give fewer than four values, as in {{90}}, and leaves the rest 0. For a
// multi interval event a 0 adds no date; it does not repeat the start day.
struct Intervals {
  uint16_t v[4] = {0, 0, 0, 0};
};

// Tests fill g_client_array by hand, run a pass over it and read the shadows back from
// g_expansion. Both are globals, so SetUp resets them. The console belongs to the fixture, so
// screen cells and unused keys carry over from one pass to the next within a test.
class MonthExpansionTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_calendar_state(); }
  // A test may end with the box still open, so it is closed here while a console is set. The
  // pointer is cleared afterwards because con is destroyed with the fixture and must not stay
  // reachable from the global.
  void TearDown() override {
    set_console(&con);
    message_box_close();
    set_console(nullptr);
    clear_exit_handlers();
  }

  // A Client entry as a listing would leave it; returns its index.
  uint32_t add_entry(uint32_t account, uint16_t frequency, DayNumber start, DayNumber end,
                     Intervals in = {}) {
    // The client array counts from 1: the count is raised first and then used as the index, so
    // slot 0 stays unused and accounts[k] belongs to entries[k].
    ClientArray& a = g_client_array;
    ClientEntry& e = a.entries[++a.count];
    // The slot may hold an entry from before count was set back to 0, so it is cleared before the
    // fields are filled.
    e = ClientEntry{};
    // Offsets of 1000, 2000, 3000 and so on tell entries apart by the order they were added, even
    // when two share an account.
    e.offset = 1000 * a.count;
    e.start_day = start;
    for (int i = 0; i < 4; ++i) e.intervals[i] = in.v[i];
    e.frequency = frequency;
    e.end_day = end;
    e.start_weekday = static_cast<uint8_t>(start % 7);
    a.accounts[a.count] = account;
    return a.count;
  }

  // One pass in month mode, run as the month view runs it (which shows the overflow).
  int pass(int month, int year) {
    // The lambda captures nothing; month and year reach the pass through g_expansion. The result
    // is 0 when the pass returns, and kScriptEnded when it is still waiting for a key after the
    // script has run out.
    g_expansion.displayed_month = month;
    g_expansion.displayed_year = year;
    return run_headless(con, [] { reload_displayed_month(); });
  }

  // Days of the month of the shadows of one account, in array order.
  static std::vector<int> days_of(uint32_t account) {
    // Nothing is sorted or merged here, so a comparison with the result also checks the order of
    // the shadows and whether a repeated day was kept.
    std::vector<int> out;
    const EventArray& ev = g_expansion.events;
    for (int i = 0; i < ev.count; ++i) {
      if (ev.entries[i].account != account) continue;
      int m, d, y, w;
      day_number_to_date(ev.entries[i].day, m, d, y, w);
      out.push_back(d);
    }
    return out;
  }

  // {account, ordinal} of the entries on one day after a draw's numbering.
  static std::vector<std::pair<uint32_t, int>> numbered_day(int month, int year, int day) {
    // The pass leaves day_of_month and ordinal at 0, so the numbering has to run before entries
    // can be picked by day of month. It needs the first day number and the length of the same
    // month the pass was run for.
    number_event_days(g_expansion.events, date_to_day_number(month, 1, year), days_in_month(year, month));
    std::vector<std::pair<uint32_t, int>> out;
    const EventArray& ev = g_expansion.events;
    for (int i = 0; i < ev.count; ++i)
      if (ev.entries[i].day_of_month == day) out.push_back({ev.entries[i].account, ev.entries[i].ordinal});
    return out;
  }

  HeadlessConsole con;
};

struct RuleCase {
  const char* what;
  uint16_t frequency;
  Date start;
  Date end;  // month 0: 31 December 2066
  Intervals intervals;
  int month, year;
  // Expected days in array order; a day that two intervals reach is listed twice.
  std::vector<int> days;
};

// The table pins down where the rules differ at their edges. Fixed interval leaves out its end day
// (every 7 from the 1st, ending on the 29th, stops at the 22nd), while weekly shows on it. A date
// the month lacks, such as 31 April or 29 February 2001, is skipped and not moved to a nearby day.
TEST_F(MonthExpansionTest, EveryRuleGivesTheDaysOfItsExamples) {
  const Date none{};
  // Multi intervals are each counted from the start, not from one another: from 1 August, 15, 30,
  // 45 and 123 give 16 August, 31 August, 15 September and 2 December. Fixed steps do add up: 15
  // January 1995 plus 90 is 15 April, plus 90 more is 14 July. kLastDayOfMonth means the last
  // weekday of the start's kind: 27 September 1994 is a Tuesday, so October gives the 25th.
  const RuleCase cases[] = {
      {"BiWeekly from 3 August", kBiWeekly, {8, 3, 1994}, none, {}, 8, 1994, {3, 17, 31}},
      {"BiWeekly in the next month", kBiWeekly, {8, 3, 1994}, none, {}, 9, 1994, {14, 28}},
      {"BiWeekly before its start", kBiWeekly, {8, 3, 1994}, none, {}, 7, 1994, {}},
      {"Multi interval 15 30 45 123, August", kMultiInterval, {8, 1, 1994}, none, {{15, 30, 45, 123}},
       8, 1994, {1, 16, 31}},
      {"Multi interval, September", kMultiInterval, {8, 1, 1994}, none, {{15, 30, 45, 123}}, 9, 1994, {15}},
      {"Multi interval, October", kMultiInterval, {8, 1, 1994}, none, {{15, 30, 45, 123}}, 10, 1994, {}},
      {"Multi interval, December", kMultiInterval, {8, 1, 1994}, none, {{15, 30, 45, 123}}, 12, 1994, {2}},
      {"Multi interval 10 20 0 0", kMultiInterval, {3, 5, 1995}, none, {{10, 20, 0, 0}}, 3, 1995, {5, 15, 25}},
      {"Multi interval from the month before", kMultiInterval, {2, 25, 1995}, none, {{10, 20, 0, 0}}, 3,
       1995, {7, 17}},
      {"Multi interval with two equal intervals", kMultiInterval, {3, 5, 1995}, none, {{10, 10, 0, 0}}, 3,
       1995, {5, 15, 15}},
      {"Fixed 90 from 15 January, January", kFixedInterval, {1, 15, 1995}, none, {{90}}, 1, 1995, {15}},
      {"Fixed 90 from 15 January, April", kFixedInterval, {1, 15, 1995}, none, {{90}}, 4, 1995, {15}},
      {"Fixed 90 from 15 January, July", kFixedInterval, {1, 15, 1995}, none, {{90}}, 7, 1995, {14}},
      {"Fixed 90 from 15 January, February", kFixedInterval, {1, 15, 1995}, none, {{90}}, 2, 1995, {}},
      {"Fixed 90 ending 15 April, January", kFixedInterval, {1, 15, 1995}, {4, 15, 1995}, {{90}}, 1, 1995,
       {15}},
      {"Fixed 90 ending 15 April, April", kFixedInterval, {1, 15, 1995}, {4, 15, 1995}, {{90}}, 4, 1995, {}},
      {"Fixed 7 from the 1st ending on the 29th", kFixedInterval, {8, 1, 1994}, {8, 29, 1994}, {{7}}, 8, 1994,
       {1, 8, 15, 22}},
      {"Fixed 10, two months on", kFixedInterval, {1, 1, 1995}, none, {{10}}, 3, 1995, {2, 12, 22}},
      {"Fixed ending on its start", kFixedInterval, {8, 1, 1994}, {8, 1, 1994}, {{7}}, 8, 1994, {}},
      {"Fixed interval 0", kFixedInterval, {8, 1, 1994}, none, {{0}}, 8, 1994, {}},
      {"Quarterly on the 31st, January", kQuarterly, {1, 31, 1995}, none, {}, 1, 1995, {31}},
      {"Quarterly on the 31st, April", kQuarterly, {1, 31, 1995}, none, {}, 4, 1995, {}},
      {"Quarterly on the 31st, July", kQuarterly, {1, 31, 1995}, none, {}, 7, 1995, {31}},
      {"Quarterly on the 31st, October", kQuarterly, {1, 31, 1995}, none, {}, 10, 1995, {31}},
      {"Quarterly on the 31st, March", kQuarterly, {1, 31, 1995}, none, {}, 3, 1995, {}},
      {"Quarterly on the 31st, next January", kQuarterly, {1, 31, 1995}, none, {}, 1, 1996, {31}},
      {"Quarterly from November, February", kQuarterly, {11, 15, 1994}, none, {}, 2, 1995, {15}},
      {"Quarterly from November, December", kQuarterly, {11, 15, 1994}, none, {}, 12, 1994, {}},
      {"Same Day each month, third Thursday, October", kSameDayEachMonth, {9, 15, 1994}, none, {}, 10,
       1994, {20}},
      {"Same Day each month, third Thursday, November", kSameDayEachMonth, {9, 15, 1994}, none, {}, 11,
       1994, {17}},
      {"Fifth Monday, a month with four", kSameDayEachMonth, {5, 30, 1994}, none, {}, 6, 1994, {}},
      {"Fifth Monday, August", kSameDayEachMonth, {5, 30, 1994}, none, {}, 8, 1994, {29}},
      {"Fifth Monday, October", kSameDayEachMonth, {5, 30, 1994}, none, {}, 10, 1994, {31}},
      {"Last Tuesday of October 1994", kLastDayOfMonth, {9, 27, 1994}, none, {}, 10, 1994, {25}},
      {"Last Tuesday of November 1994", kLastDayOfMonth, {9, 27, 1994}, none, {}, 11, 1994, {29}},
      {"Same Date each year, 29 February 2000", kSameDateEachYear, {2, 29, 2000}, none, {}, 2, 2000, {29}},
      {"Same Date each year, February 2001", kSameDateEachYear, {2, 29, 2000}, none, {}, 2, 2001, {}},
      {"Same Date each year, February 2004", kSameDateEachYear, {2, 29, 2000}, none, {}, 2, 2004, {29}},
      {"Same Date each year, another month", kSameDateEachYear, {2, 29, 2000}, none, {}, 3, 2004, {}},
      {"Same Date each month on the 31st, April", kSameDateEachMonth, {1, 31, 1995}, none, {}, 4, 1995, {}},
      {"Same Date each month on the 31st, May", kSameDateEachMonth, {1, 31, 1995}, none, {}, 5, 1995, {31}},
      {"Weekly from the 10th, its first month", kSameDayEachWeek, {8, 10, 1994}, none, {}, 8, 1994,
       {10, 17, 24, 31}},
      {"Weekly, the next month", kSameDayEachWeek, {8, 10, 1994}, none, {}, 9, 1994, {7, 14, 21, 28}},
      {"Weekly shows on its end day", kSameDayEachWeek, {8, 10, 1994}, {9, 14, 1994}, {}, 9, 1994, {7, 14}},
      {"Weekly, the month after its end", kSameDayEachWeek, {8, 10, 1994}, {9, 14, 1994}, {}, 10, 1994, {}},
      {"Once, its month", kOnce, {6, 12, 1995}, {6, 12, 1995}, {}, 6, 1995, {12}},
      {"Once, the next month", kOnce, {6, 12, 1995}, {6, 12, 1995}, {}, 7, 1995, {}},
      {"An address code", kAddressFrequency, {6, 12, 1995}, none, {}, 6, 1995, {}},
      {"A code no rule has", 11, {6, 12, 1995}, none, {}, 6, 1995, {}},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case works on one entry alone; lowering the count is enough, as add_entry clears the
    // slot it reuses.
    g_client_array.count = 0;
    add_entry(1, c.frequency, dn(c.start), c.end.month ? dn(c.end) : kDefaultEndDay, c.intervals);
    ASSERT_EQ(pass(c.month, c.year), 0);
    EXPECT_EQ(days_of(1), c.days);
    // days_of() looks at account 1 only, so the total is compared too, to catch shadows filed
    // under another account.
    EXPECT_EQ(g_expansion.events.count, c.days.size());
  }
}

// The shadows fall on 3, 17 and 31 August. The event array counts from 0, unlike the client array,
// so index 1 is the 17th. Its position is 1000, the offset add_entry gave the first entry.
TEST_F(MonthExpansionTest, EachEntryCarriesItsPositionAccountAndDayWithZeroDrawFields) {
  add_entry(7, kBiWeekly, dn({8, 3, 1994}), kDefaultEndDay);
  ASSERT_EQ(pass(8, 1994), 0);
  ASSERT_EQ(g_expansion.events.count, 3);
  const EventEntry& e = g_expansion.events.entries[1];
  EXPECT_EQ(e.archive_position, 1000u);
  EXPECT_EQ(e.account, 7u);
  EXPECT_EQ(e.day, dn({8, 17, 1994}));
  EXPECT_EQ(e.day_of_month, 0);
  EXPECT_EQ(e.ordinal, 0);
}

// Intervals have to come from the client entry and not from g_schedule, which holds those of a
// single event. Had the pass used the 1, 2, 3, 4 set below, both accounts would show 6, 7, 8 and 9
// March.
TEST_F(MonthExpansionTest, TwoMultiIntervalEventsEachUseTheirOwnIntervals) {
  add_entry(1, kMultiInterval, dn({3, 5, 1995}), kDefaultEndDay, {{10, 20, 0, 0}});
  add_entry(2, kMultiInterval, dn({3, 5, 1995}), kDefaultEndDay, {{3, 0, 0, 0}});
  // Whatever event was read last must not matter.
  g_schedule.intervals[0] = 1;
  g_schedule.intervals[1] = 2;
  g_schedule.intervals[2] = 3;
  g_schedule.intervals[3] = 4;
  ASSERT_EQ(pass(3, 1995), 0);
  EXPECT_EQ(days_of(1), (std::vector<int>{5, 15, 25}));
  EXPECT_EQ(days_of(2), (std::vector<int>{5, 8}));
  // Client array order: the first event's shadows come first.
  EXPECT_EQ(g_expansion.events.entries[0].account, 1u);
  // Account 1 fills indexes 0 to 2 with its three shadows, so account 2 begins at index 3.
  EXPECT_EQ(g_expansion.events.entries[3].account, 2u);
}

// The start is day 56603, and one step of 9364 gives 65967, more than 16 bits can hold. Seven
// steps make 65548, which is 12 more than 65536, so a wrapped sum would come back as 2 January
// 2055, a date that looks valid. Sums must therefore be made in a wider type before they are
// tested.
TEST_F(MonthExpansionTest, LargeIntervalsNeverWrapIntoFalseShadows) {
  // 21/12/2054 + 9364 lies past 2077; in 16 bits the sums wrap and land in January 2055
  // and May 2057.
  add_entry(1, kFixedInterval, dn({12, 21, 2054}), kDefaultEndDay, {{9364}});
  add_entry(2, kMultiInterval, dn({12, 21, 2054}), kDefaultEndDay, {{9364, 65000, 65535, 0}});
  std::vector<std::pair<uint32_t, DayNumber>> seen;
  for (int year = 2054; year <= 2066; ++year) {
    // The walk begins in December 2054, the month of the start, and covers every month to the end
    // of 2066, so a false shadow is found wherever it lands.
    for (int month = year == 2054 ? 12 : 1; month <= 12; ++month) {
      ASSERT_EQ(pass(month, year), 0);
      for (int i = 0; i < g_expansion.events.count; ++i)
        seen.push_back({g_expansion.events.entries[i].account, g_expansion.events.entries[i].day});
    }
  }
  const DayNumber start = dn({12, 21, 2054});
  EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, DayNumber>>{{1, start}, {2, start}}));
}

// 1 March 2066 is day 60691, which is 60690 days or 20230 whole steps after the start. The 1st is
// therefore a step itself, and the days run 1, 4, 7 and on to 31.
TEST_F(MonthExpansionTest, FixedIntervalStartsAtTheFirstStepInTheMonth) {
  // From 1 January 1900 every 3 days to the end of 2066: March 2066 gets exactly the
  // steps that fall in it, counted from the first step on or after the 1st.
  add_entry(1, kFixedInterval, 1, kDefaultEndDay, {{3}});
  ASSERT_EQ(pass(3, 2066), 0);
  const DayNumber first = dn({3, 1, 2066});
  std::vector<int> expected;
  for (int day = 1; day <= 31; ++day)
    if ((first + day - 1 - 1) % 3 == 0) expected.push_back(day);
  EXPECT_EQ(days_of(1), expected);
}

TEST_F(MonthExpansionTest, StartsThatAreNoDateAreSkipped) {
  // Records from other tools: a start of 0 would otherwise show on every Sunday, every
  // other Sunday, or never, depending on the rule.
  add_entry(1, kSameDayEachWeek, 0, kDefaultEndDay);
  add_entry(2, kBiWeekly, 0, kDefaultEndDay);
  add_entry(3, kFixedInterval, 0, kDefaultEndDay, {{1}});
  // Counted from 0, an interval of 34000 would give 1 February 1993, which is why that month is
  // among those tried.
  add_entry(4, kMultiInterval, 0, kDefaultEndDay, {{34000, 0, 0, 0}});
  // Day 65015 is 1 January 2078, just past the last year for which dates are proposed, and 65535
  // is the highest 16-bit value.
  add_entry(5, kLastDayOfMonth, 65015, 65535);
  add_entry(6, kSameDayEachWeek, 65535, 65535);
  for (auto [month, year] : {std::pair{2, 1993}, std::pair{8, 1994}, std::pair{12, 2077}}) {
    // Month and year are printed as one number: February 1993 reads 21993.
    SCOPED_TRACE(month * 10000 + year);
    ASSERT_EQ(pass(month, year), 0);
    EXPECT_EQ(g_expansion.events.count, 0);
  }
  // They still count for the next account number.
  EXPECT_STREQ(g_expansion.next_account_digits, "00007");
}

// Two steps are tested apart: propose_candidates() lists dates for a rule and a month, and
// accept_candidate() checks one date against the event's start and end and the month's first and
// last day.
TEST_F(MonthExpansionTest, ProposalsAreBoundedAndOnlyTheAcceptanceTestDecides) {
  // Daily steps give one proposal per day of the month and no more.
  ClientEntry daily;
  daily.start_day = dn({1, 1, 1995});
  daily.frequency = kFixedInterval;
  daily.intervals[0] = 1;
  daily.end_day = kDefaultEndDay;
  DayNumber out[kCandidateCount];
  EXPECT_EQ(propose_candidates(daily, 3, 1995, out), 31);
  EXPECT_EQ(out[0], dn({3, 1, 1995}));
  EXPECT_EQ(out[30], dn({3, 31, 1995}));
  // A month or year outside the calendar's range yields no proposals, so the caller gets 0 and has
  // nothing to read from the buffer.
  EXPECT_EQ(propose_candidates(daily, 13, 1995, out), 0);
  EXPECT_EQ(propose_candidates(daily, 1, 2078, out), 0);

  const DayNumber first = dn({3, 1, 1995}), last = dn({3, 31, 1995});
  // All four bounds are inclusive. No frequency is passed in, so the end day that a fixed interval
  // leaves out has to be dropped somewhere other than here.
  EXPECT_TRUE(accept_candidate(first, first, first, first, last));  // on start and end
  // Day 0 lies within every bound given here and is still refused, because it is no date.
  EXPECT_FALSE(accept_candidate(0, 0, 65535, 0, last));
  EXPECT_FALSE(accept_candidate(first + 1, first + 2, kDefaultEndDay, first, last));  // before start
  EXPECT_FALSE(accept_candidate(first + 3, first, first + 2, first, last));           // after end
  EXPECT_FALSE(accept_candidate(first - 1, 1, kDefaultEndDay, first, last));
  EXPECT_FALSE(accept_candidate(last + 1, 1, kDefaultEndDay, first, last));
}

// month_shadows() answers for one entry what the pass does for the whole array, and the two must
// agree on days, order and repeats. The accounts differ, so days_of() picks out the shadows of
// exactly one entry.
TEST_F(MonthExpansionTest, MonthShadowsOfEachEntryAreExactlyWhatThePassLaysOut) {
  add_entry(1, kSameDayEachWeek, dn({8, 3, 1994}), kDefaultEndDay);
  add_entry(2, kMultiInterval, dn({8, 3, 1994}), kDefaultEndDay, {{7, 7, 28, 60}});  // a repeat kept
  // 26 January 1994 is a Wednesday. The last Wednesday of September is the 28th, after the end on
  // the 1st, so September gets no shadow although the event is still running when the month
  // begins.
  add_entry(3, kLastDayOfMonth, dn({1, 26, 1994}), dn({9, 1, 1994}));                 // ends in September
  add_entry(4, kFixedInterval, dn({7, 30, 1994}), kDefaultEndDay, {{3}});
  add_entry(5, kOnce, dn({9, 16, 1994}), dn({9, 16, 1994}));
  add_entry(6, kSameDayEachWeek, 0, kDefaultEndDay);                                  // no date
  add_entry(7, kSameDateEachYear, dn({10, 31, 1994}), kDefaultEndDay);                // starts later
  for (auto [month, year] : {std::pair{7, 1994}, std::pair{8, 1994}, std::pair{9, 1994}, std::pair{10, 1994}}) {
    SCOPED_TRACE(month * 10000 + year);
    ASSERT_EQ(pass(month, year), 0);
    for (uint32_t k = 1; k <= g_client_array.count; ++k) {
      DayNumber out[kCandidateCount];
      const int n = month_shadows(g_client_array.entries[k], month, year, out);
      std::vector<int> days;
      // The month's first day number is subtracted and 1 added, which turns a day number into a
      // day of the month: the first day itself gives 1.
      for (int i = 0; i < n; ++i) days.push_back(out[i] - date_to_day_number(month, 1, year) + 1);
      EXPECT_EQ(days, days_of(g_client_array.accounts[k])) << "account " << g_client_array.accounts[k];
    }
  }
  DayNumber out[kCandidateCount];
  // The fourth interval, 60, leads to 2 October and is left out. The two intervals of 7 both give
  // the 10th, and both count.
  EXPECT_EQ(month_shadows(g_client_array.entries[2], 8, 1994, out), 4);  // 3, 10, 10 and 31 August
  EXPECT_EQ(month_shadows(g_client_array.entries[1], 13, 1994, out), 0);
}

TEST_F(MonthExpansionTest, AnEmptyFileGivesNoShadowsAndAccountOne) {
  // A left-over value makes sure the 1 below is worked out by the pass: the highest account of an
  // empty file counts as 0, plus 1.
  g_expansion.next_account = 77;
  ASSERT_EQ(pass(8, 1994), 0);
  EXPECT_EQ(g_expansion.events.count, 0);
  EXPECT_EQ(g_expansion.next_account, 1u);
  EXPECT_STREQ(g_expansion.next_account_digits, "00001");
  EXPECT_FALSE(g_expansion.accounts_exhausted);
}

// The highest account, 17, is neither the last entry nor one with a shadow this month, so the
// search has to cover all entries and not just those shown.
TEST_F(MonthExpansionTest, NextAccountIsTheHighestOfTheWholeFilePlusOne) {
  add_entry(3, kOnce, dn({8, 3, 1994}), dn({8, 3, 1994}));
  add_entry(17, kOnce, dn({1, 3, 1990}), dn({1, 3, 1990}));  // no shadow this month
  add_entry(12, kOnce, dn({8, 4, 1994}), dn({8, 4, 1994}));
  ASSERT_EQ(pass(8, 1994), 0);
  EXPECT_STREQ(g_expansion.next_account_digits, "00018");
  EXPECT_EQ(g_expansion.next_account, 18u);

  // 65535 in use: there is no next number, and the add must be refused.
  add_entry(65535, kOnce, dn({8, 3, 1994}), dn({8, 3, 1994}));
  ASSERT_EQ(pass(8, 1994), 0);
  EXPECT_TRUE(g_expansion.accounts_exhausted);
  // Here 0 goes together with accounts_exhausted and is not a number to give to an event.
  EXPECT_EQ(g_expansion.next_account, 0u);
}

// 100 weekly events from Wednesday 3 August 1994: five Wednesdays each in August, 500
// shadows in all.
class EventArrayLimitTest : public MonthExpansionTest {
 protected:
  void fill() {
    for (uint32_t account = 1; account <= 100; ++account)
      add_entry(account, kSameDayEachWeek, dn({8, 3, 1994}), kDefaultEndDay);
  }
  // Turns the colours of row 0 into letters: R for the warning, N for the Normal colour, and a dot
  // for cells that still have the attribute 0x07.
  std::string row0_attrs() const { return con.attrs(0, 0, 1, 80, {{0x71, 'R'}, {0x1F, 'N'}, {0x07, '.'}}); }
};

// The array may be filled to its last slot. Overflow begins with a shadow that finds no room, not
// with a full array, so an event without a shadow in August may follow without raising the box.
TEST_F(EventArrayLimitTest, ExactlyFiveHundredShadowsRaiseNoBoxAndNoWarning) {
  fill();
  add_entry(101, kOnce, dn({9, 3, 1994}), dn({9, 3, 1994}));  // no shadow in August
  // No key in the script: a box waiting for one would end the run.
  ASSERT_EQ(pass(8, 1994), 0);
  EXPECT_EQ(g_expansion.events.count, 500);
  EXPECT_FALSE(g_expansion.overflow);
  EXPECT_FALSE(message_box_is_open());
  EXPECT_EQ(con.row_text(0), std::string(80, ' '));
  // Dots, not N: when no warning was up, the pass does not write to row 0 at all.
  EXPECT_EQ(row0_attrs(), std::string(80, '.'));
  EXPECT_EQ(g_expansion.events.entries[499].account, 100u);
  EXPECT_EQ(g_expansion.events.entries[499].day, dn({8, 31, 1994}));
}

// Seven shadows find no room: one of account 101, the five Mondays of 900 and one of 250. The box
// still comes up once, which shows in the second Enter being left in the script.
TEST_F(EventArrayLimitTest, TheFiveHundredAndFirstShowsTheBoxOnceAndIsDropped) {
  fill();
  add_entry(101, kOnce, dn({8, 3, 1994}), dn({8, 3, 1994}));  // the 501st
  add_entry(900, kSameDayEachWeek, dn({8, 1, 1994}), kDefaultEndDay);
  add_entry(250, kOnce, dn({8, 9, 1994}), dn({8, 9, 1994}));
  con.keys({kKeyEnter, kKeyEnter});
  ASSERT_EQ(pass(8, 1994), 0);
  EXPECT_EQ(con.script_left(), 1u);  // one box, one key
  EXPECT_FALSE(message_box_is_open());
  EXPECT_TRUE(g_expansion.overflow);
  ASSERT_EQ(g_expansion.events.count, 500);
  for (int i = 0; i < 500; ++i) ASSERT_LE(g_expansion.events.entries[i].account, 100u) << i;
  // Account 900 comes after the point where the array was full, so the search for the highest
  // account must go on when shadows are no longer stored.
  EXPECT_STREQ(g_expansion.next_account_digits, "00901");

  const std::string warning = "* WARNING: Incomplete EventAppt Display *";
  // 18 blanks, 41 characters of warning and 21 blanks make up the 80 columns.
  EXPECT_EQ(con.row_text(0), std::string(18, ' ') + warning + std::string(80 - 18 - 41, ' '));
  EXPECT_EQ(row0_attrs(), std::string(18, '.') + std::string(41, 'R') + std::string(21, '.'));

  // The next pass that fits clears the warning in the Normal colour.
  ASSERT_EQ(pass(9, 1994), 0);
  EXPECT_FALSE(g_expansion.overflow);
  EXPECT_EQ(con.script_left(), 1u);
  EXPECT_EQ(con.row_text(0), std::string(80, ' '));
  // Clearing writes the full row, so all 80 cells turn N and not just the 41 of the warning.
  EXPECT_EQ(row0_attrs(), std::string(80, 'N'));
  EXPECT_EQ(g_expansion.events.count, 404);  // 4 Wednesdays x 100, 4 Mondays of 900
}

// With no key in the script the run stops inside the box and leaves it on the screen to be read;
// TearDown closes it.
TEST_F(EventArrayLimitTest, TheBoxShowsItsTextInBlackOnGrey) {
  fill();
  add_entry(101, kOnce, dn({8, 3, 1994}), dn({8, 3, 1994}));
  // The run ends while the box waits for its key, so the screen shows it.
  ASSERT_EQ(pass(8, 1994), kScriptEnded);
  EXPECT_TRUE(message_box_is_open());
  EXPECT_EQ(con.text(7, 20, 5, 39),
            " Event array is full. All events for   \n"
            " the month will not be displayed.      \n"
            " Please READ the *WARNING: message in  \n"
            " the F1=Help file.                     \n"
            "                           Touch a key.");
  std::string box;
  for (int r = 0; r < 7; ++r) box += std::string(42, 'B') + (r < 6 ? "\n" : "");
  // The text area starts one row and one column inside the box, so this larger area checks that
  // the frame has the same colour as the text.
  EXPECT_EQ(con.attrs(6, 19, 7, 42, {{0x70, 'B'}}), box);
}

// Ordinals follow the order of the client array, not the account number: account 5 was added first
// and is number 1 on the 10th, ahead of account 2.
TEST_F(MonthExpansionTest, OrdinalsOfADayAreTheSameAfterPagingAwayAndBack) {
  add_entry(5, kOnce, dn({8, 10, 1994}), dn({8, 10, 1994}));
  add_entry(2, kSameDayEachWeek, dn({8, 3, 1994}), kDefaultEndDay);
  add_entry(8, kBiWeekly, dn({7, 27, 1994}), kDefaultEndDay);  // 10 and 24 August
  // 31 July plus 10 days is 10 August, so an event that starts in the month before also takes part
  // in the numbering.
  add_entry(9, kMultiInterval, dn({7, 31, 1994}), kDefaultEndDay, {{10, 0, 0, 0}});
  ASSERT_EQ(pass(8, 1994), 0);
  const auto before = numbered_day(8, 1994, 10);
  EXPECT_EQ(before, (std::vector<std::pair<uint32_t, int>>{{5, 1}, {2, 2}, {8, 3}, {9, 4}}));
  ASSERT_EQ(pass(9, 1994), 0);
  EXPECT_EQ(numbered_day(9, 1994, 10), (std::vector<std::pair<uint32_t, int>>{}));
  ASSERT_EQ(pass(8, 1994), 0);
  // The day was numbered before paging away. A new pass writes the entries afresh with ordinal 0,
  // so the draw has to number them again after every pass.
  EXPECT_EQ(g_expansion.events.entries[0].ordinal, 0);  // the pass leaves them for the draw
  EXPECT_EQ(numbered_day(8, 1994, 10), before);
}

// The loader is called directly with the mode set to addresses, because pass() is the month mode
// route. Address entries have start and end 0 and give no shadows, but they do count for the next
// account number.
TEST_F(MonthExpansionTest, AddressModeSortsByAccountAndLeavesTheScreenAlone) {
  add_entry(5, kAddressFrequency, 0, 0);
  add_entry(2, kAddressFrequency, 0, 0);
  add_entry(9, kAddressFrequency, 0, 0);
  add_entry(2, kAddressFrequency, 0, 0);
  // A flag left over from a month pass would lead to clearing row 0 if address mode acted on it;
  // the row of x characters below would show that.
  g_expansion.overflow = true;  // left from a month pass
  for (int c = 0; c < 80; ++c) con.cells()[c] = Cell{'x', 0x07};
  g_expansion.pass_mode = kAddressMode;
  ASSERT_EQ(run_headless(con, [] { load_month_occurrences(); }), 0);
  const ClientArray& a = g_client_array;
  ASSERT_EQ(a.count, 4u);
  EXPECT_EQ((std::vector<uint32_t>{a.accounts[1], a.accounts[2], a.accounts[3], a.accounts[4]}),
            (std::vector<uint32_t>{2, 2, 5, 9}));
  // Entries move with their accounts; equal accounts keep their file order.
  EXPECT_EQ((std::vector<uint32_t>{a.entries[1].offset, a.entries[2].offset, a.entries[3].offset,
                                   a.entries[4].offset}),
            (std::vector<uint32_t>{2000, 4000, 1000, 3000}));
  EXPECT_EQ(g_expansion.events.count, 0);
  EXPECT_STREQ(g_expansion.next_account_digits, "00010");
  EXPECT_EQ(con.row_text(0), std::string(80, 'x'));
}

// --- The same pass over real archives written by the engine.

class ArchiveExpansionTest : public MonthExpansionTest {
 protected:
  // The archive starts with a template member, which a listing must not count as an event.
  // new_archive is raised for this first add alone, so the saves that follow go into the same
  // archive.
  void SetUp() override {
    MonthExpansionTest::SetUp();
    ASSERT_TRUE(folder_.enter());
    std::strcpy(g_storage.archive_name, "CTEST001.CDB");
    EventRecord blank;
    std::memset(blank.bytes, ' ', sizeof blank.bytes);
    g_storage.new_archive = 1;
    ASSERT_EQ(engine_add("A0000094.MNU", Schedule{}, blank), 0);
    g_storage.new_archive = 0;
  }
  // Faults go first: a test that stops at a failed ASSERT may leave one armed, and the cleanup
  // that follows should not run into it.
  void TearDown() override {
    reset_file_faults();
    TempCleanup();
    MonthExpansionTest::TearDown();
  }

  // A failed add is thrown as exit code 99, which run_headless returns, so callers compare the
  // result with 0.
  int engine_add(const std::string& name, const Schedule& s, EventRecord& body) {
    return run_headless(con, [&] {
      g_schedule = s;
      if (archive_add(g_storage.archive_name, name, body.bytes, g_schedule).status != kArchiveOk)
        throw ExitRequest{99};
    });
  }

  // An event saved as the entry form saves it.
  void save(uint32_t account, uint16_t frequency, DayNumber start, DayNumber end, Intervals in = {}) {
    // Dates and frequency are set twice with the same values: in the record body, which is the
    // event's own content, and in the Schedule, which is handed to the engine with it.
    EventRecord r;
    std::memset(r.bytes, ' ', sizeof r.bytes);
    set_event_frequency_char(r, static_cast<uint8_t>(frequency_character(frequency)));
    set_event_account(r, account);
    set_event_date(r, start);
    set_event_end(r, end);
    Schedule s;
    s.start_day = start;
    s.frequency = frequency;
    s.start_weekday = static_cast<uint8_t>(start % 7);
    s.end_day = end;
    for (int i = 0; i < 4; ++i) s.intervals[i] = in.v[i];
    // Twelve characters of an 8.3 name, as in A0000094.MNU, plus the closing zero.
    char name[13];
    make_event_member_name(account, name);
    ASSERT_EQ(engine_add(name, s, r), 0);
  }

  int remove(uint32_t account) {
    return run_headless(con, [&] {
      // The name must be set before the delete, which takes it from g_member_name.
      set_event_member_name(account);
      archive_delete(g_storage.archive_name, g_member_name, g_schedule);
    });
  }

  testing::ScratchFolder folder_{"expansion"};  // the current folder while the test runs
};

// The accounts are saved as 3, 17, 12, so the highest is not the last. The relist flag goes from 1
// to 0 through a pass that lists the file.
TEST_F(ArchiveExpansionTest, ListsTheFileWhenRelistFlagIsSetAndExpandsItsEvents) {
  save(3, kSameDayEachWeek, dn({8, 10, 1994}), kDefaultEndDay);
  save(17, kBiWeekly, dn({8, 3, 1994}), kDefaultEndDay);
  save(12, kOnce, dn({8, 10, 1994}), dn({8, 10, 1994}));
  ASSERT_EQ(g_storage.relist_flag, 1);  // set by every add
  ASSERT_EQ(pass(8, 1994), 0);
  EXPECT_EQ(g_storage.relist_flag, 0);
  EXPECT_EQ(g_client_array.count, 3u);  // the template is no event
  EXPECT_EQ(days_of(3), (std::vector<int>{10, 17, 24, 31}));
  EXPECT_EQ(days_of(17), (std::vector<int>{3, 17, 31}));
  EXPECT_EQ(days_of(12), (std::vector<int>{10}));
  EXPECT_STREQ(g_expansion.next_account_digits, "00018");

  // Each shadow's position opens its own event with one positioned read.
  for (int i = 0; i < g_expansion.events.count; ++i) {
    const EventEntry& e = g_expansion.events.entries[i];
    EventRecord r;
    const int code = run_headless(con, [&] {
      set_event_member_name(e.account);
      if (archive_extract(g_storage.archive_name, g_member_name, e.archive_position, r.bytes, kEventRecordSize,
                          g_schedule)
              .status != kArchiveOk)
        throw ExitRequest{98};
    });
    ASSERT_EQ(code, 0) << i;
    // The account is read from the extracted body, so a match shows that the stored position led
    // to the right event and not merely to a readable one.
    uint32_t account = 0;
    EXPECT_TRUE(event_account(r, account));
    EXPECT_EQ(account, e.account);
  }
}

TEST_F(ArchiveExpansionTest, AChangedOrDeletedEventIsSeenAfterTheRelist) {
  save(1, kSameDayEachWeek, dn({8, 3, 1994}), kDefaultEndDay);
  save(2, kOnce, dn({8, 5, 1994}), dn({8, 5, 1994}));
  ASSERT_EQ(pass(8, 1994), 0);
  EXPECT_EQ(days_of(1), (std::vector<int>{3, 10, 17, 24, 31}));

  // A pass without RelistFlag works on the array as it is.
  save(1, kOnce, dn({8, 20, 1994}), dn({8, 20, 1994}));
  // The save has just raised the flag; lowering it by hand keeps the pass on the old array, which
  // still has the weekly event.
  g_storage.relist_flag = 0;
  ASSERT_EQ(pass(8, 1994), 0);
  EXPECT_EQ(days_of(1), (std::vector<int>{3, 10, 17, 24, 31}));

  // With it, the replaced event is listed once, as the last entry.
  g_storage.relist_flag = 1;
  ASSERT_EQ(pass(8, 1994), 0);
  EXPECT_EQ(days_of(1), (std::vector<int>{20}));
  EXPECT_EQ(g_client_array.count, 2u);
  EXPECT_EQ(g_expansion.events.entries[g_expansion.events.count - 1].account, 1u);

  // The flag is not raised by hand this time: the delete itself has to leave it set, or the next
  // pass would still show account 2.
  ASSERT_EQ(remove(2), 0);
  ASSERT_EQ(pass(8, 1994), 0);
  EXPECT_EQ(days_of(2), (std::vector<int>{}));
  EXPECT_EQ(g_expansion.events.count, 1);
  EXPECT_STREQ(g_expansion.next_account_digits, "00002");
}

// A listing that fails must leave relist_flag at 1. If it were lowered, the next pass would work
// on an array that was never properly read, and the events would stay away.
TEST_F(ArchiveExpansionTest, AFailedListingIsTriedAgainByTheNextPass) {
  save(4, kSameDayEachWeek, dn({8, 3, 1994}), kDefaultEndDay);
  g_file_faults = FileFaults{};
  g_file_faults.read_error_at = 1;
  int status = -1;
  g_expansion.displayed_month = 8;
  g_expansion.displayed_year = 1994;
  // pass() is not used here because the status returned by load_month_occurrences() is wanted, so
  // month, year and mode are set by hand.
  g_expansion.pass_mode = kMonthMode;
  ASSERT_EQ(run_headless(con, [&] { status = load_month_occurrences(); }), 0);
  reset_file_faults();
  EXPECT_EQ(status, kArchiveReadError);
  EXPECT_EQ(g_expansion.list_status, kArchiveReadError);
  EXPECT_EQ(g_storage.relist_flag, 1);
  EXPECT_EQ(g_expansion.events.count, 0);

  ASSERT_EQ(pass(8, 1994), 0);
  EXPECT_EQ(g_expansion.list_status, 0);
  EXPECT_EQ(g_storage.relist_flag, 0);
  EXPECT_EQ(days_of(4), (std::vector<int>{3, 10, 17, 24, 31}));
}

// Event 101 falls on the 17th, the very day whose numbering is compared. As the 501st shadow it is
// dropped, so the day keeps its 100 entries, numbered 1 to 100 as before.
TEST_F(ArchiveExpansionTest, TheLimitHoldsForAFileAndOrdinalsSurviveARelist) {
  for (uint32_t account = 1; account <= 100; ++account)
    save(account, kSameDayEachWeek, dn({8, 3, 1994}), kDefaultEndDay);
  ASSERT_EQ(pass(8, 1994), 0);
  EXPECT_EQ(g_expansion.events.count, 500);
  EXPECT_FALSE(g_expansion.overflow);
  const auto wednesday = numbered_day(8, 1994, 17);
  ASSERT_EQ(wednesday.size(), 100u);
  EXPECT_EQ(wednesday.front(), (std::pair<uint32_t, int>{1, 1}));
  EXPECT_EQ(wednesday.back(), (std::pair<uint32_t, int>{100, 100}));

  save(101, kOnce, dn({8, 17, 1994}), dn({8, 17, 1994}));
  // An event from 1990 has no shadow in August 1994 but still raises the next account number to
  // 301.
  save(300, kOnce, dn({3, 1, 1990}), dn({3, 1, 1990}));
  con.key(kKeyEnter);
  ASSERT_EQ(pass(8, 1994), 0);
  EXPECT_TRUE(con.script_empty());
  EXPECT_TRUE(g_expansion.overflow);
  EXPECT_EQ(g_expansion.events.count, 500);
  EXPECT_EQ(days_of(101), (std::vector<int>{}));
  EXPECT_STREQ(g_expansion.next_account_digits, "00301");

  // Away and back with the file relisted in between: the same numbering.
  ASSERT_EQ(pass(9, 1994), 0);
  EXPECT_FALSE(g_expansion.overflow);
  g_storage.relist_flag = 1;
  con.key(kKeyEnter);  // the box again: August still has its 501st shadow
  ASSERT_EQ(pass(8, 1994), 0);
  EXPECT_TRUE(con.script_empty());
  EXPECT_EQ(numbered_day(8, 1994, 17), wednesday);
}

}  // namespace
}  // namespace kelmor
