// The text field: filtering, the edit operations on the buffer and the run loop.
// Every index is checked against the capacity before the buffer is touched, so no
// key or click can write past the buffer or read before its start.
#include "ui/text_field.h"

#include <cstring>

#include "ui/control.h"
#include "ui/input.h"
#include "ui/screen.h"

namespace kelmor {

// Edits one line of text in a caller's buffer, driven by message numbers passed to text_field. A
// run settles the cursor, then polls keys before the mouse; edit_key sends each key that is not an
// exit key to a move, a deletion or type_key, then redraws. A nonzero result ends the run, and
// since a cursor move counts as one, a caller normally runs the field again after it. Position,
// window start and insert mode stay in the TextField between runs, so editing goes on where it
// stopped. The defaults message overwrites the whole record and has to precede any other setting.
ToolkitColours g_toolkit_colours;

void set_default_text_colours(uint8_t label, uint8_t field) {
  g_toolkit_colours.label = label;
  g_toolkit_colours.field = field;
}

const KeyCode kTextFieldExitKeys[] = {kKeyShiftTab, kKeyTab, kKeyEsc, kKeyPadEnter, kKeyEnter, 0};

namespace {

// Shared by the fields that have no buffer of their own, so they overwrite each other's text. The
// extra byte takes the NUL at index capacity.
char g_scratch[kTextFieldScratchCapacity + 1];

// A NUL is never found, since the scan stops at the set's own end. The cast makes code page
// letters above 0x7F compare equal where char is signed.
bool in_set(uint8_t c, const char* set) {
  for (const char* p = set; *p; ++p)
    if (static_cast<uint8_t>(*p) == c) return true;
  return false;
}

bool is_letter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }

// ¡ ¿ á é í ó ú ñ Ñ Ü ü in code page 437.
const char kSpanishLetters[] = "\xAD\xA8\xA0\x82\xA1\xA2\xA3\xA4\xA5\x9A\x81";
const char kPunctuation[] = " `~;*!#%&()-_+=|\\{}[]:;\",<>.?/";
const char kNotInFileName[] = " ^+=/[]\":;,?*\\<>|";
// Leaves out the colon and backslash that the file name set holds, so C:\DIR passes here but not
// as a file name.
const char kNotInPath[] = " ^+=/[]\";,?*<>|";
const char kNotInWildPath[] = " ^+=/[]\";,<>|";
const char kWordSeparators[] = " #$%^&*()-_+=|\\{[}]:;\"'<,>.?/";

struct AltEntry {
  uint8_t scan;
  uint8_t ch;
};
// Scan codes of Alt-A, E, I, O, U, N, M, V, B, 1, 2.
constexpr AltEntry kAltTable[] = {{0x1E, 0xA0}, {0x12, 0x82}, {0x17, 0xA1}, {0x18, 0xA2},
                                  {0x16, 0xA3}, {0x31, 0xA4}, {0x32, 0xA5}, {0x2F, 0x81},
                                  {0x30, 0x9A}, {0x78, 0xAD}, {0x79, 0xA8}};

// The field's effective capacity: the scratch buffer cannot hold more than its own.
int capacity_of(const TextField& f) {
  int cap = f.capacity;
  // Only the scratch buffer's size is known here. For a caller's buffer the capacity field is
  // taken as it stands, so it must have capacity + 1 bytes behind it.
  if (f.buffer == g_scratch && cap > kTextFieldScratchCapacity) cap = kTextFieldScratchCapacity;
  return cap;
}

uint8_t at(const TextField& f, int i) { return static_cast<uint8_t>(f.buffer[i]); }

bool is_template(const TextField& f, uint8_t c) {
  return c != 0 && f.templates != nullptr && in_set(c, f.templates);
}

bool has_templates(const TextField& f) { return f.templates != nullptr && f.templates[0] != 0; }

int text_length(const TextField& f) {
  int cap = capacity_of(f);
  int n = 0;
  while (n < cap && f.buffer[n] != 0) ++n;
  return n;
}

// Compares the whole key code. The list ends at 0, so 0 cannot be an exit key.
bool is_exit_key(const TextField& f, KeyCode k) {
  const KeyCode* keys = f.exit_keys ? f.exit_keys : kTextFieldExitKeys;
  for (; *keys; ++keys)
    if (*keys == k) return true;
  return false;
}

void set_cursor_shape(int shape) {
  if (shape == 2)
    cursor_block();
  else if (shape == 1)
    cursor_normal();
  else
    cursor_hide();
}

void apply_mode_cursor(const TextField& f) {
  set_cursor_shape(f.insert_mode ? f.insert_cursor : f.overwrite_cursor);
}

void place_cursor(const TextField& f) {
  cursor_goto(f.field_row, f.field_col + f.position - f.first_shown);
}

void draw_value(TextField& f) {
  int cap = capacity_of(f);
  // Terminate before measuring: the write goes to the byte after the last character place.
  f.buffer[cap] = 0;
  int len = text_length(f);
  int first = f.first_shown <= len ? f.first_shown : len;
  int shown = len - first;
  // Marks need an attribute chosen per cell, and longer text is cut at the window. With width 5,
  // length 8 and first shown 2, six characters remain and indexes 2 to 6 are drawn.
  if (shown > f.width || f.mark_attr != 0) {
    for (int i = 0; i < f.width; ++i) {
      int index = first + i;
      uint8_t ch = index < len ? at(f, index) : ' ';
      // The mark range is in buffer indexes with both ends included, so it can also colour blanks
      // after the text.
      bool marked = f.mark_attr != 0 && index >= f.mark_start && index <= f.mark_end;
      put_cell(static_cast<Attribute>(marked ? f.mark_attr : f.field_attr), f.field_row,
               f.field_col + i, ch);
    }
  } else {
    put_clipped(static_cast<Attribute>(f.field_attr), f.field_row, f.field_col, f.width,
                f.buffer + first);
  }
}

void draw_all(TextField& f) {
  if (f.label)
    put_clipped(static_cast<Attribute>(f.label_attr), f.label_row, f.label_col,
                control_text_length(f.label), f.label);
  draw_value(f);
}

// The first shown index that puts the cursor into the window, as End does.
void show_from_end(TextField& f) {
  // With width 10, position 12 gives first shown 3, which puts the cursor in the last cell, 12 - 3
  // = 9.
  f.first_shown = f.position < f.width ? 0 : static_cast<uint16_t>(f.position - f.width + 1);
}

// Keeps position and first shown usable whatever the caller left in them: the
// cursor on the text (or just after it) and inside the window.
void normalise(TextField& f) {
  int cap = capacity_of(f);
  int len = text_length(f);
  // A text that fills the buffer has no place after its last character, so the cursor may go no
  // further than cap - 1. The position is settled first because the window start is then checked
  // against it.
  int max_pos = len < cap ? len : cap - 1;
  if (max_pos < 0) max_pos = 0;
  if (f.position > max_pos) f.position = static_cast<uint16_t>(max_pos);
  if (f.first_shown > f.position) f.first_shown = f.position;
  if (f.width > 0 && f.position - f.first_shown >= f.width) show_from_end(f);
}

int move_right(TextField& f) {
  int cap = capacity_of(f);
  // The cursor can stand on the NUL but not pass it, nor go beyond the last place.
  if (f.position + 1 >= cap || at(f, f.position) == 0) return kFieldAtRightEnd;
  uint16_t old_pos = f.position, old_first = f.first_shown;
  ++f.position;
  // Scroll by one when the new position would fall outside: with width 5 and first shown 0,
  // leaving position 4 makes first shown 1.
  if (old_pos - f.first_shown + 1 >= f.width) ++f.first_shown;
  // Recursion skips a run of templates: in 12/34 with the slash as template, a move from 1 lands
  // on 3. Each level restores its own start if the next one fails.
  if (is_template(f, at(f, f.position)) && move_right(f) != 0) {
    // A template at the very end: the cursor must not rest on it.
    f.position = old_pos;
    f.first_shown = old_first;
    return kFieldAtRightEnd;
  }
  return 0;
}

int move_left(TextField& f) {
  if (f.position == 0) return kFieldAtLeftEnd;
  uint16_t old_pos = f.position, old_first = f.first_shown;
  --f.position;
  // The window follows only when the cursor stood in its first cell.
  if (old_pos == f.first_shown && f.first_shown > 0) --f.first_shown;
  if (is_template(f, at(f, f.position)) && move_left(f) != 0) {
    f.position = old_pos;
    f.first_shown = old_first;
    return kFieldAtLeftEnd;
  }
  return 0;
}

// Opens a gap at position; 6 when a character will be lost (or the buffer becomes full).
int open_gap(TextField& f) {
  int cap = capacity_of(f);
  // Judged before anything shifts. A field with templates gets 0 here even when a character is
  // dropped.
  int result = (text_length(f) >= cap - 1 && !has_templates(f)) ? kFieldFull : 0;
  int pos = f.position;
  // Only the stretch up to the next template, the NUL or the buffer's end shifts. Typing 9 at the
  // start of 12/45 makes 11/45 here, and type_key then stores the 9, giving 91/45.
  int end = pos;
  while (end < cap && f.buffer[end] != 0 && !is_template(f, at(f, end))) ++end;
  if (end < cap && f.buffer[end] == 0) {
    // The text ends inside the buffer: it grows by one.
    for (int i = end; i > pos; --i) f.buffer[i] = f.buffer[i - 1];
    // Here end is below cap, so the new NUL lands at index cap at the latest.
    f.buffer[end + 1] = 0;
  } else {
    // Up against a template or the buffer's end: the stretch's last character is lost.
    for (int i = end - 1; i > pos; --i) f.buffer[i] = f.buffer[i - 1];
  }
  f.modified = 1;
  return result;
}

int delete_at(TextField& f) {
  int cap = capacity_of(f);
  int pos = f.position;
  if (pos >= cap || f.buffer[pos] == 0 || is_template(f, at(f, pos))) return kFieldNothingToDelete;
  // Only this stretch closes up: deleting at 0 in 12/45 gives a 2, a blank and /45, so what
  // follows the template does not shift.
  int end = pos + 1;
  while (end < cap && f.buffer[end] != 0 && !is_template(f, at(f, end))) ++end;
  for (int i = pos; i < end - 1; ++i) f.buffer[i] = f.buffer[i + 1];
  if (end < cap && is_template(f, at(f, end)))
    f.buffer[end - 1] = ' ';  // the template keeps its place
  else
    f.buffer[end - 1] = 0;
  f.modified = 1;
  return 0;
}

bool is_separator(uint8_t c) { return in_set(c, kWordSeparators); }

// Passes the rest of the word, then the separators: in "ab, cd" it goes from 0 to 4. With no
// further word it stops at the end of the text.
void word_right(TextField& f) {
  int cap = capacity_of(f);
  int len = text_length(f);
  int p = f.position;
  while (p < len && !is_separator(at(f, p))) ++p;
  while (p < len && is_separator(at(f, p))) ++p;
  if (p > cap - 1) p = cap - 1;
  if (p < 0) p = 0;
  f.position = static_cast<uint16_t>(p);
  show_from_end(f);
}

void word_left(TextField& f) {
  int p = f.position;
  if (p > 0) {
    // Stepping back first lets the cursor leave a word whose start it is already on: in "ab, cd"
    // it goes from 4 to 0.
    --p;
    while (p > 0 && is_separator(at(f, p))) --p;
    while (p > 0 && !is_separator(at(f, p - 1))) --p;
  }
  f.position = static_cast<uint16_t>(p);
  show_from_end(f);
}

void end_key(TextField& f) {
  int cap = capacity_of(f);
  int len = text_length(f);
  int p = len >= cap ? cap - 1 : len;
  f.position = static_cast<uint16_t>(p < 0 ? 0 : p);
  show_from_end(f);
}

// `after_last` says whether the key before this one typed into the last place.
int type_key(TextField& f, KeyCode k, bool after_last) {
  uint8_t low = k & 0xFF;
  // Low byte 0xE0 with a nonzero high byte is taken as a key without a character; a bare 0xE0 goes
  // on to the filter.
  if (low == 0xE0 && (k >> 8) != 0) {
    f.last_key = k;
    return kFieldUnusedKey;
  }
  uint8_t c = low;
  if (c == 0) {
    c = alt_key_char(k);
    if (c == 0) {
      f.last_key = k;
      return kFieldUnusedKey;
    }
  }
  // Specials skip the class filter, and with it the change to upper case, so they are stored as
  // typed.
  if (f.specials && in_set(c, f.specials)) {
    if (f.stop_on_special == 1) {
      f.last_key = k;
      return kFieldUnusedKey;
    }
  } else if (!char_class_accepts(f.char_class, c)) {
    f.last_key = k;
    return kFieldUnusedKey;
  }
  int cap = capacity_of(f);
  // Nothing may be stored on a template character or past the buffer.
  if (f.position >= cap || is_template(f, at(f, f.position))) return kFieldAtRightEnd;
  // With capacity 8, the eighth character goes to index 7 and sets the flag; a ninth typed
  // straight after it is refused.
  if (f.keep_last && ((after_last && f.position == cap - 1) || (f.insert_mode && text_length(f) >= cap))) {
    // edit_key has already cleared the flag, so it is set again here to refuse the next typed
    // character too.
    f.typed_into_last = after_last ? 1 : 0;
    return kFieldAtRightEnd;
  }
  // Read before the store below replaces the NUL.
  bool appending = f.buffer[f.position] == 0;
  int gap = 0;
  if (f.insert_mode)
    gap = open_gap(f);
  else if (appending)
    f.buffer[f.position + 1] = 0;  // the text grows: keep it terminated
  f.modified = 1;
  f.buffer[f.position] = static_cast<char>(c);
  // Must follow the store, because move_right refuses to leave a NUL.
  int moved = move_right(f);
  if (f.keep_last) f.typed_into_last = moved == kFieldAtRightEnd && f.position == cap - 1 ? 1 : 0;
  // Reaching the right end outranks a full buffer, so kFieldFull is returned only when the cursor
  // could still move on.
  if (gap == kFieldFull && moved != kFieldAtRightEnd) return kFieldFull;
  return moved;
}

int edit_key(TextField& f, KeyCode k) {
  uint16_t old_pos = f.position, old_first = f.first_shown;
  const bool after_last = f.typed_into_last != 0;
  f.typed_into_last = 0;  // any key but a typed one lets the last place be typed over again
  int result = 0;
  // Steps left over any templates, then deletes there: from index 3 of 12/4 it removes the 2. At
  // the left end nothing is deleted.
  if (k == kKeyBackspace) {
    result = move_left(f);
    if (result == 0) delete_at(f);
  } else if (is_key(k, kKeyHome)) {
    f.position = f.first_shown = 0;
  } else if (is_key(k, kKeyLeft)) {
    result = move_left(f);
  } else if (is_key(k, kKeyRight)) {
    result = move_right(f);
  } else if (is_key(k, kKeyEnd)) {
    end_key(f);
  } else if (is_key(k, kKeyIns)) {
    f.insert_mode = f.insert_mode ? 0 : 1;
    apply_mode_cursor(f);
  } else if (is_key(k, kKeyDel)) {
    result = delete_at(f);
  } else if (is_key(k, kKeyCtrlLeft)) {
    word_left(f);
  } else if (is_key(k, kKeyCtrlRight)) {
    word_right(f);
  } else {
    result = type_key(f, k, after_last);
  }
  draw_all(f);
  place_cursor(f);
  // Typing and moving therefore end the run, while Ins or a successful Del gives 0 and the run
  // goes on.
  if (result == 0 && (f.position != old_pos || f.first_shown != old_first)) result = kFieldMoved;
  return result;
}

void click_place(TextField& f, int press_col) {
  int len = text_length(f);
  // Screen column to buffer index: with the field at column 10 and first shown 3, a press at
  // column 12 gives 5.
  int p = f.first_shown + press_col - f.field_col;
  if (p < 0) return;
  uint16_t old_first = f.first_shown;
  if (p > len) {
    // Beyond the text (whatever lies after its NUL): as End.
    end_key(f);
  } else if (!is_template(f, at(f, p))) {
    int cap = capacity_of(f);
    if (p > cap - 1) p = cap - 1;
    f.position = static_cast<uint16_t>(p < 0 ? 0 : p);
  }
  // Only end_key can scroll the window here, so other clicks just move the cursor. A click on a
  // template leaves it where it was.
  if (f.first_shown != old_first) draw_value(f);
  place_cursor(f);
}

int run(TextField& f) {
  normalise(f);
  apply_mode_cursor(f);
  // The value is not drawn at the start unless this step scrolls it, so a draw message should come
  // before the run.
  if (is_template(f, at(f, f.position))) {
    uint16_t old_first = f.first_shown;
    move_right(f);
    if (f.first_shown != old_first) draw_value(f);
  }
  place_cursor(f);
  for (;;) {
    KeyCode k = key_peek();
    if (k != 0) {
      key_get();
      // Tested before editing, so a field's own exit list can claim keys that would otherwise
      // edit.
      if (is_exit_key(f, k)) {
        f.last_key = k;
        draw_value(f);
        return kFieldExitKey;
      }
      int result = edit_key(f, k);
      if (result != 0) return result;
      continue;
    }
    // Looked at only when no key is waiting.
    MouseState m = g_mouse;  // one read per decision
    if (m.left_down) {
      bool inside = m.left_press_row == f.field_row && m.left_press_col >= f.field_col &&
                    m.left_press_col <= f.field_col + f.width - 1;
      if (!inside || m.moved) {
        f.last_key = m.moved ? 1 : 0;
        return kFieldClickOutside;
      }
      // The press is left set: the field follows it while the button is held.
      click_place(f, m.left_press_col);
    }
    input_idle();
  }
}

}  // namespace

bool char_class_accepts(CharClass cls, uint8_t& c) {
  // Comes first so that the later tests see the changed letter. Only a to z change; the accented
  // letters stay as they are.
  if ((cls & kClassUpper) && c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 'a' + 'A');
  if (cls & kClassAny) return true;
  if ((cls & kClassLetters) && is_letter(c)) return true;
  if ((cls & kClassDigits) && is_digit(c)) return true;
  if ((cls & kClassSigns) && (cls & kClassDigits) && in_set(c, "+-.")) return true;
  if ((cls & kClassExponent) && (cls & kClassDigits) && in_set(c, "+-.Ee")) return true;
  if ((cls & kClassPunctuation) && in_set(c, kPunctuation)) return true;
  if ((cls & kClassSpanish) && (cls & kClassLetters) && in_set(c, kSpanishLetters)) return true;
  // The classes below accept whatever their set does not list, so blanks, control codes and bytes
  // from 0x7F up must be refused before them.
  if (c <= 0x20 || c >= 0x7F) return false;
  if ((cls & kClassFileName) && !in_set(c, kNotInFileName)) return true;
  if ((cls & kClassPath) && !in_set(c, kNotInPath)) return true;
  if ((cls & kClassWildPath) && !in_set(c, kNotInWildPath)) return true;
  return false;
}

uint8_t alt_key_char(KeyCode key) {
  // A nonzero low byte means the key carries its own character.
  if ((key & 0xFF) != 0) return 0;
  uint8_t scan = key >> 8;
  for (const AltEntry& e : kAltTable)
    if (e.scan == scan) return e.ch;
  return 0;
}

int text_field(int message, TextField& f) {
  if (message == kFieldDefaults) {
    f = TextField{};
    f.label_attr = g_toolkit_colours.label;
    f.field_attr = g_toolkit_colours.field;
    f.width = 40;
    f.capacity = kTextFieldScratchCapacity;
    f.char_class = kClassAny;
    f.buffer = g_scratch;
    f.insert_mode = 1;
    f.insert_cursor = 2;
    f.overwrite_cursor = 1;
    return 0;
  }
  // Catches a record that never got the defaults or was given a null buffer.
  if (f.buffer == nullptr) f.buffer = g_scratch;
  switch (message) {
    case kFieldDraw:
      draw_all(f);
      return 0;
    case kFieldDrawValue:
      draw_value(f);
      return 0;
    case kFieldRun:
      // With no place for a character the run returns at once; the buffer still needs one byte for
      // the NUL.
      if (capacity_of(f) == 0) {
        f.buffer[0] = 0;
        return kFieldAtRightEnd;
      }
      return run(f);
    case kFieldHitTest: {
      MouseState m = g_mouse;
      bool hit = m.left_down && m.left_press_row == f.field_row &&
                 m.left_press_col >= f.field_col && m.left_press_col <= f.field_col + f.width - 1;
      return hit ? 15 : 2;
    }
    case kFieldReset:
      if (f.exit_keys == nullptr) f.exit_keys = kTextFieldExitKeys;
      // mark_attr is kept, so if it is set, the range 0 to 0 still marks the first character.
      f.mark_start = f.mark_end = 0;
      f.last_key = 0;
      f.position = f.first_shown = 0;
      f.modified = 0;
      f.typed_into_last = 0;
      return 0;
    default:
      return 0;
  }
}

void set_up_text_field(TextField& f, const char* label, int label_row, int label_col, int row, int col,
                       int width, CharClass char_class, char* buffer, const char* templates) {
  text_field(kFieldDefaults, f);
  f.label = label;
  f.label_row = static_cast<int16_t>(label_row);
  f.label_col = static_cast<int16_t>(label_col);
  f.field_row = static_cast<int16_t>(row);
  f.field_col = static_cast<int16_t>(col);
  f.width = static_cast<uint16_t>(width);
  // With capacity equal to width the cursor stays within the window and the text does not scroll.
  // The buffer needs width + 1 bytes.
  f.capacity = static_cast<uint16_t>(width);
  f.char_class = char_class;
  f.buffer = buffer;
  f.templates = templates;
  f.insert_mode = 0;
}

}  // namespace kelmor
