// Keys, wait_key_or_click, delay and the time of day, on the headless console.
#include <gtest/gtest.h>

#include <string>

#include "tests/ui/screen_fixture.h"
#include "ui/input.h"

namespace kelmor {
namespace {

using testing::ScreenTest;

TEST_F(ScreenTest, KeyPeekLeavesTheKeyAndKeyGetRemovesIt) {
  con.keys({kKeyF6, 'a'});
  EXPECT_EQ(key_peek(), kKeyF6);
  EXPECT_EQ(key_peek(), kKeyF6);
  EXPECT_EQ(key_get(), kKeyF6);
  EXPECT_EQ(key_get(), 'a');
  EXPECT_EQ(key_peek(), 0);
}

TEST_F(ScreenTest, KeyGetNeverReturnsTheNullCode) {
  con.keys({0x0000, 'z'});
  EXPECT_EQ(key_get(), 'z');
}

TEST_F(ScreenTest, KeyFlushRemovesEveryPendingKey) {
  con.keys({'a', 'b', kKeyEnter});
  key_flush();
  EXPECT_EQ(key_peek(), 0);
  EXPECT_TRUE(con.script_empty());
}

TEST_F(ScreenTest, KeyFlushStopsAtAMouseEventThatCameAfterTheKeys) {
  mouse_init(false);
  con.keys({'a', 'b'}).mouse(kMouseMoved, 3, 4).key('c');
  key_flush();
  EXPECT_EQ(key_get(), 'c');
  EXPECT_EQ(g_mouse.col, 3);
}

TEST_F(ScreenTest, WaitKeyOrClickDropsAKeyTypedBeforeTheCall) {
  // The mouse movement separates what was typed before the call from what came after.
  con.key('a').mouse(kMouseMoved, 1, 1).key('b');
  EXPECT_EQ(wait_key_or_click(), 'b');
  EXPECT_TRUE(con.script_empty());
}

TEST_F(ScreenTest, WaitKeyOrClickReturnsZeroForAClickAndClearsLeftDown) {
  ASSERT_EQ(mouse_init(false), 1);
  con.key('a').mouse(kMouseMoved, 0, 0).mouse(kMouseLeftPress, 10, 5).key('b');
  EXPECT_EQ(wait_key_or_click(), 0);
  EXPECT_EQ(g_mouse.left_down, 0);
  EXPECT_EQ(g_mouse.left_press_col, 10);
  EXPECT_EQ(g_mouse.left_press_row, 5);
  EXPECT_EQ(key_get(), 'b');  // the key after the click is still there
}

TEST_F(ScreenTest, WaitKeyOrClickIgnoresAPressMadeBeforeTheCall) {
  ASSERT_EQ(mouse_init(false), 1);
  g_mouse.left_down = 1;  // an earlier press nobody consumed
  // The first movement ends the flush; the second comes in while waiting, before the key.
  con.mouse(kMouseMoved, 2, 2).mouse(kMouseMoved, 3, 3).key(kKeyEsc);
  EXPECT_EQ(wait_key_or_click(), kKeyEsc);
}

TEST_F(ScreenTest, WaitKeyOrClickWithOnlyAnEarlierKeyKeepsWaiting) {
  // Nothing left to wait for: the headless run ends instead of spinning.
  con.key('a');
  int code = run_headless(con, [] { wait_key_or_click(); });
  EXPECT_EQ(code, kScriptEnded);
}

TEST_F(ScreenTest, WaitKeyOrClickWithoutAMouseWaitsForAKey) {
  con.set_mouse_present(false);
  EXPECT_EQ(mouse_init(true), 0);
  con.mouse(kMouseLeftPress, 3, 3).key(kKeyF3);
  EXPECT_EQ(wait_key_or_click(), kKeyF3);
}

TEST_F(ScreenTest, DelayAcrossMidnightEndsOnTime) {
  con.set_clock({3, 31, 12, 2026}, {23, 59, 59, 80});
  delay(50);
  TimeOfDay t = con.time_of_day();
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(t.minute, 0);
  EXPECT_EQ(t.second, 0);
  EXPECT_EQ(t.hundredth, 30);
  EXPECT_EQ(con.now(), 50u);
}

TEST_F(ScreenTest, DelayZeroReturnsAtOnce) {
  delay(0);
  EXPECT_EQ(con.now(), 0u);
}

TEST_F(ScreenTest, DelayTakesItsFullLengthAndKeepsTypedKeys) {
  con.key('k');
  delay(65535);
  EXPECT_EQ(con.now(), 65535u);
  EXPECT_EQ(key_get(), 'k');
}

TEST_F(ScreenTest, TimeNowGivesTwoDigitHoursAndMinutesAndFillsTheClock) {
  struct Case {
    TimeOfDay time;
    const char* text;
  } cases[] = {
      {{9, 5, 7, 42}, "09:05"},
      {{0, 0, 0, 0}, "00:00"},
      {{23, 59, 59, 99}, "23:59"},
      {{12, 30, 0, 1}, "12:30"},
  };
  for (const Case& c : cases) {
    HeadlessConsole fresh;
    fresh.set_clock({}, c.time);
    set_console(&fresh);
    EXPECT_EQ(std::string(time_now()), c.text);
    EXPECT_EQ(g_clock.hour, c.time.hour);
    EXPECT_EQ(g_clock.minute, c.time.minute);
    EXPECT_EQ(g_clock.second, c.time.second);
    EXPECT_EQ(g_clock.hundredth, c.time.hundredth);
  }
}

}  // namespace
}  // namespace kelmor
