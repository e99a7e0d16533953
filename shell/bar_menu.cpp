// bar_menu; see bar_menu.h.
#include "shell/bar_menu.h"

#include "ui/input.h"
#include "ui/keys.h"
#include "ui/screen.h"

namespace kelmor {
namespace {

// The first item under a left press, or 0.
int item_under_press(int count, int width, const MenuItem* items) {
  int row = g_mouse.left_press_row, col = g_mouse.left_press_col;
  // An item covers `width` columns from its own col: with col 31 and width 16 a press on columns
  // 31 to 46 hits and one on 47 misses.
  for (int i = 0; i < count; ++i)
    if (items[i].row == row && items[i].col <= col && col < items[i].col + width) return i + 1;
  return 0;
}

}  // namespace

int bar_menu(uint8_t normal, uint8_t highlight, int count, int width, int row_step,
             const MenuItem* items) {
  // An empty menu ends like Esc, since the code below indexes items[current - 1] and needs at
  // least one item.
  if (count < 1) return -1;
  for (int i = 0; i < count; ++i)
    put_text(i == 0 ? highlight : normal, items[i].row, items[i].col, items[i].text);
  int current = 1;
  for (;;) {
    if (KeyCode key = key_peek()) {
      key = key_get();
      int before = current;
      if (key == kKeyEsc) return -1;
      if (is_key(key, kKeyEnter)) return current;
      if (is_key(key, kKeyUp)) current -= row_step;
      else if (is_key(key, kKeyDown)) current += row_step;
      else if (is_key(key, kKeyLeft)) current -= 1;
      else if (is_key(key, kKeyRight)) current += 1;
      // A step past either end lands on the opposite end, not on a remainder: with 5 items, Up
      // from 1 gives 0 and so 5, and with a row_step of 2, Down from 4 gives 6 and so 1.
      if (current > count) current = 1;
      if (current < 1) current = count;
      if (current != before) {
        put_text(normal, items[before - 1].row, items[before - 1].col, items[before - 1].text);
        put_text(highlight, items[current - 1].row, items[current - 1].col,
                 items[current - 1].text);
      }
      // Waiting keys are used up before the mouse is looked at.
      continue;
    }
    if (g_mouse.left_down) {
      if (int hit = item_under_press(count, width, items)) {
        put_text(normal, items[current - 1].row, items[current - 1].col, items[current - 1].text);
        current = hit;
        put_text(highlight, items[current - 1].row, items[current - 1].col,
                 items[current - 1].text);
        // Takes the press out of g_mouse, so the screen opened next does not act on it too.
        take_left_press();
        return current;
      }
    }
    input_idle();
  }
}

}  // namespace kelmor
