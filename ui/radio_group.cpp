// The radio group: drawing the options, the arrow keys with wrap-around and clicks.
#include "ui/radio_group.h"

#include "ui/control.h"
#include "ui/input.h"
#include "ui/screen.h"
#include "ui/text_field.h"

namespace kelmor {

// Draws a list of options with a check mark on the chosen one and moves that mark by arrow key or
// mouse press. Each run waits for one key or press, handles it and returns a result, so the caller
// loops and decides what follows. The choice, the option count and the last key live in the
// caller's RadioGroup between calls. A group whose exit_keys is null uses this table.
const KeyCode kRadioGroupExitKeys[] = {kKeyTab, kKeyShiftTab, kKeyEsc, kKeyPadEnter, kKeyEnter, 0};

namespace {

// The largest value the int16_t count can hold; the scan stops there even without an end mark.
constexpr int kMaxOptions = 32767;

int count_options(const RadioOption* options) {
  int n = 0;
  if (options)
    while (n < kMaxOptions && options[n].text) ++n;
  return n;
}

bool is_exit_key(const RadioGroup& g, KeyCode key) {
  for (const KeyCode* k = g.exit_keys ? g.exit_keys : kRadioGroupExitKeys; *k; ++k)
    if (*k == key) return true;
  return false;
}

// The option under the last left press: its row, from its column to the end of its
// text; -1 when none.
int option_at_press(const RadioOption* options, int count) {
  const int col = g_mouse.left_press_col, row = g_mouse.left_press_row;
  for (int i = 0; i < count; ++i) {
    const RadioOption& o = options[i];
    // The clickable span is the three cells of "( )", a gap and the text: an option at column 10
    // with a 3-character text covers columns 10 to 16.
    if (row == o.row && col >= o.col && col <= o.col + 4 + control_text_length(o.text) - 1)
      return i;
  }
  return -1;
}

void draw_check(const RadioGroup& g, const RadioOption& o, bool chosen) {
  put_clipped(static_cast<uint8_t>(g.attr), o.row, o.col + 1, 1, chosen ? "\xFB" : " ");
}

// Draws the parentheses before the mark, since their middle blank would erase it. A chosen index
// outside the options leaves every option unmarked.
void draw(const RadioOption* options, RadioGroup& g) {
  const uint8_t attr = static_cast<uint8_t>(g.attr);
  g.count = static_cast<int16_t>(count_options(options));
  if (g.label) put_clipped(attr, g.label_row, g.label_col, control_text_length(g.label), g.label);
  for (int i = 0; i < g.count; ++i) {
    const RadioOption& o = options[i];
    put_clipped(attr, o.row, o.col, 3, "( )");
    draw_check(g, o, i == g.chosen);
    put_clipped(attr, o.row, o.col + 4, control_text_length(o.text), o.text);
  }
}

void cursor_on_chosen(const RadioOption* options, const RadioGroup& g) {
  if (g.chosen >= 0 && g.chosen < g.count)
    cursor_goto(options[g.chosen].row, options[g.chosen].col + 1);
}

// Moves the check mark; only the two parentheses that change are redrawn.
void choose(const RadioOption* options, RadioGroup& g, int index) {
  // The old mark is cleared first because both indexes can be the same, as with a single option or
  // a held button; in the other order the mark would vanish.
  if (g.chosen >= 0 && g.chosen < g.count) draw_check(g, options[g.chosen], false);
  g.chosen = static_cast<int16_t>(index);
  draw_check(g, options[index], true);
  cursor_on_chosen(options, g);
}

int run(const RadioOption* options, RadioGroup& g) {
  // Counted again here, so a run does not depend on an earlier draw or on an unchanged list.
  g.count = static_cast<int16_t>(count_options(options));
  cursor_on_chosen(options, g);
  for (;;) {
    if (KeyCode key = key_peek()) {
      key_get();
      g.last_key = key;
      if (is_exit_key(g, key)) return kRadioExitKey;
      const bool back = is_key(key, kKeyUp) || is_key(key, kKeyLeft);
      const bool forward = is_key(key, kKeyDown) || is_key(key, kKeyRight);
      // The count test also keeps the modulo below from dividing by zero.
      if ((!back && !forward) || g.count <= 0) return kRadioUnusedKey;
      // A chosen index outside the options counts as the first one.
      const int from = g.chosen >= 0 && g.chosen < g.count ? g.chosen : 0;
      // Adding the count keeps the backward step from going negative: with three options, back
      // from 0 gives (0 + 3 - 1) % 3 = 2, and forward from 2 gives 0.
      choose(options, g, back ? (from + g.count - 1) % g.count : (from + 1) % g.count);
      return kRadioChanged;
    }
    if (g_mouse.left_down) {
      // The press is not cleared: a held button keeps choosing the same option.
      const int index = option_at_press(options, g.count);
      // The press stays pending, so the caller can offer it to another control.
      if (index < 0) return kRadioPressOutside;
      choose(options, g, index);
      return kRadioChanged;
    }
    input_idle();
  }
}

}  // namespace

int radio_group(int message, const RadioOption* options, RadioGroup& g) {
  switch (message) {
    case kRadioDefaults:
      g = RadioGroup{};
      g.attr = g_toolkit_colours.label;
      g.exit_keys = kRadioGroupExitKeys;
      return 0;
    case kRadioDraw:
      draw(options, g);
      return 0;
    case kRadioRun:
      return run(options, g);
    case kRadioHitTest:
      // Counts the options itself, so the test works before the group has been drawn or run.
      return option_at_press(options, count_options(options)) >= 0 ? kRadioHitTest
                                                                   : kRadioPressOutside;
    // Keeps the chosen option, unlike the defaults message, which replaces the whole record.
    case kRadioReset:
      g.last_key = 0;
      if (!g.exit_keys) g.exit_keys = kRadioGroupExitKeys;
      return 0;
    default:
      return 0;
  }
}

}  // namespace kelmor
