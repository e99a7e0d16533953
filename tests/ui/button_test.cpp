// The push button: defaults, drawing framed and unframed in both colours, the run's
// results for keys and presses, the hit test, reset, and a button in a form whose
// default handler leaves on Enter.
#include "ui/button.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/control_fixture.h"
#include "ui/form.h"
#include "ui/radio_group.h"
#include "ui/screen.h"

namespace kelmor {
namespace {

using testing::ControlTest;
using testing::kRoles;

// The tests drive `button` with one code at a time. `framed_ok` supplies a button whose box,
// caption cells and two colours are known, so expected screens can be written out cell by cell.
class ButtonTest : public ControlTest {
 protected:
  // " OK " in a framed box over rows 10..12 and columns 30..39, in 1Fh and 71h.
  Button framed_ok() {
    Button b;
    // The defaults come first because they overwrite the colours and set the caption to null;
    // called after the assignments below, they would undo them.
    button(kButtonDefaults, b);
    b.normal_attr = 0x1F;
    b.focused_attr = 0x71;
    b.top = 10;
    b.left = 30;
    b.bottom = 12;
    b.right = 39;
    b.text_row = 11;
    b.text_col = 33;
    b.caption = " OK ";
    b.framed = 1;
    return b;
  }
  int run(Button& b) {
    int r = 0;
    // When the script runs out, the exception skips the assignment to `r`, and 0 then means that
    // the button was still waiting for input.
    if (!finishes([&] { r = button(kButtonRun, b); })) return 0;
    return r;
  }
};

TEST_F(ButtonTest, DefaultsTakeTheToolkitColoursAndTheStandardExitKeys) {
  Button b;
  // Focus and caption start out wrong on purpose, so the checks below show that the defaults
  // overwrite them.
  b.focused = 1;
  b.caption = "x";
  g_toolkit_colours = ToolkitColours{0x1E, 0x5E};
  button(kButtonDefaults, b);
  EXPECT_EQ(b.normal_attr, 0x1E);
  EXPECT_EQ(b.focused_attr, 0x5E);
  EXPECT_EQ(b.focused, 0);
  EXPECT_EQ(b.caption, nullptr);
  std::vector<KeyCode> keys;
  // A key list ends with a zero entry, which is what stops this loop.
  for (const KeyCode* k = b.exit_keys; *k; ++k) keys.push_back(*k);
  EXPECT_EQ(keys, (std::vector<KeyCode>{kKeyEsc, kKeyPadEnter, kKeyEnter, kKeyTab, kKeyShiftTab}));
}

TEST_F(ButtonTest, DrawsASingleFrameUnfocusedAndADoubleOneWhileRunning) {
  Button b = framed_ok();
  button(kButtonDraw, b);
  EXPECT_EQ(con.text(10, 30, 3, 10), "┌────────┐\n│   OK   │\n└────────┘");
  // Only the frame and the four caption cells take the button's colour. Columns 31, 32, 37 and 38
  // inside the box stay at 07h.
  EXPECT_EQ(con.attrs(10, 30, 2, 10, kRoles), "NNNNNNNNNN\nN..NNNN..N");
  // No key is scripted, so the run is cut off while it waits and the screen stays as a running
  // button shows it.
  EXPECT_EQ(run(b), 0);  // waiting for a key, focused
  EXPECT_EQ(b.focused, 1);
  EXPECT_EQ(con.text(10, 30, 3, 10), "╔════════╗\n║   OK   ║\n╚════════╝");
  EXPECT_EQ(con.attrs(10, 30, 2, 10, kRoles), "RRRRRRRRRR\nR..RRRR..R");
  int row = 0, col = 0;
  con.cursor(row, col);
  EXPECT_EQ(row, 11);
  // The caption starts at column 33, so the cursor stands on its third cell, the K.
  EXPECT_EQ(col, 35);
}

TEST_F(ButtonTest, AnUnframedButtonDrawsOnlyItsCaption) {
  fill_pattern();
  std::vector<Cell> before = cells_copy();
  Button b = framed_ok();
  b.framed = 0;
  button(kButtonDraw, b);
  EXPECT_EQ(con.text(11, 33, 1, 4), " OK ");
  // The first cell is where the frame's corner would be, the second lies directly left of the
  // caption; both must still hold the pattern.
  EXPECT_EQ(con.at(10, 30), before[10 * kScreenCols + 30]);
  EXPECT_EQ(con.at(11, 32), before[11 * kScreenCols + 32]);
}

TEST_F(ButtonTest, KeysEndTheRunWithOneForExitKeysAndFiveForOthers) {
  struct {
    KeyCode key;
    int result;
  } cases[] = {{kKeyEnter, 1},    {kKeyPadEnter, 1}, {kKeyEsc, 1}, {kKeyTab, 1},
               {kKeyShiftTab, 1}, {'y', 5},          {kKeyF1, 5},  {kKeyLeft, 5}};
  for (auto c : cases) {
    // A new button for each case keeps the last key and the focus of one run from satisfying the
    // checks of the next.
    Button b = framed_ok();
    con.key(c.key);
    EXPECT_EQ(run(b), c.result) << std::hex << c.key;
    EXPECT_EQ(b.last_key, c.key);
    EXPECT_EQ(b.focused, 1);  // the caller clears it
  }
}

TEST_F(ButtonTest, TheButtonsOwnExitKeysReplaceTheDefaults) {
  Button b = framed_ok();
  const KeyCode keys[] = {kKeyF3, 0};
  b.exit_keys = keys;
  con.keys({kKeyEnter, kKeyF3});
  // Enter is not in the list, so it ends the first run as an unused key. It is still used up, and
  // the second run reads F3.
  EXPECT_EQ(run(b), kButtonUnusedKey);
  EXPECT_EQ(run(b), kButtonExitKey);
}

TEST_F(ButtonTest, PressesAnswerClickedInsideAndTwoElsewhereWithoutUsingThemUp) {
  struct {
    // The box includes its edges: corners (30,10) and (39,12) count as inside, while column 29 and
    // row 13, one cell beyond, do not.
    int col, row, result;
  } cases[] = {{35, 11, 9}, {30, 10, 9}, {39, 12, 9}, {29, 11, 2}, {35, 13, 2}, {60, 2, 2}};
  for (auto c : cases) {
    Button b = framed_ok();
    press(c.col, c.row);
    EXPECT_EQ(run(b), c.result) << c.col << "," << c.row;
    EXPECT_EQ(g_mouse.left_down, 1);
    EXPECT_EQ(b.last_key, 0);
    // No release is scripted, so the flag has to be cleared by hand before the next case.
    g_mouse.left_down = 0;
  }
}

TEST_F(ButtonTest, HitTestNeedsTheButtonDownAndThePressInsideTheBox) {
  Button b = framed_ok();
  g_mouse.left_press_col = 31;
  g_mouse.left_press_row = 12;
  // The press position is already inside the box, so the 2 comes from the button state alone.
  g_mouse.left_down = 0;
  EXPECT_EQ(button(kButtonHitTest, b), 2);
  g_mouse.left_down = 1;
  EXPECT_EQ(button(kButtonHitTest, b), 15);
  g_mouse.left_press_col = 40;
  EXPECT_EQ(button(kButtonHitTest, b), 2);
}

TEST_F(ButtonTest, ResetClearsFocusAndLastKeyAndFillsInExitKeys) {
  Button b = framed_ok();
  b.focused = 1;
  b.last_key = kKeyEnter;
  b.exit_keys = nullptr;
  button(kButtonReset, b);
  EXPECT_EQ(b.focused, 0);
  EXPECT_EQ(b.last_key, 0);
  EXPECT_EQ(b.exit_keys, kButtonExitKeys);
  const KeyCode keys[] = {kKeyF3, 0};
  b.exit_keys = keys;
  button(kButtonReset, b);
  // Reset replaces only a null key list; one the caller has set keeps its pointer.
  EXPECT_EQ(b.exit_keys, keys);
}

// A radio group and a button in one form: Tab moves from the group to the button, and
// Enter on the button leaves the form with the button drawn unfocused again.
TEST_F(ButtonTest, EnterOnAButtonInAFormLeavesTheForm) {
  // An option is a row, a column and a text, and the entry with a null text ends the list.
  RadioOption options[] = {{5, 20, "Single"}, {6, 20, "Double"}, {0, 0, nullptr}};
  RadioGroup group;
  radio_group(kRadioDefaults, options, group);
  Button b = framed_ok();
  FieldEntry table[] = {radio_group_entry(options, group),
                        button_entry(b),
                        FieldEntry{}};
  FormState state;
  form(kFormClear, table, state);
  form(kFormPrepare, table, state);
  // Down chooses option 1, Tab moves on to table entry 1, the button, and Enter there leaves the
  // form without needing Esc.
  con.keys({kKeyDown, kKeyTab, kKeyEnter});
  ASSERT_TRUE(finishes([&] { form(kFormRun, table, state); }));
  EXPECT_EQ(state.current, 1);
  EXPECT_EQ(state.key, kKeyEnter);
  EXPECT_EQ(group.chosen, 1);
  EXPECT_EQ(b.focused, 0);
  EXPECT_EQ(con.text(10, 30, 1, 2), "┌─");
}

}  // namespace
}  // namespace kelmor
