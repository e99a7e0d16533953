// Clipped text spans for the controls; see control.h.
#include "ui/control.h"

#include <algorithm>
#include <cstring>

#include "ui/screen.h"

namespace kelmor {

// Clips a control's text to the drawable screen before put_field writes it. Both size functions
// start the screen if nothing has done so yet, and their clamp keeps every span within the cell
// buffer of put_clipped.
int control_screen_rows() {
  ScreenInfo& s = g_screen.initialised ? g_screen : screen_init();
  return std::clamp<int>(s.rows, 1, kScreenRows);
}

int control_screen_cols() {
  ScreenInfo& s = g_screen.initialised ? g_screen : screen_init();
  return std::clamp<int>(s.columns, 1, kScreenCols);
}

int control_text_length(const char* text) { return text ? static_cast<int>(std::strlen(text)) : 0; }

void put_clipped(uint8_t attr, int row, int col, int width, const char* text, int skip) {
  if (row < 0 || row >= control_screen_rows() || width <= 0) return;
  const int first = std::max(col, 0);
  // With col -3 and width 10, first is 0, last is 7, and the first cell shows text index skip + 3.
  const int last = std::min(col + width, control_screen_cols());  // exclusive
  if (first >= last) return;
  char cells[kScreenCols + 1];
  int n = 0;
  const int len = control_text_length(text);
  for (int c = first; c < last; ++c) {
    const int i = skip + (c - col);
    if (i < 0 || i >= len || text[i] == '\n') break;
    cells[n++] = text[i];
  }
  cells[n] = '\0';
  put_field(attr, row, first, last - first, cells);
}

}  // namespace kelmor
