// Framed windows, the growing effect paced by wait_tick, and shadows.
#include <gtest/gtest.h>

#include <string>

#include "tests/ui/screen_fixture.h"
#include "ui/screen.h"

namespace kelmor {
namespace {

using testing::RecordingConsole;
using testing::ScreenTest;

TEST_F(ScreenTest, WindowIsABlankFilledFrameThatLeavesTheRestAlone) {
  fill_pattern();
  draw_window(0x1F, 1, 1, 1, 3, 5, false, false);
  EXPECT_EQ(con.text(0, 0, 5, 7),
            "abcdefg\n"
            "c┌───┐i\n"
            "e│   │k\n"
            "g└───┘m\n"
            "ijklmno");
  EXPECT_EQ(con.attrs(0, 0, 5, 7, {{0x1F, 'N'}, {0x07, '.'}}),
            ".......\n.NNNNN.\n.NNNNN.\n.NNNNN.\n.......");
}

TEST_F(ScreenTest, WaitTickReturnsOnTheNextTick) {
  con.sleep(3);
  uint16_t before = tick_count(con);
  uint64_t start = con.now();
  wait_tick();
  EXPECT_EQ(tick_count(con), static_cast<uint16_t>(before + 1));
  EXPECT_LE(con.now() - start, 6u);  // a tick is 5.5 hundredths
  for (int i = 0; i < 182; ++i) wait_tick();
  EXPECT_EQ(con.now(), 1006u);  // tick 183 begins at 1005.49 hundredths
  EXPECT_EQ(tick_count(con), static_cast<uint16_t>(before + 183));
}

// One sleep per step of the growing effect; the recorded screen shows each box.
TEST_F(ScreenTest, GrowingWindowThreeRowsHighDrawsOneIntermediateBox) {
  RecordingConsole rec(con);
  set_console(&rec);
  draw_window(0x1F, 0, 5, 10, 7, 29, true, false);
  ASSERT_EQ(rec.sleep_snapshots.size(), 1u);
  // h = 3, w = 20: the box starts at row 6, column 20 and is cut at the bottom row.
  std::string step = rec.sleep_snapshots[0];
  HeadlessConsole expect;
  set_console(&expect);
  g_screen = ScreenInfo{};
  draw_frame(0x1F, 0, 6, 20, 7, 22);
  EXPECT_EQ(step, expect.screen_text());
  EXPECT_EQ(con.text(5, 10, 3, 20),
            "╔══════════════════╗\n"
            "║                  ║\n"
            "╚══════════════════╝");
}

TEST_F(ScreenTest, GrowingWindowGrowsFromTheCentreInNineSteps) {
  RecordingConsole rec(con);
  set_console(&rec);
  uint16_t before = tick_count(con);
  draw_window(0x1F, 1, 0, 0, 18, 78, true, false);
  ASSERT_EQ(rec.sleep_snapshots.size(), 9u);
  EXPECT_EQ(static_cast<uint16_t>(tick_count(con) - before), 9);
  HeadlessConsole replay;
  set_console(&replay);
  g_screen = ScreenInfo{};
  // First step: rows 9-11, columns 39-41 (its one inside cell blanked).
  draw_frame(0x1F, 1, 9, 39, 11, 41);
  EXPECT_EQ(rec.sleep_snapshots[0], replay.screen_text());
  // Second step: one row and four columns further out each way.
  draw_frame(0x1F, 1, 8, 35, 12, 45);
  fill_rect(0x1F, 9, 36, 11, 44);
  EXPECT_EQ(rec.sleep_snapshots[1], replay.screen_text());
}

TEST_F(ScreenTest, GrowingTallNarrowWindowStepsSeveralRowsAtATime) {
  RecordingConsole rec(con);
  set_console(&rec);
  // h = 20, w = 5: vertical step 4, horizontal step 1; the box starts at (10, 2) and
  // stops once its left edge reaches the window's: two steps.
  draw_window(0x1F, 1, 0, 0, 19, 4, true, false);
  EXPECT_EQ(rec.sleep_snapshots.size(), 2u);
}

TEST_F(ScreenTest, DegenerateGrowingWindowsStillEnd) {
  draw_window(0x1F, 0, 5, 5, 5, 5, true, true);    // one cell
  draw_window(0x1F, 0, 5, 9, 4, 3, true, true);    // bottom above top, right left of left
  draw_window(0x1F, 0, 0, 0, 24, 79, true, true);  // the whole screen
  EXPECT_EQ(con.text(0, 0, 1, 3), "╔══");
}

TEST_F(ScreenTest, ShadowComplementsColoursAndKeepsCharacters) {
  struct Case {
    uint8_t before, after;
  } cases[] = {{0x07, 0x70}, {0x1F, 0x60}, {0x70, 0x07}, {0xFF, 0x00}, {0x8C, 0x73}};
  for (const Case& c : cases) {
    for (int i = 0; i < kScreenCells; ++i) con.cells()[i] = Cell{'s', c.before};
    draw_shadow(2, 2, 4, 6);
    // Right column 7 on rows 3-5, bottom row 5 on columns 4-6.
    for (int r = 0; r < 8; ++r)
      for (int col = 0; col < 10; ++col) {
        bool shaded = (col == 7 && r >= 3 && r <= 5) || (r == 5 && col >= 4 && col <= 6);
        EXPECT_EQ(con.at(r, col).attr, shaded ? c.after : c.before) << r << "," << col;
        EXPECT_EQ(con.at(r, col).ch, 's');
      }
  }
}

TEST_F(ScreenTest, ShadowOfARectangleOnTheBottomRowHasNoBottomRow) {
  draw_shadow(20, 10, 24, 30);
  for (int r = 0; r < kScreenRows; ++r)
    for (int col = 0; col < kScreenCols; ++col) {
      bool shaded = col == 31 && r >= 21;
      EXPECT_EQ(con.at(r, col).attr, shaded ? 0x70 : 0x07) << r << "," << col;
    }
}

TEST_F(ScreenTest, ShadowAtTheRightEdgeDoesNotSpillOntoTheNextRow) {
  draw_shadow(3, 70, 6, 79);
  for (int r = 0; r < kScreenRows; ++r)
    for (int col = 0; col < kScreenCols; ++col) {
      bool shaded = r == 7 && col >= 72;
      EXPECT_EQ(con.at(r, col).attr, shaded ? 0x70 : 0x07) << r << "," << col;
    }
}

TEST_F(ScreenTest, WindowWithShadowDrawsTheShadowLast) {
  draw_window(0x1F, 0, 2, 2, 4, 8, false, true);
  EXPECT_EQ(con.attrs(1, 1, 5, 10, {{0x1F, 'N'}, {0x07, '.'}, {0x70, 'S'}}),
            "..........\n"
            ".NNNNNNN..\n"
            ".NNNNNNNS.\n"
            ".NNNNNNNS.\n"
            "...SSSSSS.");
}

}  // namespace
}  // namespace kelmor
