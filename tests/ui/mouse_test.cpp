// mouse_init and mouse_reset, the event handler's record keeping and double clicks,
// and the pointer being hidden while the screen is written.
#include <gtest/gtest.h>

#include <vector>

#include "platform/exit.h"
#include "tests/ui/screen_fixture.h"
#include "ui/input.h"
#include "ui/message_box.h"
#include "ui/screen.h"

namespace kelmor {
namespace {

using testing::RecordingConsole;
using testing::ScreenTest;

// Feeds the handler a left press on a cell, as the driver reports it (pixels).
void left_press(int col, int row) { mouse_event(kMouseLeftPress, col * 8, row * 8); }

TEST_F(ScreenTest, MouseInitWithoutAMouseDoesNothing) {
  con.set_mouse_present(false);
  EXPECT_EQ(mouse_init(true), 0);
  EXPECT_FALSE(g_mouse_present);
  EXPECT_EQ(con.mouse_handler(), nullptr);
  EXPECT_FALSE(con.mouse_visible());
  EXPECT_EQ(exit_handler_count(), 0);
  // Mouse operations stay silent and the record stays zero.
  mouse_show();
  mouse_goto(3, 3);
  EXPECT_FALSE(con.mouse_visible());
  con.click(5, 5).key('x');
  EXPECT_EQ(key_get(), 'x');
  EXPECT_EQ(g_mouse.left_press_col, 0);
  EXPECT_EQ(g_mouse.left_released, 0);
}

TEST_F(ScreenTest, MouseInitInstallsTheHandlerClearsTheRecordAndRegistersTheReset) {
  g_mouse.left_down = 1;
  g_mouse.left_press_col = 9;
  g_mouse.double_click = 1;
  EXPECT_EQ(mouse_init(true), 1);
  EXPECT_TRUE(g_mouse_present);
  EXPECT_EQ(con.mouse_handler(), &mouse_event);
  EXPECT_TRUE(con.mouse_visible());
  EXPECT_EQ(g_mouse.left_down, 0);
  EXPECT_EQ(g_mouse.left_press_col, 0);
  EXPECT_EQ(g_mouse.double_click, 0);
  EXPECT_EQ(exit_handler_count(), 1);
  // The exit handler is the reset: it removes the handler and the pointer.
  run_exit_handlers();
  EXPECT_EQ(con.mouse_handler(), nullptr);
  EXPECT_FALSE(con.mouse_visible());
}

TEST_F(ScreenTest, MouseInitWithoutTheShowFlagLeavesThePointerHidden) {
  EXPECT_EQ(mouse_init(false), 1);
  EXPECT_FALSE(con.mouse_visible());
  mouse_show();
  EXPECT_TRUE(con.mouse_visible());
  mouse_hide();
  EXPECT_FALSE(con.mouse_visible());
}

TEST_F(ScreenTest, MouseGotoMovesThePointerToTheCell) {
  RecordingConsole rec(con);
  set_console(&rec);
  ASSERT_EQ(mouse_init(false), 1);
  mouse_goto(10, 4);
  ASSERT_EQ(rec.moved_to.size(), 1u);
  EXPECT_EQ(rec.moved_to[0], (std::pair<int, int>{80, 32}));
}

TEST_F(ScreenTest, ScriptedClicksReachTheRecordThroughThePeek) {
  ASSERT_EQ(mouse_init(true), 1);
  con.click(12, 7).key('x');
  EXPECT_EQ(key_peek(), 0);  // the press
  EXPECT_EQ(g_mouse.left_down, 1);
  EXPECT_EQ(key_peek(), 0);  // the release
  EXPECT_EQ(g_mouse.left_down, 0);
  EXPECT_EQ(g_mouse.left_released, 1);
  EXPECT_EQ(g_mouse.left_release_col, 12);
  EXPECT_EQ(g_mouse.left_release_row, 7);
  EXPECT_EQ(key_peek(), 'x');
}

TEST_F(ScreenTest, HandlerTurnsPixelsIntoCells) {
  mouse_event(kMouseMoved, 8 * 79 + 7, 8 * 24 + 7);
  EXPECT_EQ(g_mouse.col, 79);
  EXPECT_EQ(g_mouse.row, 24);
  EXPECT_EQ(g_mouse.moved, 1);
}

TEST_F(ScreenTest, HandlerKeepsEachButtonsFacts) {
  left_press(4, 5);
  EXPECT_EQ(g_mouse.left_down, 1);
  EXPECT_EQ(g_mouse.left_released, 0);
  EXPECT_EQ(g_mouse.moved, 0);
  mouse_event(kMouseLeftRelease, 6 * 8, 7 * 8);
  EXPECT_EQ(g_mouse.left_down, 0);
  EXPECT_EQ(g_mouse.left_released, 1);
  EXPECT_EQ(g_mouse.left_release_col, 6);
  EXPECT_EQ(g_mouse.left_release_row, 7);
  EXPECT_EQ(g_mouse.left_press_col, 4);  // the press position stays

  mouse_event(kMouseRightPress, 1 * 8, 2 * 8);
  EXPECT_EQ(g_mouse.right_down, 1);
  EXPECT_EQ(g_mouse.right_released, 0);
  EXPECT_EQ(g_mouse.right_press_col, 1);
  EXPECT_EQ(g_mouse.right_press_row, 2);
  mouse_event(kMouseRightRelease, 3 * 8, 4 * 8);
  EXPECT_EQ(g_mouse.right_down, 0);
  EXPECT_EQ(g_mouse.right_released, 1);
  EXPECT_EQ(g_mouse.right_release_col, 3);
  EXPECT_EQ(g_mouse.right_release_row, 4);

  // The next left press clears left released.
  left_press(4, 5);
  EXPECT_EQ(g_mouse.left_released, 0);
  // Movement with the button held: moved and the current cell; an event without
  // movement clears moved but keeps the current cell.
  mouse_event(kMouseMoved, 20 * 8, 10 * 8);
  EXPECT_EQ(g_mouse.moved, 1);
  EXPECT_EQ(g_mouse.col, 20);
  EXPECT_EQ(g_mouse.row, 10);
  EXPECT_EQ(g_mouse.left_down, 1);
  mouse_event(kMouseLeftRelease, 20 * 8, 10 * 8);
  EXPECT_EQ(g_mouse.moved, 0);
  EXPECT_EQ(g_mouse.col, 20);
}

// Two left presses; `gap` ticks apart, on the cells given, with an optional movement
// (which may or may not return to the same cell) between them.
TEST_F(ScreenTest, DoubleClickNeedsTheSameCellWithinEighteenTicks) {
  struct Case {
    const char* what;
    int col1, row1, col2, row2;
    uint32_t gap;
    bool move_between;
    bool double_click;
  } cases[] = {
      {"10 ticks, same cell", 30, 10, 30, 10, 10, false, true},
      {"18 ticks, same cell", 30, 10, 30, 10, 18, false, true},
      {"19 ticks, same cell", 30, 10, 30, 10, 19, false, false},
      {"10 ticks, next column", 30, 10, 31, 10, 10, false, false},
      {"10 ticks, next row", 30, 10, 30, 11, 10, false, false},
      {"movement between, back on the cell", 30, 10, 30, 10, 10, true, true},
  };
  for (const Case& c : cases) {
    HeadlessConsole fresh;
    set_console(&fresh);
    g_mouse = MouseState{};
    fresh.sleep(1000);  // well away from tick 0
    uint32_t start = tick_count(fresh);
    left_press(c.col1, c.row1);
    mouse_event(kMouseLeftRelease, c.col1 * 8, c.row1 * 8);
    uint64_t at = ((start + c.gap) * 1000ull + 181) / 182;
    if (c.move_between) {
      mouse_event(kMouseMoved, 50 * 8, 20 * 8);
      mouse_event(kMouseMoved, c.col2 * 8, c.row2 * 8);
    }
    fresh.sleep(static_cast<uint32_t>(at - fresh.now()));
    ASSERT_EQ(tick_count(fresh), start + c.gap);
    left_press(c.col2, c.row2);
    EXPECT_EQ(g_mouse.double_click, c.double_click ? 1 : 0) << c.what;
    EXPECT_EQ(g_mouse.last_press_tick, start + c.gap) << c.what;
  }
}

TEST_F(ScreenTest, MovementAndRightPressClearDoubleClick) {
  clock_to_tick(100);
  left_press(5, 5);
  clock_to_tick(105);
  left_press(5, 5);
  ASSERT_EQ(g_mouse.double_click, 1);
  mouse_event(kMouseMoved, 5 * 8, 5 * 8);
  EXPECT_EQ(g_mouse.double_click, 0);
  clock_to_tick(108);
  left_press(5, 5);
  ASSERT_EQ(g_mouse.double_click, 1);
  mouse_event(kMouseRightPress, 5 * 8, 5 * 8);
  EXPECT_EQ(g_mouse.double_click, 0);
  // A third press soon after a double click counts again: each press compares with
  // the one before it.
  clock_to_tick(110);
  left_press(5, 5);
  EXPECT_EQ(g_mouse.double_click, 1);
}

TEST_F(ScreenTest, DoubleClickAcrossTheTickCounterWrap) {
  struct Case {
    uint16_t last;
    uint32_t now;  // tick of the second press
    bool double_click;
  } cases[] = {
      {0xFFF8, 5, true},    // 5 + (FFFFh - FFF8h) = 12
      {0xFFF0, 5, false},   // 5 + 15 = 20
      {0xFFFE, 18, false},  // 18 + 1 = 19
      {0xFFFF, 18, true},   // 18 + 0
      {0xFFFF, 19, false},  // past 18 after the wrap: never
  };
  for (const Case& c : cases) {
    HeadlessConsole fresh;
    set_console(&fresh);
    g_mouse = MouseState{};
    g_mouse.left_press_col = 7;
    g_mouse.left_press_row = 8;
    g_mouse.last_press_tick = c.last;
    uint64_t at = (c.now * 1000ull + 181) / 182;
    fresh.sleep(static_cast<uint32_t>(at));
    ASSERT_EQ(tick_count(fresh), c.now);
    left_press(7, 8);
    EXPECT_EQ(g_mouse.double_click, c.double_click ? 1 : 0)
        << "last " << c.last << " now " << c.now;
  }
}

TEST_F(ScreenTest, EveryScreenWriteHidesAndShowsAShownPointer) {
  RecordingConsole rec(con);
  set_console(&rec);
  ASSERT_EQ(mouse_init(true), 1);
  rec.pointer_calls.clear();
  put_text(0x07, 0, 0, "x");
  EXPECT_EQ(rec.pointer_calls, (std::vector<bool>{false, true}));
  rec.pointer_calls.clear();
  // A growing window hides once for its whole drawing, however many parts it has.
  draw_window(0x1F, 0, 2, 2, 12, 40, true, true);
  EXPECT_EQ(rec.pointer_calls, (std::vector<bool>{false, true}));
  rec.pointer_calls.clear();
  message_box(0x1F, "hello");
  message_box_close();
  EXPECT_EQ(rec.pointer_calls, (std::vector<bool>{false, true, false, true}));
  EXPECT_TRUE(con.mouse_visible());
}

TEST_F(ScreenTest, AHiddenPointerStaysHiddenWhileDrawing) {
  RecordingConsole rec(con);
  set_console(&rec);
  ASSERT_EQ(mouse_init(true), 1);
  mouse_hide();
  rec.pointer_calls.clear();
  fill_rect(0x07, 0, 0, 5, 5);
  EXPECT_TRUE(rec.pointer_calls.empty());
  EXPECT_FALSE(con.mouse_visible());
}

}  // namespace
}  // namespace kelmor
