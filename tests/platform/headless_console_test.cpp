// The headless console: scripted input, the virtual clock and text snapshots.
#include "platform/headless_console.h"

#include <gtest/gtest.h>

#include "platform/exit.h"

namespace kelmor {
namespace {

TEST(HeadlessConsole, KeyGetOnEmptyScriptEndsTheRun) {
  HeadlessConsole c;
  c.key(0x011B);
  int code = run_headless(c, [&] {
    EXPECT_EQ(console().key_get(), 0x011B);
    console().key_get();
    ADD_FAILURE() << "key_get returned on an empty script";
  });
  EXPECT_EQ(code, kScriptEnded);
}

TEST(HeadlessConsole, ExitRequestRunsHandlersNewestFirst) {
  static std::string order;
  order.clear();
  clear_exit_handlers();
  add_exit_handler([] { order += "a"; });
  add_exit_handler([] { order += "b"; });
  HeadlessConsole c;
  int code = run_headless(c, [] { program_exit(7); });
  EXPECT_EQ(code, 7);
  EXPECT_EQ(order, "ba");
}

TEST(HeadlessConsole, MouseEventsReachTheHandlerBeforeTheNextKey) {
  static int clicks = 0;
  clicks = 0;
  HeadlessConsole c;
  c.mouse_install([](uint16_t bits, int x, int y) {
    if (bits & kMouseLeftPress) clicks += 1 + (x == 16 && y == 24 ? 10 : 0);
  });
  c.mouse(kMouseLeftPress, 2, 3).key('x');
  EXPECT_EQ(c.key_peek(), 0);  // the click is delivered first
  EXPECT_EQ(clicks, 11);
  EXPECT_EQ(c.key_peek(), 'x');
}

TEST(HeadlessConsole, APauseHidesTheKeysBehindItFromOneFlush) {
  HeadlessConsole c;
  c.key('a').pause().key('b');
  EXPECT_EQ(c.key_peek(), 'a');
  c.key_get();
  EXPECT_EQ(c.key_peek(), 0);  // the pause: a flush would stop here
  EXPECT_EQ(c.key_peek(), 'b');
}

// The observer stands where the terminal backend shows the screen: not for a key_get
// that finds its key waiting, but for each wait, sleep and flush.
TEST(HeadlessConsole, TheShowObserverIsCalledWhereTheTerminalWouldShowTheScreen) {
  HeadlessConsole c;
  c.key('a').pause().key('b');
  int shows = 0;
  c.set_show_observer([&] { ++shows; });
  run_headless(c, [&] {
    console().key_get();
    EXPECT_EQ(shows, 0) << "the key was waiting";
    console().key_get();
    EXPECT_EQ(shows, 1) << "the pause made it wait";
    console().sleep(5);
    console().flush();
    EXPECT_EQ(shows, 3);
    console().idle(1);
  });
  EXPECT_EQ(shows, 4) << "the last wait, before the run ended";
}

TEST(HeadlessConsole, SleepAndAdvanceMoveTheVirtualClockOnly) {
  HeadlessConsole c;
  c.set_clock({3, 23, 12, 2026}, {23, 59, 59, 80});
  c.sleep(50);
  TimeOfDay t = c.time_of_day();
  EXPECT_EQ(t.hour * 10000 + t.minute * 100 + t.second, 0);  // 00:00:00.30
  EXPECT_EQ(t.hundredth, 30);
  c.advance(100).key('a');
  EXPECT_EQ(c.key_get(), 'a');
  EXPECT_EQ(c.now(), 150u);
}

TEST(HeadlessConsole, TextSnapshotsShowCp437Glyphs) {
  HeadlessConsole c;
  c.cells()[0] = {0xC9, 0x1F};
  c.cells()[1] = {'A', 0x70};
  c.cells()[2] = {0x00, 0x07};
  EXPECT_EQ(c.text(0, 0, 1, 3), "╔A ");
  EXPECT_EQ(c.attrs(0, 0, 1, 3, {{0x1F, 'N'}, {0x70, 'R'}}), "NR?");
}

}  // namespace
}  // namespace kelmor
