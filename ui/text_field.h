// The one-line editor behind every input: a label, a window of `width` cells on a
// buffer of `capacity` characters, insert and overwrite, a character filter, fixed
// template characters the cursor skips, word moves and click placement. It never
// allocates; the buffer belongs to the caller and is always kept NUL-terminated.
#pragma once

#include <cstdint>

#include "ui/keys.h"

namespace kelmor {

// The toolkit's default text colours: fields, buttons, radio groups and lists take
// their label/normal colour and their field/highlight colour from here when set to
// defaults. The colour setup changes them for the rest of the run.
struct ToolkitColours {
  uint8_t label = 0x07;
  uint8_t field = 0x70;
};
extern ToolkitColours g_toolkit_colours;
void set_default_text_colours(uint8_t label, uint8_t field);

// CharClass bits, applied to a typed character in the order of char_class_accepts.
using CharClass = uint16_t;
constexpr CharClass kClassAny = 0x0001;
constexpr CharClass kClassLetters = 0x0002;
constexpr CharClass kClassDigits = 0x0004;
constexpr CharClass kClassUpper = 0x0008;        // turns lower case into upper case first
constexpr CharClass kClassSigns = 0x0010;        // with digits: also "+-."
constexpr CharClass kClassFileName = 0x0020;
constexpr CharClass kClassSpanish = 0x0040;      // with letters: the Spanish letters and marks
constexpr CharClass kClassPunctuation = 0x0080;
constexpr CharClass kClassPath = 0x0100;
constexpr CharClass kClassWildPath = 0x0200;
constexpr CharClass kClassExponent = 0x0400;     // with digits: also "+-.Ee"

// Filters one typed character: returns false when the class refuses it, else true
// with `c` possibly turned into upper case.
bool char_class_accepts(CharClass char_class, uint8_t& c);
// The character an Alt key types (Alt-N gives ñ), or 0 when the key has no entry.
uint8_t alt_key_char(KeyCode key);

// Exit keys used when a field names none: Shift-Tab, Tab, Esc, keypad Enter, Enter.
extern const KeyCode kTextFieldExitKeys[];

// Capacity of the shared scratch buffer that message 0 gives a field.
constexpr int kTextFieldScratchCapacity = 40;

struct TextField {
  uint16_t label_attr = 0;
  int16_t label_row = 0, label_col = 0;
  const char* label = nullptr;  // NUL-terminated, or null for none
  uint16_t field_attr = 0;
  int16_t field_row = 0, field_col = 0;
  uint16_t width = 0;     // cells shown
  uint16_t capacity = 0;  // characters the buffer holds, without its NUL
  CharClass char_class = 0;
  uint16_t stop_on_special = 0;       // 1: typing a special character ends the edit
  const char* specials = nullptr;     // exempt from the class filter
  char* buffer = nullptr;             // capacity + 1 bytes, owned by the caller
  const char* templates = nullptr;    // fixed characters the cursor skips
  const KeyCode* exit_keys = nullptr; // ended by 0; null means the default list
  uint16_t insert_mode = 0;           // 1 insert, 0 overwrite
  uint16_t insert_cursor = 0, overwrite_cursor = 0;  // 0 hidden, 1 underline, 2 block
  uint16_t mark_attr = 0;             // when not 0, mark_start..mark_end is drawn in it
  uint16_t mark_start = 0, mark_end = 0;
  // 1: a character typed into the last place is never replaced by the next one typed,
  // and a full buffer takes nothing in insert mode (for file names, where a lost
  // character makes another name). Moving the cursor onto the last place and typing
  // still overwrites it.
  uint16_t keep_last = 0;
  uint16_t typed_into_last = 0;  // keep_last: the last character typed went to the last place
  KeyCode last_key = 0;
  uint16_t position = 0;     // cursor index into the buffer
  uint16_t first_shown = 0;  // buffer index in the field's first cell
  uint16_t modified = 0;
};

// A field laid out from its defaults: label and its place, the field's place and width
// (its capacity too), what may be typed, the buffer and the templates. Type-over mode,
// as every form of dates, times and lines uses.
void set_up_text_field(TextField& f, const char* label, int label_row, int label_col, int row, int col,
                       int width, CharClass char_class, char* buffer, const char* templates);

// Messages: 0 defaults, 1 draw label and value, 2 draw the value, 3 run, 15 hit
// test, 100 reset before a form run.
constexpr int kFieldDefaults = 0, kFieldDraw = 1, kFieldDrawValue = 2, kFieldRun = 3,
              kFieldHitTest = 15, kFieldReset = 100;

// Run results.
constexpr int kFieldExitKey = 1;      // last key holds it
constexpr int kFieldClickOutside = 2; // last key 1 when the pointer was moving, else 0
constexpr int kFieldAtRightEnd = 3;
constexpr int kFieldAtLeftEnd = 4;
constexpr int kFieldUnusedKey = 5;    // last key holds it
constexpr int kFieldFull = 6;         // typed into a full buffer in insert mode
constexpr int kFieldMoved = 8;
constexpr int kFieldNothingToDelete = 18;

int text_field(int message, TextField& field);

}  // namespace kelmor
