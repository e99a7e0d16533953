// DayNumber conversions over the year table; see day_number.h.
#include "calendar/day_number.h"

namespace kelmor {
namespace {

// 1900 is not a leap year but 1904 is, so 1904 starts after 4 * 365 = 1460 days and 1905 after
// 1460 + 366 = 1826.
static_assert(kYearTable[0].start == 0 && kYearTable[1].start == 365 && kYearTable[4].start == 1460);
static_assert(kYearTable[5].start == 1826 && kYearTable[100].start == 36524 &&
              kYearTable[177].start == 64649);

constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

}  // namespace

int is_leap_year(int year) { return ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0) ? 1 : 0; }

int days_in_month(int year, int month) {
  if (month == 2) return 28 + is_leap_year(year);
  return kMonthDays[month - 1];
}

DayNumber date_to_day_number(int month, int day, int year) {
  // The month is tested here because days_in_month would otherwise index outside its table.
  if (year < kFirstYear || year > kLastYear || month < 1 || month > 12 || day < 1) return 0;
  if (day > days_in_month(year, month)) return 0;
  unsigned d = kYearTable[year - kFirstYear].start;
  for (int m = 1; m < month; ++m) d += days_in_month(year, m);
  return static_cast<DayNumber>(d + day);
}

void day_number_to_date(DayNumber d, int& month, int& day, int& year, int& weekday) {
  if (d == 0 || d > kLastDayNumber) {
    // No date: zero parts and the weekday placeholder 7, so no name table is indexed.
    month = day = year = 0;
    weekday = 7;
    return;
  }
  // Day 1 is a Monday, so 0 stands for Sunday and 6 for Saturday.
  weekday = d % 7;
  // Stops at the first year starting on or after d, then steps back one. Day 365 stops at 1901 and
  // stays 31 December 1900; d is at least 1, so i - 1 is never negative.
  int i = 0;
  while (kYearTable[i].year != 0 && kYearTable[i].start < d) ++i;
  const YearEntry& entry = kYearTable[i - 1];
  year = entry.year;
  int doy = d - entry.start;
  month = 1;
  while (days_in_month(year, month) < doy) {
    doy -= days_in_month(year, month);
    ++month;
  }
  day = doy;
}

}  // namespace kelmor
