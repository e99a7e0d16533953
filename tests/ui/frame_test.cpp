// The thirteen frame sets, the order-independent frame rules and the dividers.
#include <gtest/gtest.h>

#include <string>

#include "tests/ui/screen_fixture.h"
#include "ui/screen.h"

namespace kelmor {
namespace {

using testing::ScreenTest;

// Each frame set drawn as a 3 x 4 box; the middle row shows the left and right edges.
TEST_F(ScreenTest, EveryFrameTypeDrawsItsCharacters) {
  struct Case {
    int type;
    const char* picture;
  } cases[] = {
      {0, "╔══╗\n║xx║\n╚══╝"},  {1, "┌──┐\n│xx│\n└──┘"},  {2, "╓──╖\n║xx║\n╙──╜"},
      {3, "╒══╕\n│xx│\n╘══╛"},  {4, "╒══╕\n│xx│\n└──┘"},  {5, "    \n xx \n    "},
      {6, "█▀▀█\n█xx█\n█▄▄█"},  {7, "░░░░\n░xx░\n░░░░"},  {8, "▒▒▒▒\n▒xx▒\n▒▒▒▒"},
      {9, "▓▓▓▓\n▓xx▓\n▓▓▓▓"},  {10, "████\n█xx█\n████"}, {11, "****\n*xx*\n****"},
      {12, "+--+\n|xx|\n+--+"},
  };
  for (const Case& c : cases) {
    HeadlessConsole fresh;
    for (int i = 0; i < kScreenCells; ++i) fresh.cells()[i] = Cell{'x', 0x07};
    set_console(&fresh);
    draw_frame(0x1F, c.type, 2, 3, 4, 6);
    EXPECT_EQ(fresh.text(2, 3, 3, 4), c.picture)
        << "type " << c.type;
    EXPECT_EQ(fresh.attrs(2, 3, 3, 4, {{0x1F, 'N'}, {0x07, '.'}}), "NNNN\nN..N\nNNNN");
    // Nothing around the frame changed.
    EXPECT_EQ(fresh.text(1, 2, 1, 6), "xxxxxx");
    EXPECT_EQ(fresh.text(5, 2, 1, 6), "xxxxxx");
    EXPECT_EQ(fresh.text(3, 2, 1, 1), "x");
    EXPECT_EQ(fresh.text(3, 7, 1, 1), "x");
  }
}

TEST_F(ScreenTest, TeeTablesMatchTheirFrameSets) {
  struct Case {
    int type;
    const char* horizontal;  // left tee, bottom edge, right tee
    const char* vertical;    // top tee, left edge, bottom tee (down the column)
  } cases[] = {
      {0, "╠══╣", "╦\n║\n╩"}, {1, "├──┤", "┬\n│\n┴"}, {2, "╟──╢", "╥\n║\n╨"},
      {3, "╞══╡", "╤\n│\n╧"}, {4, "├──┤", "╤\n│\n┴"}, {5, "    ", " \n \n "},
      {6, "█▄▄█", "█\n█\n█"}, {7, "░░░░", "░\n░\n░"}, {8, "▒▒▒▒", "▒\n▒\n▒"},
      {9, "▓▓▓▓", "▓\n▓\n▓"}, {10, "████", "█\n█\n█"}, {11, "****", "*\n*\n*"},
      {12, "+--+", "+\n|\n+"},
  };
  for (const Case& c : cases) {
    HeadlessConsole fresh;
    for (int i = 0; i < kScreenCells; ++i) fresh.cells()[i] = Cell{'x', 0x07};
    set_console(&fresh);
    draw_divider(0x1F, c.type, 1, 0, 1, 3);
    EXPECT_EQ(fresh.text(1, 0, 1, 5), std::string(c.horizontal) + "x") << "type " << c.type;
    // Vertical: `right` is not used, so a far-away right changes nothing.
    draw_divider(0x1F, c.type, 5, 10, 7, 60);
    EXPECT_EQ(fresh.text(5, 10, 3, 1), c.vertical) << "type " << c.type;
    EXPECT_EQ(fresh.text(5, 11, 3, 50), std::string(50, 'x') + "\n" + std::string(50, 'x') +
                                            "\n" + std::string(50, 'x'));
  }
}

TEST_F(ScreenTest, SolidFrameHasHalfBlocksOnlyAlongTopAndBottom) {
  draw_frame(0x1F, 6, 0, 0, 4, 9);
  EXPECT_EQ(con.text(0, 0, 5, 10),
            "█▀▀▀▀▀▀▀▀█\n"
            "█        █\n"
            "█        █\n"
            "█        █\n"
            "█▄▄▄▄▄▄▄▄█");
}

TEST_F(ScreenTest, NarrowFramesHaveNoEdgeCellsBetweenCorners) {
  draw_frame(0x1F, 0, 0, 0, 3, 1);  // two columns wide
  draw_frame(0x1F, 1, 0, 5, 1, 9);  // two rows high
  EXPECT_EQ(con.text(0, 0, 4, 10),
            "╔╗   ┌───┐\n"
            "║║   └───┘\n"
            "║║        \n"
            "╚╝        ");
}

TEST_F(ScreenTest, FrameLeavesTheInsideUntouched) {
  fill_pattern();
  draw_frame(0x1F, 1, 0, 0, 3, 4);
  EXPECT_EQ(con.text(0, 0, 4, 5), "┌───┐\n│def│\n│fgh│\n└───┘");
}

TEST_F(ScreenTest, DegenerateFramesShowTheLaterDrawnPieces) {
  // Corners go TL, BL, TR, BR, then the edges left before right and top before bottom;
  // where pieces coincide the later one shows.
  draw_frame(0x1F, 6, 3, 0, 3, 4);  // one row: the bottom edge wins
  draw_frame(0x1F, 4, 5, 0, 7, 0);  // one column: the right-hand pieces win
  EXPECT_EQ(con.text(3, 0, 1, 5), "█▄▄▄█");
  EXPECT_EQ(con.text(5, 0, 3, 1), "╕\n│\n┘");
}

TEST_F(ScreenTest, FrameTypeOutsideTheTableDrawsTheDoubleFrame) {
  draw_frame(0x1F, 13, 0, 0, 2, 2);
  draw_frame(0x1F, -1, 0, 4, 2, 6);
  draw_divider(0x1F, 99, 4, 0, 4, 2);
  EXPECT_EQ(con.text(0, 0, 5, 7), "╔═╗ ╔═╗\n║ ║ ║ ║\n╚═╝ ╚═╝\n       \n╠═╣    ");
}

}  // namespace
}  // namespace kelmor
