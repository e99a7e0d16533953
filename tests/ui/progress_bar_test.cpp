// The progress bar: defaults, the empty bar and the filled share of the width.
#include <gtest/gtest.h>

#include <string>

#include "tests/ui/screen_fixture.h"
#include "ui/message_box.h"

namespace kelmor {
namespace {

using testing::ScreenTest;

// Each block is several bytes in UTF-8, so the string is built by repeating whole characters and
// its byte length is not the bar's width.
std::string bar_text(int done, int remaining) {
  std::string s;
  for (int i = 0; i < done; ++i) s += "█";
  for (int i = 0; i < remaining; ++i) s += "░";
  return s;
}

// The fields are filled with other values first, so the checks cannot pass on what a new
// ProgressBar already holds.
TEST_F(ScreenTest, MessageZeroSetsTheDefaults) {
  ProgressBar bar;
  bar.attr = 0x4F;
  bar.row = 3;
  bar.col = 9;
  bar.width = 12;
  bar.total = 99;
  bar.done_char = 'x';
  bar.remaining_char = 'y';
  progress_bar(0, bar, 0);
  EXPECT_EQ(bar.attr, 0x07);
  EXPECT_EQ(bar.width, 80);
  EXPECT_EQ(bar.done_char, 0xDB);
  EXPECT_EQ(bar.remaining_char, 0xB0);
  EXPECT_EQ(bar.total, 0);
}

// The window of 7 cells from column 9 takes in one cell on either side of the 5-cell bar, which
// shows that neither end is overdrawn. With width 0 the whole row stays blank.
TEST_F(ScreenTest, MessageOneDrawsTheEmptyBar) {
  ProgressBar bar;
  bar.row = 20;
  bar.col = 10;
  bar.width = 5;
  bar.attr = 0x1F;
  progress_bar(1, bar, 0);
  EXPECT_EQ(con.text(20, 9, 1, 7), " " + bar_text(0, 5) + " ");
  EXPECT_EQ(con.attrs(20, 9, 1, 7, {{0x1F, 'N'}, {0x07, '.'}}), ".NNNNN.");
  bar.width = 0;
  bar.row = 21;
  progress_bar(1, bar, 0);
  EXPECT_EQ(con.row_text(21), std::string(80, ' '));
}

// The filled part is value times width divided by total, rounded down and held to the width. 199
// of 200 on 40 cells is 39.8, so 39, and 201 of 200 stays at 40. The product 65535 times 80 does
// not fit in 16 bits, which the wide case covers.
TEST_F(ScreenTest, MessageTwoFillsTheShareOfTheWidth) {
  struct Case {
    uint16_t width, total;
    uint32_t value;
    int done;
  } cases[] = {
      {40, 200, 50, 10},   {40, 200, 0, 0},      {40, 200, 200, 40}, {40, 200, 201, 40},
      {40, 200, 9999, 40}, {40, 200, 199, 39},   {60, 5000, 2500, 30},
      {60, 5000, 5000, 60}, {60, 5000, 4999, 59}, {80, 65535, 65535, 80},
      {80, 1, 70000, 80},
  };
  for (const Case& c : cases) {
    // A new console for each case keeps the cells of an earlier, wider bar out of the check to the
    // right of this one.
    HeadlessConsole fresh;
    set_console(&fresh);
    ProgressBar bar;
    bar.row = 12;
    bar.col = 0;
    bar.width = c.width;
    bar.total = c.total;
    progress_bar(2, bar, c.value);
    EXPECT_EQ(fresh.text(12, 0, 1, c.width), bar_text(c.done, c.width - c.done))
        << c.value << " of " << c.total << " on " << c.width;
    if (c.width < 80) {
      EXPECT_EQ(fresh.text(12, c.width, 1, 80 - c.width), std::string(80 - c.width, ' '));
    }
  }
}

// With a total of zero there is no share to work out, so the call leaves the row blank.
TEST_F(ScreenTest, MessageTwoWithoutATotalDrawsNothing) {
  ProgressBar bar;
  bar.width = 40;
  bar.total = 0;
  progress_bar(2, bar, 50);
  EXPECT_EQ(con.row_text(0), std::string(80, ' '));
}

// Going from 8 to 3 must turn cells 4 to 8 back into the remaining character. Drawing only the
// filled part would leave them standing.
TEST_F(ScreenTest, ABarRedrawnWithASmallerValueShrinks) {
  ProgressBar bar;
  bar.width = 10;
  bar.total = 10;
  bar.row = 4;
  bar.col = 30;
  progress_bar(2, bar, 8);
  progress_bar(2, bar, 3);
  EXPECT_EQ(con.text(4, 30, 1, 10), bar_text(3, 7));
}

}  // namespace
}  // namespace kelmor
