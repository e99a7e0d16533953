// The cell primitives: ScreenInfo, the put_* alignment rules, rectangles, saved areas
// and clipping at every edge of the grid.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/ui/screen_fixture.h"
#include "ui/screen.h"

namespace kelmor {
namespace {

using testing::ScreenTest;

// One letter for each attribute used here: the blank screen's 07h, and the two that the tests draw
// with.
const std::vector<std::pair<uint8_t, char>> kLegend = {{0x07, '.'}, {0x1F, 'N'}, {0x70, 'R'}};

TEST_F(ScreenTest, ScreenInitTakesModeSevenAndFifteenAsMonochrome) {
  struct Case {
    bool mono;
    bool colour;
  } cases[] = {{false, true}, {true, false}};
  for (const Case& c : cases) {
    HeadlessConsole other;
    other.set_monochrome(c.mono);
    set_console(&other);
    // The info is cleared so that the checks see what this call filled in for the console just
    // set, and not values from an earlier one.
    g_screen = ScreenInfo{};
    ScreenInfo& s = screen_init();
    EXPECT_EQ(s.colour, c.colour) << "mono " << c.mono;
    EXPECT_EQ(s.mode, c.mono ? 7 : 3);
    EXPECT_EQ(s.columns, 80);
    EXPECT_EQ(s.rows, 25);
    EXPECT_TRUE(s.initialised);
  }
}

// No test has to call screen_init first: the first drawing call does the setup. The console is
// made monochrome before it, because the colour flag is taken at that moment.
TEST_F(ScreenTest, FirstDrawingOperationFillsScreenInfo) {
  con.set_monochrome(true);
  EXPECT_FALSE(g_screen.initialised);
  put_text(0x07, 0, 0, "x");
  EXPECT_TRUE(g_screen.initialised);
  EXPECT_FALSE(g_screen.colour);
}

// The start is the column less half the length, rounded down, and at least 0. Length 11 at column
// 40 gives 40 - 5 = 35, the same as length 10. Length 6 at column 2 would give -1 and is moved to
// 0.
TEST_F(ScreenTest, PutCentredStartsHalfTheLengthLeftButNotLeftOfColumnZero) {
  struct Case {
    int length, column, start;
  } cases[] = {{10, 40, 35}, {81, 40, 0}, {11, 40, 35}, {1, 0, 0}, {6, 2, 0}};
  for (const Case& c : cases) {
    HeadlessConsole fresh;
    set_console(&fresh);
    std::string text(c.length, 'x');
    put_centred(0x1F, 3, c.column, text.c_str());
    std::string row = fresh.row_text(3);
    std::string expected(80, ' ');
    // An 81-character text runs past the last column into the next row.
    for (int i = 0; i < c.length && c.start + i < 80; ++i) expected[c.start + i] = 'x';
    EXPECT_EQ(row, expected) << "length " << c.length << " at " << c.column;
  }
}

// The text starts at column 0 and fills the row, and its last character goes to column 0 of row 4.
// Centring limits the start but does not cut the text.
TEST_F(ScreenTest, EightyOneCharacterTextCentredOnColumnFortyWrapsOneCell) {
  std::string text(81, 'x');
  put_centred(0x1F, 3, 40, text.c_str());
  EXPECT_EQ(con.row_text(3), std::string(80, 'x'));
  EXPECT_EQ(con.text(4, 0, 1, 2), "x ");
}

// The column is the last cell of the field, so width 5 at column 10 covers 6 to 10. A long text
// keeps its front, not its end. An empty text still paints its 3 cells, columns 8 to 10, in the
// attribute.
TEST_F(ScreenTest, PutRightFieldAlignsRightAndCutsLongTexts) {
  struct Case {
    const char* text;
    int width, column;
    const char* cells;  // columns 4..11
    const char* attrs;
  } cases[] = {
      {"abc", 5, 10, "    abc ", "..NNNNN."},
      {"abcdefg", 5, 10, "  abcde ", "..NNNNN."},
      {"abcde", 5, 10, "  abcde ", "..NNNNN."},
      {"", 3, 10, "        ", "....NNN."},
  };
  for (const Case& c : cases) {
    HeadlessConsole fresh;
    set_console(&fresh);
    put_right_field(0x1F, 2, c.column, c.width, c.text);
    EXPECT_EQ(fresh.text(2, 4, 1, 8), c.cells) << c.text;
    EXPECT_EQ(fresh.attrs(2, 4, 1, 8, kLegend), c.attrs) << c.text;
  }
}

// The column is the first cell here. A short text is padded with blanks in the attribute, so it
// wipes what stood there before, a long one is cut, and width 0 touches nothing.
TEST_F(ScreenTest, PutFieldWritesExactlyWidthCells) {
  struct Case {
    const char* text;
    int width;
    const char* cells;  // columns 9..16
    const char* attrs;
  } cases[] = {
      {"", 4, "        ", ".NNNN..."},
      {"ab", 4, " ab     ", ".NNNN..."},
      {"abcdefgh", 4, " abcd   ", ".NNNN..."},
      {"abcd", 0, "        ", "........"},
  };
  for (const Case& c : cases) {
    HeadlessConsole fresh;
    set_console(&fresh);
    put_field(0x1F, 1, 10, c.width, c.text);
    EXPECT_EQ(fresh.text(1, 9, 1, 8), c.cells) << c.text;
    EXPECT_EQ(fresh.attrs(1, 9, 1, 8, kLegend), c.attrs) << c.text;
  }
}

TEST_F(ScreenTest, PutFieldReadsNoFurtherThanItsWidth) {
  // A slot of exactly width bytes with no terminator, as setup text slots are.
  const char slot[4] = {'w', 'x', 'y', 'z'};
  // The columns are chosen so that the three alignments cover the same cells 0 to 3: the left
  // field starts at 0, the right one ends at 3 and the centred one starts at 2 - 4 / 2 = 0.
  put_field(0x1F, 0, 0, 4, slot);
  put_right_field(0x1F, 1, 3, 4, slot);
  put_centred_field(0x1F, 2, 2, 4, slot);
  EXPECT_EQ(con.text(0, 0, 3, 5), "wxyz \nwxyz \nwxyz ");
}

// Field and text are centred separately, each by half of its own length. Width 8 at column 10
// starts at 6 and the 2 letters at 9. At column 2 the field would start at -2 and the text at -1,
// and both are moved to 0.
TEST_F(ScreenTest, PutCentredFieldCentresTheTextAndBlanksTheRestOfTheField) {
  struct Case {
    const char* text;
    int width, column;
    const char* cells;  // columns 0..15
    const char* attrs;
  } cases[] = {
      // Field 6..13, text "ab" at 9..10.
      {"ab", 8, 10, "         ab     ", "......NNNNNNNN.."},
      // Longer than the field: the first width characters fill it.
      {"abcdefghij", 4, 10, "        abcd    ", "........NNNN...."},
      // Near column 0 neither the field nor the text goes left of it.
      {"abcdef", 8, 2, "abcdef          ", "NNNNNNNN........"},
  };
  for (const Case& c : cases) {
    HeadlessConsole fresh;
    set_console(&fresh);
    put_centred_field(0x1F, 5, c.column, c.width, c.text);
    EXPECT_EQ(fresh.text(5, 0, 1, 16), c.cells) << c.text;
    EXPECT_EQ(fresh.attrs(5, 0, 1, 16, kLegend), c.attrs) << c.text;
  }
}

// The field covers columns 6 to 13. The pattern's letters on both sides of ab become blanks, while
// e, f, o and p outside the field remain.
TEST_F(ScreenTest, PutCentredFieldOverwritesOldCellsOfTheField) {
  fill_pattern();
  put_centred_field(0x1F, 0, 10, 8, "ab");
  EXPECT_EQ(con.text(0, 4, 1, 12), "ef   ab   op");
}

// abc ends on column 9 and so starts at 7. abcd ending on column 1 would start at -2, so its first
// two letters are lost and the end stays in place.
TEST_F(ScreenTest, PutRightEndsOnTheColumn) {
  put_right(0x1F, 4, 9, "abc");
  EXPECT_EQ(con.text(4, 5, 1, 6), "  abc ");
  put_right(0x1F, 5, 1, "abcd");  // would start left of column 0: the front is dropped
  EXPECT_EQ(con.text(5, 0, 1, 3), "cd ");
}

TEST_F(ScreenTest, PutTextNewlineContinuesAtTheStartingColumnOfTheNextRow) {
  put_text(0x1F, 5, 10, "ab\ncd");
  EXPECT_EQ(con.text(5, 9, 2, 4), " ab \n cd ");
  EXPECT_EQ(con.attrs(5, 9, 2, 4, kLegend), ".NN.\n.NN.");
}

// Running over the edge goes on at column 0 of the next row, not at the starting column as after a
// newline.
TEST_F(ScreenTest, TextPastTheLastColumnContinuesOnTheNextRow) {
  put_text(0x1F, 2, 77, "abcdef");
  EXPECT_EQ(con.text(2, 76, 1, 4), " abc");
  EXPECT_EQ(con.text(3, 0, 1, 4), "def ");
}

// Only A and B fit in the last two cells. The run then has room for one cell, column 79, where its
// Z replaces the B. Nothing wraps to the top, and a huge count does no harm to the other cells.
TEST_F(ScreenTest, CellsBeyondTheLastCellAreDropped) {
  fill_pattern();
  std::vector<Cell> before = cells_copy();
  put_text(0x1F, 24, 78, "ABCDEFGH");
  put_run(0x1F, 24, 79, 100000, 'Z');
  std::vector<Cell> after = cells_copy();
  for (int i = 0; i < kScreenCells - 2; ++i) ASSERT_EQ(after[i], before[i]) << "cell " << i;
  EXPECT_EQ(con.text(24, 78, 1, 2), "AZ");
}

// The flag of draw_line selects the direction: false goes to the right, true goes down. A count of
// zero or below draws nothing.
TEST_F(ScreenTest, PutRunAndHorizontalLineWriteCountCopies) {
  put_run(0x70, 0, 2, 3, '*');
  draw_line(0x70, 1, 2, 4, false, '-');
  draw_line(0x70, 2, 5, 3, true, '|');
  EXPECT_EQ(con.text(0, 0, 5, 8),
            "  ***   \n"
            "  ----  \n"
            "     |  \n"
            "     |  \n"
            "     |  ");
  put_run(0x70, 6, 0, 0, '!');
  put_run(0x70, 6, 0, -5, '!');
  EXPECT_EQ(con.row_text(6), std::string(80, ' '));
}

// The corners are inclusive: rows 1 to 2 and columns 2 to 4, so 6 cells turn blank.
TEST_F(ScreenTest, FillRectBlanksEveryCellInTheAttribute) {
  fill_pattern();
  fill_rect(0x1F, 1, 2, 2, 4);
  EXPECT_EQ(con.text(0, 0, 4, 6), "abcdef\ncd   h\nef   j\nghijkl");
  EXPECT_EQ(con.attrs(0, 0, 4, 6, kLegend), "......\n..NNN.\n..NNN.\n......");
}

// The first call saves and adds one to the state, the second restores and takes it off again.
// Starting at 0 also blanks the area, starting at FEh leaves it as it is. The buffer is 3 rows of
// 4 cells with 2 bytes each.
TEST_F(ScreenTest, SwapAreaTwiceRestoresScreenAndState) {
  for (SaveState start : {SaveState{0}, SaveState{0xFE}}) {
    fill_pattern();
    std::vector<Cell> before = cells_copy();
    uint8_t buffer[3 * 4 * 2];
    SaveState state = start;
    swap_area(0x1F, 2, 3, 4, 6, state, buffer);
    EXPECT_EQ(state, start + 1);
    if (start == 0) {
      EXPECT_EQ(con.text(2, 3, 3, 4), "    \n    \n    ");
      EXPECT_EQ(con.attrs(2, 3, 3, 4, kLegend), "NNNN\nNNNN\nNNNN");
    } else {
      EXPECT_EQ(cells_copy(), before) << "FEh must not blank";
    }
    // Something drawn in between is undone by the second call.
    put_text(0x70, 3, 3, "WXYZ");
    swap_area(0x1F, 2, 3, 4, 6, state, buffer);
    EXPECT_EQ(state, start);
    EXPECT_EQ(cells_copy(), before);
  }
}

// Callers share this layout, so its order is checked byte by byte. Cells 80 and 81 are the start
// of row 1, and the rows follow each other in the buffer without gaps.
TEST_F(ScreenTest, SwapAreaSavesRowByRowCharacterThenAttribute) {
  con.cells()[0] = Cell{'A', 0x11};
  con.cells()[1] = Cell{'B', 0x22};
  con.cells()[80] = Cell{'C', 0x33};
  con.cells()[81] = Cell{'D', 0x44};
  uint8_t buffer[8];
  SaveState state = 0xFE;
  swap_area(0, 0, 0, 1, 1, state, buffer);
  const uint8_t expected[8] = {'A', 0x11, 'B', 0x22, 'C', 0x33, 'D', 0x44};
  EXPECT_EQ(std::memcmp(buffer, expected, 8), 0);
}

TEST_F(ScreenTest, WholeScreenSwapRoundTrips) {
  fill_pattern();
  std::vector<Cell> before = cells_copy();
  // Two bytes for each of the 2000 cells, 4000 in all; static keeps the array off the stack.
  static uint8_t buffer[kScreenCells * 2];
  SaveState state = 0;
  swap_area(0x07, 0, 0, 24, 79, state, buffer);
  for (int i = 0; i < kScreenCells; ++i) ASSERT_EQ(con.cells()[i], (Cell{' ', 0x07})) << i;
  swap_area(0x07, 0, 0, 24, 79, state, buffer);
  EXPECT_EQ(cells_copy(), before);
}

// Row and column are checked separately. Text may run on into the next row, but a single cell at
// column 80 is dropped, and reading outside the grid gives a default Cell.
TEST_F(ScreenTest, PutCellAndGetCellAreClipped) {
  put_cell(0x1F, 3, 4, 'q');
  EXPECT_EQ(get_cell(3, 4), (Cell{'q', 0x1F}));
  fill_pattern();
  std::vector<Cell> before = cells_copy();
  put_cell(0x1F, -1, 0, 'q');
  put_cell(0x1F, 0, -1, 'q');
  put_cell(0x1F, 25, 0, 'q');
  put_cell(0x1F, 0, 80, 'q');  // would be row 1, column 0 in a flat grid
  EXPECT_EQ(cells_copy(), before);
  EXPECT_EQ(get_cell(-1, 0), Cell{});
  EXPECT_EQ(get_cell(0, 80), Cell{});
  EXPECT_EQ(get_cell(25, 0), Cell{});
}

// The result is (80 - length) / 2 rounded down and never below 0: 10 characters give 35, 79 give
// 0, and 120 would be negative and also give 0.
TEST_F(ScreenTest, CentreColumnCentresOnTheWholeScreen) {
  EXPECT_EQ(centre_column("abcdefghij"), 35);
  EXPECT_EQ(centre_column(""), 40);
  EXPECT_EQ(centre_column(std::string(79, 'x').c_str()), 0);
  EXPECT_EQ(centre_column(std::string(120, 'x').c_str()), 0);
}

// Each operation is handed coordinates partly or wholly off the screen. The visible
// part must be drawn and nothing else touched (the sanitizer build also checks that
// no write lands outside the grid).
TEST_F(ScreenTest, OperationsPartlyOffScreenWriteOnlyTheVisibleCells) {
  // The drawing calls capture nothing, so they fit in a plain function pointer. The region in each
  // case includes some pattern letters next to the drawn cells, so the edge itself is compared as
  // well.
  struct Case {
    const char* what;
    void (*draw)();
    int top, left, height, width;  // region to compare
    const char* expected;
  } cases[] = {
      {"text left of column 0", [] { put_text(0x1F, 0, -2, "abcd"); }, 0, 0, 1, 3, "cdc"},
      {"text above row 0", [] { put_text(0x1F, -1, 0, "ab\ncd"); }, 0, 0, 1, 3, "cdc"},
      {"rectangle over the corner", [] { fill_rect(0x1F, 23, 77, 30, 90); }, 22, 76, 3, 4,
       "qrst\ns   \nu   "},
      {"frame over the bottom right", [] { draw_frame(0x1F, 1, 23, 78, 26, 82); }, 22, 76, 3, 4,
       "qrst\nst┌─\nuv│x"},
      {"frame over the top left", [] { draw_frame(0x1F, 1, -2, -3, 1, 1); }, 0, 0, 3, 3,
       "a│c\n─┘e\nefg"},
      {"vertical line below the screen", [] { draw_line(0x1F, 23, 0, 10, true, '|'); }, 23, 0, 2, 2,
       "|v\n|x"},
      {"vertical line from above the screen", [] { draw_line(0x1F, -3, 1, 5, true, '|'); }, 0, 0, 3,
       3, "a|c\nc|e\nefg"},
      {"window over the right edge", [] { draw_window(0x1F, 0, 20, 77, 22, 85, false, true); }, 19,
       76, 5, 4, "klmn\nm╔══\no║  \nq╚══\nstuv"},
      {"divider off the left", [] { draw_divider(0x1F, 0, 0, -5, 0, 1); }, 0, 0, 1, 3, "═╣c"},
      {"divider below the screen", [] { draw_divider(0x1F, 0, 24, 0, 30, 0); }, 24, 0, 1, 2, "╦x"},
  };
  for (const Case& c : cases) {
    HeadlessConsole fresh;
    set_console(&fresh);
    g_screen = ScreenInfo{};
    for (int i = 0; i < kScreenCells; ++i)
      fresh.cells()[i] = Cell{static_cast<uint8_t>('a' + i % 26), 0x07};
    // Taken before drawing, as the reference for the cells outside the compared region.
    std::vector<Cell> before(fresh.cells(), fresh.cells() + kScreenCells);
    // A shape keeps its true position when it is cut. The line of 5 from row -3 shows only its
    // last two cells, on rows 0 and 1, and the text from row -1 shows only its second line.
    c.draw();
    EXPECT_EQ(fresh.text(c.top, c.left, c.height, c.width), c.expected) << c.what;
    // Outside the compared region nothing changed.
    for (int r = 0; r < kScreenRows; ++r)
      for (int col = 0; col < kScreenCols; ++col) {
        // The region has been compared with the expected text, so these cells are left out here.
        // The rest must match in character and attribute.
        bool inside = r >= c.top && r < c.top + c.height && col >= c.left && col < c.left + c.width;
        if (!inside) {
          ASSERT_EQ(fresh.at(r, col), before[r * 80 + col]) << c.what << " at " << r << "," << col;
        }
      }
  }
}

TEST_F(ScreenTest, SwapAreaPartlyOffScreenRestoresOnlyVisibleCells) {
  fill_pattern();
  std::vector<Cell> before = cells_copy();
  // Room for the whole area of 6 rows and 6 columns, although only 3 by 3 cells are on the screen.
  // The size follows from the coordinates given, not from the visible part.
  uint8_t buffer[6 * 6 * 2];
  SaveState state = 0;
  swap_area(0x1F, 22, 77, 27, 82, state, buffer);
  EXPECT_EQ(con.text(21, 76, 4, 4), "opqr\nq   \ns   \nu   ");
  swap_area(0x1F, 22, 77, 27, 82, state, buffer);
  EXPECT_EQ(state, 0);
  EXPECT_EQ(cells_copy(), before);
}

}  // namespace
}  // namespace kelmor
