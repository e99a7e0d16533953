// The message box: its fixed place, the line layout, rewriting while open and closing.
#include "ui/message_box.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/ui/screen_fixture.h"
#include "ui/screen.h"

namespace kelmor {
namespace {

using testing::ScreenTest;

// Closes the box before the base class tears down, so the saved cells go back while the fixture is
// still set up, and no open box is carried into the next test.
class MessageBoxTest : public ScreenTest {
 protected:
  void TearDown() override {
    message_box_close();  // the box is one per program; leave it closed
    ScreenTest::TearDown();
  }
  // Rows 7-11 of the inside, columns 20-59.
  std::string inside() const { return con.text(7, 20, 5, 40); }
  // Builds one expected row of the inside, with start_col given as a screen column: 33 becomes
  // offset 13. The text must be plain ASCII and end by column 59, since a longer one would make
  // the row wider than 40 characters.
  static std::string row_with(int start_col, const std::string& text) {
    std::string r(40, ' ');
    r.replace(start_col - 20, text.size(), text);
    return r;
  }
};

const std::string kBlank(40, ' ');

TEST_F(MessageBoxTest, DrawsADoubleFrameOnRowsSixToTwelveColumnsNineteenToSixty) {
  fill_pattern();
  // The pattern is on the screen first, so a cell drawn outside the box would show up in the
  // attribute picture below, which takes in one cell more on each side.
  message_box(0x4F, "Hi");
  std::string edge;
  for (int i = 0; i < 40; ++i) edge += "═";
  EXPECT_EQ(con.text(6, 19, 1, 42), "╔" + edge + "╗");
  EXPECT_EQ(con.text(12, 19, 1, 42), "╚" + edge + "╝");
  for (int r = 7; r <= 11; ++r) {
    EXPECT_EQ(con.text(r, 19, 1, 1), "║");
    EXPECT_EQ(con.text(r, 60, 1, 1), "║");
  }
  // The box is drawn in the attribute; the cells around it are untouched.
  EXPECT_EQ(con.attrs(5, 18, 9, 44, {{0x4F, 'H'}, {0x07, '.'}}),
            std::string(44, '.') + "\n" +
                ("." + std::string(42, 'H') + ".\n") + ("." + std::string(42, 'H') + ".\n") +
                ("." + std::string(42, 'H') + ".\n") + ("." + std::string(42, 'H') + ".\n") +
                ("." + std::string(42, 'H') + ".\n") + ("." + std::string(42, 'H') + ".\n") +
                ("." + std::string(42, 'H') + ".\n") + std::string(44, '.'));
  EXPECT_TRUE(message_box_is_open());
}

TEST_F(MessageBoxTest, FiveLinesOfThirtyNineFillRowsSevenToEleven) {
  std::string lines[5];
  std::string text;
  // Five lines joined by four newlines; there is none after the last, so the text is exactly as
  // long as the inside is high.
  for (int i = 0; i < 5; ++i) {
    lines[i] = std::string(39, static_cast<char>('A' + i));
    text += lines[i] + (i < 4 ? "\n" : "");
  }
  message_box(0x1F, text.c_str());
  // Column 19 + (42 - 39) / 2 = 20.
  std::string expected;
  for (int i = 0; i < 5; ++i) expected += row_with(20, lines[i]) + (i < 4 ? "\n" : "");
  EXPECT_EQ(inside(), expected);
}

// One line goes on row 9, two on rows 8 and 10, three on 7, 9 and 11; from four on they follow
// each other from row 7, and those after the fifth are dropped. The start column is 19 + (42 -
// length) / 2 rounded down, so "a" and "bb" both begin at 39 and "ccc" at 38.
TEST_F(MessageBoxTest, LineLayoutByLineCount) {
  struct Case {
    const char* text;
    // Expected start column per row 7..11, -1 for an empty row, with the row's text.
    struct Row {
      int col;
      const char* text;
    } rows[5];
  } cases[] = {
      {"Touch a key..", {{-1, ""}, {-1, ""}, {33, "Touch a key.."}, {-1, ""}, {-1, ""}}},
      {"one\ntwo", {{-1, ""}, {38, "one"}, {-1, ""}, {38, "two"}, {-1, ""}}},
      {"a\nbb\nccc", {{39, "a"}, {-1, ""}, {39, "bb"}, {-1, ""}, {38, "ccc"}}},
      {"1\n2\n3\n4", {{39, "1"}, {39, "2"}, {39, "3"}, {39, "4"}, {-1, ""}}},
      {"1\n2\n3\n4\n5\n6\n7", {{39, "1"}, {39, "2"}, {39, "3"}, {39, "4"}, {39, "5"}}},
      // An empty line in the middle still takes its row.
      {"top\n\nend", {{38, "top"}, {-1, ""}, {-1, ""}, {-1, ""}, {38, "end"}}},
  };
  for (const Case& c : cases) {
    message_box(0x1F, c.text);
    std::string expected;
    for (int i = 0; i < 5; ++i) {
      expected += c.rows[i].col < 0 ? kBlank : row_with(c.rows[i].col, c.rows[i].text);
      if (i < 4) expected += "\n";
    }
    EXPECT_EQ(inside(), expected) << c.text;
    // The bottom frame row is never written over.
    EXPECT_EQ(con.text(12, 20, 1, 1), "═") << c.text;
    // Closing here makes each case open a box of its own instead of rewriting the one before.
    message_box_close();
  }
}

// The split makes two lines, which are laid out like any two, on rows 8 and 10. The 20 y's start
// at 19 + (42 - 20) / 2 = 30.
TEST_F(MessageBoxTest, SixtyCharacterLineIsSplitAfterForty) {
  std::string text = std::string(40, 'x') + std::string(20, 'y');
  message_box(0x1F, text.c_str());
  EXPECT_EQ(inside(), kBlank + "\n" + std::string(40, 'x') + "\n" + kBlank + "\n" +
                          row_with(30, std::string(20, 'y')) + "\n" + kBlank);
}

// If the newline counted as a further empty line there would be three lines, and "end" would stand
// on row 11 instead of row 10.
TEST_F(MessageBoxTest, NewlineAfterAFullFortyCharacterLineAddsNoEmptyLine) {
  std::string text = std::string(40, 'x') + "\nend";
  message_box(0x1F, text.c_str());
  EXPECT_EQ(inside(), kBlank + "\n" + std::string(40, 'x') + "\n" + kBlank + "\n" +
                          row_with(38, "end") + "\n" + kBlank);
}

TEST_F(MessageBoxTest, RewritingWhileOpenBlanksTheInsideAndKeepsTheSavedScreen) {
  fill_pattern();
  std::vector<Cell> before = cells_copy();
  message_box(0x1F, "first text, rather long");
  // The shorter text would leave parts of the first one visible if the inside were not blanked.
  // This call must not save the screen again either, or closing would bring back the box instead
  // of the pattern.
  message_box(0x1F, "second");
  EXPECT_EQ(inside(), kBlank + "\n" + kBlank + "\n" + row_with(37, "second") + "\n" + kBlank +
                          "\n" + kBlank);
  message_box_close();
  EXPECT_FALSE(message_box_is_open());
  EXPECT_EQ(cells_copy(), before);
}

TEST_F(MessageBoxTest, CloseWithoutAnOpenBoxLeavesTheScreenAlone) {
  fill_pattern();
  std::vector<Cell> before = cells_copy();
  message_box_close();
  EXPECT_EQ(cells_copy(), before);
  message_box(0x1F, "x");
  message_box_close();
  // Nothing is saved any more at this point, so the call has to leave the restored pattern as it
  // is.
  message_box_close();  // a second close gives nothing back twice
  EXPECT_EQ(cells_copy(), before);
}

TEST_F(MessageBoxTest, ReopensAfterClosing) {
  message_box(0x1F, "one");
  message_box_close();
  // The screen now differs from the one the first box covered, so closing the second box gives the
  // right cells only if they were saved afresh when it opened.
  fill_pattern();
  std::vector<Cell> before = cells_copy();
  message_box(0x70, "two");
  EXPECT_EQ(con.text(9, 38, 1, 3), "two");
  message_box_close();
  EXPECT_EQ(cells_copy(), before);
}

}  // namespace
}  // namespace kelmor
