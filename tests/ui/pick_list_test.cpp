// The pick list: drawing (frame, title, bars, thumbs), the movements as a table of
// cases, the run with keys and with the mouse on lines, bars and thumbs, marks and
// dragging, what a Down redraws and sends to the terminal, and a randomized run that
// checks the list never leaves its lines, its marks or its box.
#include "ui/pick_list.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "platform/screen_renderer.h"
#include "tests/platform/terminal_interpreter.h"
#include "tests/ui/control_fixture.h"
#include "ui/screen.h"

namespace kelmor {
namespace {

using testing::ControlTest;

// The five values differ from one another, and kListRoles turns each into its own letter, so an
// expected colour map in a test can tell which attribute of the list painted a cell. A value
// reused here would make two roles look the same.
constexpr uint8_t kNormal = 0x1F, kHighlight = 0x71, kBar = 0x31, kTitle = 0x4B, kMarked = 0x4E;
const std::vector<std::pair<uint8_t, char>> kListRoles = {
    {kNormal, 'N'}, {kHighlight, 'R'}, {kBar, 'S'}, {kTitle, 'T'}, {kMarked, 'M'}, {0x07, '.'}};

// Text lines and the null-ended array of references a list takes.
struct Lines {
  // refs holds the c_str() pointers of the strings in this same object's text. The strings must
  // therefore stay unchanged after construction, and a Lines object has to outlive the PickList
  // whose lines field was set from get().
  std::vector<std::string> text;
  std::vector<const char*> refs;
  explicit Lines(std::vector<std::string> t) : text(std::move(t)) {
    for (const std::string& s : text) refs.push_back(s.c_str());
    // The closing null is how a list finds its count, since no length is passed along. With no
    // strings at all, refs holds just this null, which is an empty list and not a missing one.
    refs.push_back(nullptr);
  }
  const char* const* get() const { return refs.data(); }
};

// Two digits with a leading zero keep each text seven characters wide for up to 100 lines, so
// tests can compare a fixed block of seven columns whatever line is shown.
Lines numbered(int n) {
  std::vector<std::string> t;
  for (int i = 0; i < n; ++i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "Line %02d", i);
    t.push_back(buf);
  }
  return Lines(t);
}

class PickListTest : public ControlTest {
 protected:
  // A list over rows top..top+rows+1 and columns left..right, coloured for the legend.
  void setup(PickList& l, const Lines& lines, int top, int left, int bottom, int right) {
    // The defaults go in first because that message fills in the colours and the box itself, and
    // would overwrite the values assigned below. The inside is one cell smaller on each side: a
    // box from row 2 to 8 and column 10 to 30 shows 5 rows of 19 columns.
    pick_list(kPickDefaults, l);
    l.top = static_cast<int16_t>(top);
    l.left = static_cast<int16_t>(left);
    l.bottom = static_cast<int16_t>(bottom);
    l.right = static_cast<int16_t>(right);
    l.normal_attr = kNormal;
    l.highlight_attr = kHighlight;
    l.bar_attr = kBar;
    l.title_attr = kTitle;
    l.marked_attr = kMarked;
    l.lines = lines.get();
  }
  // One run; kScriptEnded-like 0 when it was still waiting when the script ran out.
  int run(PickList& l) {
    // l is captured by reference, so position, offset and last key carry over from one run to the
    // next. A run takes events until one of them gives an answer, which is why tests call this
    // once for each answer they expect and not once for each event.
    int r = 0;
    if (!finishes([&] { r = pick_list(kPickRun, l); })) return 0;
    return r;
  }
  std::string attrs(int top, int left, int height, int width) {
    return con.attrs(top, left, height, width, kListRoles);
  }
};

TEST_F(PickListTest, DefaultsTakeToolkitColoursWholeScreenAndStandardExitKeys) {
  PickList l;
  // A starting value other than 0 shows that the message really writes current; a fresh list might
  // hold 0 anyway.
  l.current = 5;
  pick_list(kPickDefaults, l);
  EXPECT_EQ(l.normal_attr, 0x07);
  EXPECT_EQ(l.title_attr, 0x07);
  EXPECT_EQ(l.highlight_attr, 0x70);
  EXPECT_EQ(l.marked_attr, 0x70);
  EXPECT_EQ(l.bar_attr, 0x70);
  EXPECT_EQ(l.top, 0);
  EXPECT_EQ(l.left, 0);
  EXPECT_EQ(l.bottom, 24);
  EXPECT_EQ(l.right, 79);
  EXPECT_EQ(l.frame_type, 1);
  EXPECT_EQ(l.scroll_bars, 1);
  EXPECT_EQ(l.vertical_thumb, -1);
  EXPECT_EQ(l.horizontal_thumb, -1);
  EXPECT_EQ(l.current, 0);
  ASSERT_NE(l.exit_keys, nullptr);
  std::vector<KeyCode> keys;
  // The exit keys form an array ended by a zero key, so the walk stops there, and the comparison
  // below checks their order as well as their values.
  for (const KeyCode* k = l.exit_keys; *k; ++k) keys.push_back(*k);
  EXPECT_EQ(keys, (std::vector<KeyCode>{kKeyShiftTab, kKeyTab, kKeyPadEnter, kKeyEnter, kKeyEsc}));

  // The toolkit colours are read at the moment of the call, so a list picks up a change only when
  // the defaults are asked for again.
  g_toolkit_colours = ToolkitColours{0x1F, 0x71};
  pick_list(kPickDefaults, l);
  EXPECT_EQ(l.normal_attr, 0x1F);
  EXPECT_EQ(l.highlight_attr, 0x71);
}

TEST_F(PickListTest, DrawsFrameCentredTitleLinesAndVerticalBar) {
  // Seven lines in five rows call for the vertical bar, while a scroll width of 5 against 19
  // columns needs no horizontal one. The title leaves 19 - 5 = 14 cells of the top edge, 7 on each
  // side.
  Lines lines({"Apple", "Banana", "Cherry", "Date", "Elder", "Fig", "Grape"});
  PickList l;
  setup(l, lines, 2, 10, 8, 30);
  l.title = "Fruit";
  ASSERT_EQ(pick_list(kPickDraw, l), 0);
  EXPECT_EQ(l.count, 7);
  EXPECT_EQ(l.scroll_width, 5);  // "Banana" minus one
  EXPECT_EQ(l.visible_rows, 5);
  EXPECT_EQ(l.visible_cols, 19);
  EXPECT_EQ(l.vertical_bar, 1);
  EXPECT_EQ(l.horizontal_bar, 0);
  EXPECT_EQ(l.vertical_thumb, 4);
  EXPECT_EQ(con.text(2, 10, 7, 21),
            "┌───────Fruit───────┐\n"
            "│Apple              ↑\n"
            "│Banana             █\n"
            "│Cherry             ░\n"
            "│Date               ░\n"
            "│Elder              ↓\n"
            "└───────────────────┘");
  // The highlight runs over all 19 inside columns and not just over the word, and the bar's colour
  // takes over in the last column, where the bar replaces the right border.
  EXPECT_EQ(attrs(2, 10, 3, 21),
            "NNNNNNNNTTTTTNNNNNNNN\n"
            "NRRRRRRRRRRRRRRRRRRRS\n"
            "NNNNNNNNNNNNNNNNNNNNS");
}

TEST_F(PickListTest, NegativeFrameTypeDrawsNoFrameAndBarsOnlyWhenAsked) {
  Lines lines = numbered(9);
  PickList l;
  setup(l, lines, 2, 10, 8, 30);
  l.frame_type = -1;
  // Nine lines do not fit in five rows, so a bar would be due here; its absence below comes from
  // this setting alone.
  l.scroll_bars = 0;
  // The screen is filled before drawing so that a stray write to the border cells shows up as a
  // difference from the copy. On an empty screen, a blank written there could go unnoticed.
  fill_pattern();
  std::vector<Cell> before = cells_copy();
  pick_list(kPickDraw, l);
  EXPECT_EQ(l.vertical_bar, 0);
  // The frame's cells and the bar's column keep what was there.
  for (int c = 10; c <= 30; ++c) EXPECT_EQ(con.at(2, c), before[2 * kScreenCols + c]) << c;
  for (int r = 2; r <= 8; ++r) {
    EXPECT_EQ(con.at(r, 10), before[r * kScreenCols + 10]) << r;
    EXPECT_EQ(con.at(r, 30), before[r * kScreenCols + 30]) << r;
  }
  // The text still starts one column inside the box: a missing frame does not widen the area for
  // the lines.
  EXPECT_EQ(con.text(3, 11, 1, 19), "Line 00            ");
}

TEST_F(PickListTest, VerticalThumbRowsForFortyLinesInTenRows) {
  Lines lines = numbered(40);
  PickList l;
  setup(l, lines, 0, 0, 11, 20);
  pick_list(kPickDraw, l);
  EXPECT_EQ(l.vertical_thumb, 2);  // top + 2 for line 0
  EXPECT_EQ(con.at(2, 20).ch, 0xDB);
  EXPECT_EQ(pick_list(kPickLast, l), kPickMoved);
  EXPECT_EQ(l.current, 39);
  EXPECT_EQ(l.vertical_thumb, 9);  // top + 2 + 8 * 39 / 40
  EXPECT_EQ(con.text(1, 20, 11, 1), "↑\n░\n░\n░\n░\n░\n░\n░\n█\n↓\n┘");
}

TEST_F(PickListTest, MessageTwoBlanksRowsPastTheLastLineAndElevenBlanksTheInside) {
  Lines lines({"One", "Two"});
  PickList l;
  setup(l, lines, 0, 0, 5, 10);
  // With the pattern underneath, the two rows after "Two" are blank only if the list writes them
  // itself.
  fill_pattern();
  pick_list(kPickDraw, l);
  EXPECT_EQ(con.text(1, 0, 4, 11),
            "│One      │\n"
            "│Two      │\n"
            "│         │\n"
            "│         │");
  EXPECT_EQ(attrs(3, 1, 1, 9), "NNNNNNNNN");
  // Blanking covers the current line too: row 1 loses its highlight and comes back in the normal
  // colour, while the frame stays.
  pick_list(kPickBlank, l);
  EXPECT_EQ(con.text(1, 0, 4, 11), "│         │\n│         │\n│         │\n│         │");
  EXPECT_EQ(attrs(1, 1, 1, 9), "NNNNNNNNN");
}

TEST_F(PickListTest, ListWithoutLinesArrayAnswersMinusTwo) {
  PickList l;
  // setup() is left out on purpose, as it would assign lines. A null lines pointer is refused,
  // unlike an array that holds nothing but its closing null, which draws normally in the next
  // test.
  pick_list(kPickDefaults, l);
  EXPECT_EQ(pick_list(kPickDraw, l), kPickNoLines);
  EXPECT_EQ(pick_list(kPickDrawFrame, l), kPickNoLines);
  EXPECT_EQ(pick_list(kPickRun, l), kPickNoLines);
}

TEST_F(PickListTest, EmptyLinesArrayDrawsAnEmptyBoxAndMovesAnswerThreeAndFour) {
  Lines lines(std::vector<std::string>{});
  PickList l;
  setup(l, lines, 0, 0, 4, 8);
  ASSERT_EQ(pick_list(kPickDraw, l), 0);
  EXPECT_EQ(con.text(0, 0, 5, 9), "┌───────┐\n│       │\n│       │\n│       │\n└───────┘");
  // Each key ends one run, so the answers below follow this order. With no line to go to, the
  // downward keys report the end of the list and the upward ones its start, and current needs no
  // valid line for that.
  con.keys({kKeyDown, kKeyUp, kKeyEnd, kKeyHome, kKeyPgDn, kKeyPgUp, ' '});
  l.marks = nullptr;
  EXPECT_EQ(run(l), kPickAtLast);
  EXPECT_EQ(run(l), kPickAtFirst);
  EXPECT_EQ(run(l), kPickAtLast);
  EXPECT_EQ(run(l), kPickAtFirst);
  EXPECT_EQ(run(l), kPickAtLast);
  EXPECT_EQ(run(l), kPickAtFirst);
  EXPECT_EQ(run(l), kPickUnusedKey);
  // A valid index must be below the count, so with a count of 0 even index 0 is refused.
  EXPECT_EQ(pick_list(kPickSetIndex, l, 0), kPickBeyondLast);
}

// current and first describe the list before the message, want_current and want_first after it.
// arg matters for kPickSetIndex and is 0 in the other cases.
struct MoveCase {
  const char* name;
  int count, rows, current, first;
  int message, arg;
  int result, want_current, want_first;
};

TEST_F(PickListTest, MovementsFollowTheirRules) {
  const MoveCase cases[] = {
      {"Down on the last line", 10, 5, 9, 5, kPickNext, 0, kPickAtLast, 9, 5},
      {"End on the last line", 10, 5, 9, 5, kPickLast, 0, kPickAtLast, 9, 5},
      {"End from the top", 10, 5, 0, 0, kPickLast, 0, kPickMoved, 9, 5},
      {"End when all lines fit", 3, 5, 0, 0, kPickLast, 0, kPickMoved, 2, 0},
      {"Down past the last row scrolls", 10, 5, 4, 0, kPickNext, 0, kPickMoved, 5, 1},
      {"Down inside the rows", 10, 5, 1, 0, kPickNext, 0, kPickMoved, 2, 0},
      {"Up above the first row scrolls", 10, 5, 5, 5, kPickPrevious, 0, kPickMoved, 4, 4},
      {"Up on the first line", 10, 5, 0, 0, kPickPrevious, 0, kPickAtFirst, 0, 0},
      {"Home on the first line", 10, 5, 0, 0, kPickFirst, 0, kPickAtFirst, 0, 0},
      {"Home from the middle", 10, 5, 7, 5, kPickFirst, 0, kPickMoved, 0, 0},
      {"PgDn, 23 lines, 5 rows, from 15", 23, 5, 15, 15, kPickPageDown, 0, kPickMoved, 22, 18},
      {"PgDn on the last line", 23, 5, 22, 18, kPickPageDown, 0, kPickAtLast, 22, 18},
      {"PgDn in the middle", 23, 5, 2, 0, kPickPageDown, 0, kPickMoved, 7, 5},
      {"PgDn with two pages to go", 20, 5, 5, 5, kPickPageDown, 0, kPickMoved, 10, 10},
      {"PgDn onto exactly the last page", 20, 5, 10, 10, kPickPageDown, 0, kPickMoved, 15, 15},
      {"PgUp near the top is first", 23, 5, 3, 2, kPickPageUp, 0, kPickMoved, 0, 0},
      {"PgUp on the first line", 23, 5, 0, 0, kPickPageUp, 0, kPickAtFirst, 0, 0},
      {"PgUp in the middle", 23, 5, 12, 10, kPickPageUp, 0, kPickMoved, 7, 5},
      {"Set a visible index", 10, 5, 0, 0, kPickSetIndex, 3, kPickMoved, 3, 0},
      {"Set an index below the rows", 10, 5, 0, 0, kPickSetIndex, 8, kPickMoved, 8, 4},
      {"Set an index above the rows", 10, 5, 9, 5, kPickSetIndex, 1, kPickMoved, 1, 0},
      {"Set the index of the count", 10, 5, 2, 0, kPickSetIndex, 10, kPickBeyondLast, 2, 0},
      {"Set a negative index", 10, 5, 2, 0, kPickSetIndex, -1, kPickBeyondLast, 2, 0},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    Lines lines = numbered(c.count);
    PickList l;
    setup(l, lines, 0, 0, c.rows + 1, 20);
    pick_list(kPickDraw, l);
    // The starting position is written straight into the fields, so the lines have to be drawn
    // again before the message. A movement may repaint just the rows it changes, and stale rows
    // would then fail the screen checks.
    l.current = static_cast<int16_t>(c.current);
    l.first_shown = static_cast<int16_t>(c.first);
    pick_list(kPickDrawLines, l);
    EXPECT_EQ(pick_list(c.message, l, c.arg), c.result);
    EXPECT_EQ(l.current, c.want_current);
    EXPECT_EQ(l.first_shown, c.want_first);
    // The screen shows the list from first shown, with the current line highlighted.
    EXPECT_EQ(con.text(1, 1, 1, 7), "Line " + std::string(1, '0' + c.want_first / 10) +
                                        std::string(1, '0' + c.want_first % 10));
    // The box starts at row 0, so its first inside row is 1. Current 22 with first shown 18 lands
    // on row 5, the last of five.
    int row = 1 + l.current - l.first_shown;
    EXPECT_EQ(attrs(row, 1, 1, 3), "RRR");
    int r = 0, col = 0;
    con.cursor(r, col);
    // The cursor must sit on the current line after a real move. When the list was already at its
    // end, nothing is claimed about where the cursor is.
    if (c.result == kPickMoved) {
      EXPECT_EQ(r, row);
    }
  }
}

struct KeyCase {
  const char* name;
  KeyCode key;
  int current;
  int result, want_current;
};

TEST_F(PickListTest, RunKeysIncludingGreyAndControlForms) {
  const KeyCase cases[] = {
      {"Down", kKeyDown, 3, kPickMoved, 4},
      {"grey Down", grey(kKeyDown), 3, kPickMoved, 4},
      {"Up", kKeyUp, 3, kPickMoved, 2},
      {"grey Up", grey(kKeyUp), 3, kPickMoved, 2},
      {"Home", kKeyHome, 3, kPickMoved, 0},
      {"grey Home", grey(kKeyHome), 3, kPickMoved, 0},
      {"Ctrl-Home", kKeyCtrlHome, 3, kPickMoved, 0},
      {"grey Ctrl-Home", 0x77E0, 3, kPickMoved, 0},
      {"End", kKeyEnd, 3, kPickMoved, 11},
      {"Ctrl-End", kKeyCtrlEnd, 3, kPickMoved, 11},
      {"grey Ctrl-End", 0x75E0, 3, kPickMoved, 11},
      {"grey End on the last", grey(kKeyEnd), 11, kPickAtLast, 11},
      {"PgDn", kKeyPgDn, 0, kPickMoved, 4},
      {"grey PgUp at the top", grey(kKeyPgUp), 0, kPickAtFirst, 0},
      {"Left at offset 0", kKeyLeft, 3, kPickAtFirst, 3},
      {"Right in a list that fits", grey(kKeyRight), 3, kPickAtLast, 3},
      {"Tab", kKeyTab, 3, kPickExitKey, 3},
      {"Shift-Tab", kKeyShiftTab, 3, kPickExitKey, 3},
      {"Enter", kKeyEnter, 3, kPickExitKey, 3},
      {"keypad Enter", kKeyPadEnter, 3, kPickExitKey, 3},
      {"Esc", kKeyEsc, 3, kPickExitKey, 3},
      {"a letter", 'q', 3, kPickUnusedKey, 3},
      {"F1", kKeyF1, 3, kPickUnusedKey, 3},
      {"Space without marks", 0x3920, 3, kPickUnusedKey, 3},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    Lines lines = numbered(12);
    PickList l;
    setup(l, lines, 0, 0, 5, 20);
    pick_list(kPickDraw, l);
    pick_list(kPickSetIndex, l, c.current);
    con.key(c.key);
    EXPECT_EQ(run(l), c.result);
    EXPECT_EQ(l.current, c.want_current);
    // The key is kept exactly as it was typed. A grey key moves like its plain form but is not
    // folded into it here, so a caller can still tell them apart.
    EXPECT_EQ(l.last_key, c.key);
  }
}

TEST_F(PickListTest, ExitKeysAreTheListsOwn) {
  Lines lines = numbered(5);
  PickList l;
  setup(l, lines, 0, 0, 6, 20);
  // The list keeps just a pointer to this array, so it has to stay alive through the runs, and it
  // needs its closing 0. It replaces the standard keys entirely, which is why Enter becomes an
  // unused key below.
  const KeyCode keys[] = {kKeyF3, kKeyDown, 0};
  l.exit_keys = keys;
  pick_list(kPickDraw, l);
  con.keys({kKeyEnter, kKeyDown, kKeyF3});
  EXPECT_EQ(run(l), kPickUnusedKey);
  EXPECT_EQ(run(l), kPickExitKey);  // an exit key wins over its movement
  EXPECT_EQ(l.current, 0);
  EXPECT_EQ(run(l), kPickExitKey);
  EXPECT_EQ(l.last_key, kKeyF3);
}

TEST_F(PickListTest, SpaceTogglesTheMarkOnAListWithMarksAndTheMarkWinsOverHighlight) {
  Lines lines = numbered(4);
  // One byte per line, owned by the caller. A list with a null marks pointer treats Space as any
  // other unused key.
  uint8_t marks[4] = {0, 0, 0, 0};
  PickList l;
  setup(l, lines, 0, 0, 5, 12);
  l.marks = marks;
  pick_list(kPickDraw, l);
  pick_list(kPickNext, l);
  con.keys({' ', kKeyDown, 0x3920, kKeyUp, ' '});
  EXPECT_EQ(run(l), kPickUnusedKey);
  EXPECT_EQ(l.last_key, ' ');
  EXPECT_EQ(marks[1], 1);
  EXPECT_EQ(attrs(2, 1, 1, 5), "MMMMM");  // current and marked: marked wins
  EXPECT_EQ(run(l), kPickMoved);
  EXPECT_EQ(run(l), kPickUnusedKey);
  EXPECT_EQ(marks[2], 1);
  EXPECT_EQ(run(l), kPickMoved);
  EXPECT_EQ(run(l), kPickUnusedKey);
  EXPECT_EQ(marks[1], 0);
  EXPECT_EQ(attrs(1, 1, 4, 3), "NNN\nRRR\nMMM\nNNN");
}

TEST_F(PickListTest, HorizontalScrollingAndItsThumb) {
  Lines lines({"0123456789ABCDEFGHIJKLMNOPQRST", "short"});
  PickList l;
  setup(l, lines, 0, 0, 4, 11);
  pick_list(kPickDraw, l);
  // The longest text has 30 characters, giving a width of 29, and 10 columns are visible, so the
  // offset runs from 0 to 29 - 10 = 19. Columns 1 and 10 of the bottom border hold the arrows,
  // leaving eight cells for the thumb.
  EXPECT_EQ(l.scroll_width, 29);
  EXPECT_EQ(l.visible_cols, 10);
  EXPECT_EQ(l.horizontal_bar, 1);
  EXPECT_EQ(l.vertical_bar, 0);
  EXPECT_EQ(l.horizontal_thumb, 2);
  EXPECT_EQ(con.text(4, 0, 1, 12), "└←█░░░░░░░→┘");

  con.keys({kKeyRight, kKeyRight, kKeyLeft});
  EXPECT_EQ(run(l), kPickMoved);
  EXPECT_EQ(run(l), kPickMoved);
  EXPECT_EQ(run(l), kPickMoved);
  EXPECT_EQ(l.offset, 1);
  // Both lines shift by the one offset, so "short" loses its first letter along with the long
  // line, and the rest of its row is filled with blanks.
  EXPECT_EQ(con.text(1, 1, 2, 10), "123456789A\nhort      ");

  // Page right: by the visible columns while a whole page more remains, then to the end.
  l.offset = 0;
  // The offset was changed by hand above, so the lines are redrawn to bring the screen in step
  // with it before the next keys.
  EXPECT_EQ(pick_list(kPickDrawLines, l), 0);
  for (int i = 0; i < 19; ++i) {
    con.key(kKeyRight);
    ASSERT_EQ(run(l), kPickMoved) << i;
  }
  EXPECT_EQ(l.offset, 19);
  // The offset already stands at its limit of 19, so this twentieth step is refused instead of
  // shifting the text further.
  con.key(kKeyRight);
  EXPECT_EQ(run(l), kPickAtLast);
  EXPECT_EQ(con.text(1, 1, 2, 10), "JKLMNOPQRS\n          ");
  EXPECT_EQ(l.horizontal_thumb, 9);  // 8 * 19 / 19 + 2 = 10, kept at right - 2
  EXPECT_EQ(con.text(4, 0, 1, 12), "└←░░░░░░░█→┘");
}

TEST_F(PickListTest, PageLeftAndRightOnTheHorizontalBar) {
  Lines lines({"0123456789ABCDEFGHIJKLMNOPQRST"});
  PickList l;
  setup(l, lines, 0, 0, 4, 11);
  pick_list(kPickDraw, l);
  // Pressing the track right of the thumb pages right, left of it pages left.
  press(6, 4);
  release(6, 4);
  EXPECT_EQ(run(l), kPickMouseMoved);
  EXPECT_EQ(l.offset, 10);
  EXPECT_EQ(l.horizontal_thumb, 6);  // 8 * 10 / 19 + 2
  press(8, 4);
  release(8, 4);
  EXPECT_EQ(run(l), kPickMouseMoved);
  EXPECT_EQ(l.offset, 19);
  EXPECT_EQ(l.horizontal_thumb, 9);
  press(10, 4);  // the right arrow, at the end already
  release(10, 4);
  EXPECT_EQ(run(l), kPickAtLast);
  press(3, 4);
  release(3, 4);
  EXPECT_EQ(run(l), kPickMouseMoved);
  // A page back from 19 is 19 - 10 = 9, and 8 * 9 / 19 + 2 puts the thumb on column 5.
  EXPECT_EQ(l.offset, 9);
  EXPECT_EQ(l.horizontal_thumb, 5);
  press(1, 4);  // the left arrow
  release(1, 4);
  EXPECT_EQ(run(l), kPickMouseMoved);
  EXPECT_EQ(l.offset, 8);
  press(10, 4);  // the right arrow
  release(10, 4);
  EXPECT_EQ(run(l), kPickMouseMoved);
  EXPECT_EQ(l.offset, 9);
}

TEST_F(PickListTest, HitTestCoversTheBoxWithItsFrame) {
  Lines lines = numbered(3);
  PickList l;
  setup(l, lines, 2, 10, 8, 30);
  // The hit test works from the box and the pending press alone, so no drawing is needed first.
  EXPECT_EQ(pick_list(kPickHitTest, l), kPickPressOutside);  // no press at all
  struct {
    // The answer is 15 for a press on the box, its corners included, and 2 for one off it. The
    // outside cases lie one cell beyond each of the four edges, where an off-by-one error would
    // show.
    int col, row, want;
  } cases[] = {{10, 2, 15}, {30, 8, 15}, {20, 5, 15}, {9, 2, 2},
               {31, 5, 2},  {20, 9, 2},  {20, 1, 2}};
  for (auto c : cases) {
    g_mouse.left_down = 1;
    g_mouse.left_press_col = static_cast<uint16_t>(c.col);
    g_mouse.left_press_row = static_cast<uint16_t>(c.row);
    EXPECT_EQ(pick_list(kPickHitTest, l), c.want) << c.col << "," << c.row;
  }
  // The position is inside the box but the button is up: an old press position must not count as a
  // hit.
  g_mouse.left_down = 0;
  g_mouse.left_press_col = 20;
  g_mouse.left_press_row = 5;
  EXPECT_EQ(pick_list(kPickHitTest, l), kPickPressOutside);
}

TEST_F(PickListTest, PressOutsideEndsTheRunAndStaysPending) {
  Lines lines = numbered(3);
  PickList l;
  setup(l, lines, 2, 10, 8, 30);
  pick_list(kPickDraw, l);
  press(50, 12);
  EXPECT_EQ(run(l), kPickPressOutside);
  // The press is left in the mouse state so that the caller can give it to whatever lies under it.
  // A caller that wants nothing from it has to clear left_down before running the list again.
  EXPECT_EQ(g_mouse.left_down, 1);
  EXPECT_EQ(g_mouse.left_press_col, 50);
}

TEST_F(PickListTest, PressesOnTheTopAndLeftBordersAreIgnored) {
  Lines lines = numbered(3);
  PickList l;
  setup(l, lines, 2, 10, 8, 30);
  pick_list(kPickDraw, l);
  // None of these presses may end the run, so the single run below has to get through all three
  // before the key gives it an answer. Three lines in five rows leave the right border without a
  // bar.
  press(15, 2);
  release(15, 2);
  press(10, 5);
  release(10, 5);
  press(30, 5);  // the right border, with no bar there
  release(30, 5);
  con.key('x');
  EXPECT_EQ(run(l), kPickUnusedKey);
  EXPECT_EQ(l.current, 0);
  EXPECT_EQ(g_mouse.left_down, 0);
}

TEST_F(PickListTest, PressOnALineMakesItCurrent) {
  Lines lines = numbered(12);
  PickList l;
  setup(l, lines, 2, 10, 8, 30);
  pick_list(kPickDraw, l);
  pick_list(kPickSetIndex, l, 6);  // rows show lines 2..6
  ASSERT_EQ(l.first_shown, 2);
  press(15, 5);
  EXPECT_EQ(run(l), kPickMouseMoved);
  EXPECT_EQ(l.current, 4);
  EXPECT_EQ(g_mouse.left_down, 0);
  EXPECT_EQ(attrs(3, 11, 5, 3), "NNN\nNNN\nRRR\nNNN\nNNN");
}

TEST_F(PickListTest, PressBelowTheLastLineTakesTheLastLine) {
  Lines lines = numbered(3);
  PickList l;
  setup(l, lines, 2, 10, 8, 30);
  pick_list(kPickDraw, l);
  press(15, 7);
  EXPECT_EQ(run(l), kPickMouseMoved);
  EXPECT_EQ(l.current, 2);
}

TEST_F(PickListTest, DoubleClickOnAListWithoutMarksGivesNine) {
  Lines lines = numbered(5);
  PickList l;
  setup(l, lines, 2, 10, 8, 30);
  pick_list(kPickDraw, l);
  // The first click selects the line and ends its run; the second is recognised in the run after
  // it, so the memory of the first click has to survive between runs.
  con.click(15, 5).click(15, 5);
  EXPECT_EQ(run(l), kPickMouseMoved);
  EXPECT_EQ(run(l), kPickDoubleClick);
  EXPECT_EQ(l.current, 2);
}

TEST_F(PickListTest, ClicksTooFarApartAreNoDoubleClick) {
  Lines lines = numbered(5);
  PickList l;
  setup(l, lines, 2, 10, 8, 30);
  pick_list(kPickDraw, l);
  // Both clicks are on the same cell, so the time put between them is the one thing that stops
  // them from pairing.
  con.click(15, 5).advance(200).click(15, 5);
  EXPECT_EQ(run(l), kPickMouseMoved);
  EXPECT_EQ(run(l), kPickMouseMoved);
}

TEST_F(PickListTest, DoubleClickOnAListWithMarksTogglesTheMark) {
  Lines lines = numbered(5);
  uint8_t marks[5] = {};
  PickList l;
  setup(l, lines, 2, 10, 8, 30);
  l.marks = marks;
  pick_list(kPickDraw, l);
  con.click(15, 6).click(15, 6);
  EXPECT_EQ(run(l), kPickMouseMoved);
  EXPECT_EQ(marks[3], 0);
  EXPECT_EQ(run(l), kPickMouseMoved);
  EXPECT_EQ(marks[3], 1);
  EXPECT_EQ(attrs(6, 11, 1, 3), "MMM");
}

TEST_F(PickListTest, DraggingOverAListWithMarksTogglesEachLineLeft) {
  Lines lines = numbered(10);
  uint8_t marks[10] = {};
  marks[2] = 1;
  PickList l;
  setup(l, lines, 2, 10, 8, 30);
  l.marks = marks;
  pick_list(kPickDraw, l);
  press(15, 4);  // line 1
  move_to(15, 5);
  move_to(15, 7);  // line 4, jumping over line 3
  release(15, 7);
  EXPECT_EQ(run(l), kPickMarksDragged);
  EXPECT_EQ(l.current, 4);
  EXPECT_EQ(std::vector<int>(marks, marks + 10), (std::vector<int>{0, 1, 0, 1, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(attrs(3, 11, 5, 2), "NN\nMM\nNN\nMM\nRR");
}

TEST_F(PickListTest, HoldingTheDownArrowRepeatsWhileTheButtonIsHeld) {
  Lines lines = numbered(20);
  PickList l;
  setup(l, lines, 2, 10, 8, 30);
  pick_list(kPickDraw, l);
  ASSERT_EQ(l.vertical_thumb, 4);
  press(30, 7);
  // Moves to the same cell change nothing for the pointer, but each is an event seen while the
  // button is still down, so each brings one more step after the first.
  move_to(30, 7);
  move_to(30, 7);
  release(30, 7);
  uint64_t start = con.now();
  EXPECT_EQ(run(l), kPickMouseMoved);
  EXPECT_EQ(l.current, 3);                // one step, then one per event while held
  EXPECT_GE(con.now() - start, 4u * 15);  // the first wait and one after each step
  EXPECT_EQ(g_mouse.left_down, 0);
}

TEST_F(PickListTest, AKeyTypedWhileTheButtonIsHeldEndsTheHold) {
  Lines lines = numbered(20);
  PickList l;
  setup(l, lines, 2, 10, 8, 30);
  pick_list(kPickDraw, l);
  press(30, 7);
  con.key('x');  // the release comes only after the key
  release(30, 7);
  // The hold stops after a single step and leaves the key in the queue, so the next run still
  // receives it. Without this, a held button would delay typed keys or lose them.
  EXPECT_EQ(run(l), kPickMouseMoved);
  EXPECT_EQ(l.current, 1);
  EXPECT_EQ(run(l), kPickUnusedKey);
  EXPECT_EQ(l.last_key, 'x');
}

TEST_F(PickListTest, UpArrowOnTheFirstLineAnswersFour) {
  Lines lines = numbered(20);
  PickList l;
  setup(l, lines, 2, 10, 8, 30);
  pick_list(kPickDraw, l);
  con.click(30, 3);
  EXPECT_EQ(run(l), kPickAtFirst);
}

TEST_F(PickListTest, TrackPressesPageTowardsTheThumb) {
  Lines lines = numbered(20);
  PickList l;
  setup(l, lines, 2, 10, 8, 30);
  pick_list(kPickDraw, l);
  con.click(30, 6);  // below the thumb on row 4
  EXPECT_EQ(run(l), kPickMouseMoved);
  EXPECT_EQ(l.current, 5);
  EXPECT_EQ(l.first_shown, 5);
  pick_list(kPickLast, l);
  ASSERT_EQ(l.vertical_thumb, 6);
  con.click(30, 5);  // above the thumb
  EXPECT_EQ(run(l), kPickMouseMoved);
  EXPECT_EQ(l.first_shown, 10);
  EXPECT_EQ(l.current, 14);
}

TEST_F(PickListTest, DraggingTheVerticalThumbStepsTowardsThePointer) {
  Lines lines = numbered(40);
  PickList l;
  setup(l, lines, 0, 0, 11, 30);
  pick_list(kPickDraw, l);
  press(30, 2);
  for (int i = 0; i < 6; ++i) move_to(30, 6);
  release(30, 6);
  EXPECT_EQ(run(l), kPickMouseMoved);
  EXPECT_EQ(l.current, 20);  // steps of 40 / 8 = 5 until the thumb reaches row 6
  EXPECT_EQ(l.vertical_thumb, 6);
  EXPECT_EQ(con.text(2, 30, 5, 1), "░\n░\n░\n░\n█");

  press(30, 6);
  for (int i = 0; i < 6; ++i) move_to(30, 3);
  release(30, 3);
  EXPECT_EQ(run(l), kPickMouseMoved);
  EXPECT_EQ(l.current, 5);
  EXPECT_EQ(l.vertical_thumb, 3);
}

TEST_F(PickListTest, DraggingTheHorizontalThumbPutsThePointerBackOnIt) {
  Lines lines({"0123456789ABCDEFGHIJKLMNOPQRST"});
  PickList l;
  setup(l, lines, 0, 0, 4, 11);
  // The recorder wraps the fixture's console, so the scripted events still arrive while its calls
  // to move the pointer are kept for checking.
  testing::RecordingConsole rec(con);
  set_console(&rec);
  pick_list(kPickDraw, l);
  press(2, 4);
  move_to(7, 4);
  move_to(7, 4);
  release(7, 4);
  EXPECT_EQ(run(l), kPickMouseMoved);
  // Steps of max(1, 19 / 8) = 2 columns, one per movement seen.
  EXPECT_EQ(l.offset, 4);
  // 8 * 4 / 19 is 1, so the thumb is on column 3 although the pointer went to column 7. The
  // pointer is sent to the thumb's cell, with column and row each multiplied by 8.
  EXPECT_EQ(l.horizontal_thumb, 3);
  ASSERT_FALSE(rec.moved_to.empty());
  EXPECT_EQ(rec.moved_to.back(), std::make_pair(3 * 8, 4 * 8));
  // rec is local to this test, so the fixture's console is put back before rec goes away.
  set_console(&con);
}

TEST_F(PickListTest, BarsWithoutATrackNeverDivideByZero) {
  // Two rows and two columns inside: the bars are only arrows, there is no thumb.
  Lines lines({"0123456789", "1", "2", "3", "4", "5"});
  PickList l;
  setup(l, lines, 0, 0, 3, 3);
  pick_list(kPickDraw, l);
  EXPECT_EQ(l.vertical_bar, 1);
  EXPECT_EQ(l.horizontal_bar, 1);
  // The two arrows use up both inside cells of each bar, leaving a track of length 0. The thumb
  // formulas divide up that track, so -1 stands for no thumb and the arrows have to work without
  // one.
  EXPECT_EQ(l.vertical_thumb, -1);
  EXPECT_EQ(l.horizontal_thumb, -1);
  con.click(3, 2);
  EXPECT_EQ(run(l), kPickMouseMoved);
  EXPECT_EQ(l.current, 1);
  con.click(3, 1);
  EXPECT_EQ(run(l), kPickMouseMoved);
  EXPECT_EQ(l.current, 0);
  con.click(2, 3);
  EXPECT_EQ(run(l), kPickMouseMoved);
  EXPECT_EQ(l.offset, 1);
  con.click(1, 3);
  EXPECT_EQ(run(l), kPickMouseMoved);
  EXPECT_EQ(l.offset, 0);
}

TEST_F(PickListTest, RecountAndResetPrepareAReusedList) {
  Lines a = numbered(10);
  Lines b = numbered(3);
  PickList l;
  setup(l, a, 0, 0, 6, 20);
  pick_list(kPickDraw, l);
  pick_list(kPickLast, l);
  l.last_key = kKeyEnter;
  l.lines = b.get();
  pick_list(kPickRecount, l);
  EXPECT_EQ(l.count, 3);
  EXPECT_LT(l.current, 3);
  EXPECT_EQ(con.text(1, 1, 5, 7), "Line 00\nLine 01\nLine 02\n       \n       ");
  // A null pointer here shows that the reset restores the standard exit keys and does not merely
  // keep what was set.
  l.exit_keys = nullptr;
  pick_list(kPickReset, l);
  EXPECT_EQ(l.current, 0);
  EXPECT_EQ(l.first_shown, 0);
  EXPECT_EQ(l.offset, 0);
  EXPECT_EQ(l.last_key, 0);
  EXPECT_EQ(l.vertical_bar, 0);
  EXPECT_EQ(l.vertical_thumb, -1);
  EXPECT_EQ(l.exit_keys, kPickListExitKeys);
}

TEST_F(PickListTest, MessageOneHundredFourSetsTheBarCharacters) {
  Lines lines = numbered(20);
  PickList l;
  setup(l, lines, 0, 0, 6, 20);
  // The first character is for the track and the second for the thumb; the arrows keep their own.
  // They are set before drawing because the bar is painted from them.
  pick_list(kPickBarChars, l, '.', '#');
  pick_list(kPickDraw, l);
  EXPECT_EQ(con.text(1, 20, 5, 1), "↑\n#\n.\n.\n↓");
}

TEST_F(PickListTest, ADownRedrawsOnlyTheTwoLinesAndSendsOnlyThem) {
  Lines lines = numbered(7);
  PickList l;
  // Seven rows for seven lines: there is no bar and nothing scrolls, so a Down has just the old
  // and the new line to repaint.
  setup(l, lines, 2, 10, 10, 30);
  pick_list(kPickDraw, l);
  ScreenRenderer renderer;
  TerminalScreen terminal;
  std::string out;
  CursorView cursor;
  renderer.render(con.cells(), cursor, out);
  const size_t full = out.size();
  // A cell the Down has no business touching: it must survive.
  con.cells()[6 * kScreenCols + 20] = Cell{'Z', kNormal};
  renderer.render(con.cells(), cursor, out);
  terminal.feed(out);
  std::vector<Cell> before = cells_copy();

  EXPECT_EQ(pick_list(kPickNext, l), kPickMoved);
  EXPECT_EQ(con.at(6, 20).ch, 'Z');
  std::vector<Cell> after = cells_copy();
  int changed = 0;
  for (size_t i = 0; i < before.size(); ++i) {
    if (before[i] == after[i]) continue;
    ++changed;
    int row = static_cast<int>(i) / kScreenCols;
    EXPECT_TRUE(row == 3 || row == 4) << "cell " << i;
  }
  // Every inside cell of the two rows changes colour, blanks included, which gives 2 * 19. A
  // smaller number would mean that the highlight no longer covers the full width.
  EXPECT_EQ(changed, 2 * 19);
  // Emptied first, so that the size checked below counts the bytes of the Down alone.
  out.clear();
  renderer.render(con.cells(), cursor, out);
  terminal.feed(out);
  EXPECT_EQ(screen_difference(terminal, expected_screen(con.cells(), cursor, RenderStyle{})), "");
  // At most two runs of 19 cells, each behind a cursor move ("\e[4;12H", 7 bytes). The
  // old line takes the colour still in force from the full draw; the new one needs one
  // colour change (at most "\e[0;34;47m", 10 bytes): 7 + 19 + 7 + 10 + 19.
  EXPECT_LE(out.size(), 62u);
  EXPECT_LT(out.size() * 10, full);
}

TEST_F(PickListTest, ABoxPastTheScreenEdgeWritesNothingElsewhere) {
  std::vector<std::string> t;
  for (int i = 0; i < 30; ++i) t.push_back(std::string(120, static_cast<char>('A' + i % 26)));
  Lines lines(t);
  PickList l;
  // On a screen of 25 rows and 80 columns this box runs past the bottom and the right edge. Its
  // bars, right border and bottom border would all fall off the screen, and a write past column 79
  // that was not clipped would land at the start of the next row, where the final loop finds it.
  setup(l, lines, 20, 70, 30, 95);
  l.title = "A title far too long for anything";
  fill_pattern();
  std::vector<Cell> before = cells_copy();
  pick_list(kPickDraw, l);
  con.keys({kKeyDown, kKeyPgDn, kKeyRight, kKeyEnd});
  for (int i = 0; i < 4; ++i) run(l);
  std::vector<Cell> after = cells_copy();
  for (int r = 0; r < kScreenRows; ++r)
    for (int c = 0; c < kScreenCols; ++c)
      if (r < 20 || c < 70) {
        ASSERT_EQ(before[r * kScreenCols + c], after[r * kScreenCols + c]) << r << "," << c;
      }
}

// Long random sequences of keys and mouse events: the list stays on its lines, its
// marks stay 0 or 1 and within their array, and nothing outside the box changes.
TEST_F(PickListTest, RandomKeysAndClicksKeepTheListInsideItsLinesMarksAndBox) {
  // The seed is fixed, so a failure comes back with the same texts and events on the next run.
  std::mt19937 rng(20261223);
  std::vector<std::string> t;
  for (int i = 0; i < 47; ++i)
    t.push_back(std::string(1 + rng() % 70, static_cast<char>('a' + i % 26)));
  Lines lines(t);
  // The bytes after the marks are set to 0xAA, which is neither 0 nor 1, so a toggle beyond the
  // last line shows up as a changed guard byte.
  constexpr int kCount = 47, kGuard = 16;
  uint8_t marks[kCount + kGuard];
  for (int i = 0; i < kCount + kGuard; ++i) marks[i] = i < kCount ? 0 : 0xAA;
  PickList l;
  setup(l, lines, 5, 20, 15, 60);
  l.marks = marks;
  fill_pattern();
  std::vector<Cell> before = cells_copy();
  pick_list(kPickDraw, l);

  const KeyCode keys[] = {kKeyUp,      kKeyDown, kKeyLeft, kKeyRight, grey(kKeyDown),
                          kKeyHome,    kKeyEnd,  kKeyPgUp, kKeyPgDn,  kKeyCtrlHome,
                          kKeyCtrlEnd, ' ',      'k',      kKeyF1,    0x77E0};
  for (int i = 0; i < 3000; ++i) {
    int what = static_cast<int>(rng() % 10);
    // Columns 15 to 66 and rows 3 to 17 reach a few cells past the box on each side, so presses
    // also land outside it. Keys make up half the events, presses and moves a fifth each, and
    // releases a tenth.
    int col = 15 + static_cast<int>(rng() % 52), row = 3 + static_cast<int>(rng() % 15);
    if (what < 5) {
      con.key(keys[rng() % (sizeof keys / sizeof keys[0])]);
    } else if (what < 7) {
      press(col, row);
    } else if (what < 9) {
      move_to(col, row);
    } else {
      release(col, row);
    }
  }
  int runs = 0;
  // A run may use up several events, so the loop goes by what is left in the script and not by the
  // 3000 events put in.
  while (!con.script_empty()) {
    int r = run(l);
    ++runs;
    if (r == kPickPressOutside) g_mouse.left_down = 0;  // as a caller would
    ASSERT_GE(l.current, 0);
    ASSERT_LT(l.current, kCount);
    ASSERT_GE(l.first_shown, 0);
    // Together with the next check this keeps the current line on one of the visible rows, after
    // any mix of keys, bar presses and drags.
    ASSERT_LE(l.first_shown, l.current);
    ASSERT_LT(l.current, l.first_shown + l.visible_rows);
    ASSERT_GE(l.offset, 0);
    ASSERT_LE(l.offset, std::max(0, l.scroll_width - l.visible_cols));
    // A thumb of -1 means there is none, so the range is checked just for real ones: rows 7 to 13
    // here, between the two arrows.
    if (l.vertical_thumb >= 0) {
      ASSERT_GE(l.vertical_thumb, l.top + 2);
      ASSERT_LE(l.vertical_thumb, l.bottom - 2);
    }
    if (l.horizontal_thumb >= 0) {
      ASSERT_GE(l.horizontal_thumb, l.left + 2);
      ASSERT_LE(l.horizontal_thumb, l.right - 2);
    }
  }
  // Guards against a script that is swallowed in a few runs, which would leave the checks in the
  // loop with little to test.
  EXPECT_GT(runs, 100);
  for (int i = 0; i < kCount; ++i) ASSERT_LE(marks[i], 1) << i;
  for (int i = kCount; i < kCount + kGuard; ++i) ASSERT_EQ(marks[i], 0xAA) << i;
  std::vector<Cell> after = cells_copy();
  for (int r = 0; r < kScreenRows; ++r)
    for (int c = 0; c < kScreenCols; ++c)
      if (r < 5 || r > 15 || c < 20 || c > 60) {
        ASSERT_EQ(before[r * kScreenCols + c], after[r * kScreenCols + c]) << r << "," << c;
      }
}

}  // namespace
}  // namespace kelmor
