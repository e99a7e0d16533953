// The radio group: drawing with the check mark, arrows with wrap-around, exit and
// other keys, clicks on the parentheses and on the text, the hit test, and that a
// change redraws only the two check marks.
#include "ui/radio_group.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/control_fixture.h"
#include "ui/screen.h"

namespace kelmor {
namespace {

using testing::ControlTest;
using testing::kRoles;

// Three options on rows 5 to 7 under a label on row 4. Each has its parentheses at columns 20 to
// 22, so the check mark belongs in column 21.
class RadioGroupTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    // The defaults have to come first, because they set attr to 07h and would undo the colour
    // given below.
    radio_group(kRadioDefaults, options_, group_);
    group_.attr = 0x1F;
    group_.label = "Frame:";
    group_.label_row = 4;
    group_.label_col = 20;
  }
  // 0 means the group was still waiting when the script ended. The results checked in these tests
  // are other numbers.
  int run() {
    int r = 0;
    if (!finishes([&] { r = radio_group(kRadioRun, options_, group_); })) return 0;
    return r;
  }
  // The entry with a null text ends the list. There is no separate length argument; drawing finds
  // the count of 3 from it.
  RadioOption options_[4] = {
      {5, 20, "Single"}, {6, 20, "Double"}, {7, 20, "Thick"}, {0, 0, nullptr}};
  RadioGroup group_;
};

TEST_F(RadioGroupTest, DefaultsTakeTheLabelColourAndTheStandardExitKeys) {
  RadioGroup g;
  // A value other than the default, so the check below shows that it was really reset.
  g.chosen = 2;
  radio_group(kRadioDefaults, options_, g);
  EXPECT_EQ(g.attr, 0x07);
  EXPECT_EQ(g.chosen, 0);
  std::vector<KeyCode> keys;
  // The list of exit keys ends with a zero code, so a caller's own list needs one as well.
  for (const KeyCode* k = g.exit_keys; *k; ++k) keys.push_back(*k);
  EXPECT_EQ(keys, (std::vector<KeyCode>{kKeyTab, kKeyShiftTab, kKeyEsc, kKeyPadEnter, kKeyEnter}));
}

TEST_F(RadioGroupTest, DrawsTheLabelAndEachOptionWithTheCheckInTheChosenOne) {
  group_.chosen = 1;
  radio_group(kRadioDraw, options_, group_);
  EXPECT_EQ(group_.count, 3);
  EXPECT_EQ(con.text(4, 20, 4, 10),
            "Frame:    \n"
            "( ) Single\n"
            "(√) Double\n"
            "( ) Thick ");
  EXPECT_EQ(con.at(6, 21).ch, kRadioCheck);
  // Column 23, between the parenthesis and the text, keeps the old attribute: the option is
  // written in two pieces and the gap is not painted.
  EXPECT_EQ(con.attrs(5, 20, 1, 10, kRoles), "NNN.NNNNNN");
}

// chosen is the option before the key and want_chosen the one after it, both counted from 0.
struct KeyCase {
  const char* name;
  int chosen;
  KeyCode key;
  int result, want_chosen;
};

// An arrow moves the choice and answers 8, an exit key answers 1, and a key the group has no use
// for answers 5. Only the arrows change the choice.
TEST_F(RadioGroupTest, ArrowsWrapAtBothEndsAndOtherKeysEndTheRun) {
  const KeyCase cases[] = {
      {"Down on the last option chooses the first", 2, kKeyDown, 8, 0},
      {"Up on the first chooses the last", 0, kKeyUp, 8, 2},
      {"Right", 0, kKeyRight, 8, 1},
      {"grey Right", 1, grey(kKeyRight), 8, 2},
      {"Left", 1, kKeyLeft, 8, 0},
      {"grey Left on the first", 0, grey(kKeyLeft), 8, 2},
      {"grey Down", 0, grey(kKeyDown), 8, 1},
      {"grey Up", 1, grey(kKeyUp), 8, 0},
      {"Tab", 1, kKeyTab, 1, 1},
      {"Esc", 1, kKeyEsc, 1, 1},
      {"Enter", 1, kKeyEnter, 1, 1},
      {"another key", 1, 'd', 5, 1},
      {"Home is not used", 1, kKeyHome, 5, 1},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    group_.chosen = static_cast<int16_t>(c.chosen);
    // chosen was set by hand, and a run redraws only the marks it changes. Without this draw the
    // mark of the previous case would stay on the screen.
    radio_group(kRadioDraw, options_, group_);
    con.key(c.key);
    EXPECT_EQ(run(), c.result);
    EXPECT_EQ(group_.chosen, c.want_chosen);
    EXPECT_EQ(group_.last_key, c.key);
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(con.at(5 + i, 21).ch, i == c.want_chosen ? kRadioCheck : ' ') << i;
    int row = 0, col = 0;
    con.cursor(row, col);
    // The cursor rests on the check mark of the chosen option, also after a key that changed
    // nothing.
    EXPECT_EQ(row, 5 + c.want_chosen);
    EXPECT_EQ(col, 21);
  }
}

// Two cells beside the marks are spoiled on purpose, one in the text of Single and the opening
// parenthesis of Double. They would be overwritten if the change redrew the whole options.
TEST_F(RadioGroupTest, AChangeRedrawsOnlyTheTwoCheckMarks) {
  radio_group(kRadioDraw, options_, group_);
  con.cells()[5 * kScreenCols + 24] = Cell{'Z', 0x4E};
  con.cells()[6 * kScreenCols + 20] = Cell{'Z', 0x4E};
  con.key(kKeyDown);
  EXPECT_EQ(run(), kRadioChanged);
  EXPECT_EQ(con.at(5, 24).ch, 'Z');
  EXPECT_EQ(con.at(6, 20).ch, 'Z');
  EXPECT_EQ(con.at(6, 21).ch, kRadioCheck);
  EXPECT_EQ(con.at(5, 21).ch, ' ');
}

// The group does not clear the press, so a second run without any key answers at once with the
// same option. A caller that loops must expect this while the button is held.
TEST_F(RadioGroupTest, APressOnTheTextOfTheThirdOptionChoosesItAndStaysPending) {
  radio_group(kRadioDraw, options_, group_);
  press(27, 7);  // on "Thick", not on its parentheses
  EXPECT_EQ(run(), kRadioChanged);
  EXPECT_EQ(group_.chosen, 2);
  EXPECT_EQ(con.at(7, 21).ch, kRadioCheck);
  EXPECT_EQ(g_mouse.left_down, 1);
  // Held, it keeps answering 8 for the same option.
  EXPECT_EQ(run(), kRadioChanged);
  EXPECT_EQ(group_.chosen, 2);
}

// The label is not part of any option. The press is reported, the choice stays, and left_down is
// kept for the caller to use.
TEST_F(RadioGroupTest, APressElsewhereAnswersTwo) {
  radio_group(kRadioDraw, options_, group_);
  press(26, 4);  // on the label
  EXPECT_EQ(run(), kRadioPressOutside);
  EXPECT_EQ(group_.chosen, 0);
  EXPECT_EQ(g_mouse.left_down, 1);
}

// A hit gives 15 and a miss 2. The span is 4 cells plus the text: Single has 6 letters and reaches
// columns 20 to 29, Thick has 5 and ends at 28. Only the place of the last press counts, so
// left_down is 0 throughout.
TEST_F(RadioGroupTest, HitTestSpansParenthesesAndTextWhetherOrNotTheButtonIsDown) {
  struct {
    int col, row, want;
  } cases[] = {{20, 5, 15}, {29, 5, 15}, {30, 5, 2}, {19, 5, 2},
               {28, 7, 15}, {29, 7, 2},  {22, 8, 2}, {22, 4, 2}};
  for (auto c : cases) {
    g_mouse.left_down = 0;
    g_mouse.left_press_col = static_cast<uint16_t>(c.col);
    g_mouse.left_press_row = static_cast<uint16_t>(c.row);
    EXPECT_EQ(radio_group(kRadioHitTest, options_, group_), c.want) << c.col << "," << c.row;
  }
}

// Unlike the defaults, a reset keeps the chosen option. It clears the last key and supplies the
// standard exit keys where the pointer is null.
TEST_F(RadioGroupTest, ResetClearsTheLastKeyAndFillsInExitKeys) {
  group_.last_key = kKeyTab;
  group_.exit_keys = nullptr;
  group_.chosen = 2;
  radio_group(kRadioReset, options_, group_);
  EXPECT_EQ(group_.last_key, 0);
  EXPECT_EQ(group_.exit_keys, kRadioGroupExitKeys);
  EXPECT_EQ(group_.chosen, 2);
}

// With a count of 0 there is nothing to move or wrap to, so an arrow is answered as an unused key
// and the run still ends.
TEST_F(RadioGroupTest, AGroupWithoutOptionsIgnoresArrows) {
  RadioOption none[] = {{0, 0, nullptr}};
  RadioGroup g;
  radio_group(kRadioDefaults, none, g);
  radio_group(kRadioDraw, none, g);
  EXPECT_EQ(g.count, 0);
  con.key(kKeyDown);
  int r = 0;
  ASSERT_TRUE(finishes([&] { r = radio_group(kRadioRun, none, g); }));
  EXPECT_EQ(r, kRadioUnusedKey);
}

}  // namespace
}  // namespace kelmor
