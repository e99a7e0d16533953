// Cell grid -> terminal bytes; see screen_renderer.h.
// Format notes: DOS colour bits are blue=1, green=2, red=4 and ANSI's are red=1,
// green=2, blue=4, so bits 0 and 2 swap. Bit 7 is blink, not a bright background.
// Writing the last column leaves the terminal in its deferred-wrap state, so the
// cursor position is taken as unknown afterwards.
#include "platform/screen_renderer.h"

#include "platform/cp437.h"

namespace kelmor {
namespace {

int ansi_colour(int dos) { return ((dos & 1) << 2) | (dos & 2) | ((dos & 4) >> 2); }

}  // namespace

std::string attribute_sequence(uint8_t attr, const RenderStyle& style) {
  const int fg = attr & 7, bg = (attr >> 4) & 7;
  const bool intense = attr & 0x08, blink = attr & 0x80;
  std::string s = "\x1b[0";
  if (style.colours >= 8) {
    if (style.colours >= 16) {
      s += ';' + std::to_string((intense ? 90 : 30) + ansi_colour(fg));
    } else {
      if (intense) s += ";1";
      s += ';' + std::to_string(30 + ansi_colour(fg));
    }
    s += ';' + std::to_string(40 + ansi_colour(bg));
  } else {
    // Monochrome adapter rules: light background = reverse, blue foreground on
    // black = underline, intensity = bold, black on black = hidden.
    const bool reverse = bg == 7 || (bg != 0 && fg == 0);
    if (intense) s += ";1";
    if (fg == 1 && bg == 0) s += ";4";
    if (reverse) s += ";7";
    if (fg == 0 && bg == 0) s += ";8";
  }
  if (blink) s += ";5";
  s += 'm';
  return s;
}

bool is_block_cursor(uint16_t shape) {
  int start = (shape >> 8) & 0x1F, end = shape & 0x1F;
  return start <= 2 || end - start >= 3;
}

ScreenRenderer::ScreenRenderer(RenderStyle style) : style_(style) {
  for (int b = 0; b < 256; ++b) {
    sgr_[b] = attribute_sequence(static_cast<uint8_t>(b), style_);
    std::string utf8;
    append_utf8(utf8, cp437_to_unicode(static_cast<uint8_t>(b)));
    glyph_len_[b] = static_cast<uint8_t>(utf8.size());
    for (size_t i = 0; i < utf8.size() && i < 4; ++i) glyph_[b][i] = utf8[i];
  }
}

void ScreenRenderer::invalidate() {
  have_screen_ = false;
  attr_ = -1;
  at_row_ = at_col_ = -1;
  visible_ = block_ = -1;
}

void ScreenRenderer::move_to(int row, int col, std::string& out) {
  if (row == at_row_ && col == at_col_) return;
  out += "\x1b[";
  out += std::to_string(row + 1);
  out += ';';
  out += std::to_string(col + 1);
  out += 'H';
  at_row_ = row;
  at_col_ = col;
}

void ScreenRenderer::send_run(const Cell* row_cells, int row, int first, int last, std::string& out) {
  move_to(row, first, out);
  for (int c = first; c <= last; ++c) {
    const Cell cell = row_cells[c];
    if (cell.attr != attr_) {
      out += sgr_[cell.attr];
      attr_ = cell.attr;
    }
    out.append(glyph_[cell.ch], glyph_len_[cell.ch]);
    sent_[row * kScreenCols + c] = cell;
  }
  at_col_ = last + 1;
  if (at_col_ >= kScreenCols) at_row_ = at_col_ = -1;
}

void ScreenRenderer::render(const Cell* cells, const CursorView& cursor, std::string& out) {
  const bool full = !have_screen_;
  if (full) {
    out += "\x1b[0m\x1b[2J";  // also blanks whatever lies outside the 80x25 area
    attr_ = -1;
    at_row_ = at_col_ = -1;
  }
  for (int row = 0; row < kScreenRows; ++row) {
    const Cell* now = cells + row * kScreenCols;
    const Cell* was = sent_ + row * kScreenCols;
    auto changed = [&](int c) { return full || !(now[c] == was[c]); };
    int c = 0;
    while (c < kScreenCols) {
      if (!changed(c)) {
        ++c;
        continue;
      }
      int first = c, last = c;
      int k = c + 1;
      while (k < kScreenCols) {
        if (changed(k)) {
          last = k++;
          continue;
        }
        int gap = 0;
        while (k + gap < kScreenCols && !changed(k + gap)) ++gap;
        if (k + gap >= kScreenCols || gap > kMergeGap) break;
        k += gap;
      }
      send_run(now, row, first, last, out);
      c = last + 1;
    }
  }
  have_screen_ = true;

  const bool visible = !(cursor.shape & kCursorHidden) && cursor.row >= 0 && cursor.row < kScreenRows &&
                       cursor.col >= 0 && cursor.col < kScreenCols;
  if (visible) {
    const int block = is_block_cursor(cursor.shape) ? 1 : 0;
    if (block != block_) {
      if (style_.linux_console) out += block ? "\x1b[?6c" : "\x1b[?2c";
      else out += block ? "\x1b[2 q" : "\x1b[4 q";
      block_ = block;
    }
    move_to(cursor.row, cursor.col, out);
    if (visible_ != 1) out += "\x1b[?25h";
    visible_ = 1;
  } else if (visible_ != 0) {
    out += "\x1b[?25l";
    visible_ = 0;
  }
}

}  // namespace kelmor
