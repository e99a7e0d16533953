// The month view as a terminal shows it, with highlighted days next to plain ones and the
// blinking current day among them: a year of paging, day steps, year steps and the help
// page, rendered at every show in 16, 8 and no colours and read back through the
// test-side terminal (tests/platform/screen_watch.h).
#include <gtest/gtest.h>

#include "tests/calendar/calendar_screen_fixture.h"
#include "tests/platform/screen_watch.h"

namespace kelmor::testing {
namespace {

using MonthViewScreensTest = CalendarScreenTest;

TEST_F(MonthViewScreensTest, EveryPictureOfAYearOfPagingIsTheOneItsCellsAskFor) {
  make_event_file();
  save(1, kSameDayEachWeek, dn({1, 3, 2022}), kDefaultEndDay, "Mondays");
  save(2, kSameDayEachWeek, dn({1, 5, 2022}), dn({6, 30, 2022}), "Wednesdays until June");
  save(3, kSameDateEachMonth, dn({1, 15, 2022}), kDefaultEndDay, "The 15th");
  save(4, kLastDayOfMonth, dn({1, 31, 2022}), kDefaultEndDay, "Month end");
  save(5, kOnce, dn({2, 16, 2022}), dn({2, 16, 2022}), "Once");
  save(6, kSameDateEachYear, dn({3, 17, 2022}), kDefaultEndDay, "Yearly");
  ScreenWatch watch(con);
  for (int i = 0; i < 12; ++i) con.pause().key(kKeyPgDn);
  for (uint16_t k : {kKeyRight, kKeyRight, kKeyDown, kKeyUp, kKeyLeft, kKeyPadMinus, kKeyPgUp, kKeyPgUp,
                     kKeyF1, kKeyPgDn, kKeyEsc, kKeyPadPlus})
    con.pause().key(k);
  con.pause();
  EXPECT_EQ(run_month_view({1, 15, 2022}), kScriptEnded);

  EXPECT_EQ(watch.first_difference(), "");
  EXPECT_EQ(watch.shows(), 25) << "the first picture and one per key";
  for (const char* month : {"JANUARY             2022", "JUNE                2022", "DECEMBER            2022",
                            "NOVEMBER            2021"}) {
    EXPECT_TRUE(watch.shown(month)) << month;
  }
  EXPECT_TRUE(watch.shown("Key                Function")) << "the help page";
}

}  // namespace
}  // namespace kelmor::testing
