// Cursor shapes by display kind and the 64-entry cursor stack.
#include <gtest/gtest.h>

#include "tests/ui/screen_fixture.h"
#include "ui/screen.h"

namespace kelmor {
namespace {

using testing::ScreenTest;

// Normal and block cursors have a different shape on each kind of display, while the hidden one is
// the same on both.
TEST_F(ScreenTest, CursorShapesFollowTheDisplayKind) {
  struct Case {
    bool mono;
    void (*op)();
    uint16_t shape;
  } cases[] = {
      {false, cursor_normal, 0x0607}, {true, cursor_normal, 0x0B0C},
      {false, cursor_block, 0x0107},  {true, cursor_block, 0x010C},
      {false, cursor_hide, 0x2000},   {true, cursor_hide, 0x2000},
  };
  for (const Case& c : cases) {
    HeadlessConsole fresh;
    fresh.set_monochrome(c.mono);
    // The starting shape matches none of the expected ones, so an operation that did nothing would
    // fail.
    fresh.set_cursor_shape(0x1234);
    set_console(&fresh);
    c.op();
    EXPECT_EQ(fresh.cursor_shape(), c.shape) << "mono " << c.mono;
  }
}

TEST_F(ScreenTest, CursorGotoMovesTheCursor) {
  cursor_goto(12, 34);
  int row = -1, col = -1;
  con.cursor(row, col);
  EXPECT_EQ(row, 12);
  EXPECT_EQ(col, 34);
}

TEST_F(ScreenTest, PopRestoresShapeAndPositionOfTheMatchingPush) {
  cursor_goto(3, 4);
  cursor_block();
  ASSERT_EQ(cursor_push(), 0);
  cursor_goto(20, 70);
  cursor_hide();
  ASSERT_EQ(cursor_push(), 0);
  // Position and shape are moved away from both saved states, so each pop has something visible to
  // restore.
  cursor_goto(0, 0);
  cursor_normal();

  ASSERT_EQ(cursor_pop(), 0);
  int row, col;
  con.cursor(row, col);
  EXPECT_EQ(row, 20);
  EXPECT_EQ(col, 70);
  EXPECT_EQ(con.cursor_shape(), 0x2000);
  ASSERT_EQ(cursor_pop(), 0);
  con.cursor(row, col);
  EXPECT_EQ(row, 3);
  EXPECT_EQ(col, 4);
  EXPECT_EQ(con.cursor_shape(), 0x0107);
}

TEST_F(ScreenTest, SixtyFifthPushFailsAndTheNextPopRestoresTheSixtyFourth) {
  // Every push gets its own column and shape, so a pop shows exactly which entry it took. The row
  // repeats after 25 values.
  for (int i = 0; i < 64; ++i) {
    cursor_goto(i % 25, i);
    con.set_cursor_shape(static_cast<uint16_t>(0x0100 + i));
    ASSERT_EQ(cursor_push(), 0) << "push " << i + 1;
  }
  // This state differs from the last one stored, so the next pop would give away a 65th entry.
  cursor_goto(24, 79);
  con.set_cursor_shape(0x0F0F);
  EXPECT_EQ(cursor_push(), -1);
  // The failed push stored nothing and moved nothing.
  int row, col;
  con.cursor(row, col);
  EXPECT_EQ(row, 24);
  EXPECT_EQ(col, 79);
  EXPECT_EQ(cursor_pop(), 0);
  con.cursor(row, col);
  // The entry on top is the one for i = 63: row 13, column 63, shape 013Fh.
  EXPECT_EQ(row, 63 % 25);
  EXPECT_EQ(col, 63);
  EXPECT_EQ(con.cursor_shape(), 0x0100 + 63);
  // All 64 come back in reverse order, then the stack is empty.
  for (int i = 62; i >= 0; --i) {
    ASSERT_EQ(cursor_pop(), 0);
    con.cursor(row, col);
    EXPECT_EQ(col, i);
    EXPECT_EQ(con.cursor_shape(), 0x0100 + i);
  }
  // One pop above and 63 in the loop have taken all 64 entries.
  EXPECT_EQ(cursor_pop(), -1);
}

TEST_F(ScreenTest, PopOnAnEmptyStackChangesNothing) {
  cursor_goto(7, 8);
  con.set_cursor_shape(0x0506);
  EXPECT_EQ(cursor_pop(), -1);
  int row, col;
  con.cursor(row, col);
  EXPECT_EQ(row, 7);
  EXPECT_EQ(col, 8);
  EXPECT_EQ(con.cursor_shape(), 0x0506);
}

TEST_F(ScreenTest, CursorStackClearEmptiesTheStack) {
  ASSERT_EQ(cursor_push(), 0);
  // Clearing drops the saved entry, so the pop after it fails as on a new stack.
  cursor_stack_clear();
  EXPECT_EQ(cursor_pop(), -1);
}

}  // namespace
}  // namespace kelmor
