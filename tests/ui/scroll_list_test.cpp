// The scrolling column list: the column layout (including widths that used to loop
// for ever), drawing, the movements as a table, the horizontal bar and the mouse on
// items, and random input against the box and the item range.
#include "ui/scroll_list.h"

#include <gtest/gtest.h>

#include "tests/ui/allocation_counter.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "tests/ui/control_fixture.h"
#include "ui/screen.h"


namespace kelmor {
namespace {

using testing::ControlTest;
using testing::kRoles;

// The width starts one above the longest name, for the gap between columns, and grows while that
// leaves less unused. 21 with names of 6 stops at 7, since 3 x 7 fills the box. A name as wide as
// the box or wider gets the full inner width, and an inner width of 0 or less still gives 1, so a
// division by the column width cannot hit zero.
TEST(ScrollListLayoutTest, ColumnWidthNeverExceedsTheInnerWidth) {
  const struct {
    int inner, longest, width;
  } cases[] = {
      {78, 12, 13},   // 78 = 6 x 13 leaves nothing over
      {78, 9, 11},    // 10 leaves 8, 11 leaves 1, 12 would leave 6
      {78, 76, 78},
      {78, 77, 78},
      {78, 100, 78},  // longer than the box: this used to search for ever
      {5, 10, 5},
      {21, 6, 7},
      {1, 0, 1},
      {0, 5, 1},
      {-3, 5, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(scroll_list_column_width(c.inner, c.longest), c.width)
        << "inner " << c.inner << " longest " << c.longest;
}

class ScrollListTest : public ControlTest {
 protected:
  // Every test starts from this list: 23 names of six characters in a box whose inside is rows 3
  // to 7 and columns 11 to 31. Many expected indices below rest on these sizes, so changing one
  // means reworking them.
  void SetUp() override {
    ControlTest::SetUp();
    for (int i = 0; i < 23; ++i) {
      // The leading zero makes all the names equally long, so the longest is 6 and the columns
      // come out 7 wide.
      names[i] = "item" + std::string(i + 1 < 10 ? "0" : "") + std::to_string(i + 1);
      // The pointers lead into the strings in names, which must not change while the list uses
      // them.
      items[i] = names[i].c_str();
    }
    // The list finds its length by this null entry; no count is passed to it.
    items[23] = nullptr;
    // Message 0 goes first so that the settings below are put on top of what it writes.
    scroll_list(0, list);
    list.items = items;
    // 5 rows, inner width 21: columns of 7, three of them visible.
    list.top = 2, list.left = 10, list.bottom = 8, list.right = 32;
    list.normal_attr = 0x1F;
    list.highlight_attr = 0x71;
    list.bar_attr = 0x31;
    list.marked_attr = 0x4E;
    list.title_attr = 0x1F;
  }
  // Message 3 runs the list until something ends the run. When the script gives out first,
  // finishes() returns false and -1000 stands for that, a value that none of the expected results
  // uses.
  int run_once() {
    int r = 0;
    if (!finishes([&] { r = scroll_list(3, list); })) return -1000;
    return r;
  }

  std::string names[23];
  const char* items[24];
  ScrollList list;
};

// Items fill a column from top to bottom before the next one starts. 23 items in 5 rows need 5
// columns, and 3 visible columns of 5 rows make a page of 15.
TEST_F(ScrollListTest, LaysOutTwentyThreeItemsInFiveColumns) {
  scroll_list(1, list);
  EXPECT_EQ(list.count, 23);
  EXPECT_EQ(list.column_width, 7);
  EXPECT_EQ(list.rows_per_column, 5);
  EXPECT_EQ(list.visible_columns, 3);
  EXPECT_EQ(list.total_columns, 5);
  EXPECT_EQ(list.items_per_page, 15);
  EXPECT_EQ(con.text(2, 10, 7, 23),
            "┌─────────────────────┐\n"
            "│item01 item06 item11 │\n"
            "│item02 item07 item12 │\n"
            "│item03 item08 item13 │\n"
            "│item04 item09 item14 │\n"
            "│item05 item10 item15 │\n"
            "└←█░░░░░░░░░░░░░░░░░░→┘");
  // The highlight covers the whole column width, so the blank after the six letters is coloured
  // too: one frame cell, 7 highlighted, 15 normal.
  EXPECT_EQ(con.attrs(3, 10, 1, 23, kRoles), "NRRRRRRRNNNNNNNNNNNNNNN");
  EXPECT_EQ(con.attrs(8, 10, 1, 23, kRoles), "NSSSSSSSSSSSSSSSSSSSSSN");
  int row, col;
  con.cursor(row, col);
  EXPECT_EQ(row, 3);
  EXPECT_EQ(col, 11);
}

// The inner width is 79 - 0 - 1 = 78, which holds 6 columns of 13. visible_columns counts what
// fits in the box, even though three names fill just part of the first column.
TEST_F(ScrollListTest, WideBoxWithTwelveCharacterNamesUsesColumnsOfThirteen) {
  static const char* const wide[] = {"ABCDEFGH.CDB", "IJKLMNOP.CDB", "QRSTUVWX.CDB", nullptr};
  list.items = wide;
  list.left = 0, list.right = 79;
  scroll_list(1, list);
  EXPECT_EQ(list.column_width, 13);
  EXPECT_EQ(list.visible_columns, 6);
}

// Names of 100 characters would ask for a column of 101; the inner width of 21 caps it, and the
// drawing has to cut the text at the same place.
TEST_F(ScrollListTest, ItemLongerThanTheBoxIsCutAtTheFrame) {
  fill_pattern();
  static const std::string longest(100, 'x');
  static const char* const one[] = {longest.c_str(), "short", nullptr};
  list.items = one;
  scroll_list(1, list);
  EXPECT_EQ(list.column_width, 21);
  EXPECT_EQ(list.visible_columns, 1);
  EXPECT_EQ(con.text(3, 10, 2, 23),
            "│xxxxxxxxxxxxxxxxxxxxx│\n"
            "│short                │");
  // Left and right of the box the screen is untouched.
  for (int c = 0; c < 80; ++c) {
    if (c < 10 || c > 32) {
      // This is the formula of the pattern put down by fill_pattern(), so a name running over the
      // frame in row 3 would show as a wrong letter.
      EXPECT_EQ(con.at(3, c).ch, 'a' + (3 * 80 + c) % 26) << c;
    }
  }
}

TEST_F(ScrollListTest, BoxTooNarrowForABarStillShowsOneColumn) {
  list.right = list.left + 3;  // inner width 2
  scroll_list(1, list);
  EXPECT_EQ(list.column_width, 2);
  EXPECT_EQ(list.visible_columns, 1);
  EXPECT_EQ(list.thumb, -1);  // no bar in a box this narrow
  press(list.left + 1, list.bottom);
  release(list.left + 1, list.bottom);
  con.key(kKeyDown);
  EXPECT_EQ(run_once(), 8);  // the press on the bottom row was ignored
  EXPECT_EQ(list.current, 1);
}

// As the table shows, 8 means the current item moved, 4 that it already was the first, 3 that it
// already was the last, 1 an exit key and 5 a key the list has no use for. Items count from 0, and
// first_shown is the item at the top of the first visible column, so it is a multiple of 5 here.
struct MoveCase {
  const char* what;
  int current, first_shown;
  KeyCode key;
  int result, current_after, first_after;
};

// Left and Right move by one column of 5 items and stop at the ends: 21 + 5 = 26 becomes 22. PgDn
// counts from first_shown and not from the current item: 0 + 15 = 15, and first_shown moves to 5,
// just far enough to make item 15's column the last visible one. End adds whole pages instead, so
// from 0 it shows from 15.
TEST_F(ScrollListTest, KeysMoveByItemsColumnsAndPages) {
  const MoveCase cases[] = {
      {"Up at the first item", 0, 0, kKeyUp, 4, 0, 0},
      {"Down at the last item", 22, 15, kKeyDown, 3, 22, 15},
      {"Down", 4, 0, kKeyDown, 8, 5, 0},
      {"grey Up", 5, 0, grey(kKeyUp), 8, 4, 0},
      {"Left at the first item", 0, 0, kKeyLeft, 4, 0, 0},
      {"Left from the first column goes to the first item", 3, 0, kKeyLeft, 8, 0, 0},
      {"Left", 7, 0, kKeyLeft, 8, 2, 0},
      {"Right into a hidden column scrolls one column", 12, 0, kKeyRight, 8, 17, 5},
      {"Right from 21 stops at the last item", 21, 10, kKeyRight, 8, 22, 10},
      {"Right at the last item", 22, 10, kKeyRight, 3, 22, 10},
      {"Left out of the first visible column scrolls back", 10, 10, grey(kKeyLeft), 8, 5, 5},
      {"PgDn goes a page past first shown", 0, 0, kKeyPgDn, 8, 15, 5},
      {"PgDn past the end goes to the last item", 12, 10, kKeyPgDn, 8, 22, 10},
      {"PgDn on the last item", 22, 10, kKeyPgDn, 3, 22, 10},
      {"PgUp before the start goes to the first item", 12, 10, kKeyPgUp, 8, 0, 0},
      {"PgUp on the first item", 0, 0, kKeyPgUp, 4, 0, 0},
      {"Home", 12, 10, kKeyHome, 8, 0, 0},
      {"Ctrl-Home on the first item", 0, 0, kKeyCtrlHome, 4, 0, 0},
      {"End advances first shown by whole pages", 0, 0, kKeyEnd, 8, 22, 15},
      {"grey Ctrl-End", 3, 0, 0x75E0, 8, 22, 15},
      {"End on the last item", 22, 15, kKeyEnd, 3, 22, 15},
      {"an exit key", 3, 0, kKeyTab, 1, 3, 0},
      {"a key the list does not use", 3, 0, kKeyF1, 5, 3, 0},
      {"Space without marks is not used", 3, 0, 0x3920, 5, 3, 0},
  };
  // Message 1 works out count and columns, on which the moves depend. The loop then changes just
  // the position, so no case depends on where the one before it ended.
  scroll_list(1, list);
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.what);
    list.current = c.current;
    list.first_shown = c.first_shown;
    con.key(c.key);
    EXPECT_EQ(run_once(), c.result);
    EXPECT_EQ(list.current, c.current_after);
    EXPECT_EQ(list.first_shown, c.first_after);
    // The key is recorded whatever came of it, also when nothing moved or the list did not use it.
    EXPECT_EQ(list.last_key, c.key);
  }
}

// Callers can move the list without keys, and the results are those of the keys. Message 10 takes
// an item index: 23 is one past the last item, so it gives 7 and leaves the current item alone,
// while 3 is accepted and scrolls back to show it.
TEST_F(ScrollListTest, MessagesMoveLikeTheKeys) {
  scroll_list(1, list);
  EXPECT_EQ(scroll_list(6, list), 4);
  EXPECT_EQ(scroll_list(9, list), 8);
  EXPECT_EQ(list.current, 1);
  EXPECT_EQ(scroll_list(8, list), 8);
  EXPECT_EQ(scroll_list(7, list), 8);
  EXPECT_EQ(list.current, 22);
  EXPECT_EQ(scroll_list(10, list, 23), 7);
  EXPECT_EQ(list.current, 22);
  EXPECT_EQ(scroll_list(10, list, 3), 8);
  EXPECT_EQ(list.current, 3);
  EXPECT_EQ(list.first_shown, 0);
}

// The item left and the item entered are redrawn over their full 7 cells, and the other cells keep
// their '#'. A full redraw would replace the marks in the third row as well.
TEST_F(ScrollListTest, MoveWithinThePageRedrawsOnlyTheTwoItems) {
  scroll_list(1, list);
  // Mark every cell of the box's inside so that redrawn cells show.
  for (int r = 3; r <= 7; ++r)
    for (int c = 11; c <= 31; ++c) con.cells()[r * 80 + c].ch = '#';
  con.key(kKeyDown);
  EXPECT_EQ(run_once(), 8);
  EXPECT_EQ(con.text(3, 11, 3, 21),
            "item01 ##############\n"
            "item02 ##############\n"
            "#####################");
  EXPECT_EQ(con.attrs(3, 11, 2, 7, kRoles), "NNNNNNN\nRRRRRRR");
}

// The arrows take columns 11 and 31, which leaves 12 to 30 for the thumb. Item 0 puts it at 12,
// and the last item brings it right up to the right arrow.
TEST_F(ScrollListTest, ThumbFollowsTheCurrentItem) {
  scroll_list(1, list);
  EXPECT_EQ(list.thumb, 12);
  con.key(kKeyEnd);
  EXPECT_EQ(run_once(), 8);
  // (right - left - 3) * 22 / 23 + left + 2 = 19 * 22 / 23 + 12 = 30.
  EXPECT_EQ(list.thumb, 30);
  EXPECT_EQ(con.text(8, 10, 1, 23), "└←░░░░░░░░░░░░░░░░░░█→┘");
  // Every item shown from the new first shown.
  EXPECT_EQ(con.text(3, 11, 1, 21), "item16 item21        ");
}

// Three names fit in one column of five rows, so there is nothing to scroll. The bottom row is
// then plain frame and thumb is -1.
TEST_F(ScrollListTest, NoBarWhenEveryColumnFits) {
  static const char* const few[] = {"one", "two", "three", nullptr};
  list.items = few;
  scroll_list(1, list);
  EXPECT_EQ(con.text(8, 10, 1, 23), "└─────────────────────┘");
  EXPECT_EQ(list.thumb, -1);
  // A press on the bottom row without a bar does nothing.
  press(20, 8);
  release(20, 8);
  // The ignored press does not end the run, so a key has to.
  con.key(kKeyEsc);
  EXPECT_EQ(run_once(), 1);
  EXPECT_EQ(list.current, 0);
}

// Message 104 takes the character of the track first and that of the thumb second. The title is
// centred in the 21 cells between the corners, 8 to each side of the five letters.
TEST_F(ScrollListTest, BarTitleAndBarCharacters) {
  list.title = "Files";
  scroll_list(104, list, '.', '#');
  scroll_list(1, list);
  EXPECT_EQ(con.text(2, 10, 1, 23), "┌────────Files────────┐");
  EXPECT_EQ(con.text(8, 10, 1, 23), "└←#..................→┘");
}

// ---------------------------------------------------------------------------
// The mouse.

TEST_F(ScrollListTest, PressOnTheItemsMakesThatItemCurrent) {
  scroll_list(1, list);
  press(11 + 7, 5);  // second column, third row
  EXPECT_EQ(run_once(), 16);
  // The second column adds 5 and the third row 2, which gives item 7.
  EXPECT_EQ(list.current, 7);
  // The list has dealt with this press and cleared it, unlike a press outside the box, which is
  // left for the caller.
  EXPECT_EQ(g_mouse.left_down, 0);
}

// The cell stands for index 5 + 3 = 8, but the last item is 2, so the index is cut to the last
// item and the press is not refused.
TEST_F(ScrollListTest, PressBelowTheLastItemTakesTheLast) {
  static const char* const few[] = {"one", "two", "three", nullptr};
  list.items = few;
  scroll_list(1, list);
  press(11 + 7, 6);  // second column: empty
  EXPECT_EQ(run_once(), 16);
  EXPECT_EQ(list.current, 2);
}

// The first click makes the item current and ends a run with 16. The second one on the same cell
// gives 9, by which the caller knows the item was chosen.
TEST_F(ScrollListTest, DoubleClickWithoutMarksGivesNine) {
  scroll_list(1, list);
  con.click(12, 4);
  con.click(12, 4);
  EXPECT_EQ(run_once(), 16);
  EXPECT_EQ(run_once(), 9);
  EXPECT_EQ(list.current, 1);
}

// With a marks array the second click toggles the item's mark and gives 16 again, so 9 is not
// returned here. The array needs one byte for each item.
TEST_F(ScrollListTest, DoubleClickWithMarksTogglesTheMark) {
  uint8_t marks[23] = {};
  list.marks = marks;
  scroll_list(1, list);
  con.click(12, 4);
  con.click(12, 4);
  EXPECT_EQ(run_once(), 16);
  EXPECT_EQ(run_once(), 16);
  EXPECT_EQ(marks[1], 1);
  // The mark colour wins over the highlight, although the clicked item is also the current one.
  EXPECT_EQ(con.attrs(4, 11, 1, 7, kRoles), "MMMMMMM");
}

// A mark changes when the pointer leaves the item. Going from row 3 to row 5 toggles items 0 and
// 1, while item 2, where the button is let go, becomes current and keeps its mark. The result is
// 17 and not 16.
TEST_F(ScrollListTest, DraggingOverItemsTogglesTheMarksItLeaves) {
  uint8_t marks[23] = {};
  list.marks = marks;
  scroll_list(1, list);
  press(12, 3);
  move_to(12, 4);
  move_to(12, 5);
  release(12, 5);
  EXPECT_EQ(run_once(), 17);
  EXPECT_EQ(marks[0], 1);
  EXPECT_EQ(marks[1], 1);
  EXPECT_EQ(marks[2], 0);
  EXPECT_EQ(list.current, 2);
}

// The result is 5, the same as for an unused key, although the mark has changed. A caller must not
// take 5 to mean that nothing happened.
TEST_F(ScrollListTest, SpaceTogglesTheMarkOfTheCurrentItem) {
  uint8_t marks[23] = {};
  list.marks = marks;
  scroll_list(1, list);
  con.key(0x3920);
  EXPECT_EQ(run_once(), 5);
  EXPECT_EQ(marks[0], 1);
  con.key(0x3920);
  EXPECT_EQ(run_once(), 5);
  EXPECT_EQ(marks[0], 0);
}

// The press makes one step, and each report with the button still down makes another: 0, 5, 10,
// 15.
TEST_F(ScrollListTest, PressOnTheRightArrowRepeatsWhileHeld) {
  scroll_list(1, list);
  press(31, 8);
  con.mouse(0, 0, 0);  // still held for two more steps
  con.mouse(0, 0, 0);
  release(31, 8);
  EXPECT_EQ(run_once(), 16);
  EXPECT_EQ(list.current, 15);  // three steps of one column
  EXPECT_EQ(g_mouse.left_down, 0);
}

// Column 28 lies right of the thumb at 12, so the list goes one page on, to 15. The arrow moves by
// a single column instead: 22 - 5 = 17.
TEST_F(ScrollListTest, PressOnTheTrackPagesTowardsIt) {
  scroll_list(1, list);
  press(28, 8);
  release(28, 8);
  EXPECT_EQ(run_once(), 16);
  EXPECT_EQ(list.current, 15);
  scroll_list(10, list, 22);
  press(11, 8);  // the left arrow
  release(11, 8);
  EXPECT_EQ(run_once(), 16);
  EXPECT_EQ(list.current, 17);
}

// The distance dragged does not count, only its direction: 8 columns to the right are one step.
// Item 1 still has its thumb at 19 * 1 / 23 + 12 = 12, and the pointer is set back there so that
// it stays on the thumb.
TEST_F(ScrollListTest, DraggingTheThumbStepsAndPutsThePointerBack) {
  scroll_list(1, list);
  press(12, 8);
  move_to(20, 8);
  release(20, 8);
  EXPECT_EQ(run_once(), 16);
  // max(1, 23 / 19) = 1 item per step.
  EXPECT_EQ(list.current, 1);
  EXPECT_EQ(g_mouse.col, list.thumb);
}

TEST_F(ScrollListTest, PressOutsideTheBoxEndsTheRunAndStaysPending) {
  scroll_list(1, list);
  press(50, 20);
  EXPECT_EQ(run_once(), 2);
  // The press stays set so that the caller can see what else was hit.
  EXPECT_EQ(g_mouse.left_down, 1);
}

// The border belongs to the box, so the press does not end the run with 2, but it selects nothing
// either. The Down key ends the run.
TEST_F(ScrollListTest, PressOnTheTopBorderIsIgnored) {
  scroll_list(1, list);
  press(15, 2);
  release(15, 2);
  con.key(kKeyDown);
  EXPECT_EQ(run_once(), 8);
  EXPECT_EQ(list.current, 1);
}

// Message 15 tells whether the pending press lies on the box. Opposite corners of the frame count
// as inside, and the cells one step beyond the edges do not.
TEST_F(ScrollListTest, HitTestCountsTheFrame) {
  scroll_list(1, list);
  const struct {
    int col, row, result;
  } cases[] = {{10, 2, 15}, {32, 8, 15}, {20, 5, 15}, {9, 5, 2}, {33, 5, 2}, {20, 9, 2}};
  for (const auto& c : cases) {
    g_mouse.left_down = 1;
    g_mouse.left_press_col = static_cast<uint16_t>(c.col);
    g_mouse.left_press_row = static_cast<uint16_t>(c.row);
    EXPECT_EQ(scroll_list(15, list), c.result) << c.col << "," << c.row;
  }
  g_mouse.left_down = 0;
  EXPECT_EQ(scroll_list(15, list), 2);
}

// In an empty list the first and the last item coincide, so Up and Home give 4, Down and End give
// 3, and a press inside selects nothing.
TEST_F(ScrollListTest, EmptyAndMissingItems) {
  static const char* const none[] = {nullptr};
  list.items = none;
  EXPECT_EQ(scroll_list(1, list), 0);
  con.key(kKeyUp).key(kKeyDown).key(kKeyEnd).key(kKeyHome);
  EXPECT_EQ(run_once(), 4);
  EXPECT_EQ(run_once(), 3);
  EXPECT_EQ(run_once(), 3);
  EXPECT_EQ(run_once(), 4);
  press(12, 4);
  release(12, 4);
  con.key(kKeyEsc);
  EXPECT_EQ(run_once(), 1);
  list.items = nullptr;
  EXPECT_EQ(scroll_list(1, list), -2);
  // This call is made without finishes(), so the list has to return -2 before it waits for any
  // input.
  EXPECT_EQ(scroll_list(3, list), -2);
}

// Message 100 clears the position and puts the default exit keys back in place of the null
// pointer. Message 11 blanks the inside and leaves the frame standing.
TEST_F(ScrollListTest, ResetAndBlank) {
  scroll_list(1, list);
  list.current = 12;
  list.first_shown = 10;
  list.last_key = kKeyTab;
  list.exit_keys = nullptr;
  scroll_list(100, list);
  EXPECT_EQ(list.current, 0);
  EXPECT_EQ(list.first_shown, 0);
  EXPECT_EQ(list.last_key, 0);
  EXPECT_EQ(list.thumb, -1);
  EXPECT_EQ(list.exit_keys, kScrollListExitKeys);
  scroll_list(11, list);
  EXPECT_EQ(con.text(3, 10, 1, 23), "│                     │");
}

TEST_F(ScrollListTest, KeysAndClicksAllocateNothing) {
  scroll_list(1, list);
  for (int round = 0; round < 10; ++round) {
    con.keys({kKeyDown, kKeyRight, kKeyPgDn, kKeyEnd, kKeyLeft, kKeyUp, kKeyPgUp, kKeyHome});
    con.click(20, 5);
    con.click(31, 8);
  }
  // The count is taken after the script is built, because queueing events allocates.
  long before = allocation_count();
  int runs = 0;
  while (!con.script_empty() && run_once() != -1000) ++runs;
  EXPECT_EQ(allocation_count() - before, 0);
  EXPECT_GT(runs, 90);
  // Queueing a key on a second console must raise the count; otherwise the zero above could come
  // from a counter that counts nothing.
  HeadlessConsole other;
  other.key(kKeyEsc);
  EXPECT_GT(allocation_count(), before);
}

TEST_F(ScrollListTest, RandomKeysAndClicksStayInsideTheBoxAndTheItems) {
  uint8_t marks[23] = {};
  list.marks = marks;
  fill_pattern();
  // The copy has to be made after the pattern is laid down and before the list draws for the first
  // time.
  const std::vector<Cell> before = cells_copy();
  scroll_list(1, list);
  const KeyCode pool[] = {kKeyUp,  kKeyDown, kKeyLeft, kKeyRight, kKeyPgUp, kKeyPgDn,
                          kKeyHome, kKeyEnd, 0x3920,   kKeyF1,    kKeyTab};
  // The fixed seed gives the same events each time, so a failure can be repeated.
  std::mt19937 rng(77);
  for (int i = 0; i < 4000; ++i) {
    unsigned pick = rng() % 16;
    if (pick < 11) {
      con.key(pool[pick]);
    } else {
      // Columns 8 to 35 and rows 1 to 9 reach past all four sides of the box, so presses fall on
      // the items, the bar, the frame and outside.
      int col = 8 + static_cast<int>(rng() % 28), row = 1 + static_cast<int>(rng() % 9);
      press(col, row);
      if (rng() % 2) move_to(8 + static_cast<int>(rng() % 28), row);
      if (rng() % 2) con.mouse(0, 0, 0);
      release(col, row);
    }
  }
  int runs = 0;
  while (!con.script_empty()) {
    int r = run_once();
    // The script may give out in the middle of the last run; that is the normal end here.
    if (r == -1000) break;
    ++runs;
    ASSERT_GE(list.current, 0);
    ASSERT_LT(list.current, 23);
    // first_shown stays on a column start, a multiple of the 5 rows, and the current item stays
    // within the 15 items shown from there.
    ASSERT_EQ(list.first_shown % 5, 0);
    ASSERT_LE(list.first_shown, list.current);
    ASSERT_LT(list.current, list.first_shown + list.items_per_page);
    for (uint8_t m : marks) ASSERT_LE(m, 1);
    if (r == 2) g_mouse.left_down = 0;  // the caller takes a press outside
  }
  EXPECT_GT(runs, 1000);
  for (int row = 0; row < kScreenRows; ++row)
    for (int col = 0; col < kScreenCols; ++col) {
      bool in_box = row >= 2 && row <= 8 && col >= 10 && col <= 32;
      if (!in_box) {
        ASSERT_EQ(con.at(row, col), before[row * kScreenCols + col]) << row << "," << col;
      }
    }
}

}  // namespace
}  // namespace kelmor
