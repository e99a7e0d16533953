// Cell grid -> terminal bytes; see screen_renderer.h.
// Format notes: DOS colour bits are blue=1, green=2, red=4 and ANSI's are red=1,
// green=2, blue=4, so bits 0 and 2 swap. Bit 7 is blink, not a bright background.
// Writing the last column leaves the terminal in its deferred-wrap state, where
// terminals disagree on relative moves, so the cursor position is taken as unknown
// afterwards and the next move is a CUP.
// With 16 colours, 30-37 after 90-97 give the normal colour again: xterm, VTE and tmux
// treat 90-97 as colours of their own. Only the Linux console sets bold with them, and
// it is always driven with 8 colours, where intensity is bold and 22 takes it back.
#include "platform/screen_renderer.h"

#include <cstring>
#include <utility>

#include "platform/cp437.h"

namespace kelmor {
namespace {

int ansi_colour(int dos) { return ((dos & 1) << 2) | (dos & 2) | ((dos & 4) >> 2); }

// The switches with the SGR codes that set and clear them. Hidden is never cleared by
// its code (28 is not in the Linux console's set): a change of it takes the full form.
struct SwitchCodes {
  uint8_t bit;
  const char* on;
  const char* off;
};
constexpr SwitchCodes kSwitchCodes[] = {
    {Rendition::kBold, "1", "22"},      {Rendition::kUnderline, "4", "24"},
    {Rendition::kReverse, "7", "27"},   {Rendition::kHidden, "8", nullptr},
    {Rendition::kBlink, "5", "25"},
};

void append_parameter(std::string& s, unsigned n, bool first) {
  if (!first) s += ';';
  s += std::to_string(n);
}

// CSI n <final>, the count left out when it is 1.
void append_step(std::string& out, int n, char final_byte) {
  out += "\x1b[";
  if (n != 1) out += std::to_string(n);
  out += final_byte;
}

}  // namespace

Rendition attribute_rendition(uint8_t attr, const RenderStyle& style) {
  const int fg = attr & 7, bg = (attr >> 4) & 7;
  const bool intense = attr & 0x08, blink = attr & 0x80;
  Rendition r;
  if (style.colours >= 8) {
    if (style.colours >= 16) {
      r.fg = static_cast<uint8_t>((intense ? 90 : 30) + ansi_colour(fg));
    } else {
      if (intense) r.switches |= Rendition::kBold;
      r.fg = static_cast<uint8_t>(30 + ansi_colour(fg));
    }
    r.bg = static_cast<uint8_t>(40 + ansi_colour(bg));
  } else {
    // Monochrome adapter rules: light background = reverse, blue foreground on
    // black = underline, intensity = bold, black on black = hidden.
    if (intense) r.switches |= Rendition::kBold;
    if (fg == 1 && bg == 0) r.switches |= Rendition::kUnderline;
    if (bg == 7 || (bg != 0 && fg == 0)) r.switches |= Rendition::kReverse;
    if (fg == 0 && bg == 0) r.switches |= Rendition::kHidden;
  }
  if (blink) r.switches |= Rendition::kBlink;
  return r;
}

std::string attribute_sequence(uint8_t attr, const RenderStyle& style) {
  const Rendition r = attribute_rendition(attr, style);
  std::string s = "\x1b[0";
  if (r.switches & Rendition::kBold) s += ";1";
  if (r.fg) append_parameter(s, r.fg, false);
  if (r.bg) append_parameter(s, r.bg, false);
  for (const SwitchCodes& c : kSwitchCodes) {
    if (c.bit != Rendition::kBold && (r.switches & c.bit)) (s += ';') += c.on;
  }
  s += 'm';
  return s;
}

bool is_block_cursor(uint16_t shape) {
  int start = (shape >> 8) & 0x1F, end = shape & 0x1F;
  return start <= 2 || end - start >= 3;
}

ScreenRenderer::ScreenRenderer(RenderStyle style) : style_(style) {
  for (int b = 0; b < 256; ++b) {
    rendition_[b] = attribute_rendition(static_cast<uint8_t>(b), style_);
    sgr_[b] = attribute_sequence(static_cast<uint8_t>(b), style_);
    std::string utf8;
    append_utf8(utf8, cp437_to_unicode(static_cast<uint8_t>(b)));
    glyph_len_[b] = static_cast<uint8_t>(utf8.size());
    for (size_t i = 0; i < utf8.size() && i < 4; ++i) glyph_[b][i] = utf8[i];
  }
  for (int a = 0; a < 256 && erased_attr_ < 0; ++a)
    if (rendition_[a] == Rendition{}) erased_attr_ = a;
}

void ScreenRenderer::invalidate() {
  have_screen_ = false;
  pen_known_ = false;
  at_row_ = at_col_ = -1;
  visible_ = block_ = -1;
}

void ScreenRenderer::append_rendition(const Rendition& from, bool from_known, uint8_t attr,
                                      std::string& out) const {
  const Rendition& want = rendition_[attr];
  if (from_known && from == want) return;
  const uint8_t changed = from.switches ^ want.switches;
  if (!from_known || (changed & Rendition::kHidden)) {
    out += sgr_[attr];
    return;
  }
  // Only what differs, unless the full form is as short. Within one style the colours
  // are always set, or in monochrome never, so a colour that differs is never 0 here.
  std::string delta = "\x1b[";
  bool first = true;
  if (want.fg != from.fg) append_parameter(delta, want.fg, std::exchange(first, false));
  if (want.bg != from.bg) append_parameter(delta, want.bg, std::exchange(first, false));
  for (const SwitchCodes& c : kSwitchCodes) {
    if (!(changed & c.bit)) continue;
    if (!std::exchange(first, false)) delta += ';';
    delta += (want.switches & c.bit) ? c.on : c.off;
  }
  delta += 'm';
  out += delta.size() < sgr_[attr].size() ? delta : sgr_[attr];
}

void ScreenRenderer::append_move(int row, int col, std::string& out) const {
  if (row == at_row_ && col == at_col_) return;
  std::string cup = "\x1b[";
  if (row != 0 || col != 0) cup += std::to_string(row + 1);
  if (col != 0) (cup += ';') += std::to_string(col + 1);
  cup += 'H';
  if (at_row_ < 0 || at_col_ < 0) {
    out += cup;
    return;
  }
  std::string steps;
  if (row > at_row_) append_step(steps, row - at_row_, 'B');
  if (row < at_row_) append_step(steps, at_row_ - row, 'A');
  if (col > at_col_) append_step(steps, col - at_col_, 'C');
  if (col < at_col_) append_step(steps, at_col_ - col, 'D');
  out += steps.size() < cup.size() ? steps : cup;
}

void ScreenRenderer::go_to(int row, int col, const Cell* row_cells, std::string& out) {
  // Sending the unchanged cells between here and there again beats a move for a gap of
  // a few cells; both ways are counted with the rendition the cell at `col` then needs.
  constexpr int kLongestResend = 8;
  if (row == at_row_ && at_col_ >= 0 && at_col_ < col && col - at_col_ <= kLongestResend) {
    std::string resend;
    Rendition pen = pen_;
    bool known = pen_known_;
    for (int c = at_col_; c < col; ++c) {
      append_rendition(pen, known, row_cells[c].attr, resend);
      pen = rendition_[row_cells[c].attr];
      known = true;
      resend.append(glyph_[row_cells[c].ch], glyph_len_[row_cells[c].ch]);
    }
    append_rendition(pen, known, row_cells[col].attr, resend);
    std::string jump;
    append_move(row, col, jump);
    append_rendition(pen_, pen_known_, row_cells[col].attr, jump);
    if (resend.size() <= jump.size()) {
      while (at_col_ < col) send_cell(row_cells[at_col_], out);
      return;
    }
  }
  append_move(row, col, out);
  at_row_ = row;
  at_col_ = col;
}

void ScreenRenderer::render(const Cell* cells, const CursorView& cursor, std::string& out) {
  bool every_cell = false;
  if (!have_screen_) {
    out += "\x1b[0m\x1b[2J";  // also blanks whatever lies outside the 80x25 area
    pen_ = Rendition{};
    pen_known_ = true;
    at_row_ = at_col_ = -1;
    // Erased cells are blanks in the terminal's own colours: where an attribute shows
    // just that (monochrome), those cells need not be sent again.
    for (Cell& c : sent_) c = Cell{' ', static_cast<uint8_t>(erased_attr_ < 0 ? 0 : erased_attr_)};
    every_cell = erased_attr_ < 0;
  }
  for (int row = 0; row < kScreenRows; ++row) {
    const Cell* now = cells + row * kScreenCols;
    const Cell* was = sent_ + row * kScreenCols;
    if (!every_cell && std::memcmp(now, was, kScreenCols * sizeof(Cell)) == 0) continue;
    for (int c = 0; c < kScreenCols; ++c) {
      if (!every_cell && (now[c] == was[c] || same_look(now[c], was[c]))) continue;
      if (row != at_row_ || c != at_col_) go_to(row, c, now, out);
      send_cell(now[c], out);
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
    append_move(cursor.row, cursor.col, out);
    at_row_ = cursor.row;
    at_col_ = cursor.col;
    if (visible_ != 1) out += "\x1b[?25h";
    visible_ = 1;
  } else if (visible_ != 0) {
    out += "\x1b[?25l";
    visible_ = 0;
  }
}

}  // namespace kelmor
