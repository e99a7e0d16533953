// The cell primitives: ScreenInfo, rectangles, saved areas and the put_* family.
// Coordinates are not checked by callers; every write here is clipped to the grid,
// and texts are read no further than their terminator (or their field width).
#include "ui/screen.h"

#include "ui/screen_internal.h"

namespace kelmor {

using screen_detail::PointerHidden;
using screen_detail::RowWriter;
using screen_detail::write_cell;

// Starts with initialised false, so the first rows() or cols() call in a primitive fills it
// through screen_init; a change of mode, page or 40/80 width fills it again.
ScreenInfo g_screen;

ScreenInfo& screen_init() {
  VideoState v = console().video_state();
  g_screen.mode = v.mode;
  g_screen.page = v.page;
  // The terminal always shows 80 x 25; 40 columns is kept only if a platform reports it.
  g_screen.columns = v.columns == 40 ? 40 : 80;
  g_screen.rows = kScreenRows;
  g_screen.colour = !(v.mode == 7 || v.mode == 15);
  g_screen.initialised = true;
  return g_screen;
}

namespace {

// Length of a text, reading at most `limit` bytes of it.
int bounded_length(const char* text, int limit) {
  // The limit is tested before the byte is read, so a text of exactly `limit` bytes needs no
  // terminator. A null text counts as empty.
  int n = 0;
  if (!text) return 0;
  while (n < limit && text[n] != '\0') ++n;
  return n;
}

int text_length(const char* text) {
  int n = 0;
  if (!text) return 0;
  while (text[n] != '\0') ++n;
  return n;
}

// Writes the `width` cells from `col`: text[i - offset] where 0 <= i - offset < len, else blanks.
void write_field(Attribute attr, int row, int col, int width, const char* text, int offset,
                 int len) {
  // With width 5, offset 3 and len 2 this writes three blanks, then text[0] and text[1]. The
  // blanks wipe whatever the field showed before.
  RowWriter out(row, col);
  for (int i = 0; i < width && !out.done(); ++i) {
    int t = i - offset;
    out.put(attr, t >= 0 && t < len ? static_cast<uint8_t>(text[t]) : ' ');
  }
}

}  // namespace

void fill_rect(Attribute attr, int top, int left, int bottom, int right) {
  PointerHidden hidden;
  // A rectangle wholly off the screen ends with top > bottom or left > right after clamping, so
  // the loops write nothing.
  if (top < 0) top = 0;
  if (left < 0) left = 0;
  if (bottom >= screen_detail::rows()) bottom = screen_detail::rows() - 1;
  if (right >= screen_detail::cols()) right = screen_detail::cols() - 1;
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) write_cell(r, c, attr, ' ');
}

// The state picks the direction and is flipped at the end: 0 saves, blanks and becomes 1; 1
// restores and becomes 0; FEh saves without blanking and becomes FFh; FFh restores and becomes
// FEh. With a null buffer nothing is copied, but the state still flips and the blanking still
// happens.
void swap_area(Attribute attr, int top, int left, int bottom, int right, SaveState& state,
               uint8_t* buffer) {
  PointerHidden hidden;
  const int width = right - left + 1;
  const bool restoring = state == 1 || state == 0xFF;
  if (buffer && width > 0) {
    Cell* grid = console().cells();
    for (int r = top; r <= bottom; ++r) {
      for (int c = left; c <= right; ++c) {
        // Slots are laid out from the unclipped box, so a box partly off the screen keeps the same
        // offsets for saving and restoring. In a box 4 wide, second row and third column give (1 *
        // 4 + 2) * 2 = byte 12.
        uint8_t* slot = buffer + (static_cast<long>(r - top) * width + (c - left)) * 2;
        bool visible = screen_detail::on_screen(r, c);
        if (restoring) {
          if (visible) grid[r * kScreenCols + c] = Cell{slot[0], slot[1]};
        } else if (visible) {
          slot[0] = grid[r * kScreenCols + c].ch;
          slot[1] = grid[r * kScreenCols + c].attr;
        } else {
          // Off-screen cells are never restored; keep the buffer defined anyway.
          slot[0] = ' ';
          slot[1] = attr;
        }
      }
    }
  }
  if (restoring) {
    --state;
  } else {
    ++state;
    if (state == 1) fill_rect(attr, top, left, bottom, right);
  }
}

void save_whole_screen(SavedScreen& saved, bool blank) {
  // The state is set afresh on each save, so a second save into the same record replaces the first
  // picture.
  saved.state = blank ? 0 : 0xFE;
  swap_area(0x07, 0, 0, kScreenRows - 1, kScreenCols - 1, saved.state, saved.cells);
}

void restore_whole_screen(SavedScreen& saved) {
  // Call once per save: the state left by the save makes swap_area restore, and afterwards it is
  // back at 0 or FEh, which means save.
  swap_area(0x07, 0, 0, kScreenRows - 1, kScreenCols - 1, saved.state, saved.cells);
}

void put_text(Attribute attr, int row, int col, const char* text) {
  if (!text) return;
  PointerHidden hidden;
  RowWriter out(row, col);
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == '\n') {
      // Counts from the row the writer has reached, so a line that wrapped at the right edge is
      // not overwritten by the next one. The column returns to the starting `col`.
      out = RowWriter(out.row() + 1, col);
      continue;
    }
    out.put(attr, static_cast<uint8_t>(*p));
  }
}

void put_run(Attribute attr, int row, int col, int count, uint8_t ch) {
  PointerHidden hidden;
  RowWriter out(row, col);
  for (int i = 0; i < count && !out.done(); ++i) out.put(attr, ch);
}

void put_field(Attribute attr, int row, int col, int width, const char* text) {
  if (width <= 0) return;
  PointerHidden hidden;
  write_field(attr, row, col, width, text, 0, bounded_length(text, width));
}

void put_right(Attribute attr, int row, int col, const char* text) {
  PointerHidden hidden;
  int len = text_length(text);
  // The last character lands on `col`: 5 characters at column 20 start at 16. If the start is
  // negative, the leading characters are dropped and the rest keep their places.
  RowWriter out(row, col - len + 1);
  for (int i = 0; i < len; ++i) out.put(attr, static_cast<uint8_t>(text[i]));
}

void put_right_field(Attribute attr, int row, int col, int width, const char* text) {
  if (width <= 0) return;
  PointerHidden hidden;
  // A text of width characters or more fills the field with its first width characters.
  int len = bounded_length(text, width);
  write_field(attr, row, col - width + 1, width, text, width - len, len);
}

void put_centred(Attribute attr, int row, int col, const char* text) {
  PointerHidden hidden;
  int len = text_length(text);
  // Five characters at column 40 cover 38 to 42; four cover 38 to 41.
  int start = col - len / 2;
  if (start < 0) start = 0;
  RowWriter out(row, start);
  for (int i = 0; i < len && !out.done(); ++i) out.put(attr, static_cast<uint8_t>(text[i]));
}

void put_centred_field(Attribute attr, int row, int col, int width, const char* text) {
  if (width <= 0) return;
  PointerHidden hidden;
  int field = col - width / 2;
  if (field < 0) field = 0;
  int len = bounded_length(text, width);
  int start = col - len / 2;
  // Since len is at most width, this matters only when the field was pushed to column 0: column 2,
  // width 10 and 8 characters would start at -2.
  if (start < field) start = field;
  write_field(attr, row, field, width, text, start - field, len);
}

int centre_column(const char* text) {
  int c = (screen_detail::cols() - text_length(text)) / 2;
  return c < 0 ? 0 : c;
}

void draw_line(Attribute attr, int row, int col, int count, bool vertical, uint8_t ch) {
  PointerHidden hidden;
  if (!vertical) {
    put_run(attr, row, col, count, ch);
    return;
  }
  // Rows above the screen are skipped and the count is cut at the bottom: from row 20 of 25, a
  // count of 10 draws 5 cells.
  int first = row < 0 ? -row : 0;
  if (count > screen_detail::rows() - row) count = screen_detail::rows() - row;
  for (int i = first; i < count; ++i) write_cell(row + i, col, attr, ch);
}

void put_cell(Attribute attr, int row, int col, uint8_t ch) {
  PointerHidden hidden;
  write_cell(row, col, attr, ch);
}

Cell get_cell(int row, int col) {
  if (!screen_detail::on_screen(row, col)) return Cell{};
  // The grid's stride is kScreenCols even when only 40 columns are in use.
  return console().cells()[row * kScreenCols + col];
}

}  // namespace kelmor
