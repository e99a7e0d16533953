// Shared plumbing of the screen primitives: the lazy ScreenInfo check, clipped cell
// writes, and the guard that keeps the mouse pointer hidden while cells change.
// Not for use outside the screen, window, frame, cursor and input files.
#pragma once

#include "platform/console.h"
#include "ui/input.h"
#include "ui/screen.h"

namespace kelmor::screen_detail {

// Whether the pointer is meant to be visible; kept by mouse_show/mouse_hide/mouse_reset.
inline bool g_pointer_shown = false;
// Nesting of PointerHidden guards, so that draw_window hides the pointer once.
inline int g_pointer_hide_depth = 0;
// ScreenInfo is read again only when the console answers differently, which a
// program never sees (it has one console) but a test with a fresh console does.
inline ScreenInfo& screen() {
  if (!g_screen.initialised) return screen_init();
  VideoState v = console().video_state();
  if (v.mode != g_screen.mode || v.page != g_screen.page ||
      (v.columns == 40) != (g_screen.columns == 40))
    return screen_init();
  return g_screen;
}

// The drawable area: never more than the console's cell grid.
inline int rows() {
  int r = screen().rows;
  return r < kScreenRows ? r : kScreenRows;
}
inline int cols() {
  int c = screen().columns;
  return c < kScreenCols ? c : kScreenCols;
}

inline bool on_screen(int row, int col) {
  return row >= 0 && col >= 0 && row < rows() && col < cols();
}

// Writes one cell; cells off the screen are dropped.
inline void write_cell(int row, int col, Attribute attr, uint8_t ch) {
  if (on_screen(row, col)) console().cells()[row * kScreenCols + col] = Cell{ch, attr};
}

// Writes rightwards from (row, col); past the last column it carries on at column 0
// of the next row. Cells left of column 0 or below the last row are dropped.
class RowWriter {
 public:
  RowWriter(int row, int col) : row_(row), col_(col), cols_(cols()), rows_(rows()) {
    if (col_ >= cols_) {
      row_ += col_ / cols_;
      col_ %= cols_;
    }
  }
  void put(Attribute attr, uint8_t ch) {
    write_cell(row_, col_, attr, ch);
    if (++col_ >= cols_) {
      col_ = 0;
      ++row_;
    }
  }
  // Nothing more can land on the screen.
  bool done() const { return row_ >= rows_; }
  int row() const { return row_; }

 private:
  int row_, col_, cols_, rows_;
};

// Hides the pointer (when a mouse is present and the pointer is shown) for the
// lifetime of the guard, so that the pointer never carries stale cells away.
class PointerHidden {
 public:
  PointerHidden() : active_(g_mouse_present && g_pointer_shown) {
    if (active_ && g_pointer_hide_depth++ == 0) console().mouse_show(false);
  }
  ~PointerHidden() {
    // A mouse_hide while the guard was up keeps the pointer hidden.
    if (active_ && --g_pointer_hide_depth == 0 && g_pointer_shown) console().mouse_show(true);
  }
  PointerHidden(const PointerHidden&) = delete;
  PointerHidden& operator=(const PointerHidden&) = delete;

 private:
  bool active_;
};

}  // namespace kelmor::screen_detail
