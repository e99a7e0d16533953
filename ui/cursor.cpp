// The text cursor: shapes that follow the colour flag, and a 64-entry stack that
// dialogs use to give the cursor back where they found it.
#include "ui/screen.h"
#include "ui/screen_internal.h"

namespace kelmor {

namespace {

struct CursorEntry {
  int row = 0, col = 0;
  uint16_t shape = 0;
};

constexpr int kCursorStackSize = 64;
CursorEntry g_cursor_stack[kCursorStackSize];
uint8_t g_cursor_count = 0;

}  // namespace

void cursor_hide() { console().set_cursor_shape(kCursorHidden); }

void cursor_normal() {
  console().set_cursor_shape(screen_detail::screen().colour ? 0x0607 : 0x0B0C);
}

void cursor_block() {
  console().set_cursor_shape(screen_detail::screen().colour ? 0x0107 : 0x010C);
}

void cursor_goto(int row, int col) { console().set_cursor(row, col); }

int cursor_push() {
  if (g_cursor_count >= kCursorStackSize) return -1;
  CursorEntry& e = g_cursor_stack[g_cursor_count];
  console().cursor(e.row, e.col);
  e.shape = console().cursor_shape();
  ++g_cursor_count;
  return 0;
}

int cursor_pop() {
  if (g_cursor_count == 0) return -1;
  const CursorEntry& e = g_cursor_stack[--g_cursor_count];
  console().set_cursor_shape(e.shape);
  console().set_cursor(e.row, e.col);
  return 0;
}

void cursor_stack_clear() { g_cursor_count = 0; }

}  // namespace kelmor
