// The date kelmor-arc works from (a pinned KELMOR_TODAY or the clock) and the zone name.
#include "platform/wall_clock.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace kelmor {
namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedVariable {
 public:
  // The old value is copied before the change, because setenv may invalidate the pointer getenv
  // returned. A null `value` unsets the variable for the test.
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~ScopedVariable() {
    if (had_) ::setenv(name_, old_.c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive this object; the tests pass literals.
  const char* name_;
  std::string old_;
  // Tells a variable that was unset from one set to "", so that the destructor unsets the first
  // and restores the second.
  bool had_ = false;
};

bool same(const CalendarDate& a, const CalendarDate& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.weekday == b.weekday;
}

TEST(WallClock, KelmorTodayPinsTheDateOnlyWhenItIsARealDate) {
  {
    ScopedVariable pin("KELMOR_TODAY", "2024-02-29");
    const CalendarDate d = arc_today();
    EXPECT_EQ(d.year, 2024);
    EXPECT_EQ(d.month, 2);
    EXPECT_EQ(d.day, 29);
    EXPECT_EQ(d.weekday, 4);  // a Thursday
  }
  // Days that don't exist, a month 13, a missing digit, trailing text, nothing and a word: each
  // must fall back to the clock's date.
  for (const char* bad : {"2023-02-29", "2024-04-31", "2024-13-01", "2024-1-01", "2024-01-01x", "", "yesterday"}) {
    ScopedVariable pin("KELMOR_TODAY", bad);
    const CalendarDate before = local_date_now();
    const CalendarDate d = arc_today();
    // Across midnight the clock may move on between the two reads.
    EXPECT_TRUE(same(d, before) || same(d, local_date_now())) << bad;
  }
}

TEST(WallClock, TheUtcClockGivesAPlausibleTime) {
  const UtcTime t = utc_now();
  EXPECT_GE(t.year, 2024);
  EXPECT_TRUE(t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31);
  EXPECT_TRUE(t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 && t.second >= 0 && t.second < 60);
}

TEST(WallClock, TheZoneNameComesFromTzWhenTheDatabaseHoldsIt) {
  // Without the database no zone name could be confirmed, so the test is skipped instead of
  // failing.
  if (::access("/usr/share/zoneinfo/Europe/Berlin", R_OK) != 0) GTEST_SKIP() << "no time zone database (tzdata)";
  {
    ScopedVariable tz("TZ", "Europe/Berlin");
    EXPECT_EQ(local_time_zone_name(), "Europe/Berlin");
  }
  {
    // A leading colon is allowed in TZ and must not appear in the name.
    ScopedVariable tz("TZ", ":America/New_York");
    EXPECT_EQ(local_time_zone_name(), "America/New_York");
  }
  // A POSIX rule, a path leading out of the database, an absolute path and an unknown zone all
  // have to give an empty name.
  for (const char* rule : {"CET-1CEST,M3.5.0,M10.5.0/3", "../../etc/passwd", "/etc/localtime", "Nowhere/Land"}) {
    ScopedVariable tz("TZ", rule);
    EXPECT_EQ(local_time_zone_name(), "") << rule;
  }
}

}  // namespace
}  // namespace kelmor
