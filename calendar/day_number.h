// Calendar dates as DayNumbers: day 1 is Monday 1 January 1900, 65014 is 31 December 2077,
// 0 means no date. Dates exist as month/day/year only at the edges; arithmetic and
// comparisons work on DayNumbers. No clock, no time zone, no allocation here.
#pragma once

#include <array>
#include <cstdint>

namespace kelmor {

using DayNumber = uint16_t;

constexpr int kFirstYear = 1900;
constexpr int kLastYear = 2077;
constexpr DayNumber kLastDayNumber = 65014;  // 31 December 2077

// One row per year 1900..2077, then the terminator {0, 0}. `start` is the DayNumber of
// 31 December of the year before (0 for 1900).
struct YearEntry {
  uint16_t start;
  uint16_t year;
};
constexpr int kYearTableSize = kLastYear - kFirstYear + 2;

// The table follows from the Gregorian rule, so it is computed at compile time
// rather than typed in.
constexpr std::array<YearEntry, kYearTableSize> build_year_table() {
  std::array<YearEntry, kYearTableSize> t{};
  unsigned start = 0;
  for (int y = kFirstYear; y <= kLastYear; ++y) {
    t[y - kFirstYear] = YearEntry{static_cast<uint16_t>(start), static_cast<uint16_t>(y)};
    start += ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0) ? 366 : 365;
  }
  t[kYearTableSize - 1] = YearEntry{0, 0};
  return t;
}
inline constexpr std::array<YearEntry, kYearTableSize> kYearTable = build_year_table();

int is_leap_year(int year);
// Only defined for month 1..12.
int days_in_month(int year, int month);
// 0 when the date is not valid or lies outside 1900..2077.
DayNumber date_to_day_number(int month, int day, int year);
// For d in 1..65014. For 0 or larger values it yields 0/0/0 with weekday 7, so that a
// caller that forgot to test for "no date" shows no date rather than garbage; 7 is no
// weekday, so test for it before indexing a table of day names.
void day_number_to_date(DayNumber d, int& month, int& day, int& year, int& weekday);

inline int weekday_of(DayNumber d) { return d % 7; }

}  // namespace kelmor
