// Text windows: the saved area with and without blanking and with the shadow, the
// buffer's size and its release, a failed allocation that draws nothing, titles, and
// the writing rules (alignment, line ends, tabs, the 80-character cut, clipping).
#include "ui/text_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/control_fixture.h"
#include "ui/screen.h"

namespace kelmor {
namespace {

using testing::ControlTest;

// Records what the windows ask for; can be told to refuse.
struct AllocationLog {
  std::vector<size_t> sizes;
  std::vector<uint8_t*> released;
  bool refuse = false;
};
// This is global because the two hooks below are free functions with no fixture to reach. SetUp
// replaces it with a fresh log, so sizes, releases and a refusal set in one test don't carry into
// the next.
AllocationLog g_log;

uint8_t* logged_allocate(size_t bytes) {
  // The size is logged before the refusal is looked at, so a refused request still counts as one
  // attempt. The failed-allocation test relies on that.
  g_log.sizes.push_back(bytes);
  return g_log.refuse ? nullptr : new uint8_t[bytes];
}
void logged_release(uint8_t* buffer) {
  // The pointer is kept only to compare addresses later. The memory behind it is gone after the
  // next line, so entries in released must not be dereferenced.
  g_log.released.push_back(buffer);
  delete[] buffer;
}

class TextWindowTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    g_log = AllocationLog{};
    g_text_window_allocator.allocate = logged_allocate;
    g_text_window_allocator.release = logged_release;
  }
  void TearDown() override {
    // The allocator is a global that outlives the fixture. Without this reset, later tests in the
    // same process would still allocate through g_log.
    g_text_window_allocator = TextWindowAllocator{};
    ControlTest::TearDown();
  }
  // A plain window over rows 5..12, columns 10..40 in 1Fh with a single frame.
  TextWindow plain() {
    TextWindow w;
    text_window_init(w, 0x1F, kWindowFrame, 5, 10, 12, 40, 1, 0x4B, nullptr);
    return w;
  }
};

TEST_F(TextWindowTest, TheDefaultAllocatorSavesAndGivesBack) {
  // Undoes the hooks that SetUp installed so the default allocator runs. The empty size log at the
  // end confirms that the logging hook was not called.
  g_text_window_allocator = TextWindowAllocator{};
  fill_pattern();
  std::vector<Cell> before = cells_copy();
  TextWindow w;
  text_window_init(w, 0x1F, kWindowSave | kWindowBlank | kWindowFrame, 5, 10, 12, 40, 0, 0x4B,
                   "Default");
  ASSERT_EQ(text_window_open(w), 0);
  EXPECT_NE(w.save, nullptr);
  EXPECT_NE(cells_copy(), before);
  text_window_close(w);
  EXPECT_EQ(w.save, nullptr);
  EXPECT_EQ(cells_copy(), before);
  EXPECT_TRUE(g_log.sizes.empty());
}

TEST_F(TextWindowTest, InitComputesTheInnerSizesAndTheBlankFrameWithoutFlag) {
  TextWindow w;
  w.save = reinterpret_cast<uint8_t*>(&w);  // cleared by init
  text_window_init(w, 0x1F, kWindowSave, 3, 3, 23, 75, 2, 0x4B, "T");
  // The inner sizes leave out both borders: 75 - 3 - 1 = 71 columns and 23 - 3 - 1 = 19 rows. The
  // halves round down to 35 and 9. Frame type 2 was passed in, but without kWindowFrame it becomes
  // 5, the blank frame.
  EXPECT_EQ(w.inner_width, 71);
  EXPECT_EQ(w.inner_height, 19);
  EXPECT_EQ(w.half_inner_width, 35);
  EXPECT_EQ(w.half_inner_height, 9);
  EXPECT_EQ(w.frame_type, 5);
  EXPECT_EQ(w.save, nullptr);
  text_window_init(w, 0x1F, kWindowFrame, 3, 3, 23, 75, 2, 0x4B, nullptr);
  EXPECT_EQ(w.frame_type, 2);
}

TEST_F(TextWindowTest, SaveFrameAndShadowCoverOneMoreRowAndColumnAndComeBackExactly) {
  fill_pattern();
  std::vector<Cell> before = cells_copy();
  TextWindow w;
  text_window_init(w, 0x1F, kWindowSave | kWindowFrame | kWindowShadow, 3, 3, 23, 75, 2, 0x4B,
                   nullptr);
  ASSERT_EQ(text_window_open(w), 0);
  ASSERT_EQ(g_log.sizes, std::vector<size_t>{22u * 74u * 2u});  // rows 3-24, columns 3-76
  ASSERT_NE(w.save, nullptr);
  EXPECT_EQ(con.text(3, 3, 2, 3), "╓──\n║  ");
  EXPECT_EQ(con.at(10, 76).attr, 0x70);  // the shadow: 07h becomes 70h
  EXPECT_EQ(con.at(24, 40).attr, 0x70);
  EXPECT_EQ(con.at(24, 40).ch, before[24 * kScreenCols + 40].ch);

  // Cells just inside and just outside the saved area, changed while the window is open.
  const int inside[][2] = {{3, 3}, {24, 76}, {24, 3}, {3, 76}};
  const int outside[][2] = {{2, 3}, {24, 77}, {3, 2}, {10, 77}};
  // Closing must overwrite the inside marks, which sit on the four corners of the saved area, and
  // must leave the outside marks, which sit one cell beyond it. An error of one row or column in
  // either direction therefore shows up.
  for (auto [r, c] : inside) con.cells()[r * kScreenCols + c] = Cell{'#', 0x4E};
  for (auto [r, c] : outside) con.cells()[r * kScreenCols + c] = Cell{'#', 0x4E};

  // The address is copied first because closing sets w.save to null, and the release log is then
  // checked against it.
  uint8_t* buffer = w.save;
  text_window_close(w);
  EXPECT_EQ(w.save, nullptr);
  EXPECT_EQ(g_log.released, std::vector<uint8_t*>{buffer});
  for (auto [r, c] : outside) {
    EXPECT_EQ(con.at(r, c).ch, '#') << r << "," << c;
    // Puts the original cell back once the mark has been seen to survive, so that the whole screen
    // can be compared with the first copy below.
    con.cells()[r * kScreenCols + c] = before[r * kScreenCols + c];
  }
  EXPECT_EQ(cells_copy(), before);
}

TEST_F(TextWindowTest, SavingWithoutBlankingLeavesTheScreenAsItIs) {
  fill_pattern();
  std::vector<Cell> before = cells_copy();
  TextWindow w;
  text_window_init(w, 0x1F, kWindowSave, 5, 10, 12, 40, 1, 0x4B, nullptr);
  ASSERT_EQ(text_window_open(w), 0);
  EXPECT_EQ(w.save_state, 0xFF);
  EXPECT_EQ(w.frame_type, 5);
  EXPECT_EQ(cells_copy(), before);
  text_window_write(w, 0, 0, 29, kAlignLeft, "over the background");
  EXPECT_EQ(con.text(6, 11, 1, 19), "over the background");
  text_window_close(w);
  EXPECT_EQ(cells_copy(), before);
}

TEST_F(TextWindowTest, SavingWithBlankingBlanksTheBoxWithTheBlankFrame) {
  fill_pattern();
  std::vector<Cell> before = cells_copy();
  TextWindow w;
  text_window_init(w, 0x1F, kWindowSave | kWindowBlank, 5, 10, 12, 40, 1, 0x4B, nullptr);
  ASSERT_EQ(text_window_open(w), 0);
  // The loop takes in the border rows and columns too: the blank frame is drawn with spaces, so
  // the whole 31-column box looks empty.
  for (int r = 5; r <= 12; ++r) {
    EXPECT_EQ(con.text(r, 10, 1, 31), std::string(31, ' ')) << r;
    EXPECT_EQ(con.attrs(r, 10, 1, 31, testing::kRoles), std::string(31, 'N')) << r;
  }
  EXPECT_EQ(con.at(5, 41), before[5 * kScreenCols + 41]);
  text_window_close(w);
  EXPECT_EQ(cells_copy(), before);
}

TEST_F(TextWindowTest, WithoutSavingCloseBlanksTheAreaWithItsShadow) {
  fill_pattern();
  std::vector<Cell> before = cells_copy();
  TextWindow w;
  text_window_init(w, 0x1F, kWindowFrame | kWindowShadow, 5, 10, 12, 40, 1, 0x4B, nullptr);
  ASSERT_EQ(text_window_open(w), 0);
  EXPECT_TRUE(g_log.sizes.empty());
  EXPECT_EQ(w.save, nullptr);
  text_window_close(w);
  // With no saved cells to put back, closing blanks the full rectangle of window plus shadow, rows
  // 5-13 and columns 10-41. That includes corners the shadow itself skips, such as row 5, column
  // 41. Row 14 and column 42, checked next, are the first cells beyond it.
  for (int r = 5; r <= 13; ++r)
    EXPECT_EQ(con.attrs(r, 10, 1, 32, testing::kRoles), std::string(32, 'N')) << r;
  EXPECT_EQ(con.at(14, 20), before[14 * kScreenCols + 20]);
  EXPECT_EQ(con.at(8, 42), before[8 * kScreenCols + 42]);
}

TEST_F(TextWindowTest, AFailedAllocationDrawsNothingAndReturnsMinusOne) {
  // This has to come after SetUp, which resets the log and with it the refusal.
  g_log.refuse = true;
  fill_pattern();
  std::vector<Cell> before = cells_copy();
  TextWindow w;
  text_window_init(w, 0x1F, kWindowSave | kWindowFrame | kWindowShadow | kWindowBlank, 3, 3, 23, 75,
                   2, 0x4B, "Title");
  EXPECT_EQ(text_window_open(w), -1);
  EXPECT_EQ(g_log.sizes.size(), 1u);
  EXPECT_EQ(w.save, nullptr);
  EXPECT_EQ(cells_copy(), before);
  // Closing a window that asked for saving but holds no buffer must not fall back to blanking the
  // area, as a window without kWindowSave does. The screen has to stay as it was.
  text_window_close(w);  // nothing to give back
  EXPECT_EQ(cells_copy(), before);
  EXPECT_TRUE(g_log.released.empty());
}

TEST_F(TextWindowTest, TitleIsCentredOnTheTopRowAndKeptBetweenTheCorners) {
  TextWindow w;
  text_window_init(w, 0x1F, kWindowFrame, 5, 10, 12, 30, 1, 0x4B, "Hi!");
  ASSERT_EQ(text_window_open(w), 0);
  // Centred on column left + half the inner width: 10 + 9.
  EXPECT_EQ(con.text(5, 10, 1, 21), "┌───────Hi!─────────┐");
  // The inner width is 19, so half is 9 and the centre column is 19. Three characters start one
  // column before it and fill 18-20. The check begins at column 17 to show that the frame cells on
  // both sides keep their own colour.
  EXPECT_EQ(con.attrs(5, 17, 1, 5, testing::kRoles), "NHHHN");

  text_window_init(w, 0x1F, kWindowFrame, 5, 10, 12, 30, 1, 0x4B,
                   "A title much longer than the window");
  text_window_open(w);
  EXPECT_EQ(con.at(5, 10).ch, 0xDA);
  EXPECT_EQ(con.at(5, 30).ch, 0xBF);
}

TEST_F(TextWindowTest, ClearBlanksOnlyTheInside) {
  TextWindow w = plain();
  text_window_open(w);
  text_window_write(w, 0, 0, 29, kAlignLeft, "text");
  text_window_clear(w);
  EXPECT_EQ(con.text(5, 10, 3, 31),
            "┌─────────────────────────────┐\n"
            "│                             │\n"
            "│                             │");
}

struct WriteCase {
  const char* name;
  int row_offset, col_offset, width, align;
  const char* text;
  // Only the rows listed here are compared, so a case that must prove a row stayed empty has to
  // list it as blank.
  std::vector<std::string> rows;  // rows 6.. of columns 11..39 (the inside) afterwards
};

TEST_F(TextWindowTest, WritingFollowsAlignmentLineEndAndTabRules) {
  const std::string blank(29, ' ');
  // The text must be at most 29 characters, the inside width of plain(). A longer one would make
  // the unsigned subtraction wrap round to a huge count.
  auto pad = [&](const std::string& s) { return s + std::string(29 - s.size(), ' '); };
  // Takes a screen column, not an offset: column 11 is the first inside cell, so col must be 11 or
  // more.
  auto at = [&](int col, const std::string& s) { return pad(std::string(col - 11, ' ') + s); };
  // Offsets count from the first inside cell, row 6, column 11. Right-aligned text ends on its
  // column: offset 20 is column 31, so "abc" starts at 29. With offset 3 only columns 11-14 are
  // left, and the first four characters are kept. Centred text starts half its length, rounded
  // down, before its column: offset 14 is column 25, so "Two two" starts at 22. Row offset 4 is
  // row 10, which leaves rows 10 and 11 for two of the four lines.
  const WriteCase cases[] = {
      {"left, cut before the right column", 0, 1, 40, kAlignLeft, "Hello", {at(12, "Hello")}},
      {"left in a narrow field", 0, 0, 3, kAlignLeft, "Hello", {"Hel" + std::string(26, ' ')}},
      {"right, ending at the column", 1, 20, 8, kAlignRight, "abc", {blank, at(29, "abc")}},
      {"right, cut to the left column",
       0,
       3,
       10,
       kAlignRight,
       "abcdef",
       {"abcd" + std::string(25, ' ')}},
      {"centred lines split by CR LF",
       0,
       14,
       29,
       kAlignCentre,
       "One\r\nTwo two\r\nThree",
       {at(24, "One"), at(22, "Two two"), at(23, "Three")}},
      {"LF alone and CR alone end lines too",
       0,
       0,
       29,
       kAlignLeft,
       "a\nb\rc",
       {pad("a"), pad("b"), pad("c")}},
      {"a tab at the start is four blanks", 0, 0, 29, kAlignLeft, "\tX", {pad("    X")}},
      {"tabs go to the next multiple of four",
       0,
       0,
       29,
       kAlignLeft,
       "ab\tc\nabc\td\nabcd\te",
       {pad("ab  c"), pad("abc d"), pad("abcd    e")}},
      {"a line of 80 characters ends the text",
       0,
       0,
       29,
       kAlignLeft,
       "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\nSecon"
       "d",
       {std::string(29, 'x'), blank}},
      {"a row on the bottom border writes nothing", 6, 0, 29, kAlignLeft, "no", {blank}},
      {"a column on the right border writes nothing", 0, 29, 29, kAlignLeft, "no", {blank}},
      {"lines stop above the bottom row",
       4,
       0,
       29,
       kAlignLeft,
       "1\n2\n3\n4",
       {blank, blank, blank, blank, pad("1"), pad("2")}},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    TextWindow w = plain();
    // The windows in this loop are not closed, so each case depends on opening to blank what the
    // previous one wrote inside the same box.
    text_window_open(w);
    text_window_write(w, c.row_offset, c.col_offset, c.width, c.align, c.text);
    for (size_t i = 0; i < c.rows.size(); ++i)
      EXPECT_EQ(con.text(6 + static_cast<int>(i), 11, 1, 29), c.rows[i]) << "row " << 6 + i;
    // The frame is never written over.
    EXPECT_EQ(con.text(5, 10, 1, 1) + con.text(12, 40, 1, 1), "┌┘");
    // Both side borders are checked on every inside row, since a field wider than the window, such
    // as the width of 40 in the first case, would run over column 40 if it were not cut.
    for (int r = 6; r <= 11; ++r) {
      EXPECT_EQ(con.at(r, 10).ch, 0xB3) << r;
      EXPECT_EQ(con.at(r, 40).ch, 0xB3) << r;
    }
    EXPECT_EQ(con.text(12, 10, 1, 31), "└─────────────────────────────┘");
  }
}

TEST_F(TextWindowTest, CentredNearEitherSideStaysInsideTheFrame) {
  TextWindow w = plain();
  text_window_open(w);
  // On column 11, one from the left frame: the field is one cell.
  text_window_write(w, 0, 0, 20, kAlignCentre, "ABCDEFGHIJ");
  EXPECT_EQ(con.text(6, 10, 1, 3), "│A ");
  // On column 37, three from the right frame: at most 2 * 3 - 2 cells, ending at 38.
  text_window_write(w, 1, 26, 20, kAlignCentre, "ABCDEFGHIJ");
  // Offset 26 is column 37. The four-cell field starts two cells before it, at 35, and ends at 38,
  // which leaves column 39 blank before the frame.
  EXPECT_EQ(con.text(7, 33, 1, 8), "  ABCD │");
  // In the middle the given width holds.
  text_window_write(w, 2, 14, 5, kAlignCentre, "ABCDEFGHIJ");
  // Offset 14 is column 25, far enough from both sides that the width of 5 decides: the text fills
  // columns 23-27.
  EXPECT_EQ(con.text(8, 20, 1, 11), "   ABCDE   ");
}

TEST_F(TextWindowTest, NestedWindowsEachKeepTheirOwnBuffer) {
  fill_pattern();
  std::vector<Cell> before = cells_copy();
  TextWindow outer, inner;
  text_window_init(outer, 0x1F, kWindowSave | kWindowFrame | kWindowShadow, 3, 3, 23, 75, 2, 0x4B,
                   nullptr);
  text_window_init(inner, 0x4F, kWindowSave | kWindowFrame | kWindowShadow, 9, 48, 23, 73, 1, 0x4B,
                   nullptr);
  ASSERT_EQ(text_window_open(outer), 0);
  text_window_write(outer, 2, 2, 30, kAlignLeft, "outer text");
  std::vector<Cell> with_outer = cells_copy();
  ASSERT_EQ(text_window_open(inner), 0);
  EXPECT_NE(inner.save, outer.save);
  // The inner window must close first. Its buffer holds part of the outer window's picture, so
  // closing it after the outer one would paste that picture back onto the restored screen.
  text_window_close(inner);
  EXPECT_EQ(cells_copy(), with_outer);
  text_window_close(outer);
  EXPECT_EQ(cells_copy(), before);
  EXPECT_EQ(g_log.released.size(), 2u);
}

TEST_F(TextWindowTest, AWindowPastTheScreenEdgeSavesOnlyWhatIsOnTheScreen) {
  fill_pattern();
  std::vector<Cell> before = cells_copy();
  TextWindow w;
  text_window_init(w, 0x1F, kWindowSave | kWindowFrame | kWindowShadow, 20, 70, 24, 79, 1, 0x4B,
                   nullptr);
  ASSERT_EQ(text_window_open(w), 0);
  // The shadow would need row 25 and column 80, which don't exist. Only rows 20-24 and columns
  // 70-79 are saved, two bytes per cell.
  EXPECT_EQ(g_log.sizes, std::vector<size_t>{5u * 10u * 2u});
  text_window_write(w, 0, 0, 40, kAlignLeft, "a long line that runs on");
  // The text starts at row 21, column 71, and its 24 characters would pass column 79. As cells are
  // stored row after row, an uncut line would continue at row 22, column 0.
  EXPECT_EQ(con.at(22, 0), before[22 * kScreenCols]);  // nothing wrapped to the next row
  text_window_close(w);
  EXPECT_EQ(cells_copy(), before);
}

}  // namespace
}  // namespace kelmor
