// The push button: drawing in its focused or normal colour and the run loop.
#include "ui/button.h"

#include "ui/control.h"
#include "ui/input.h"
#include "ui/screen.h"
#include "ui/text_field.h"

namespace kelmor {

// Shows a caption, framed or not, and waits in a run for the first key or left press. The run only
// looks at the press, so the form can hit-test the same press afterwards to find its target. The
// focused flag picks colour and frame; a run sets it, while reset or the caller clears it.
const KeyCode kButtonExitKeys[] = {kKeyEsc, kKeyPadEnter, kKeyEnter, kKeyTab, kKeyShiftTab, 0};

namespace {

constexpr FrameType kFocusedFrame = 0, kNormalFrame = 1;

bool is_exit_key(const Button& b, KeyCode key) {
  // An empty list, just the ending 0, reports every key as unused.
  for (const KeyCode* k = b.exit_keys ? b.exit_keys : kButtonExitKeys; *k; ++k)
    if (*k == key) return true;
  return false;
}

// All four edges count: left 10 and right 19 accept columns 10 to 19.
bool press_inside(const Button& b) {
  const int col = g_mouse.left_press_col, row = g_mouse.left_press_row;
  return b.top <= row && row <= b.bottom && b.left <= col && col <= b.right;
}

void draw(const Button& b) {
  const uint8_t attr = static_cast<uint8_t>(b.focused ? b.focused_attr : b.normal_attr);
  if (b.framed == 1)
    draw_frame(attr, b.focused ? kFocusedFrame : kNormalFrame, b.top, b.left, b.bottom, b.right);
  put_clipped(attr, b.text_row, b.text_col, control_text_length(b.caption), b.caption);
}

int run(Button& b) {
  b.focused = 1;
  draw(b);
  cursor_goto(b.text_row, b.text_col + 2);
  for (;;) {
    // A waiting key is answered before a press, which then stays for the next run.
    if (KeyCode key = key_peek()) {
      key_get();
      b.last_key = key;
      return is_exit_key(b, key) ? kButtonExitKey : kButtonUnusedKey;
    }
    if (g_mouse.left_down) return press_inside(b) ? kButtonClicked : kButtonPressOutside;
    input_idle();
  }
}

}  // namespace

int button(int message, Button& b) {
  switch (message) {
    case kButtonDefaults:
      b = Button{};
      b.normal_attr = g_toolkit_colours.label;
      b.focused_attr = g_toolkit_colours.field;
      b.exit_keys = kButtonExitKeys;
      return 0;
    case kButtonDraw:
      draw(b);
      return 0;
    case kButtonRun:
      return run(b);
    case kButtonHitTest:
      return g_mouse.left_down && press_inside(b) ? kButtonHitTest : kButtonPressOutside;
    case kButtonReset:
      b.focused = 0;
      b.last_key = 0;
      // Only a null list is replaced, so the caller's own exit keys survive a reset.
      if (!b.exit_keys) b.exit_keys = kButtonExitKeys;
      return 0;
    default:
      return 0;
  }
}

}  // namespace kelmor
