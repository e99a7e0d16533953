// Popup menus and choice menus: drawing items with their hot letters, the key and
// mouse loop, and the save and give-back of the screen under a popup box.
#include "ui/popup_menu.h"

#include <algorithm>

#include "ui/control.h"
#include "ui/input.h"
#include "ui/keys.h"
#include "ui/screen.h"

namespace kelmor {
namespace {

constexpr FrameType kPopupFrame = 4;

void draw_item(const PopupItem& item, uint8_t attr, uint8_t hot_attr, bool show_hot) {
  const int len = control_text_length(item.text);
  put_clipped(attr, item.row, item.col, len, item.text);
  if (!show_hot) return;
  for (int i = 0; i < len; ++i) {
    if (static_cast<uint8_t>(item.text[i]) == (item.hot & 0xFF)) {
      put_clipped(hot_attr, item.row, item.col + i, 1, item.text, i);
      return;
    }
  }
}

// The last item whose hot letter matches the key's character, both with bit 5
// cleared; 0 when none (a key without a character matches nothing).
int hot_match(const PopupItem* items, int count, KeyCode key) {
  const uint8_t c = static_cast<uint8_t>(key & 0xFF);
  if (c == 0) return 0;
  int found = 0;
  for (int i = 0; i < count; ++i) {
    const uint8_t hot = static_cast<uint8_t>(items[i].hot & 0xFF);
    if (hot != 0 && key_letter(c) == key_letter(hot)) found = i + 1;
  }
  return found;
}

int wrap(int n, int count) {
  if (n > count) return 1;
  if (n < 1) return count;
  return n;
}

// The item under a press: on the press row, preferring one whose text spans the column.
int item_on_row(const PopupItem* items, int count, int col, int row) {
  int first = 0;
  for (int i = 0; i < count; ++i) {
    if (items[i].row != row) continue;
    if (col >= items[i].col && col < items[i].col + control_text_length(items[i].text))
      return i + 1;
    if (!first) first = i + 1;
  }
  return first;
}

// An item whose cells, from its column to column + length inclusive, hold the press.
int item_under(const PopupItem* items, int count, int col, int row) {
  for (int i = 0; i < count; ++i)
    if (items[i].row == row && col >= items[i].col &&
        col <= items[i].col + control_text_length(items[i].text))
      return i + 1;
  return 0;
}

struct Colours {
  uint8_t normal, highlight, hot;
};

void draw_items(const Colours& c, const PopupItem* items, int count, int current) {
  for (int i = 0; i < count; ++i)
    draw_item(items[i], i + 1 == current ? c.highlight : c.normal, c.hot, i + 1 != current);
}

void change_current(const Colours& c, const PopupItem* items, int& current, int next) {
  if (next == current) return;
  draw_item(items[current - 1], c.normal, c.hot, true);
  draw_item(items[next - 1], c.highlight, c.hot, false);
  current = next;
}

}  // namespace

int popup_save_size(const PopupMenu& menu) {
  const int rows = menu.bottom - menu.top + 1, cols = menu.right - menu.left + 1;
  return rows > 0 && cols > 0 ? rows * cols * 2 : 0;
}

int popup_menu(uint8_t normal, uint8_t highlight, uint8_t hot, PopupMenu& menu) {
  if (menu.count <= 0 || !menu.items) return -1;
  const Colours colours{normal, highlight, hot};
  // The saved area is the box cut to the screen, so it never exceeds the box the
  // caller's buffer was sized for.
  const int top = std::max<int>(menu.top, 0), left = std::max<int>(menu.left, 0);
  const int bottom = std::min<int>(menu.bottom, control_screen_rows() - 1);
  const int right = std::min<int>(menu.right, control_screen_cols() - 1);
  const bool saving = menu.save && top <= bottom && left <= right;
  SaveState state = 0;
  if (saving)
    swap_area(normal, top, left, bottom, right, state, menu.save);
  else
    fill_rect(normal, menu.top, menu.left, menu.bottom, menu.right);
  draw_frame(normal, kPopupFrame, menu.top, menu.left, menu.bottom, menu.right);
  draw_items(colours, menu.items, menu.count, 1);

  int current = 1;
  int result = 0;
  while (result == 0) {
    if (KeyCode key = key_peek()) {
      key_get();
      if (is_key(key, kKeyUp)) {
        change_current(colours, menu.items, current, wrap(current - 1, menu.count));
      } else if (is_key(key, kKeyDown)) {
        change_current(colours, menu.items, current, wrap(current + 1, menu.count));
      } else if (key == kKeyEsc) {
        result = -1;
      } else if (is_key(key, kKeyEnter)) {
        result = current;
      } else if (int match = hot_match(menu.items, menu.count, key)) {
        result = match;
      }
      continue;
    }
    if (g_mouse.left_down) {
      const int col = g_mouse.left_press_col, row = g_mouse.left_press_row;
      if (!(menu.left < col && col < menu.right && menu.top < row && row < menu.bottom)) {
        result = -1;  // the press stays pending for the caller
        continue;
      }
      if (int item = item_on_row(menu.items, menu.count, col, row)) {
        take_left_press();
        result = item;
        continue;
      }
    }
    input_idle();
  }
  if (saving) swap_area(normal, top, left, bottom, right, state, menu.save);
  return result;
}

int choice_menu(uint8_t normal, uint8_t highlight, uint8_t hot, int count, const PopupItem* items,
                int left, int right, int top, int bottom, int start) {
  if (count <= 0 || !items) return -1;
  const Colours colours{normal, highlight, hot};
  int current = start >= 1 && start <= count ? start : 1;
  draw_items(colours, items, count, current);
  for (;;) {
    if (KeyCode key = key_peek()) {
      key_get();
      if (key == kKeyEsc) return -1;
      if (is_key(key, kKeyEnter)) return current;
      if (is_key(key, kKeyUp) || is_key(key, kKeyLeft)) {
        change_current(colours, items, current, wrap(current - 1, count));
      } else if (is_key(key, kKeyDown) || is_key(key, kKeyRight)) {
        change_current(colours, items, current, wrap(current + 1, count));
      } else if (int match = hot_match(items, count, key)) {
        return match;
      }
      continue;
    }
    if (g_mouse.left_down) {
      const int col = g_mouse.left_press_col, row = g_mouse.left_press_row;
      if (col < left || col > right || row < top || row > bottom) return -1;
      if (int item = item_under(items, count, col, row)) {
        take_left_press();
        return item;
      }
    }
    input_idle();
  }
}

}  // namespace kelmor
