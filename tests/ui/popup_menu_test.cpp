// Popup and choice menus: the drawing with hot letters, keys with wrap-around, the
// last matching hot letter, clicks inside, on the frame and outside, and the screen
// given back exactly, also when menus nest over a dialog or run past the screen edge.
#include "ui/popup_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/control_fixture.h"
#include "ui/screen.h"

namespace kelmor {
namespace {

using testing::ControlTest;

// Three different attributes let the attribute maps tell normal, highlighted and hot cells apart.
// 0x07 stands for untouched screen, so a cell the menu never drew shows as a dot instead of N.
constexpr uint8_t kNormal = 0x1F, kHighlight = 0x71, kHot = 0x4B;
const std::vector<std::pair<uint8_t, char>> kMenuRoles = {
    {kNormal, 'N'}, {kHighlight, 'R'}, {kHot, 'H'}, {0x07, '.'}};

// The menu holds raw pointers into items_ and save_. A test may replace an item in place, but one
// that changes the box or reallocates either vector has to set the pointer in menu_ again before
// run.
class PopupMenuTest : public ControlTest {
 protected:
  // Four items at column 29, rows 4 to 7, in a box from row 3, column 28 to row 8, column 40.
  void SetUp() override {
    ControlTest::SetUp();
    items_ = {{4, 29, "Once       ", 'O'},
              {5, 29, "Yearly     ", 'Y'},
              {6, 29, "Monthly    ", 'M'},
              {7, 29, "Weekly     ", 'W'}};
    menu_.top = 3;
    menu_.left = 28;
    menu_.bottom = 8;
    menu_.right = 40;
    menu_.count = static_cast<int16_t>(items_.size());
    menu_.items = items_.data();
    // The size is worked out from the box, so the four edges have to be set before this call.
    save_.assign(popup_save_size(menu_), 0);
    menu_.save = save_.data();
  }
  // The menu's result, or 0 when it was still open when the script ran out.
  int run() {
    int r = 0;
    // finishes is false when the keys ran out with the menu still waiting. 0 can stand for that
    // because a choice is numbered from 1 and a cancel is -1.
    if (!finishes([&] { r = popup_menu(kNormal, kHighlight, kHot, menu_); })) return 0;
    return r;
  }
  std::string attrs(int top, int left, int height, int width) {
    return con.attrs(top, left, height, width, kMenuRoles);
  }

  std::vector<PopupItem> items_;
  PopupMenu menu_;
  std::vector<uint8_t> save_;
};

// With no keys in the script the menu stays open, so the cells can be read while it is up. The
// item texts are 11 characters, columns 29 to 39, and fill the space between the frame columns 28
// and 40. The highlight covers the whole text, so the first row shows no H although it has a hot
// letter.
TEST_F(PopupMenuTest, DrawsAFrameOfTypeFourWithTheFirstItemHighlighted) {
  EXPECT_EQ(run(), 0);  // still open: the screen shows the menu
  EXPECT_EQ(con.text(3, 28, 6, 13),
            "╒═══════════╕\n"
            "│Once       │\n"
            "│Yearly     │\n"
            "│Monthly    │\n"
            "│Weekly     │\n"
            "└───────────┘");
  EXPECT_EQ(attrs(3, 28, 6, 13),
            "NNNNNNNNNNNNN\n"
            "NRRRRRRRRRRRN\n"
            "NHNNNNNNNNNNN\n"
            "NHNNNNNNNNNNN\n"
            "NHNNNNNNNNNNN\n"
            "NNNNNNNNNNNNN");
}

// The item left behind has to get its hot letter back as well as its normal colour: row 4 goes
// from eleven R to H and ten N, and row 5 becomes eleven R with no H.
TEST_F(PopupMenuTest, MovingRedrawsTheOldItemWithItsHotLetterAndHighlightsTheNew) {
  con.key(kKeyDown);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(attrs(4, 29, 2, 11), "HNNNNNNNNNN\nRRRRRRRRRRR");
}

// In "Env 4 1/8" the letter n is the second character, so the H lands on column 30 and the capital
// E before it stays normal. Up wraps the highlight to the fourth item, which leaves row 5 in its
// normal colours.
TEST_F(PopupMenuTest, TheHotLetterIsTheFirstCharacterEqualToIt) {
  items_[1] = {5, 29, "Env 4 1/8  ", 'n'};
  con.key(kKeyUp);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(attrs(5, 29, 1, 11), "NHNNNNNNNNN");
}

// One scripted run, used for both menu kinds: the keys to feed, then the item number counted from
// 1, or -1 for a cancel.
struct KeysCase {
  const char* name;
  std::vector<KeyCode> keys;
  int result;
};

TEST_F(PopupMenuTest, KeysChooseWrapAndCancel) {
  const KeysCase cases[] = {
      {"Enter on the first item", {kKeyEnter}, 1},
      {"keypad Enter", {kKeyPadEnter}, 1},
      {"Down twice", {kKeyDown, kKeyDown, kKeyEnter}, 3},
      {"grey Down", {grey(kKeyDown), kKeyEnter}, 2},
      {"Up from the first wraps to the last", {kKeyUp, kKeyEnter}, 4},
      {"grey Up", {kKeyUp, grey(kKeyUp), kKeyEnter}, 3},
      {"Down from the last wraps to the first", {kKeyUp, kKeyDown, kKeyEnter}, 1},
      {"Esc", {kKeyDown, kKeyEsc}, -1},
      {"a hot letter chooses at once", {'w'}, 4},
      {"a capital hot letter", {'Y'}, 2},
      {"keys that match nothing are ignored", {'z', kKeyF1, ' ', kKeyDown, kKeyEnter}, 2},
  };
  // The cases share one menu, and each run begins on the first item again. Up then grey Up
  // therefore goes 1, 4, 3, and Up then Down goes 1, 4, 1.
  for (const KeysCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (KeyCode k : c.keys) con.key(k);
    EXPECT_EQ(run(), c.result);
    // A key left over would be read by the next case and spoil its result. For 'w' this also shows
    // that the letter alone closed the menu, with no Enter.
    EXPECT_TRUE(con.script_empty());
  }
}

// Item 4 has hot letter m and item 10 has M. Letters match in either case, so both items fit, and
// the answer is 10 for both forms. A search that stopped at the first match would give 4.
TEST_F(PopupMenuTest, OfHotLettersMAndMTheLastItemWins) {
  std::vector<PopupItem> many;
  const char* texts[] = {"alpha", "beta", "gamma", "month", "delta",
                         "eps",   "zeta", "eta",   "theta", "Multi"};
  const char hots[] = {'a', 'b', 'g', 'm', 'd', 'e', 'z', 't', 'h', 'M'};
  for (int i = 0; i < 10; ++i)
    many.push_back({static_cast<int16_t>(2 + i), 11, texts[i], static_cast<uint16_t>(hots[i])});
  std::vector<uint8_t> save;
  // The box runs from row 1, column 10 to row 12, column 20. The save pointer starts as null
  // because the buffer size can only be asked for once the box is known. many must be complete
  // here, since a later push_back could move its data.
  PopupMenu menu{1, 10, 12, 20, 10, nullptr, many.data()};
  save.assign(popup_save_size(menu), 0);
  menu.save = save.data();
  // The last two codes carry 32h in the high byte and the character in the low byte, 4Dh for M and
  // 6Dh for m, so the match must go by the low byte.
  for (KeyCode k : {KeyCode('M'), KeyCode('m'), KeyCode(0x324D), KeyCode(0x326D)}) {
    con.key(k);
    int r = 0;
    ASSERT_TRUE(finishes([&] { r = popup_menu(kNormal, kHighlight, kHot, menu); }));
    EXPECT_EQ(r, 10) << std::hex << k;
  }
}

// The letter pattern makes neighbouring cells differ, so a cell restored to the wrong place or not
// at all shows up in the comparison. Down comes first so that the redrawing of two items is
// covered too.
TEST_F(PopupMenuTest, GivesTheScreenBackExactly) {
  fill_pattern();
  std::vector<Cell> before = cells_copy();
  con.keys({kKeyDown, kKeyEnter});
  EXPECT_EQ(run(), 2);
  EXPECT_EQ(cells_copy(), before);
}

// Column 28 is the left edge of the frame. The press cancels the menu but left_down stays 1, so
// the caller still sees the press and can act on it.
TEST_F(PopupMenuTest, APressOnTheFrameCancelsAndStaysPending) {
  fill_pattern();
  std::vector<Cell> before = cells_copy();
  press(28, 5);
  EXPECT_EQ(run(), -1);
  EXPECT_EQ(g_mouse.left_down, 1);
  EXPECT_EQ(cells_copy(), before);
}

// Column 70, row 20 lies to the right of and below the box, which ends at column 40, row 8.
TEST_F(PopupMenuTest, APressOutsideTheBoxCancels) {
  con.click(70, 20);
  EXPECT_EQ(run(), -1);
}

// Row 6 holds the third item. left_down is cleared here, unlike after a cancel, so the caller does
// not take the same press for a second action.
TEST_F(PopupMenuTest, APressOnAnItemRowChoosesItAndIsUsedUp) {
  press(35, 6);
  EXPECT_EQ(run(), 3);
  EXPECT_EQ(g_mouse.left_down, 0);
}

// A press inside the box but on no item neither closes the menu nor is cleared. The menu goes on
// reading keys, so Down and Enter still choose item 2.
TEST_F(PopupMenuTest, APressInsideOnNoItemRowIsLeftPending) {
  menu_.bottom = 9;  // row 8 is inside now, without an item
  // The taller box needs a larger buffer. assign may move the vector's data, so the pointer in
  // menu_ is taken again afterwards.
  save_.assign(popup_save_size(menu_), 0);
  menu_.save = save_.data();
  press(33, 8);
  con.key(kKeyDown).key(kKeyEnter);
  EXPECT_EQ(run(), 2);
  EXPECT_EQ(g_mouse.left_down, 1);
}

// The two saves work like a stack: the dialog holds the pattern and the menu holds the dialog. The
// menu has to close first, because restoring the dialog's buffer puts back the whole screen.
TEST_F(PopupMenuTest, NestedOverADialogEachGivesBackWhatItCovered) {
  fill_pattern();
  std::vector<Cell> original = cells_copy();
  // A dialog that saved the whole screen in its own buffer and drew over it.
  std::vector<uint8_t> dialog(kScreenCells * 2);
  // The state tells swap_area which way to go. Starting from 0 the first call saves and blanks,
  // and the second call with the same variable and buffer restores and brings it back to 0.
  SaveState dialog_state = 0;
  swap_area(0x07, 0, 0, 24, 79, dialog_state, dialog.data());
  draw_frame(0x07, 0, 2, 20, 12, 60);
  put_text(0x07, 4, 30, "Dialog text");
  std::vector<Cell> with_dialog = cells_copy();

  con.key(kKeyEsc);
  EXPECT_EQ(run(), -1);
  EXPECT_EQ(cells_copy(), with_dialog);

  swap_area(0x07, 0, 0, 24, 79, dialog_state, dialog.data());
  EXPECT_EQ(dialog_state, 0);
  EXPECT_EQ(cells_copy(), original);
}

// The box covers rows 21 to 27 and columns 70 to 85, while the screen ends at row 24, column 79.
// The 64 guard bytes after the reported size show whether saving the hidden part runs past the
// buffer.
TEST_F(PopupMenuTest, ABoxPastTheScreenEdgeStaysWithinItsBuffer) {
  constexpr uint8_t kGuard = 0xA5;
  std::vector<PopupItem> items = {
      {22, 71, "First", 'F'}, {23, 71, "Second", 'S'}, {24, 71, "Third", 'T'}};
  PopupMenu menu{21, 70, 27, 85, 3, nullptr, items.data()};
  const int size = popup_save_size(menu);
  std::vector<uint8_t> block(size + 64, kGuard);
  menu.save = block.data();
  fill_pattern();
  std::vector<Cell> before = cells_copy();
  // Three times Down on three items goes 1, 2, 3 and back to 1, so Enter answers 1.
  con.keys({kKeyDown, kKeyDown, kKeyDown, kKeyEnter});
  int r = 0;
  ASSERT_TRUE(finishes([&] { r = popup_menu(kNormal, kHighlight, kHot, menu); }));
  EXPECT_EQ(r, 1);
  EXPECT_EQ(cells_copy(), before);
  for (int i = size; i < static_cast<int>(block.size()); ++i) ASSERT_EQ(block[i], kGuard) << i;
}

// The script is empty, so a menu that waited for a key would make run return 0. The -1 shows that
// it answered without reading input.
TEST_F(PopupMenuTest, AMenuWithoutItemsAnswersMinusOneAndDrawsNothing) {
  fill_pattern();
  std::vector<Cell> before = cells_copy();
  menu_.count = 0;
  EXPECT_EQ(run(), -1);
  EXPECT_EQ(cells_copy(), before);
}

// These items stand on the screen without a box or a save buffer, so the fixture keeps only the
// item list.
class ChoiceMenuTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    items_ = {{7, 51, " Change Colors ", 'C'},
              {8, 51, " Use default   ", 'U'},
              {9, 51, " Exit          ", 'E'}};
  }
  // The default limits are the whole screen. A test of presses passes narrower ones, in the order
  // left, right, top, bottom. The item pointer is taken anew on each call, so a test may add items
  // between runs.
  int run(int start, int left = 0, int right = 79, int top = 0, int bottom = 24) {
    int r = 0;
    if (!finishes([&] {
          r = choice_menu(kNormal, kHighlight, kHot, static_cast<int>(items_.size()), items_.data(),
                          left, right, top, bottom, start);
        }))
      return 0;
    return r;
  }
  std::string attrs(int top, int left, int height, int width) {
    return con.attrs(top, left, height, width, kMenuRoles);
  }
  std::vector<PopupItem> items_;
};

// start counts from 1, so 3 highlights the Exit row across its 15 characters. The texts begin with
// a space, which puts the H of the other two rows in the second cell.
TEST_F(ChoiceMenuTest, DrawsTheItemsWithTheStartingOneHighlighted) {
  EXPECT_EQ(run(3), 0);
  EXPECT_EQ(con.text(7, 51, 3, 15), " Change Colors \n Use default   \n Exit          ");
  EXPECT_EQ(attrs(7, 51, 3, 15),
            "NHNNNNNNNNNNNNN\n"
            "NHNNNNNNNNNNNNN\n"
            "RRRRRRRRRRRRRRR");
}

// The valid starts are 1 to 3. Zero, one past the end and a negative number all fall back to 1,
// which Enter then confirms.
TEST_F(ChoiceMenuTest, AStartOutOfRangeStartsOnTheFirstItem) {
  for (int start : {0, 4, -2}) {
    SCOPED_TRACE(start);
    con.key(kKeyEnter);
    EXPECT_EQ(run(start), 1);
  }
}

// Left and Up step back, Right and Down step forward. Grey Left then grey Up goes 1, 3, 2, and
// grey Right then grey Down goes 1, 2, 3.
TEST_F(ChoiceMenuTest, ArrowsInBothDirectionsWrapAndLettersChoose) {
  const KeysCase cases[] = {
      {"Right", {kKeyRight, kKeyEnter}, 2},
      {"Down, Down, Down wraps", {kKeyDown, kKeyDown, kKeyDown, kKeyEnter}, 1},
      {"Left from the first wraps", {kKeyLeft, kKeyEnter}, 3},
      {"grey Left and grey Up", {grey(kKeyLeft), grey(kKeyUp), kKeyEnter}, 2},
      {"grey Right and grey Down", {grey(kKeyRight), grey(kKeyDown), kKeyPadEnter}, 3},
      {"a hot letter", {'u'}, 2},
      {"Esc", {kKeyRight, kKeyEsc}, -1},
      {"no match, then Esc", {'q', kKeyEsc}, -1},
  };
  for (const KeysCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (KeyCode k : c.keys) con.key(k);
    EXPECT_EQ(run(1), c.result);
  }
}

// The new item shares its word with the third one, but the third has hot letter E, so only item 4
// answers to x. The item stores a small x and the capital typed first still finds it.
TEST_F(ChoiceMenuTest, ALowerCaseHotLetterMatchesEitherCase) {
  items_.push_back({10, 51, " Exit ", 'x'});
  con.key('X');
  EXPECT_EQ(run(1), 4);
  con.key('x');
  EXPECT_EQ(run(1), 4);
}

TEST_F(ChoiceMenuTest, PressesOutsideTheAreaCancelAndOnAnItemChoose) {
  press(48, 12);  // left of the area 49..73
  EXPECT_EQ(run(1, 49, 73, 6, 23), -1);
  EXPECT_EQ(g_mouse.left_down, 1);
  // The cancel left the press pending, so it is cleared by hand to give the next run a clean
  // start.
  g_mouse.left_down = 0;

  press(66, 9);  // the item's column + its length (15), inclusive
  EXPECT_EQ(run(1, 49, 73, 6, 23), 3);
  EXPECT_EQ(g_mouse.left_down, 0);

  // Column 67 is still within the area 49 to 73, so this press does not cancel. Esc is needed to
  // end the run.
  press(67, 8);  // one further: no item, left pending
  con.key(kKeyEsc);
  EXPECT_EQ(run(1, 49, 73, 6, 23), -1);
  EXPECT_EQ(g_mouse.left_down, 1);
}

}  // namespace
}  // namespace kelmor
