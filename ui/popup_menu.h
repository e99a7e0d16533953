// Popup menus: a small framed box of choices with hot letters, drawn over whatever is
// on the screen and given back when done; and choice_menu, the same choosing over items
// that the screen has already framed. The caller owns the items and the save buffer.
#pragma once

#include <cstdint>

namespace kelmor {

struct PopupItem {
  int16_t row = 0, col = 0;  // screen cell of the item's first character
  const char* text = nullptr;
  uint16_t hot = 0;  // hot letter, a character of the text
};

struct PopupMenu {
  int16_t top = 0, left = 0, bottom = 0, right = 0;  // the box, frame included
  int16_t count = 0;
  // (bottom - top + 1) * (right - left + 1) * 2 bytes; each menu keeps its own, so
  // that a menu opened from a dialog never reuses the dialog's buffer.
  uint8_t* save = nullptr;
  PopupItem* items = nullptr;
};

// Bytes a save buffer needs for the box.
int popup_save_size(const PopupMenu& menu);

// Returns the 1-based number of the chosen item, or -1 (Esc, a press outside the
// inside of the box, or a menu without items).
int popup_menu(uint8_t normal, uint8_t highlight, uint8_t hot, PopupMenu& menu);

// popup_menu without box, frame and save. Presses count inside columns left..right and
// rows top..bottom; `start` is 1-based (1 when out of range).
int choice_menu(uint8_t normal, uint8_t highlight, uint8_t hot, int count, const PopupItem* items,
                int left, int right, int top, int bottom, int start);

}  // namespace kelmor
