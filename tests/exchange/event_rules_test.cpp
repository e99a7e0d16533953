// The rules against day lists: the range constants, the RRULE of each rule, and which
// schedule a list of days becomes when several would do.
#include "exchange/event_rules.h"

#include <gtest/gtest.h>

#include "calendar/event_record.h"
#include "exchange/kelmor_properties.h"

namespace kelmor {
namespace {

// Month comes first, then day, then year, so `day(8, 1, 1994)` is 1 August 1994.
DayNumber day(int month, int d, int year) { return date_to_day_number(month, d, year); }

// The weekday comes from the day number itself, so start day and weekday can't disagree: 1 August
// 1994, a Monday, gives 1. Only the first interval slot is filled; a test that needs the others
// sets them on the result.
Schedule schedule(uint16_t code, DayNumber start, DayNumber end, uint16_t interval = 0) {
  Schedule s;
  s.frequency = code;
  s.start_day = start;
  s.start_weekday = static_cast<uint8_t>(start % 7);
  s.end_day = end;
  s.intervals[0] = interval;
  return s;
}

// Ties the two constants to calendar dates, both ends included; the day list tests below pass them
// as the bounds of their comparison.
TEST(EventRules, TheShownRangeIs1980To2066) {
  EXPECT_EQ(kFirstShownDay, day(1, 1, 1980));
  EXPECT_EQ(kLastShownDay, day(12, 31, 2066));
}

TEST(EventRules, EachRuleHasItsRecurrence) {
  struct Case {
    Schedule s;
    DayNumber dtstart;
    const char* rrule;
    DayNumber until;
  };
  // The number in BYDAY follows from the day of the month: 15 September 1994 is the third
  // Thursday, so 3TH, and 30 January 1995 the fifth Monday, so 5MO. In the Fixed interval case 15
  // January plus 90 days is exactly 15 April, the end, so `until` is the day before and that
  // occurrence drops out.
  const Case cases[] = {
      {schedule(kOnce, day(9, 15, 1994), day(9, 15, 1994)), day(9, 15, 1994), "", day(9, 15, 1994)},
      {schedule(kSameDateEachYear, day(2, 29, 2000), kDefaultEndDay), day(2, 29, 2000), "FREQ=YEARLY", kDefaultEndDay},
      {schedule(kSameDayEachMonth, day(9, 15, 1994), kDefaultEndDay), day(9, 15, 1994), "FREQ=MONTHLY;BYDAY=3TH", kDefaultEndDay},
      {schedule(kSameDayEachMonth, day(1, 30, 1995), kDefaultEndDay), day(1, 30, 1995), "FREQ=MONTHLY;BYDAY=5MO", kDefaultEndDay},
      {schedule(kSameDateEachMonth, day(1, 31, 1995), day(3, 31, 1995)), day(1, 31, 1995), "FREQ=MONTHLY", day(3, 31, 1995)},
      // The start is no last Tuesday: DTSTART moves to the first that is.
      {schedule(kLastDayOfMonth, day(10, 4, 1994), kDefaultEndDay), day(10, 25, 1994), "FREQ=MONTHLY;BYDAY=-1TU", kDefaultEndDay},
      {schedule(kSameDayEachWeek, day(8, 10, 1994), kDefaultEndDay), day(8, 10, 1994), "FREQ=WEEKLY", kDefaultEndDay},
      {schedule(kBiWeekly, day(8, 3, 1994), kDefaultEndDay), day(8, 3, 1994), "FREQ=WEEKLY;INTERVAL=2", kDefaultEndDay},
      {schedule(kQuarterly, day(1, 31, 1995), kDefaultEndDay), day(1, 31, 1995), "FREQ=MONTHLY;INTERVAL=3;BYMONTHDAY=31", kDefaultEndDay},
      // Fixed interval days never show on the end itself.
      {schedule(kFixedInterval, day(1, 15, 1995), day(4, 15, 1995), 90), day(1, 15, 1995), "FREQ=DAILY;INTERVAL=90", day(4, 14, 1995)},
  };
  for (const Case& c : cases) {
    const IcalRecurrence r = ical_recurrence(c.s);
    EXPECT_EQ(r.dtstart, c.dtstart) << c.rrule;
    EXPECT_EQ(r.rrule, c.rrule);
    EXPECT_EQ(r.until, c.until) << c.rrule;
    // These rules are carried by DTSTART and the RRULE alone; extra days are for Multi interval
    // days, checked next.
    EXPECT_TRUE(r.extra_days.empty());
  }
  // Each interval counts from the start day, not from the previous one: 1 August plus 15 is the
  // 16th, plus 30 the 31st. The slots needn't be in ascending order, and slot 2, left at 0, adds
  // no day.
  Schedule multi = schedule(kMultiInterval, day(8, 1, 1994), day(9, 1, 1994), 45);
  multi.intervals[1] = 15;
  multi.intervals[3] = 30;
  const IcalRecurrence r = ical_recurrence(multi);
  EXPECT_EQ(r.rrule, "");
  EXPECT_EQ(r.extra_days, (std::vector<DayNumber>{day(8, 16, 1994), day(8, 31, 1994)}));  // 45 is past the end
}

TEST(EventRules, DaysBecomeTheFirstRuleThatGivesExactlyThem) {
  struct Case {
    const char* what;
    std::vector<DayNumber> days;
    bool open_ended;
    uint16_t code;
    DayNumber end;
    uint16_t interval;
  };
  const DayNumber s = day(1, 3, 2024);  // a Wednesday
  // Several rules could give the same days, so the order of preference shows here: 14 days apart
  // becomes BiWeekly, not a Fixed interval of 14. The Fixed interval case ends at `s + 21`, one
  // past its last day, because that rule leaves out its end. The same two days, `s` and `s + 7`,
  // are weekly when closed but a Multi interval day when open ended.
  const Case cases[] = {
      {"one day", {s}, false, kOnce, s, 0},
      {"a week apart", {s, DayNumber(s + 7)}, false, kSameDayEachWeek, DayNumber(s + 7), 0},
      {"two weeks apart", {s, DayNumber(s + 14)}, false, kBiWeekly, DayNumber(s + 14), 0},
      {"ten days apart", {s, DayNumber(s + 10), DayNumber(s + 20)}, false, kFixedInterval, DayNumber(s + 21), 10},
      {"irregular", {s, DayNumber(s + 1), DayNumber(s + 5)}, false, kMultiInterval, kDefaultEndDay, 1},
      // Only two days of an endless rule lie in the shown range: they are all KELMOR can show.
      {"open weekly", {s, DayNumber(s + 7)}, true, kMultiInterval, kDefaultEndDay, 7},
  };
  for (const Case& c : cases) {
    Schedule out;
    const bool found = schedule_for_days(c.days, c.open_ended, out);
    EXPECT_EQ(found, c.code != 0) << c.what;
    if (!found) continue;
    EXPECT_EQ(out.frequency, c.code) << c.what;
    EXPECT_EQ(out.start_day, s) << c.what;
    EXPECT_EQ(out.end_day, c.end) << c.what;
    EXPECT_EQ(out.intervals[0], c.interval) << c.what;
  }
  // Six irregular days fit no rule.
  Schedule out;
  // A Multi interval day holds its start and four intervals, five days at most; the offsets 1, 2,
  // 4, 8 and 9 would need a fifth interval.
  EXPECT_FALSE(schedule_for_days({s, DayNumber(s + 1), DayNumber(s + 2), DayNumber(s + 4), DayNumber(s + 8),
                                  DayNumber(s + 9)},
                                 false, out));
}

TEST(EventRules, DayListsMustMatchExactly) {
  // The weekly rule includes its end, so 3 to 24 January gives four days.
  const Schedule weekly = schedule(kSameDayEachWeek, day(1, 3, 2024), day(1, 24, 2024));
  const std::vector<DayNumber> days = {day(1, 3, 2024), day(1, 10, 2024), day(1, 17, 2024), day(1, 24, 2024)};
  EXPECT_TRUE(kelmor_days_are(weekly, days, kFirstShownDay, kLastShownDay));
  // Leaves out each day in turn, so a gap at the front, in the middle or at the back must be
  // noticed.
  for (size_t drop = 0; drop < days.size(); ++drop) {
    std::vector<DayNumber> fewer = days;
    fewer.erase(fewer.begin() + static_cast<long>(drop));
    EXPECT_FALSE(kelmor_days_are(weekly, fewer, kFirstShownDay, kLastShownDay)) << drop;
  }
  std::vector<DayNumber> more = days;
  more.push_back(day(1, 31, 2024));
  EXPECT_FALSE(kelmor_days_are(weekly, more, kFirstShownDay, kLastShownDay));
  // Starts again from the exact list, so that the early day is the only difference; inserting it
  // at the front keeps the days ascending.
  more = days;
  more.insert(more.begin(), day(12, 27, 2023));
  EXPECT_FALSE(kelmor_days_are(weekly, more, kFirstShownDay, kLastShownDay));
  // Start and end are the same day and a Fixed interval leaves out its end, so no day remains,
  // which is returned as 0.
  EXPECT_EQ(first_kelmor_day(schedule(kFixedInterval, day(1, 3, 2024), day(1, 3, 2024), 5)), 0);
}

// The X-KELMOR values carry no comma and no semicolon: a server that rewrites them as
// TEXT would cut them there.
TEST(KelmorProperties, ReadBackAndHoldNoCommaOrSemicolon) {
  KelmorRule rule;
  rule.schedule = schedule(kMultiInterval, day(8, 1, 1994), 65535, 15);
  rule.schedule.intervals[3] = 123;
  rule.frequency_char = 'A';
  rule.date_fields[0] = 1;
  rule.date_fields[3] = 1994;
  rule.added = 1;
  const std::string text = format_kelmor_rule(rule);
  // START is written as a date but END as the plain day number, and CHAR is the character code in
  // hexadecimal, 41 for 'A'. Unset intervals and date fields are written as 0, so each value keeps
  // its position.
  EXPECT_EQ(text, "CODE=10 START=19940801 WEEKDAY=1 END=65535 INTERVALS=15.0.0.123 CHAR=41 DATE=1.0.0.1994 ADDED=1");
  KelmorRule back;
  ASSERT_TRUE(parse_kelmor_rule(text, back));
  EXPECT_EQ(back.schedule, rule.schedule);
  EXPECT_EQ(back.frequency_char, 'A');
  EXPECT_EQ(back.date_fields[3], 1994);
  EXPECT_FALSE(parse_kelmor_rule("CODE=10 START=19940801", back));  // fields missing
  // Cuts the text inside the interval list, after `INTERVALS=15`; a partial list must be refused,
  // not filled up with zeros.
  EXPECT_FALSE(parse_kelmor_rule(text.substr(0, text.find('.')), back));
  std::string base;
  int slot = 0;
  ASSERT_TRUE(parse_kelmor_series(format_kelmor_series("KELMOR-CEVENT01-00012", 3), base, slot));
  EXPECT_EQ(base, "KELMOR-CEVENT01-00012");
  EXPECT_EQ(slot, 3);
  EXPECT_FALSE(parse_kelmor_series("SLOT=5 BASE=x", base, slot));
}

}  // namespace
}  // namespace kelmor
