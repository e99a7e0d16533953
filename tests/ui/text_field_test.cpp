// The text field: the character classes and the Alt keys as tables, editing as a
// table of cases (keys in, buffer, position and result out), drawing, scrolling,
// click placement and the guards that keep every write inside the buffer.
#include "ui/text_field.h"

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

// The value is not zero, so a terminator written outside the buffer shows up as a change too.
constexpr uint8_t kCanary = 0x55;

// A field with its buffer inside a larger block whose other bytes are canaries.
struct GuardedField {
  // field.buffer points into this object's own block. A copy would go on pointing into the
  // original, so these objects are used in place.
  TextField field;
  char block[160];
  static constexpr int kOffset = 40;

  // The block must hold 40 bytes in front, the text and its terminator, so capacity can be 119 at
  // most. Text longer than capacity is cut: "start" with a capacity of 3 becomes "sta".
  GuardedField(const char* text, int capacity, int width) {
    std::memset(block, kCanary, sizeof block);
    char* buffer = block + kOffset;
    // One byte more than capacity is cleared, and the copy below never reaches it, so the text is
    // terminated even when it fills the buffer.
    std::memset(buffer, 0, capacity + 1);
    size_t len = std::strlen(text);
    std::memcpy(buffer, text, len < static_cast<size_t>(capacity) ? len : capacity);
    // Message 0 must come before the settings, since it fills in a buffer, width and capacity of
    // its own that would replace them.
    text_field(0, field);
    field.buffer = buffer;
    field.capacity = static_cast<uint16_t>(capacity);
    field.width = static_cast<uint16_t>(width);
    field.field_row = 5;
    field.field_col = 10;
  }
  std::string text() const { return field.buffer; }
  // With a capacity of 5 the field may write to bytes 40 to 45 of the block. Everything on both
  // sides must still hold the canary, and the byte at index capacity must still be the terminator.
  bool guards_intact() const {
    for (int i = 0; i < kOffset; ++i)
      if (static_cast<uint8_t>(block[i]) != kCanary) return false;
    for (int i = kOffset + field.capacity + 1; i < static_cast<int>(sizeof block); ++i)
      if (static_cast<uint8_t>(block[i]) != kCanary) return false;
    return field.buffer[field.capacity] == 0;
  }
};

class TextFieldTest : public ControlTest {
 protected:
  // Runs the field until the script is used up; the result of the last run that
  // ended, or 0 when the last run was still waiting for input.
  int run_all(TextField& f) {
    int result = 0;
    while (!con.script_empty()) {
      int r = 0;
      // A run cut off for lack of input gives 0, even if earlier runs in the same script ended
      // with a result. That is how the tests see that a key did not end the run.
      if (!finishes([&] { r = text_field(3, f); })) return 0;
      result = r;
    }
    return result;
  }
};

// ---------------------------------------------------------------------------
// Character classes.

struct ClassCase {
  // The class is a set of bits, and a character is accepted as soon as one of the rules switched
  // on lets it through.
  CharClass cls;
  uint8_t in;
  bool accepted;
  uint8_t out;  // the character stored when accepted
};

// Several bits do nothing alone and just widen another one: 0040h needs letters, and 0010h and
// 0400h need digits. The table therefore tries them both with and without their partner.
TEST(CharClassTest, AppliesEveryRuleInItsOrder) {
  const ClassCase cases[] = {
      // 0001h: anything, even the Spanish letters and control characters.
      {0x0001, 'a', true, 'a'},
      {0x0001, 0xA4, true, 0xA4},
      {0x0001, 0x1B, true, 0x1B},
      // 0002h letters (ASCII only).
      {0x0002, 'q', true, 'q'},
      {0x0002, 'Z', true, 'Z'},
      {0x0002, '1', false, 0},
      {0x0002, 0xA4, false, 0},
      // 0040h adds the Spanish letters, but only together with 0002h.
      {0x0042, 0xA4, true, 0xA4},
      {0x0042, 0x9A, true, 0x9A},
      {0x0042, 0xAD, true, 0xAD},
      {0x0040, 0xA4, false, 0},
      // 0004h digits; 0010h and 0400h only together with digits.
      {0x0004, '7', true, '7'},
      {0x0004, '+', false, 0},
      {0x0004, 0xA4, false, 0},
      {0x0014, '+', true, '+'},
      {0x0014, '.', true, '.'},
      {0x0014, 'E', false, 0},
      {0x0010, '+', false, 0},
      {0x0404, 'E', true, 'E'},
      {0x0404, 'e', true, 'e'},
      {0x0404, '-', true, '-'},
      {0x0400, 'E', false, 0},
      // 0008h turns lower case into upper case before any other rule.
      {0x000A, 'a', true, 'A'},
      {0x000A, '5', false, 0},
      {0x000E, 'k', true, 'K'},
      {0x000E, '7', true, '7'},
      {0x000E, '-', false, 0},
      {0x0008, 'a', false, 0},
      // 0080h punctuation, blank included.
      {0x0080, '"', true, '"'},
      {0x0080, ' ', true, ' '},
      {0x0080, '/', true, '/'},
      {0x0080, '@', false, 0},
      {0x0080, '$', false, 0},
      // 0020h file names: printable, without blank and ^ + = / [ ] " : ; , ? * \ < > |.
      {0x0020, 'A', true, 'A'},
      {0x0020, '.', true, '.'},
      {0x0020, '~', true, '~'},
      {0x0020, ':', false, 0},
      {0x0020, '\\', false, 0},
      {0x0020, '*', false, 0},
      {0x0020, ' ', false, 0},
      {0x0020, 0x7F, false, 0},
      {0x0020, 0x81, false, 0},
      // 0100h paths allow ":" and "\"; 0200h also the wildcards.
      {0x0100, ':', true, ':'},
      {0x0100, '\\', true, '\\'},
      {0x0100, '*', false, 0},
      {0x0200, '*', true, '*'},
      {0x0200, '?', true, '?'},
      {0x0200, '/', false, 0},
      // No class bit: refused.
      {0x0000, 'a', false, 0},
  };
  for (const ClassCase& c : cases) {
    // The character goes in as a variable because class 0008h changes it in place to upper case.
    uint8_t ch = c.in;
    bool accepted = char_class_accepts(c.cls, ch);
    EXPECT_EQ(accepted, c.accepted) << std::hex << "class " << c.cls << " char " << int(c.in);
    // For a refused character the 0 in the table is just a filler, and what is left in ch is not
    // compared.
    if (c.accepted) {
      EXPECT_EQ(ch, c.out) << std::hex << "class " << c.cls << " char " << int(c.in);
    }
  }
}

// A key without a character has a low byte of 0. 0x3166 has the same high byte as the key for
// 0xA4, but its low byte is set, so it must give 0.
TEST(CharClassTest, AltKeysTypeTheSpanishCharacters) {
  const struct {
    KeyCode key;
    uint8_t ch;
  } cases[] = {{0x1E00, 0xA0}, {0x1200, 0x82}, {0x1700, 0xA1}, {0x1800, 0xA2},
               {0x1600, 0xA3}, {0x3100, 0xA4}, {0x3200, 0xA5}, {0x2F00, 0x81},
               {0x3000, 0x9A}, {0x7800, 0xAD}, {0x7900, 0xA8},
               // Not in the table, or not a key without a character.
               {0x3B00, 0}, {0x3166, 0}, {0x2000, 0}};
  for (const auto& c : cases) EXPECT_EQ(alt_key_char(c.key), c.ch) << std::hex << c.key;
}

// ---------------------------------------------------------------------------
// Editing as a table of cases.

struct EditCase {
  const char* what;
  const char* before;
  int capacity, width;
  CharClass cls;
  // Characters in this string are fixed wherever they stand in the buffer: with ":" the third cell
  // of "12:34" can be neither overwritten nor shifted. Null means that there are none.
  const char* templates;
  // 1 inserts at the cursor, 0 overwrites.
  int insert;
  int position;
  std::vector<KeyCode> keys;
  const char* after;
  int position_after;
  int result;  // of the last run; 0 when the last run went on waiting
};

// The cast through uint8_t keeps a character above 0x7F from being sign-extended into the high
// byte, where it would look like another key.
constexpr KeyCode k(char c) { return static_cast<uint8_t>(c); }

// The results are 8 for a moved cursor, 3 and 4 for the right and left end, 5 for a key refused or
// not used, 6 for a character pushed out of a full buffer, 18 for Del on the terminator and 1 for
// an exit key. Templates split the text into stretches that are edited separately: inserting 9 in
// front of "12:34" gives "91:34", where the 2 is lost and the colon stays.
TEST_F(TextFieldTest, EditingKeysGiveTheirBufferPositionAndResult) {
  // The table keeps pointers into these strings, so they have to live as long as it does.
  const std::string full40(40, 'x');
  const std::string after41 = "y" + std::string(39, 'x');
  const std::string last_typed = std::string(39, 'x') + "y";
  const EditCase cases[] = {
      {"overwrite two digits of a time jumps over the colon", "12:34", 5, 5, 0x0004, ":", 0, 0,
       {k('9'), k('8')}, "98:34", 3, 8},
      {"a letter in a time field is refused", "12:34", 5, 5, 0x0004, ":", 0, 0, {k('a')}, "12:34",
       0, 5},
      {"the last digit of a time ends at the right end", "12:34", 5, 5, 0x0004, ":", 0, 4,
       {k('5')}, "12:35", 4, 3},
      {"the cursor never starts on a template", "12:34", 5, 5, 0x0004, ":", 0, 2, {k('7')},
       "12:74", 4, 8},
      {"Del before a slash leaves a blank in front of it", "12/34/56", 8, 8, 0x0004, "/", 0, 3,
       {kKeyDel}, "12/4 /56", 3, 0},
      {"Del at the end of a date stretch shifts up to the end", "12/34/56", 8, 8, 0x0004, "/", 0,
       6, {kKeyDel}, "12/34/6", 6, 0},
      {"insert in a time shifts only up to the colon", "12:34", 5, 5, 0x0004, ":", 1, 0, {k('9')},
       "91:34", 1, 8},
      {"Backspace over a template deletes the digit before it", "12:34", 5, 5, 0x0004, ":", 0, 3,
       {kKeyBackspace}, "1 :34", 1, 8},
      {"upper-case letters class turns a letter into upper case", "", 10, 10, 0x000A, nullptr, 1,
       0, {k('a'), k('b')}, "AB", 2, 8},
      {"upper-case letters class refuses a digit", "AB", 10, 10, 0x000A, nullptr, 1, 2, {k('5')},
       "AB", 2, 5},
      {"the 41st character in insert mode is stored and the last one lost", full40.c_str(), 40,
       40, 0x0001, nullptr, 1, 0, {k('y')}, after41.c_str(), 1, 6},
      {"typing into the last cell of a full buffer in insert mode ends at the right", full40.c_str(),
       40, 40, 0x0001, nullptr, 1, 39, {k('y')}, last_typed.c_str(), 39, 3},
      {"insert in the middle opens a gap", "abc", 10, 10, 0x0001, nullptr, 1, 1, {k('X')}, "aXbc",
       2, 8},
      {"overwrite in the middle replaces", "abc", 10, 10, 0x0001, nullptr, 0, 1, {k('X')}, "aXc",
       2, 8},
      {"overwrite on the last cell of a full buffer", "abcde", 5, 5, 0x0001, nullptr, 0, 4,
       {k('x')}, "abcdx", 4, 3},
      {"Backspace deletes before the cursor", "abcd", 10, 10, 0x0001, nullptr, 1, 2,
       {kKeyBackspace}, "acd", 1, 8},
      {"Backspace at position 0", "abcd", 10, 10, 0x0001, nullptr, 1, 0, {kKeyBackspace}, "abcd",
       0, 4},
      {"Del on the terminator", "abc", 10, 10, 0x0001, nullptr, 1, 3, {kKeyDel}, "abc", 3, 18},
      {"Del in the text", "abc", 10, 10, 0x0001, nullptr, 1, 0, {kKeyDel}, "bc", 0, 0},
      {"Home then Left", "abcdef", 10, 10, 0x0001, nullptr, 1, 4, {kKeyHome, kKeyLeft}, "abcdef",
       0, 4},
      {"Right at the end of the text", "abc", 10, 10, 0x0001, nullptr, 1, 3, {kKeyRight}, "abc", 3,
       3},
      {"grey Right moves", "abc", 10, 10, 0x0001, nullptr, 1, 0, {grey(kKeyRight)}, "abc", 1, 8},
      {"End on a text shorter than the buffer", "abc", 10, 10, 0x0001, nullptr, 1, 0, {kKeyEnd},
       "abc", 3, 8},
      {"End on a buffer filled to capacity stays on the last character", full40.c_str(), 40, 20,
       0x0001, nullptr, 1, 0, {kKeyEnd}, full40.c_str(), 39, 8},
      {"Ctrl-Right goes to the next word", "hello world", 20, 20, 0x0001, nullptr, 1, 0,
       {kKeyCtrlRight}, "hello world", 6, 8},
      {"Ctrl-Right on the last word stops at the end", "hello world", 20, 20, 0x0001, nullptr, 1,
       6, {kKeyCtrlRight}, "hello world", 11, 8},
      {"Ctrl-Left goes to the start of the word it stands in", "hello world", 20, 20, 0x0001,
       nullptr, 1, 8, {kKeyCtrlLeft}, "hello world", 6, 8},
      {"Ctrl-Left on a word's first character goes to the word before", "hello world", 20, 20,
       0x0001, nullptr, 1, 6, {kKeyCtrlLeft}, "hello world", 0, 8},
      {"grey Ctrl-Left", "one-two", 20, 20, 0x0001, nullptr, 1, 7, {0x73E0}, "one-two", 4, 8},
      {"Ctrl-Left at 0 does nothing", "abc", 20, 20, 0x0001, nullptr, 1, 0, {kKeyCtrlLeft}, "abc",
       0, 0},
      {"Alt-N types n-tilde into free text", "", 10, 10, 0x0001, nullptr, 1, 0, {0x3100}, "\xA4",
       1, 8},
      {"Alt-N is refused in a number field", "", 10, 10, 0x0004, nullptr, 1, 0, {0x3100}, "", 0,
       5},
      {"a function key is not used", "abc", 10, 10, 0x0001, nullptr, 1, 0, {kKeyF1}, "abc", 0, 5},
      {"Up is not used by the field", "abc", 10, 10, 0x0001, nullptr, 1, 0, {kKeyUp}, "abc", 0, 5},
      {"a grey key that is not an editing key", "abc", 10, 10, 0x0001, nullptr, 1, 0,
       {grey(kKeyUp)}, "abc", 0, 5},
      {"an exit key ends the run", "abc", 10, 10, 0x0001, nullptr, 1, 1, {kKeyEnter}, "abc", 1,
       1},
      {"overwrite past the text keeps the buffer terminated", "ab", 5, 5, 0x0001, nullptr, 0, 2,
       {k('c')}, "abc", 3, 8},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a new field and block, while the console is shared. That works because
    // run_all() empties the script before the next case queues its keys.
    GuardedField g(c.before, c.capacity, c.width);
    g.field.char_class = c.cls;
    g.field.templates = c.templates;
    g.field.insert_mode = static_cast<uint16_t>(c.insert);
    g.field.position = static_cast<uint16_t>(c.position);
    // A start beyond the width needs a matching scroll position, or the cursor would begin outside
    // the field. Position 12 in a width of 5 gives 8, which puts the cursor on the last cell.
    if (c.position >= c.width) g.field.first_shown = static_cast<uint16_t>(c.position - c.width + 1);
    for (KeyCode key : c.keys) con.key(key);
    int result = run_all(g.field);
    EXPECT_EQ(g.text(), c.after);
    EXPECT_EQ(g.field.position, c.position_after);
    EXPECT_EQ(result, c.result);
    EXPECT_TRUE(g.guards_intact());
  }
}

// The caller finds the key that ended the run in last_key and can act on it. modified stays 0 as
// long as the text has not changed, and the accepted digit sets it.
TEST_F(TextFieldTest, RefusedAndUnusedKeysAreRecordedAsLastKey) {
  GuardedField g("12:34", 5, 5);
  g.field.char_class = kClassDigits;
  g.field.templates = ":";
  con.key('a');
  EXPECT_EQ(run_all(g.field), kFieldUnusedKey);
  EXPECT_EQ(g.field.last_key, 'a');
  EXPECT_EQ(g.field.modified, 0);
  con.key(kKeyF2);
  EXPECT_EQ(run_all(g.field), kFieldUnusedKey);
  EXPECT_EQ(g.field.last_key, kKeyF2);
  con.key('5');
  run_all(g.field);
  EXPECT_EQ(g.field.modified, 1);
}

// A character listed in specials gets past the class, here a '?' into a digits field. With
// stop_on_special set the same key ends the run instead: it is left in last_key and not stored, so
// the text keeps its single '?'.
TEST_F(TextFieldTest, SpecialCharactersPassTheFilterOrStopTheEdit) {
  GuardedField g("", 10, 10);
  g.field.char_class = kClassDigits;
  g.field.specials = "?";
  con.key('?');
  EXPECT_EQ(run_all(g.field), kFieldMoved);
  EXPECT_EQ(g.text(), "?");

  g.field.stop_on_special = 1;
  con.key('?');
  EXPECT_EQ(run_all(g.field), kFieldUnusedKey);
  EXPECT_EQ(g.field.last_key, '?');
  EXPECT_EQ(g.text(), "?");
}

TEST_F(TextFieldTest, CustomExitKeysReplaceTheDefaults) {
  // The table of exit keys ends with a 0 and takes the place of the default one; it does not add
  // to it.
  const KeyCode exits[] = {kKeyF3, 0};
  GuardedField g("abc", 10, 10);
  g.field.exit_keys = exits;
  con.key(kKeyTab);  // no longer an exit key: typed as a character by class 0001h
  con.key(kKeyF3);
  EXPECT_EQ(run_all(g.field), kFieldExitKey);
  EXPECT_EQ(g.field.last_key, kKeyF3);
  EXPECT_EQ(g.text(), "\tabc");
}

TEST_F(TextFieldTest, OverwritePastTheTextTerminatesWhateverFollows) {
  GuardedField g("ab", 6, 6);
  // The c lands on the old terminator at index 2. Unless a new one is written at index 3, the text
  // would run on into the stale bytes and read "abcZZ".
  g.field.buffer[3] = 'Z';  // stale bytes after the terminator
  g.field.buffer[4] = 'Z';
  g.field.insert_mode = 0;
  g.field.position = 2;
  con.key('c');
  EXPECT_EQ(run_all(g.field), kFieldMoved);
  EXPECT_EQ(g.text(), "abc");
  EXPECT_EQ(g.field.position, 3);
}

TEST_F(TextFieldTest, InsertKeyTogglesTheModeAndItsCursor) {
  GuardedField g("abc", 10, 10);
  ASSERT_EQ(g.field.insert_mode, 1);
  con.key(kKeyIns);
  // Although the run was cut off, the new mode is already in the field, so the next run starts
  // with it.
  EXPECT_EQ(run_all(g.field), 0);  // Ins moves nothing: the run goes on
  EXPECT_EQ(g.field.insert_mode, 0);
  EXPECT_EQ(con.cursor_shape(), 0x0607);  // overwrite: underline
  con.key(kKeyIns);
  run_all(g.field);
  EXPECT_EQ(g.field.insert_mode, 1);
  EXPECT_EQ(con.cursor_shape(), 0x0107);  // insert: block
}

// ---------------------------------------------------------------------------
// Drawing and scrolling.

TEST_F(TextFieldTest, DrawsLabelAndValueInTheirColours) {
  GuardedField g("abc", 10, 6);
  g.field.label = "Name:";
  g.field.label_row = 5;
  g.field.label_col = 3;
  text_field(1, g.field);
  // The string covers columns 3 to 16: five cells of label, two blanks, the six cells of the field
  // from column 10 and one blank.
  EXPECT_EQ(con.text(5, 3, 1, 14), "Name:  abc    ");
  // The field colour covers the width of 6, blanks behind the text included, and not the capacity
  // of 10.
  EXPECT_EQ(con.attrs(5, 3, 1, 14, kRoles), ".......FFFFFF.");
}

TEST_F(TextFieldTest, DefaultColoursFollowTheSetter) {
  // The defaults have to be set before message 0, which takes them over into the new field.
  set_default_text_colours(0x1F, 0x71);
  TextField f;
  text_field(0, f);
  EXPECT_EQ(f.label_attr, 0x1F);
  EXPECT_EQ(f.field_attr, 0x71);
  EXPECT_EQ(f.width, 40);
  EXPECT_EQ(f.capacity, 40);
  EXPECT_EQ(f.char_class, kClassAny);
  EXPECT_EQ(f.insert_mode, 1);
  EXPECT_EQ(f.insert_cursor, 2);
  EXPECT_EQ(f.overwrite_cursor, 1);
  // A field that was given no buffer of its own has one after message 0.
  ASSERT_NE(f.buffer, nullptr);
}

// From column 75 just 5 of the 10 cells fit on an 80-column screen. Text that wrapped would appear
// at the start of row 6 or row 8, which is why those rows must stay blank.
TEST_F(TextFieldTest, FieldAtTheRightEdgeIsCutNotWrapped) {
  GuardedField g("abcdefghij", 10, 10);
  g.field.field_col = 75;
  g.field.label = "Label that runs off";
  g.field.label_row = 7;
  g.field.label_col = 70;
  text_field(1, g.field);
  EXPECT_EQ(con.text(5, 75, 1, 5), "abcde");
  EXPECT_EQ(con.text(7, 70, 1, 10), "Label that");
  EXPECT_EQ(con.row_text(6), std::string(80, ' '));
  EXPECT_EQ(con.row_text(8), std::string(80, ' '));
}

// Both ends of the mark belong to it: 1 to 3 colours three cells.
TEST_F(TextFieldTest, MarkedStretchIsDrawnInTheMarkColour) {
  GuardedField g("abcdef", 10, 8);
  g.field.mark_attr = 0x4E;
  g.field.mark_start = 1;
  g.field.mark_end = 3;
  text_field(2, g.field);
  EXPECT_EQ(con.text(5, 10, 1, 8), "abcdef  ");
  EXPECT_EQ(con.attrs(5, 10, 1, 8, kRoles), "FMMMFFFF");
}

// The text has 12 characters and the keys go 14 steps each way, so both ends are passed by two
// keys. A run ends after each key, and the checks therefore see each scroll position on the way.
TEST_F(TextFieldTest, NarrowFieldScrollsSoTheCursorStaysInside) {
  GuardedField g("abcdefghijkl", 20, 5);
  for (int i = 0; i < 14; ++i) con.key(kKeyRight);
  for (int i = 0; i < 14; ++i) con.key(kKeyLeft);
  int seen = 0;
  while (!con.script_empty()) {
    ASSERT_TRUE(finishes([&] { text_field(3, g.field); }));
    int in_field = g.field.position - g.field.first_shown;
    EXPECT_GE(in_field, 0);
    EXPECT_LT(in_field, 5);
    int row = 0, col = 0;
    con.cursor(row, col);
    EXPECT_EQ(col, 10 + in_field);
    // The added blanks stand for the empty cells after the text. With first_shown at 8 the rest is
    // "ijkl", and the fifth cell is the blank under the cursor.
    std::string shown = std::string(g.text(), g.field.first_shown) + "     ";
    EXPECT_EQ(con.text(5, 10, 1, 5), shown.substr(0, 5));
    ++seen;
  }
  EXPECT_GT(seen, 20);
  EXPECT_EQ(g.field.position, 0);
  EXPECT_EQ(con.text(5, 10, 1, 5), "abcde");
}

TEST_F(TextFieldTest, EndShowsTheTailOfALongValue) {
  GuardedField g("abcdefghijkl", 20, 5);
  con.key(kKeyEnd);
  EXPECT_EQ(run_all(g.field), kFieldMoved);
  EXPECT_EQ(g.field.position, 12);
  // The cursor behind the last character needs a cell of its own, so first_shown is 12 - 5 + 1 =
  // 8.
  EXPECT_EQ(g.field.first_shown, 8);
  EXPECT_EQ(con.text(5, 10, 1, 5), "ijkl ");
}

// ---------------------------------------------------------------------------
// The mouse.

TEST_F(TextFieldTest, ClickPlacesTheCursorInsideTheText) {
  GuardedField g("abcdef", 10, 10);
  press(12, 5);
  con.key(kKeyEsc);  // ends the run once the press has been seen
  EXPECT_EQ(run_all(g.field), kFieldExitKey);
  // The clicked column less the field's first column gives the index: 12 - 10 = 2.
  EXPECT_EQ(g.field.position, 2);
}

// The click falls on index 7, but the text ends at 3, and the cursor must not land beyond the
// terminator.
TEST_F(TextFieldTest, ClickBeyondTheTextGoesToItsEnd) {
  GuardedField g("abc", 10, 10);
  press(17, 5);
  con.key(kKeyEsc);
  run_all(g.field);
  EXPECT_EQ(g.field.position, 3);
}

// Column 12 is the colon at index 2. The cursor may not stand on a template, so it keeps its old
// position instead of going to a neighbour.
TEST_F(TextFieldTest, ClickOnATemplateLeavesTheCursor) {
  GuardedField g("12:34", 5, 5);
  g.field.templates = ":";
  g.field.position = 4;
  press(12, 5);
  con.key(kKeyEsc);
  run_all(g.field);
  EXPECT_EQ(g.field.position, 4);
}

TEST_F(TextFieldTest, ClickOnTheFirstCellNeverLooksBeforeTheBuffer) {
  // The byte before the buffer is a NUL: reading it would make the click look as if
  // it lay beyond the text and send the cursor to the end.
  GuardedField g("abc", 10, 10);
  // This replaces a canary byte, so guards_intact() would report false for this field.
  g.block[GuardedField::kOffset - 1] = 0;
  g.field.position = 2;
  press(10, 5);
  con.key(kKeyEsc);
  run_all(g.field);
  EXPECT_EQ(g.field.position, 0);
}

// The field covers columns 10 to 19 of row 5, and the four presses lie one cell beyond each of its
// sides.
TEST_F(TextFieldTest, PressOutsideEndsTheRunAndStaysPending) {
  const struct {
    int col, row;
  } outside[] = {{9, 5}, {20, 5}, {12, 4}, {12, 6}};
  for (const auto& p : outside) {
    GuardedField g("abc", 10, 10);
    press(p.col, p.row);
    EXPECT_EQ(run_all(g.field), kFieldClickOutside) << p.col << "," << p.row;
    // Last key 0 tells a plain press outside from a drag that began inside, which gives the same
    // result with last key 1.
    EXPECT_EQ(g.field.last_key, 0);
    EXPECT_EQ(g_mouse.left_down, 1);
    // The mouse state outlives the field, so the button has to be let go, and the release read by
    // a run, before the next press.
    release(p.col, p.row);
    run_all(g.field);
  }
}

// The press alone would only place the cursor. Moving on with the button down ends the run, and
// the 1 in last_key lets the caller tell it from a press elsewhere.
TEST_F(TextFieldTest, DraggingInsideEndsTheRunWithLastKeyOne) {
  GuardedField g("abcdef", 10, 10);
  press(11, 5);
  move_to(13, 5);
  EXPECT_EQ(run_all(g.field), kFieldClickOutside);
  EXPECT_EQ(g.field.last_key, 1);
}

// Message 15 looks at the position of the press and at the button. With a width of 10, column 19
// is the last cell and column 20 is outside. In the last check the position is inside again, so
// the 2 comes from the button alone.
TEST_F(TextFieldTest, HitTestNeedsTheButtonDownOnTheField) {
  GuardedField g("abc", 10, 10);
  EXPECT_EQ(text_field(15, g.field), 2);
  g_mouse.left_down = 1;
  g_mouse.left_press_row = 5;
  g_mouse.left_press_col = 19;
  EXPECT_EQ(text_field(15, g.field), 15);
  g_mouse.left_press_col = 20;
  EXPECT_EQ(text_field(15, g.field), 2);
  g_mouse.left_press_col = 10;
  g_mouse.left_down = 0;
  EXPECT_EQ(text_field(15, g.field), 2);
}

// Cursor, scrolling, mark, modified flag and last key go back to 0, and the null exit table is
// replaced by the default one. The text in the buffer stays as it was.
TEST_F(TextFieldTest, ResetClearsTheRunState) {
  GuardedField g("abc", 10, 10);
  g.field.exit_keys = nullptr;
  g.field.position = 2;
  g.field.first_shown = 1;
  g.field.mark_start = 1;
  g.field.mark_end = 2;
  g.field.modified = 1;
  g.field.last_key = kKeyEsc;
  text_field(100, g.field);
  EXPECT_EQ(g.field.exit_keys, kTextFieldExitKeys);
  EXPECT_EQ(g.field.position, 0);
  EXPECT_EQ(g.field.first_shown, 0);
  EXPECT_EQ(g.field.mark_start + g.field.mark_end + g.field.modified + g.field.last_key, 0);
  EXPECT_EQ(g.text(), "abc");
}

TEST_F(TextFieldTest, KeyHandlingAllocatesNothing) {
  GuardedField g("12:34", 5, 5);
  g.field.templates = ":";
  g.field.char_class = kClassDigits;
  const KeyCode keys[] = {'1', kKeyRight, kKeyLeft, kKeyEnd, kKeyHome, kKeyDel, kKeyIns, '2',
                          kKeyBackspace, kKeyCtrlRight, kKeyCtrlLeft, 'x', kKeyF1, kKeyEnter};
  for (int round = 0; round < 20; ++round)
    for (KeyCode key : keys) con.key(key);
  // A press, a report with the button held and an exit key put the mouse path under the count as
  // well.
  press(11, 5);
  con.mouse(0, 0, 0);
  con.key(kKeyEsc);
  // The script is complete before the first reading, since queueing events allocates.
  long before = allocation_count();
  int runs = 0;
  while (!con.script_empty()) {
    int r = 0;
    if (!finishes([&] { r = text_field(3, g.field); })) break;
    ++runs;
  }
  long used = allocation_count() - before;
  EXPECT_EQ(used, 0);
  // The 280 keys make fewer runs than that, because a key such as Del or Ins can leave the run
  // going.
  EXPECT_GT(runs, 100);
  // The counter does see allocations: building a script allocates.
  HeadlessConsole other;
  other.key(kKeyEsc);
  EXPECT_GT(allocation_count(), before);
}

// ---------------------------------------------------------------------------
// Random keys and clicks never break the buffer's bounds.

TEST_F(TextFieldTest, RandomKeysAndClicksKeepTheBufferTerminatedAndInBounds) {
  const KeyCode pool[] = {kKeyLeft,      kKeyRight,     kKeyHome, kKeyEnd,   kKeyDel,
                          kKeyBackspace, kKeyIns,       kKeyCtrlLeft, kKeyCtrlRight,
                          grey(kKeyEnd), 0x3100,        kKeyUp,   kKeyF1,    'a',
                          'Z',           '5',           ':',      '/',       ' ',
                          0xE0,          0x00A4};
  // With a fixed seed the same keys and clicks come each time, so a failure can be repeated.
  std::mt19937 rng(20261223);
  struct Shape {
    // The shapes include a field narrower than its text, one wider than its capacity (3 in 10
    // cells) and one of a single character, where the first cell is also the last.
    int capacity, width;
    const char* templates;
    CharClass cls;
  } shapes[] = {{5, 5, ":", kClassDigits}, {8, 8, "/", kClassDigits}, {40, 12, nullptr, kClassAny},
                {3, 10, nullptr, kClassAny}, {1, 1, nullptr, kClassAny}, {12, 5, "-", 0x00A2}};
  for (const Shape& s : shapes) {
    // The start text is cut to the capacity: 5 leaves "12:34", 8 leaves "12:34/5-", and 12 takes
    // all nine characters. The template of each shape is still in its text after the cut.
    GuardedField g(s.templates ? "12:34/5-6" : "start", s.capacity, s.width);
    const std::string before = g.text();
    // The checks further down expect blanks around the field, so the screen is cleared before this
    // shape draws.
    fill_rect(0x07, 0, 0, kScreenRows - 1, kScreenCols - 1);
    g.field.templates = s.templates;
    g.field.char_class = s.cls;
    for (int i = 0; i < 3000; ++i) {
      int pick = static_cast<int>(rng() % 30);
      if (pick < 21) {
        con.key(pool[pick]);
      } else {
        // Columns 8 to 23 and rows 4 to 6 surround the field, which starts at column 10 of row 5,
        // so clicks land on it and beyond each side.
        int col = 8 + static_cast<int>(rng() % 16), row = 4 + static_cast<int>(rng() % 3);
        con.click(col, row);
      }
    }
    int runs = 0;
    while (!con.script_empty()) {
      if (!finishes([&] { text_field(3, g.field); })) break;
      ++runs;
      ASSERT_TRUE(g.guards_intact()) << "capacity " << s.capacity;
      // The cursor stays below capacity, so typing at its position never touches the final
      // terminator. With a capacity of 1 it can only be 0.
      ASSERT_LT(g.field.position, s.capacity > 0 ? s.capacity : 1);
      ASSERT_LE(std::strlen(g.field.buffer), static_cast<size_t>(s.capacity));
      int in_field = g.field.position - g.field.first_shown;
      ASSERT_GE(in_field, 0);
      ASSERT_LT(in_field, s.width);
      // Templates keep their places.
      if (s.templates) {
        // Compared with the start text, as neither typing nor shifting may move a template. The
        // text before is no longer than capacity, so the index stays inside the buffer, and it
        // holds no NUL, which strchr would find in any string.
        for (size_t i = 0; i < before.size(); ++i) {
          if (std::strchr(s.templates, before[i])) {
            ASSERT_EQ(g.field.buffer[i], before[i]) << "index " << i << " in " << g.text();
          }
        }
      }
      // Nothing is drawn off the field's row and cells.
      for (int c = 0; c < kScreenCols; ++c)
        if (c < 10 || c >= 10 + s.width) {
          ASSERT_EQ(con.at(5, c).ch, ' ');
        }
      for (int c = 0; c < kScreenCols; ++c) ASSERT_EQ(con.at(4, c).ch, ' ');
    }
    EXPECT_GT(runs, 1000) << "capacity " << s.capacity;
    con = HeadlessConsole{};  // drop whatever the last run left unread
    // The mouse state lives outside the console, so it is set up anew along with it. Otherwise a
    // button still down from one shape would carry over into the next.
    mouse_init(false);
  }
}

}  // namespace
}  // namespace kelmor
