// The form engine: navigation by the default handler and by handler codes, the
// validation pass, focus changes by the mouse, every control kind in one table,
// redraws, colours, the shared insert mode, and random input against the bounds.
#include "ui/form.h"

#include <gtest/gtest.h>

#include "tests/ui/allocation_counter.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "tests/ui/control_fixture.h"
#include "ui/button.h"
#include "ui/pick_list.h"
#include "ui/radio_group.h"
#include "ui/screen.h"
#include "ui/scroll_list.h"
#include "ui/text_field.h"


namespace kelmor {
namespace {

using testing::ControlTest;
using testing::kRoles;

// What handlers saw: the current field at every message 104, and an answer the
// test can put in for one (message, key) pair.
struct Trace {
  // The first entry is the field the form starts on. A key that leaves the form running adds one
  // more, even when the field stays the same.
  std::vector<int> runs;  // current at each 104
  int override_message = -1;
  KeyCode override_key = 0;
  int override_answer = 0;
  int override_current = 0;
  std::vector<std::string> invalid;  // field values the validating handler refuses
};
// It is global because a handler receives nothing but the form state. `SetUp` resets it for each
// test.
Trace g_trace;

int tracing_handler(FormState& s) {
  // The default handler runs first even when its answer is replaced below, so its side effects,
  // such as clearing a button's focus, still happen.
  int r = default_field_handler(s);
  if (s.message == kFormBeforeRun) g_trace.runs.push_back(s.current);
  if (s.message == g_trace.override_message && s.key == g_trace.override_key) {
    // Only these two answers take their target from `current`; with the others the stored target
    // is ignored and `current` is left alone.
    if (g_trace.override_answer == kNavGoTo || g_trace.override_answer == kNavLeaveAt)
      s.current = g_trace.override_current;
    return g_trace.override_answer;
  }
  return r;
}

// Refuses to let Tab or Enter leave a field whose text is listed as invalid; Enter
// asks for the validation pass.
int validating_handler(FormState& s) {
  int r = default_field_handler(s);
  if (s.message == kFormBeforeRun) g_trace.runs.push_back(s.current);
  // Message 1 reports an exit key. Esc is not in the condition, so a form holding invalid text can
  // still be left with it.
  if (s.message == 1 && (s.key == kKeyTab || s.key == kKeyEnter)) {
    // The cast holds only for text fields, so this handler may be put only on entries that have
    // one as their control.
    const char* text = static_cast<TextField*>(s.table[s.current].control)->buffer;
    // The refusal is checked before Enter asks for validation, so Enter on an invalid field stays
    // there and starts no pass.
    for (const std::string& bad : g_trace.invalid)
      if (bad == text) return kNavStay;
    if (s.key == kKeyEnter) return kNavValidate;
  }
  return r;
}

class FormTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    g_trace = Trace{};
    for (int i = 0; i < 3; ++i) {
      // Each buffer has 11 bytes, ten for the capacity set below and one for the terminating zero.
      std::memset(buffers[i], 0, sizeof buffers[i]);
      std::strcpy(buffers[i], "abc");
      text_field(0, fields[i]);
      fields[i].buffer = buffers[i];
      fields[i].capacity = 10;
      fields[i].width = 10;
      // The three fields lie on rows 3, 5 and 7, with labels from column 10 and text from column
      // 20. The mouse and screen tests count on these places.
      fields[i].field_row = static_cast<int16_t>(3 + 2 * i);
      fields[i].field_col = 20;
      fields[i].label_row = fields[i].field_row;
      fields[i].label_col = 10;
      fields[i].label = labels[i];
      table[i] = text_field_entry(fields[i], tracing_handler);
    }
    // An entry without a control ends the table, so the form counts three fields.
    table[3] = FieldEntry{};
  }

  void prepare() {
    // Code 0 ties the state to the table, then code 1 counts the fields, resets and draws them and
    // sets `current` to 0. A test that wants another starting field must set it after this.
    form(0, table, state);
    form(1, table, state);
  }
  // Runs the form; false when it was still running when the script ran out.
  bool run() {
    return finishes([&] { form(3, table, state); });
  }
  // A mouse event that changes nothing, so a held press is seen before the next key.
  void pause() { con.mouse(0, 0, 0); }

  const char* labels[3] = {"First", "Second", "Third"};
  char buffers[3][11];
  TextField fields[3];
  // There is room for seven controls and the entry that ends the table.
  FieldEntry table[8];
  FormState state;
};

struct NavCase {
  const char* what;
  std::vector<KeyCode> keys;  // Esc is added at the end
  std::vector<int> runs;
  int current_after;
};

TEST_F(FormTest, DefaultHandlerNavigatesAndWraps) {
  // With "abc" in the field, End and the first position after the text still belong to field 0;
  // Right from there moves on, which gives the runs 0, 0, 1.
  const NavCase cases[] = {
      {"Tab on the last field goes to the first", {kKeyTab, kKeyTab, kKeyTab}, {0, 1, 2, 0}, 0},
      {"Shift-Tab on the first goes to the last", {kKeyShiftTab}, {0, 2}, 2},
      {"Enter and keypad Enter go to the next", {kKeyEnter, kKeyPadEnter}, {0, 1, 2}, 2},
      {"Down and Up move through the fields", {kKeyDown, kKeyDown, kKeyUp}, {0, 1, 2, 1}, 1},
      {"grey Up from the first wraps to the last", {grey(kKeyUp)}, {0, 2}, 2},
      {"a move inside the field stays on it", {kKeyLeft, kKeyRight}, {0, 0, 0}, 0},
      {"Right at the end of the text goes to the next field",
       {kKeyEnd, kKeyRight}, {0, 0, 1}, 1},
      {"Left at position 0 stays", {kKeyLeft, kKeyLeft}, {0, 0, 0}, 0},
      {"an unused function key stays", {kKeyF1}, {0, 0}, 0},
  };
  for (const NavCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The trace starts empty for each case. The buffers can stay, since none of these keys changes
    // the text.
    g_trace = Trace{};
    prepare();
    for (KeyCode k : c.keys) con.key(k);
    con.key(kKeyEsc);
    ASSERT_TRUE(run());
    EXPECT_EQ(g_trace.runs, c.runs);
    EXPECT_EQ(state.current, c.current_after);
    EXPECT_EQ(state.key, kKeyEsc);
    EXPECT_EQ(state.message, kFieldExitKey);
  }
}

TEST_F(FormTest, TypingPastTheEndOfAFieldMovesToTheNext) {
  fields[0].capacity = 3;
  fields[0].width = 3;
  // The field must start empty so that three letters fill it exactly.
  buffers[0][0] = 0;
  prepare();
  con.type("xyz").key(kKeyEsc);
  ASSERT_TRUE(run());
  EXPECT_EQ(std::string(buffers[0]), "xyz");
  // The field runs once at the start and again after x and after y; z takes the last place and
  // sends the form to field 1.
  EXPECT_EQ(g_trace.runs, (std::vector<int>{0, 0, 0, 1}));
  EXPECT_EQ(state.current, 1);
}

struct CodeCase {
  const char* what;
  int answer;  // given for Tab on the field it starts in
  int target;  // what the handler stores in current
  std::vector<int> runs;
  bool ends;  // the form ends without the Esc that follows
  int current_after;
};

TEST_F(FormTest, HandlerCodesSteerTheForm) {
  // The fields have indexes 0 to 2, so target 3 is the first one out of range and ends up on field
  // 0.
  const CodeCase cases[] = {
      {"5 stays", 5, 2, {0, 0}, false, 0},
      {"8 is next", 8, 2, {0, 1}, false, 1},
      {"9 is previous", 9, 2, {0, 2}, false, 2},
      {"10 goes to the field in current", 10, 2, {0, 2}, false, 2},
      {"10 beyond the last field wraps to the first", 10, 3, {0, 0}, false, 0},
      {"13 leaves", 13, 2, {0}, true, 0},
      {"16 leaves with current as set", 16, 1, {0}, true, 1},
      {"an unknown code stays", 7, 2, {0, 0}, false, 0},
  };
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(c.what);
    prepare();
    // The override is set after `prepare`, so it can act only during the run.
    g_trace = Trace{};
    // Only Tab is overridden; the Esc behind it gets the default answer and ends the forms that
    // are still running.
    g_trace.override_message = 1;
    g_trace.override_key = kKeyTab;
    g_trace.override_answer = c.answer;
    g_trace.override_current = c.target;
    con.key(kKeyTab).key(kKeyEsc);
    ASSERT_TRUE(run());
    EXPECT_EQ(g_trace.runs, c.runs);
    // A form that leaves on Tab never reads the Esc, which stays in the script.
    EXPECT_EQ(con.script_empty(), !c.ends);
    if (c.ends) {
      EXPECT_EQ(state.key, kKeyTab);
      EXPECT_EQ(state.current, c.current_after);
      // The unread Esc would end the next case too early. A new console drops it, and the mouse
      // has to be installed again on that console.
      con = HeadlessConsole{};
      mouse_init(false);
    } else {
      EXPECT_EQ(state.key, kKeyEsc);
    }
  }
}

TEST_F(FormTest, ValidationStopsOnTheFirstFieldThatRefuses) {
  // The loop covers the whole array, so entries without a control are skipped and stay end
  // markers.
  for (FieldEntry& e : table)
    if (e.control) e.handler = validating_handler;
  std::strcpy(buffers[1], "bad");
  // Two fields are invalid, so stopping on field 1 shows that the pass goes in table order and
  // ends at the first refusal.
  std::strcpy(buffers[2], "bad");
  g_trace.invalid = {"bad"};
  prepare();
  con.key(kKeyEnter).key(kKeyEsc);
  ASSERT_TRUE(run());
  // Fields that are only validated do not run and leave no entry; field 1 appears because the form
  // goes there after its refusal.
  EXPECT_EQ(g_trace.runs, (std::vector<int>{0, 1}));
  EXPECT_EQ(state.current, 1);
  EXPECT_EQ(state.key, kKeyEsc);
}

TEST_F(FormTest, ValidationWithEveryFieldValidLeavesWhereTheFormWas) {
  for (FieldEntry& e : table)
    if (e.control) e.handler = validating_handler;
  g_trace.invalid = {"bad"};
  prepare();
  // The pass walks every field, so it must bring current back to the middle one.
  con.keys({kKeyTab, kKeyEnter});
  ASSERT_TRUE(run());
  EXPECT_EQ(g_trace.runs, (std::vector<int>{0, 1}));
  EXPECT_EQ(state.current, 1);
  // No Esc was scripted, so the form left on Enter alone.
  EXPECT_TRUE(con.script_empty());
}

TEST_F(FormTest, StartingHandlerCanLeaveAtOnce) {
  g_trace.override_message = kFormStarting;
  // No key has been read when the form starts, so the override has to match key 0.
  g_trace.override_key = 0;
  g_trace.override_answer = 13;
  g_trace.override_current = 1;
  prepare();
  con.key('x');
  ASSERT_TRUE(run());
  EXPECT_TRUE(g_trace.runs.empty());
  // The form left before any field ran, so the letter was not read.
  EXPECT_EQ(con.script_left(), 1u);
}

TEST_F(FormTest, PressOnAnotherFieldMakesItCurrentDirectly) {
  prepare();
  // The field starts at column 20, so column 22 is its position 2, and row 7 is that of field 2.
  press(22, 7);  // third field, third cell
  pause();
  con.key(kKeyEsc);
  ASSERT_TRUE(run());
  EXPECT_EQ(g_trace.runs, (std::vector<int>{0, 2}));
  EXPECT_EQ(state.current, 2);
  EXPECT_EQ(fields[2].position, 2);
}

TEST_F(FormTest, PressOnNoFieldRunsTheSameFieldAgain) {
  prepare();
  con.click(60, 20);
  con.key(kKeyEsc);
  ASSERT_TRUE(run());
  // The press ends the first run of field 0. No field claims it, so the form runs field 0 again,
  // where Esc is read.
  EXPECT_EQ(g_trace.runs, (std::vector<int>{0, 0}));
  EXPECT_EQ(state.current, 0);
}

TEST_F(FormTest, InsertModeIsSharedByTheFormsTextFields) {
  prepare();
  ASSERT_EQ(fields[2].insert_mode, 1);
  // Ins is pressed in field 0 only, yet the mode must go from 1 to 0 in all three fields.
  con.key(kKeyIns).key(kKeyEsc);
  ASSERT_TRUE(run());
  for (const TextField& f : fields) EXPECT_EQ(f.insert_mode, 0);
}

TEST_F(FormTest, PrepareResetsDrawsAndFillsInDefaultHandlers) {
  // The handler, position and key list are spoilt before code 1 runs. It fills in the two null
  // pointers and sets the position back to 0.
  table[1].handler = nullptr;
  fields[1].position = 2;
  fields[1].exit_keys = nullptr;
  form(0, table, state);
  EXPECT_EQ(state.table, table);
  form(1, table, state);
  EXPECT_EQ(state.count, 3);
  EXPECT_EQ(state.current, 0);
  EXPECT_EQ(state.message, 0);
  EXPECT_EQ(table[1].handler, &default_field_handler);
  // A handler that is already set is kept.
  EXPECT_EQ(table[0].handler, &tracing_handler);
  EXPECT_EQ(fields[1].position, 0);
  EXPECT_EQ(fields[1].exit_keys, kTextFieldExitKeys);
  EXPECT_EQ(con.text(3, 10, 5, 20),
            "First     abc       \n"
            "                    \n"
            "Second    abc       \n"
            "                    \n"
            "Third     abc       ");
}

TEST_F(FormTest, RedrawShowsCurrentContentsAndKeepsPositions) {
  prepare();
  std::strcpy(buffers[1], "changed");
  fields[1].position = 4;
  fill_rect(0x07, 0, 0, 24, 79);  // a message box covered it all
  // Unlike preparing the form, code 19 draws without resetting, so the position 4 set above
  // survives.
  form(19, table, state);
  EXPECT_EQ(con.text(5, 10, 1, 20), "Second    changed   ");
  EXPECT_EQ(con.text(7, 10, 1, 20), "Third     abc       ");
  EXPECT_EQ(fields[1].position, 4);
}

TEST_F(FormTest, ColoursGoToEveryKindOfControl) {
  Button ok;
  button(0, ok);
  PickList pick;
  pick_list(0, pick);
  ScrollList scroll;
  scroll_list(0, scroll);
  static const RadioOption options[] = {{10, 5, "One"}, {11, 5, "Two"}, {0, 0, nullptr}};
  RadioGroup group;
  radio_group(0, options, group);
  table[3] = button_entry(ok);
  table[4] = pick_list_entry(pick);
  table[5] = scroll_list_entry(scroll);
  table[6] = radio_group_entry(options, group);
  table[7] = FieldEntry{};
  // The first colour goes to labels and normal text, the second to the text fields' contents, the
  // focused button and the lists' highlight, mark and bar.
  form(21, table, state, 0x1F, 0x71);
  EXPECT_EQ(fields[0].label_attr, 0x1F);
  EXPECT_EQ(fields[2].field_attr, 0x71);
  EXPECT_EQ(ok.normal_attr, 0x1F);
  EXPECT_EQ(ok.focused_attr, 0x71);
  EXPECT_EQ(pick.normal_attr, 0x1F);
  EXPECT_EQ(pick.highlight_attr + pick.marked_attr + pick.bar_attr, 3 * 0x71);
  EXPECT_EQ(scroll.normal_attr, 0x1F);
  EXPECT_EQ(scroll.highlight_attr + scroll.marked_attr + scroll.bar_attr, 3 * 0x71);
  EXPECT_EQ(group.attr, 0x1F);
}

// A form of one control of every kind: the engine drives each through the same protocol.
class MixedFormTest : public FormTest {
 protected:
  void SetUp() override {
    // The base puts text fields in entries 0 to 2. Entries 1 and 2 are replaced below, so only
    // `fields[0]` remains part of the form.
    FormTest::SetUp();
    button(0, ok);
    ok.caption = " OK ";
    // The button is a single row, and its columns 40 to 43 hold just the four characters of the
    // caption.
    ok.top = ok.bottom = ok.text_row = 20;
    ok.left = ok.text_col = 40;
    ok.right = 43;
    ok.normal_attr = 0x1F;
    ok.focused_attr = 0x71;
    radio_group(0, options, group);
    scroll_list(0, scroll);
    scroll.items = names;
    scroll.top = 10, scroll.left = 40, scroll.bottom = 14, scroll.right = 70;
    pick_list(0, pick);
    pick.lines = names;
    pick.top = 15, pick.left = 40, pick.bottom = 19, pick.right = 60;
    // The order gives the numbers seen in the traces: 0 text field, 1 radio group, 2 scroll list,
    // 3 pick list, 4 button.
    table[1] = radio_group_entry(options, group, tracing_handler);
    table[2] = scroll_list_entry(scroll, tracing_handler);
    table[3] = pick_list_entry(pick, tracing_handler);
    table[4] = button_entry(ok, tracing_handler);
    table[5] = FieldEntry{};
  }
  Button ok;
  static constexpr RadioOption options[] = {{12, 5, "One"}, {13, 5, "Two"}, {14, 5, "Three"},
                                            {0, 0, nullptr}};
  RadioGroup group;
  // Both lists share these four names; the null pointer ends them.
  const char* names[5] = {"alpha", "beta", "gamma", "delta", nullptr};
  ScrollList scroll;
  PickList pick;
};

TEST_F(MixedFormTest, TabVisitsEveryKindAndEnterOnTheButtonLeaves) {
  prepare();
  EXPECT_EQ(state.count, 5);
  con.keys({kKeyTab, kKeyDown, kKeyTab, kKeyDown, kKeyTab, kKeyDown, kKeyTab});
  con.key(kKeyEnter);
  ASSERT_TRUE(run());
  // The radio group, the scroll list and the pick list each take Down and stay.
  EXPECT_EQ(g_trace.runs, (std::vector<int>{0, 1, 1, 2, 2, 3, 3, 4}));
  EXPECT_EQ(group.chosen, 1);
  EXPECT_EQ(scroll.current, 1);
  EXPECT_EQ(pick.current, 1);
  EXPECT_EQ(state.current, 4);
  EXPECT_EQ(state.key, kKeyEnter);
  EXPECT_EQ(ok.focused, 0);
  // The button was drawn again unfocused when the form left it.
  EXPECT_EQ(con.attrs(20, 40, 1, 4, kRoles), "NNNN");
}

TEST_F(MixedFormTest, ButtonShowsFocusWhileItRuns) {
  prepare();
  // Shift-Tab wraps from field 0 to the button. F2 is no exit key, so the button runs again and is
  // still focused when the script ends.
  con.keys({kKeyShiftTab, kKeyF2});
  EXPECT_FALSE(run());  // still waiting on the button when the script ends
  EXPECT_EQ(state.current, 4);
  EXPECT_EQ(ok.focused, 1);
  EXPECT_EQ(con.attrs(20, 40, 1, 4, kRoles), "RRRR");
}

TEST_F(MixedFormTest, ClickOnTheButtonFromAFieldLeavesTheForm) {
  prepare();
  // One press does two things: it ends the text field's run and makes the button current, and the
  // button then finds it still held and answers clicked.
  press(41, 20);
  ASSERT_TRUE(run());
  EXPECT_EQ(g_trace.runs, (std::vector<int>{0, 4}));
  EXPECT_EQ(state.current, 4);
  EXPECT_EQ(state.message, kButtonClicked);
  EXPECT_EQ(ok.focused, 0);
}

TEST_F(MixedFormTest, ClickOnARadioOptionFocusesAndChoosesIt) {
  prepare();
  // Row 14 is the third option's, so index 2 is chosen.
  press(10, 14);  // on the text of "Three"
  pause();
  release(10, 14);
  con.key(kKeyEsc);
  ASSERT_TRUE(run());
  EXPECT_EQ(g_trace.runs.front(), 0);
  EXPECT_EQ(g_trace.runs.at(1), 1);
  EXPECT_EQ(group.chosen, 2);
  EXPECT_EQ(state.current, 1);
}

TEST_F(MixedFormTest, ClickOnAScrollListItemFocusesTheList) {
  prepare();
  // The list's top edge is row 10 and its items start on row 11, so row 13 holds item 2.
  press(41, 13);  // third row of the first column
  pause();
  release(41, 13);
  con.key(kKeyEsc);
  ASSERT_TRUE(run());
  EXPECT_EQ(g_trace.runs.at(1), 2);
  EXPECT_EQ(scroll.current, 2);
  EXPECT_EQ(state.current, 2);
}

int far_away_handler(FormState& s) {
  // Tab returns here without reaching the default handler, so nothing clears the flag of the
  // button being left.
  if (s.message == 1 && s.key == kKeyTab) {
    s.current = 1000;  // wraps to the first field
    return kNavGoTo;
  }
  return default_field_handler(s);
}

TEST_F(MixedFormTest, HandlerIndexOutOfRangeWrapsToTheFirstField) {
  table[4].handler = far_away_handler;
  prepare();
  // Preparing sets `current` to 0, so the start on the button must be set afterwards. The run
  // begins wherever `current` points.
  state.current = 4;
  con.keys({kKeyTab, kKeyEsc});
  ASSERT_TRUE(run());
  EXPECT_EQ(state.current, 0);
  EXPECT_EQ(ok.focused, 1);  // the button kept its flag: only the default handler clears it
}

// Sends the form from the button straight back to the first field.
int button_goes_home_handler(FormState& s) {
  // The default handler runs before the jump is chosen, and that clears the button's focus.
  // `far_away_handler` omits this call for Tab and leaves the flag set.
  int r = default_field_handler(s);
  if (s.message == 1 && s.key == kKeyTab) {
    s.current = 0;
    return kNavGoTo;
  }
  return r;
}

TEST_F(MixedFormTest, AButtonLeftByAJumpIsDrawnUnfocused) {
  table[4].handler = button_goes_home_handler;
  prepare();
  state.current = 4;
  con.keys({kKeyTab, kKeyF2});
  EXPECT_FALSE(run());  // the first field is waiting for a key
  EXPECT_EQ(state.current, 0);
  EXPECT_EQ(ok.focused, 0);
  EXPECT_EQ(con.attrs(20, 40, 1, 4, kRoles), "NNNN");
}

TEST_F(MixedFormTest, CursorStackIsBalancedAfterARun) {
  prepare();
  con.key(kKeyEsc);
  ASSERT_TRUE(run());
  // The stack is empty again, so every cursor the form pushed was also popped.
  EXPECT_EQ(cursor_pop(), -1);
}

TEST_F(MixedFormTest, RunningTheFormAllocatesNothing) {
  prepare();
  // Each round has 14 keys, 140 in all: four Tabs go forward through the table and four Shift-Tabs
  // go back, with keys for the controls in between.
  for (int round = 0; round < 10; ++round)
    con.keys({'a', kKeyTab, kKeyDown, kKeyTab, kKeyDown, kKeyTab, kKeyDown, kKeyTab, kKeyF2,
              kKeyShiftTab, kKeyShiftTab, kKeyShiftTab, kKeyShiftTab, kKeyIns});
  con.key(kKeyEsc);
  g_trace.runs.reserve(1000);  // the test's own trace must not count
  // The count is taken after the keys are scripted and the trace has its room, so that work stays
  // out of the difference.
  long before = allocation_count();
  ASSERT_TRUE(run());
  EXPECT_EQ(allocation_count() - before, 0);
  EXPECT_GT(g_trace.runs.size(), 100u);
  HeadlessConsole other;
  other.key(kKeyEsc);
  // Scripting a key on another console must raise the count, which proves that the counter works
  // and the zero above means something.
  EXPECT_GT(allocation_count(), before);
}

// ---------------------------------------------------------------------------

TEST_F(FormTest, RandomKeysAndClicksStayInsideBuffersAndFields) {
  // Buffers with guard bytes on both sides.
  struct Guarded {
    // The text starts at byte 16 and takes the capacity plus one. With capacity 12 that is bytes
    // 16 to 28, leaving 29 to 63 as the rear guard.
    char block[64];
  } blocks[3];
  const int capacities[3] = {5, 12, 1};
  // The widths cover a field as wide as its capacity, one narrower (6 for 12) and one wider (3 for
  // 1).
  const int widths[3] = {5, 6, 3};
  for (int i = 0; i < 3; ++i) {
    std::memset(blocks[i].block, 0x55, sizeof blocks[i].block);
    char* buffer = blocks[i].block + 16;
    std::memset(buffer, 0, capacities[i] + 1);
    fields[i].buffer = buffer;
    fields[i].capacity = static_cast<uint16_t>(capacities[i]);
    fields[i].width = static_cast<uint16_t>(widths[i]);
    // Without labels, only the fields' own cells may hold anything but blanks, which the screen
    // check below relies on.
    fields[i].label = nullptr;
    table[i].handler = nullptr;
  }
  // The text fills all five places with the colon at index 2, where the check after each run
  // expects to find it still.
  std::strcpy(fields[0].buffer, "12:34");
  fields[0].templates = ":";
  fields[0].char_class = kClassDigits;
  prepare();
  const KeyCode pool[] = {kKeyTab,  kKeyShiftTab, kKeyEnter, kKeyUp,   kKeyDown, kKeyLeft,
                          kKeyRight, kKeyHome,    kKeyEnd,   kKeyDel,  kKeyBackspace,
                          kKeyIns,  kKeyCtrlLeft, kKeyCtrlRight, '1', 'a', ' ', 0x3100, kKeyEsc};
  // The fixed seed gives the same input each time, so a failure can be repeated.
  std::mt19937 rng(4242);
  for (int i = 0; i < 6000; ++i) {
    // The pool has 19 keys, so values 0 to 18 send a key and 19 to 23 a mouse action.
    unsigned pick = rng() % 24;
    if (pick < sizeof pool / sizeof pool[0]) {
      con.key(pool[pick]);
    } else {
      int col = static_cast<int>(rng() % 40), row = static_cast<int>(rng() % 10);
      if (rng() % 3 == 0) {
        con.click(col, row);
      } else {
        // A drag moves along the row to another column, then releases at the place of the press.
        press(col, row);
        move_to(static_cast<int>(rng() % 40), row);
        release(col, row);
      }
    }
  }
  int runs = 0;
  // Esc ends a run and the next one goes on with the rest of the script. The form is not prepared
  // again, so it continues with the same fields and `current`.
  while (!con.script_empty()) {
    bool done = run();
    ++runs;
    for (int i = 0; i < 3; ++i) {
      const char* block = blocks[i].block;
      for (int b = 0; b < 16; ++b) ASSERT_EQ(static_cast<uint8_t>(block[b]), 0x55);
      // The rear guard begins after the terminating zero, so even a zero written one byte too far
      // is noticed.
      for (int b = 16 + capacities[i] + 1; b < 64; ++b) ASSERT_EQ(static_cast<uint8_t>(block[b]), 0x55);
      ASSERT_LE(std::strlen(fields[i].buffer), static_cast<size_t>(capacities[i]));
      // The position must stay below the capacity even in a full field; with capacity 1 it can
      // only be 0.
      ASSERT_LT(fields[i].position, capacities[i]);
    }
    ASSERT_EQ(fields[0].buffer[2], ':');
    ASSERT_GE(state.current, 0);
    ASSERT_LT(state.current, 3);
    // Only the fields' cells were ever drawn.
    for (int r = 0; r < kScreenRows; ++r)
      for (int c = 0; c < kScreenCols; ++c) {
        bool in_field = false;
        for (int i = 0; i < 3; ++i)
          in_field |= r == fields[i].field_row && c >= 20 && c < 20 + widths[i];
        if (!in_field) {
          ASSERT_EQ(con.at(r, c).ch, ' ') << r << "," << c;
        }
      }
    // An unfinished run means the script ran out while the form waited, and its state has just
    // been checked as well.
    if (!done) break;
  }
  // The script must have ended many runs, or the checks, made once per run, would have looked at
  // too few states.
  EXPECT_GT(runs, 50);
}

}  // namespace
}  // namespace kelmor
