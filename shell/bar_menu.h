// bar_menu: the main menu's control, a column of fixed items with one highlighted,
// chosen by Enter or a left press on an item, moved by the cursor keys with wrap-around.
#pragma once

#include <cstdint>

namespace kelmor {

struct MenuItem {
  int16_t row = 0;
  int16_t col = 0;
  const char* text = "";
};

// Returns the 1-based number of the chosen item, or -1 for Esc.
int bar_menu(uint8_t normal, uint8_t highlight, int count, int width, int row_step,
             const MenuItem* items);

}  // namespace kelmor
