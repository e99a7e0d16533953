// The prompts. The yes/no prompt and the input box each keep their own save buffer,
// so that one opened over a dialog never reuses the buffer of the dialog below it.
#include "ui/prompts.h"

#include <cstring>

#include "ui/button.h"
#include "ui/input.h"
#include "ui/screen.h"
#include "ui/settings.h"
#include "ui/text_window.h"

namespace kelmor {

// Two of the three dialogs here lay a box over the screen: they copy the cells under it into a
// static buffer with swap_area, draw, wait for an answer, and call swap_area again with the same
// rectangle, state and buffer to put the cells back. The yes/no prompt takes its position from
// g_prompt_place and loops over two buttons, with the focused one as the answer. The input box
// computes its own centred position and leaves the editing to text_prompt, which saves no screen
// cells and so can also be used alone on an existing screen.
PromptPlace g_prompt_place;

void prompt_place(int row, int col) {
  g_prompt_place.top = row;
  g_prompt_place.left = col;
}

namespace {

constexpr uint8_t kScanY = 0x15, kScanN = 0x31;
const KeyCode kPromptButtonKeys[] = {kKeyEnter, kKeyPadEnter, 0};
const KeyCode kTextPromptKeys[] = {kKeyPadEnter, kKeyEnter, kKeyEsc, 0};

// Two bytes per cell. The buffer is static, so a second yes/no prompt must not open while one is
// still showing.
uint8_t g_yes_no_save[kScreenCells * 2];
uint8_t g_input_box_save[3 * kScreenCols * 2];

int min_int(int a, int b) { return a < b ? a : b; }
int max_int(int a, int b) { return a > b ? a : b; }

// Message 0 goes first because it fills in the defaults that the assignments then replace. The
// right edge is inclusive: a 7-character caption at column 32 ends at column 38.
void set_up_button(Button& b, uint8_t attr, uint8_t focused_attr, int row, int col,
                   const char* caption) {
  button(0, b);
  b.normal_attr = attr;
  b.focused_attr = focused_attr;
  b.top = b.bottom = b.text_row = static_cast<int16_t>(row);
  b.left = b.text_col = static_cast<int16_t>(col);
  b.right = static_cast<int16_t>(col + std::strlen(caption) - 1);
  b.caption = caption;
  b.framed = 0;
  b.exit_keys = kPromptButtonKeys;
}

// Changes the caller's pointer as well as the two flags, and redraws both buttons so the screen
// agrees with the pointer.
void move_focus(Button*& focus, Button& to) {
  if (focus == &to) return;
  focus->focused = 0;
  button(1, *focus);
  focus = &to;
  focus->focused = 1;
  button(1, *focus);
}

// With only two buttons, either direction leads to the other one, so no direction is reported.
bool swaps_focus(KeyCode k) {
  return k == kKeyTab || k == kKeyShiftTab || is_key(k, kKeyLeft) || is_key(k, kKeyRight);
}

}  // namespace

int yes_no_prompt(uint8_t attr, uint8_t focused_attr, int default_answer, const char* text) {
  ScreenInfo& screen = screen_init();
  const int rows = min_int(screen.rows, kScreenRows), cols = min_int(screen.columns, kScreenCols);
  const int top = g_prompt_place.top;
  const int left = g_prompt_place.left >= 0 ? g_prompt_place.left : (cols == 40 ? 1 : 21);

  cursor_push();
  cursor_normal();
  // The box and its shadow's row and column, kept on the screen.
  const int save_top = max_int(top, 0), save_left = max_int(left, 0);
  // One row and one column more than the box on each axis: with top 6 and left 21, the box covers
  // rows 6-14 and columns 21-58, the saved area rows 6-15 and columns 21-59, cut to the screen.
  const int save_bottom = min_int(top + 9, rows - 1), save_right = min_int(left + 38, cols - 1);
  SaveState state = 0xFE;
  swap_area(attr, save_top, save_left, save_bottom, save_right, state, g_yes_no_save);

  TextWindow window;
  const uint16_t flags = kWindowFrame | (g_display.shadow ? kWindowShadow : 0);
  text_window_init(window, attr, flags, top, left, top + 8, left + 37, 3, attr, nullptr);
  text_window_open(window);
  if (text) text_window_write(window, 1, window.half_inner_width, window.inner_width, kAlignCentre, text);

  Button yes, no;
  set_up_button(yes, attr, focused_attr, top + 6, left + 11, "\xF0 YES \xF0");
  set_up_button(no, attr, focused_attr, top + 6, left + 22, "\xF0 NO \xF0");
  button(1, yes);
  button(1, no);
  // Input from before the prompt appeared is dropped so that it cannot answer the question.
  key_flush();
  take_left_press();

  Button* focus = default_answer == 1 ? &yes : &no;
  for (;;) {
    int r = button(3, *focus);
    if (r == kButtonExitKey || r == kButtonClicked) break;
    Button& other = focus == &yes ? no : yes;
    if (r == kButtonPressOutside) {
      // A press on the other button moves the focus there and, still pending,
      // chooses it on the next run; any other press is dropped.
      if (button(15, other) == 15)
        move_focus(focus, other);
      else
        take_left_press();
      continue;
    }
    const KeyCode k = focus->last_key;
    const uint8_t scan = static_cast<uint8_t>(k >> 8);
    // The focus moves before leaving the loop because the answer is read from it afterwards;
    // breaking alone would return the button that happened to be focused.
    if (scan == kScanY) {
      move_focus(focus, yes);
      break;
    }
    if (scan == kScanN) {
      move_focus(focus, no);
      break;
    }
    if (swaps_focus(k)) move_focus(focus, other);
  }
  const int answer = focus == &yes ? 1 : 0;

  swap_area(attr, save_top, save_left, save_bottom, save_right, state, g_yes_no_save);
  take_left_press();
  cursor_pop();
  return answer;
}

int text_prompt(uint8_t label_attr, int label_row, int label_col, const char* label,
                uint8_t field_attr, int field_row, int field_col, int width, CharClass char_class,
                char* buffer) {
  cursor_push();
  take_left_press();
  TextField f;
  text_field(0, f);
  f.label_attr = label_attr;
  f.label_row = static_cast<int16_t>(label_row);
  f.label_col = static_cast<int16_t>(label_col);
  f.label = label;
  f.field_attr = field_attr;
  f.field_row = static_cast<int16_t>(field_row);
  f.field_col = static_cast<int16_t>(field_col);
  // A negative width becomes 0 here; cast directly, -1 would turn into 65535.
  f.width = f.capacity = static_cast<uint16_t>(width > 0 ? width : 0);
  f.char_class = char_class;
  if (buffer) f.buffer = buffer;
  f.exit_keys = kTextPromptKeys;
  f.insert_mode = 0;
  // A file name that lost its last character to the next one typed would be another name.
  f.keep_last = (char_class & kClassFileName) ? 1 : 0;
  text_field(1, f);
  int r;
  // Other results from the field just resume the editing.
  do {
    r = text_field(3, f);
  } while (r != kFieldExitKey && r != kFieldClickOutside);
  cursor_pop();
  take_left_press();
  if (f.last_key == kKeyEsc) return -1;
  // An accepted empty text returns 0, so callers must test for -1 to recognise Esc.
  return static_cast<int>(std::strlen(f.buffer));
}

int input_box(uint8_t attr, const char* label, uint8_t field_attr, int width, CharClass char_class,
              char* buffer) {
  ScreenInfo& screen = screen_init();
  const int cols = min_int(screen.columns, kScreenCols);
  // A field wider than the screen is edited in what fits (its buffer is wider still).
  if (width > cols - 2) width = cols - 2;
  const int label_len = label ? static_cast<int>(std::strlen(label)) : 0;
  const int w = min_int(max_int(label_len, width), cols - 2);
  // The frame adds one column on each side of the inner width w. With 80 columns and w = 20, left
  // is 29 and right is 50, which leaves 29 free columns on both sides.
  const int left = (cols - w - 2) / 2;
  const int right = left + w + 1;
  SaveState state = 0;
  swap_area(attr, 11, left, 13, right, state, g_input_box_save);
  // The frame comes before text_prompt because the label shares row 11 with the top border and
  // would otherwise be overwritten.
  draw_frame(attr, 1, 11, left, 13, right);
  int result = text_prompt(attr, 11, left + 1, label, field_attr, 12, left + 1, width, char_class,
                           buffer);
  swap_area(attr, 11, left, 13, right, state, g_input_box_save);
  return result;
}

}  // namespace kelmor
