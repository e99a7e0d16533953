// DayNumber conversions: the pinned dates, the validity rule and full round trips.
#include "calendar/day_number.h"

#include <gtest/gtest.h>

namespace kelmor {
namespace {

struct DateCase {
  int month, day, year;
  // Zero means the date must be refused. Valid dates start at 1, so 0 can't be mistaken for a day.
  DayNumber expected;
  const char* what;
};

TEST(DayNumber, ConvertsPinnedDatesAndRejectsInvalidOnes) {
  const DateCase cases[] = {
      {1, 1, 1900, 1, "first day"},
      {9, 15, 1994, 34591, "a Thursday in 1994"},
      {2, 29, 1900, 0, "1900 is not a leap year"},
      {2, 29, 2000, 36584, "2000 is a leap year"},
      {2, 29, 2066, 0, "2066 is a common year"},
      {12, 31, 2065, 60631, "end day of older members"},
      {12, 31, 2066, 60996, "default end date"},
      {12, 31, 2077, 65014, "last representable date"},
      {1, 1, 2078, 0, "after the range"},
      {12, 31, 1899, 0, "before the range"},
      {5, 0, 1994, 0, "day 0"},
      {4, 31, 1994, 0, "31 April"},
      {2, 30, 2000, 0, "30 February"},
      {0, 10, 1994, 0, "month 0"},
      {13, 1, 1994, 0, "month 13"},
      {1, 32, 1994, 0, "day 32"},
  };
  for (const DateCase& c : cases)
    EXPECT_EQ(date_to_day_number(c.month, c.day, c.year), c.expected) << c.what;
}

// A row's start is the number of days before 1 January of its year, so a day number is that start
// plus the day of the year. For 29 February 2000 this gives 36524 + 60 = 36584.
TEST(DayNumber, YearTableMatchesSampleRowsAndEndsWithTerminator) {
  EXPECT_EQ(kYearTable[0].start, 0);
  EXPECT_EQ(kYearTable[1].start, 365);
  EXPECT_EQ(kYearTable[4].start, 1460);
  // 1904 is a leap year, so this step is 366 days (1460 to 1826).
  EXPECT_EQ(kYearTable[5].start, 1826);
  EXPECT_EQ(kYearTable[2000 - 1900].start, 36524);
  EXPECT_EQ(kYearTable[2077 - 1900].start, 64649);
  EXPECT_EQ(kYearTable[2077 - 1900].year, 2077);
  EXPECT_EQ(kYearTable[kYearTableSize - 1].year, 0);
  EXPECT_EQ(kYearTable[kYearTableSize - 1].start, 0);
}

TEST(DayNumber, FirstDayIsAMondayAndPinnedThursdayConvertsBack) {
  // The weekday starts at -1 because 0 is a real result, Sunday; an output left unset would then
  // fail the check.
  int m = 0, d = 0, y = 0, w = -1;
  day_number_to_date(1, m, d, y, w);
  EXPECT_EQ(m, 1);
  EXPECT_EQ(d, 1);
  EXPECT_EQ(y, 1900);
  EXPECT_EQ(w, 1);
  // Weekdays follow the day number modulo 7: 34591 = 7 * 4941 + 4, a Thursday.
  day_number_to_date(34591, m, d, y, w);
  EXPECT_EQ(m, 9);
  EXPECT_EQ(d, 15);
  EXPECT_EQ(y, 1994);
  EXPECT_EQ(w, 4);
}

TEST(DayNumber, LastDayOfEachYearConvertsBackToThirtyFirstDecember) {
  for (int year = 1900; year <= 2077; ++year) {
    int m = 0, d = 0, y = 0, w = 0;
    // is_leap_year returns 0 or 1 and is added as the extra day: 1904 gives 1460 + 365 + 1 = 1826.
    DayNumber last = static_cast<DayNumber>(kYearTable[year - 1900].start + 365 + is_leap_year(year));
    day_number_to_date(last, m, d, y, w);
    EXPECT_EQ(y, year);
    EXPECT_EQ(m, 12) << year;
    EXPECT_EQ(d, 31) << year;
  }
}

TEST(DayNumber, EveryDateFrom1900To2077RoundTripsAndNumbersAreConsecutive) {
  // Starting from 0 forces the first date to be number 1, and each later one must be exactly one
  // higher, so gaps and duplicates both fail.
  DayNumber previous = 0;
  int weekday = 1;  // 1 January 1900 is a Monday
  for (int year = 1900; year <= 2077; ++year) {
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= days_in_month(year, month); ++day) {
        DayNumber n = date_to_day_number(month, day, year);
        ASSERT_EQ(n, previous + 1) << month << "/" << day << "/" << year;
        int m = 0, d = 0, y = 0, w = -1;
        day_number_to_date(n, m, d, y, w);
        ASSERT_EQ(m, month);
        ASSERT_EQ(d, day);
        ASSERT_EQ(y, year);
        ASSERT_EQ(w, weekday) << n;
        // Saturday, 6, wraps to Sunday, 0.
        weekday = (weekday + 1) % 7;
        previous = n;
      }
    }
  }
  EXPECT_EQ(previous, kLastDayNumber);
}

TEST(DayNumber, DaysInMonthFollowsTheGregorianRule) {
  EXPECT_EQ(days_in_month(1900, 2), 28);
  EXPECT_EQ(days_in_month(1996, 2), 29);
  EXPECT_EQ(days_in_month(2000, 2), 29);
  EXPECT_EQ(days_in_month(2001, 4), 30);
  EXPECT_EQ(days_in_month(2001, 12), 31);
  // Both years lie beyond the table, so the leap rule must hold without it: 2100 divides by 100
  // but not by 400, while 2400 divides by 400.
  EXPECT_EQ(is_leap_year(2100), 0);
  EXPECT_EQ(is_leap_year(2400), 1);
}

TEST(DayNumber, OutOfRangeValuesYieldNoDateAndThePlaceholderWeekday) {
  // 65015 is one past the last valid number, 65014.
  for (DayNumber n : {DayNumber{0}, DayNumber{65015}, DayNumber{65535}}) {
    // The nines differ from every expected result, so outputs left untouched would fail.
    int m = 9, d = 9, y = 9, w = 9;
    day_number_to_date(n, m, d, y, w);
    EXPECT_EQ(y, 0) << n;
    EXPECT_EQ(m, 0) << n;
    EXPECT_EQ(d, 0) << n;
    EXPECT_EQ(w, 7) << n;
  }
}

}  // namespace
}  // namespace kelmor
