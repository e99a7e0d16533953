// The prompts: the yes/no prompt's box, keys (by scan code) and clicks, the text
// prompt's results, the input box's place, and the screen and cursor given back.
#include "ui/prompts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/ui/control_fixture.h"
#include "ui/screen.h"
#include "ui/settings.h"

namespace kelmor {
namespace {

using testing::ControlTest;
using testing::kRoles;

// The high byte is the scan code and the low byte the character. Shift changes only the low byte,
// so n and N share 31h, and y and Y share 15h.
constexpr KeyCode kLowerN = 0x316E, kUpperN = 0x314E, kLowerY = 0x1579, kUpperY = 0x1559;

// Sets up a known screen and cursor before the prompt opens, so that a test can check that both
// come back. The text prompt tests build on the same fixture.
class PromptsTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    // The place is a global that prompt_place changes. It is reset here and again in TearDown so
    // that a moved box does not carry over into another test.
    g_prompt_place = PromptPlace{};
    fill_pattern();
    cursor_goto(2, 3);
    // The copy must be taken after the pattern is drawn, since expect_given_back compares the
    // screen with it.
    before = cells_copy();
  }
  void TearDown() override {
    g_prompt_place = PromptPlace{};
    ControlTest::TearDown();
  }
  // The screen and the cursor are as they were before the prompt.
  void expect_given_back() {
    EXPECT_EQ(cells_copy(), before);
    int row, col;
    con.cursor(row, col);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(col, 3);
    // A result of -1 means no saved cursor is left, so the prompt has taken back whatever it
    // pushed.
    EXPECT_EQ(cursor_pop(), -1);
  }
  // The prompt flushes the keyboard once its box is up; a mouse event stops that
  // flush, so what the script holds after it stands for what the user does next.
  void user_acts() { con.mouse(0, 0, 0); }
  std::vector<Cell> before;
};

// The script ends with the box still up, which lets the cells be read. answer keeps its -1 because
// the assignment waits for a call that never returned. The box covers rows 6 to 14 and columns 21
// to 58.
TEST_F(PromptsTest, YesNoPromptDrawsItsBoxTextAndButtons) {
  int answer = -1;
  user_acts();
  con.key(kKeyEsc);  // ignored: the prompt is still open when the script ends
  EXPECT_FALSE(finishes([&] { answer = yes_no_prompt(0x1F, 0x71, 1, "Delete this event?\nSure?"); }));
  EXPECT_EQ(answer, -1);
  const std::string blank(36, ' ');
  EXPECT_EQ(con.text(6, 21, 9, 38),
            "╒════════════════════════════════════╕\n"
            "│" + blank + "│\n"
            "│         Delete this event?         │\n"
            "│                Sure?               │\n"
            "│" + blank + "│\n"
            "│" + blank + "│\n"
            "│          ≡ YES ≡    ≡ NO ≡         │\n"
            "│" + blank + "│\n"
            "╘════════════════════════════════════╛");
  // The default 1 puts the focus on Yes. Its 7 cells follow the border and ten blanks, so the
  // highlight runs from column 32 to 38 and the No button stays in the normal colour.
  EXPECT_EQ(con.attrs(12, 21, 1, 38, kRoles), "NNNNNNNNNNNRRRRRRRNNNNNNNNNNNNNNNNNNNN");
  // Row top + 9 and column left + 38 were saved but not drawn on.
  EXPECT_EQ(con.at(15, 30), before[15 * 80 + 30]);
  EXPECT_EQ(con.at(10, 59), before[10 * 80 + 59]);
}

// The default is 1 for Yes, and the cases use both 0 and 2 for No. The answer is 1 or 0.
struct AnswerCase {
  const char* what;
  int default_answer;
  std::vector<KeyCode> keys;
  int answer;
};

// Letters are matched by scan code, so Alt-Y, with a zero character byte, still answers Yes. With
// two buttons a move in either direction goes to the other one: Left then grey Right goes from Yes
// to No and back to Yes.
TEST_F(PromptsTest, YesNoPromptAnswersByKey) {
  const AnswerCase cases[] = {
      {"n with the focus on Yes answers No at once", 1, {kLowerN}, 0},
      {"N", 1, {kUpperN}, 0},
      {"y with the focus on No answers Yes", 0, {kLowerY}, 1},
      {"Y", 0, {kUpperY}, 1},
      {"Alt-Y carries the same scan code", 0, {0x1500}, 1},
      {"Enter takes the default Yes", 1, {kKeyEnter}, 1},
      {"keypad Enter takes the default No", 2, {kKeyPadEnter}, 0},
      {"Esc is ignored", 1, {kKeyEsc, kKeyEnter}, 1},
      {"other keys are ignored", 0, {'x', kKeyF1, kKeyDown, kKeyEnter}, 0},
      {"Tab moves the focus", 1, {kKeyTab, kKeyEnter}, 0},
      {"Shift-Tab moves the focus", 0, {kKeyShiftTab, kKeyEnter}, 1},
      {"Left and grey Right move the focus", 1, {kKeyLeft, grey(kKeyRight), kKeyEnter}, 1},
      {"Right moves the focus", 1, {kKeyRight, kKeyEnter}, 0},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The prompt flushes the keyboard on each call, so this event has to come before the keys in
    // each round or they would be thrown away.
    user_acts();
    for (KeyCode k : c.keys) con.key(k);
    int answer = -1;
    ASSERT_TRUE(finishes([&] { answer = yes_no_prompt(0x1F, 0x71, c.default_answer, "Sure?"); }));
    EXPECT_EQ(answer, c.answer);
    EXPECT_TRUE(con.script_empty());
    expect_given_back();
  }
}

TEST_F(PromptsTest, KeysTypedBeforeThePromptAreFlushed) {
  // A stray N typed before the prompt must not answer it.
  con.key(kLowerN);
  // The N lies before this event and is flushed, the Enter lies after it and is read. The default
  // Yes then gives 1, where a surviving N would have given 0.
  user_acts();
  con.key(kKeyEnter);
  int answer = -1;
  ASSERT_TRUE(finishes([&] { answer = yes_no_prompt(0x1F, 0x71, 1, "Sure?"); }));
  EXPECT_EQ(answer, 1);
}

// The focus starts on Yes and the press lands on No, which covers columns 43 to 48 of row 12. One
// more mouse event arrives between press and release, so the two need not follow each other
// directly.
TEST_F(PromptsTest, ClickOnTheOtherButtonChoosesIt) {
  user_acts();
  press(44, 12);  // on " NO "
  con.mouse(0, 0, 0);
  release(44, 12);
  int answer = -1;
  ASSERT_TRUE(finishes([&] { answer = yes_no_prompt(0x1F, 0x71, 1, "Sure?"); }));
  EXPECT_EQ(answer, 0);
  // The click was used up by the prompt, so the caller finds no press waiting.
  EXPECT_EQ(g_mouse.left_down, 0);
  expect_given_back();
}

// Column 33 is on the Yes button, which already has the focus. The click has to answer by itself,
// without a change of focus.
TEST_F(PromptsTest, ClickOnTheFocusedButtonChoosesIt) {
  user_acts();
  press(33, 12);
  release(33, 12);
  int answer = -1;
  ASSERT_TRUE(finishes([&] { answer = yes_no_prompt(0x1F, 0x71, 1, "Sure?"); }));
  EXPECT_EQ(answer, 1);
}

// Unlike the menus, the prompt is not cancelled by a press outside its box. Enter after the two
// clicks still finds the focus on No.
TEST_F(PromptsTest, ClickElsewhereIsIgnored) {
  user_acts();
  con.click(25, 8);  // inside the box, on no button
  con.click(70, 20);  // outside it
  con.key(kKeyEnter);
  int answer = -1;
  ASSERT_TRUE(finishes([&] { answer = yes_no_prompt(0x1F, 0x71, 0, "Sure?"); }));
  EXPECT_EQ(answer, 0);
  expect_given_back();
}

// The contents move with the box. The buttons are on the row top + 6 = 20, Yes starts at 40 + 11 =
// 51 and No at 40 + 22 = 62, where its 6 cells are highlighted because the default is No.
TEST_F(PromptsTest, PromptPlaceMovesTheBox) {
  prompt_place(14, 40);
  user_acts();
  con.key(kKeyEsc);
  EXPECT_FALSE(finishes([&] { yes_no_prompt(0x1F, 0x71, 0, "Sure?"); }));
  EXPECT_EQ(con.text(14, 40, 1, 38), "╒════════════════════════════════════╕");
  EXPECT_EQ(con.text(20, 51, 1, 17), "≡ YES ≡    ≡ NO ≡");
  EXPECT_EQ(con.attrs(20, 62, 1, 6, kRoles), "RRRRRR");
  EXPECT_EQ(con.at(13, 40), before[13 * 80 + 40]);
}

// The box fills columns 21 to 58 and rows 6 to 14, so the shadow falls on column 59 and row 15.
// These are the cells that stay unchanged when the shadow is off.
TEST_F(PromptsTest, ShadowFollowsTheSetup) {
  g_display.shadow = 1;
  user_acts();
  con.key(kKeyEsc);
  EXPECT_FALSE(finishes([&] { yes_no_prompt(0x1F, 0x71, 0, "Sure?"); }));
  // The shadow keeps the character and complements the colours: 07h becomes 70h.
  EXPECT_EQ(con.at(10, 59).ch, before[10 * 80 + 59].ch);
  EXPECT_EQ(con.at(10, 59).attr, 0x70);
  EXPECT_EQ(con.at(15, 30).attr, 0x70);
  EXPECT_EQ(con.at(6, 59), before[6 * 80 + 59]);  // the shadow starts one row down
}

// The saved area has to take in the shadow's extra column and row, or those cells would keep the
// turned colours after the box is gone.
TEST_F(PromptsTest, ShadowIsGivenBackWithTheBox) {
  g_display.shadow = 1;
  user_acts();
  con.key(kKeyEnter);
  ASSERT_TRUE(finishes([&] { yes_no_prompt(0x1F, 0x71, 0, "Sure?"); }));
  expect_given_back();
}

// ---------------------------------------------------------------------------

class TextPromptTest : public PromptsTest {
 protected:
  // -100 marks a prompt that was still open. It cannot be mistaken for a result, which is a length
  // from 0 up or -1 for Esc.
  int prompt(CharClass cls = kClassAny) {
    int result = -100;
    if (!finishes([&] {
          result = text_prompt(0x07, 24, 1, "Find:", 0x70, 24, 71, 8, cls, buffer);
        }))
      return -100;
    return result;
  }
  // Eight characters, the width of the field, and the terminating zero. The prompt edits this text
  // in place, so a test can fill it beforehand.
  char buffer[9] = {};
};

// The label is at column 1 and the field at columns 71 to 78. The attribute check starts one cell
// before the field and ends one after it, to show that only the 8 cells are coloured.
TEST_F(TextPromptTest, EnterReturnsTheLengthOfTheText) {
  con.type("abc").key(kKeyEnter);
  EXPECT_EQ(prompt(), 3);
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(con.text(24, 1, 1, 5), "Find:");
  EXPECT_EQ(con.text(24, 71, 1, 8), "abc     ");
  EXPECT_EQ(con.attrs(24, 70, 1, 10, kRoles), ".FFFFFFFF.");
}

// Typing ab replaces the x and y and leaves z12 standing. The result is the length of the whole
// text, 5, not the number of keys typed.
TEST_F(TextPromptTest, EditsInOverwriteModeFromTheStart) {
  std::strcpy(buffer, "xyz12");
  con.type("ab").key(kKeyPadEnter);
  EXPECT_EQ(prompt(), 5);
  EXPECT_STREQ(buffer, "abz12");
}

// Esc changes only the result. The typed text stays in the buffer, so a caller that wants the old
// text back after a cancel must keep its own copy.
TEST_F(TextPromptTest, EscReturnsMinusOne) {
  con.type("ab").key(kKeyEsc);
  EXPECT_EQ(prompt(), -1);
  EXPECT_STREQ(buffer, "ab");
}

TEST_F(TextPromptTest, CapacityIsTheWidth) {
  // Past the last cell the cursor stays on it, so later characters overwrite it.
  con.type("abcdefghijk").key(kKeyEnter);
  EXPECT_EQ(prompt(), 8);
  EXPECT_STREQ(buffer, "abcdefgk");
}

// The digit class drops the a, and Tab neither ends the prompt nor enters a character, so the 2
// typed after it still arrives.
TEST_F(TextPromptTest, TabIsNotAnExitKeyAndTheClassFilters) {
  con.type("a1").key(kKeyTab).type("2").key(kKeyEnter);
  EXPECT_EQ(prompt(kClassDigits), 2);
  EXPECT_STREQ(buffer, "12");
}

// The press ends the prompt like Enter, with the length as the result, and is used up. The cursor
// saved by the prompt is taken back on this way out too.
TEST_F(TextPromptTest, PressOutsideTheFieldEndsWithTheLength) {
  con.type("ab");
  press(10, 10);
  EXPECT_EQ(prompt(), 2);
  EXPECT_EQ(g_mouse.left_down, 0);
  EXPECT_EQ(cursor_pop(), -1);
}

// An empty text gives 0, which a caller can tell from the -1 of Esc.
TEST_F(TextPromptTest, GivesTheCursorBack) {
  con.key(kKeyEnter);
  EXPECT_EQ(prompt(), 0);
  int row, col;
  con.cursor(row, col);
  EXPECT_EQ(row, 2);
  EXPECT_EQ(col, 3);
  EXPECT_EQ(cursor_pop(), -1);
}

// The field of 12 and two border columns make 14, so the box starts at (80 - 12 - 2) / 2 = 33. The
// label stands in the top border. The cells at columns 32 and 47 show that nothing is drawn beside
// it.
TEST_F(PromptsTest, InputBoxForAFilenameSpansColumns33To46) {
  char name[13] = "CFULLDAY.PRT";
  con.key(kKeyEnd);
  int result = -100;
  EXPECT_FALSE(finishes([&] { result = input_box(0x1F, "Filename", 0x71, 12, kClassFileName, name); }));
  EXPECT_EQ(con.text(11, 33, 3, 14),
            "┌Filename────┐\n"
            "│CFULLDAY.PRT│\n"
            "└────────────┘");
  EXPECT_EQ(con.attrs(12, 33, 1, 14, kRoles), "NRRRRRRRRRRRRN");
  EXPECT_EQ(con.at(12, 32), before[12 * 80 + 32]);
  EXPECT_EQ(con.at(12, 47), before[12 * 80 + 47]);
  EXPECT_EQ(result, -100);
}

// Home and overwriting turn OLD.PRT into NEW.PRT, 7 characters. The second round leaves by Esc,
// since the screen and cursor have to come back on both ways out.
TEST_F(PromptsTest, InputBoxGivesTheScreenBackAndReturnsThePromptResult) {
  char name[13] = "OLD.PRT";
  con.key(kKeyHome).type("NEW").key(kKeyEnter);
  int result = -100;
  ASSERT_TRUE(finishes([&] { result = input_box(0x1F, "Filename", 0x71, 12, kClassFileName, name); }));
  EXPECT_EQ(result, 7);
  EXPECT_STREQ(name, "NEW.PRT");
  expect_given_back();

  std::strcpy(name, "X");
  con.key(kKeyEsc);
  ASSERT_TRUE(finishes([&] { result = input_box(0x1F, "Filename", 0x71, 12, kClassFileName, name); }));
  EXPECT_EQ(result, -1);
  expect_given_back();
}

TEST_F(PromptsTest, InputBoxWithALongLabelIsAsWideAsTheLabel) {
  char value[5] = "";
  const char* label = "Enter the custom envelope name";  // 30 characters
  con.key(kKeyF1);  // the box stays open when the script ends
  EXPECT_FALSE(finishes([&] { input_box(0x1F, label, 0x71, 4, kClassAny, value); }));
  // (80 - 30 - 2) / 2 = 24 to 24 + 30 + 1 = 55.
  EXPECT_EQ(con.text(11, 24, 3, 32),
            "┌Enter the custom envelope name┐\n"
            "│                              │\n"
            "└──────────────────────────────┘");
  // The box takes its width from the label but the field keeps its own: 4 highlighted cells at the
  // left, and the rest of the row in the box colour.
  EXPECT_EQ(con.attrs(12, 24, 1, 7, kRoles), "NRRRRNN");
}

}  // namespace
}  // namespace kelmor
