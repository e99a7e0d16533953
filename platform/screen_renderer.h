// Turns the 80x25 cell grid and the cursor into the bytes a terminal needs, sending
// only what changed since the last call, and that in the fewest bytes it finds: a
// colour change names only what differs, a move takes its shortest form or gives way to
// sending the few unchanged cells in between again. Pure: it only appends to a string,
// so tests can count the bytes. Every cell byte goes out as the UTF-8 of its CP437
// glyph, never as a control code; the only control bytes are the sequences made here:
// CUP, the four relative moves, SGR, ED, DECTCEM and the cursor shape, which xterm, VTE,
// tmux and the Linux console all take the same way.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/console.h"

namespace kelmor {

// What the terminal can show.
struct RenderStyle {
  // >= 16: bright colours as 90-97; 8: intensity as bold; < 8: monochrome.
  int colours = 16;
  // The Linux console ignores DECSCUSR and takes `\e[?<n>c` for the cursor shape.
  bool linux_console = false;
};

struct CursorView {
  int row = 0, col = 0;
  uint16_t shape = kCursorHidden;  // PC shape: start scan line high, end low, 2000h hides
};

// The graphic rendition of an attribute in SGR terms: colour codes (30-37 or 90-97,
// 40-47; 0 leaves the terminal's own colour) and the switches.
struct Rendition {
  enum Switch : uint8_t { kBold = 1, kUnderline = 2, kBlink = 4, kReverse = 8, kHidden = 16 };
  uint8_t fg = 0, bg = 0;
  uint8_t switches = 0;
  uint8_t unused = 0;  // four bytes, so that a comparison is one load and compare
  friend bool operator==(const Rendition& a, const Rendition& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
};

Rendition attribute_rendition(uint8_t attr, const RenderStyle& style);
// The SGR sequence that sets a DOS attribute from any state, e.g. 1Fh -> "\e[0;97;44m"
// with 16 colours.
std::string attribute_sequence(uint8_t attr, const RenderStyle& style);
// A PC shape that looks like a block rather than an underline.
bool is_block_cursor(uint16_t shape);

class ScreenRenderer {
 public:
  explicit ScreenRenderer(RenderStyle style = {});

  // Appends to `out` what brings the terminal from the last rendered state to `cells`
  // (kScreenCells of them) and `cursor`. Nothing at all when nothing changed.
  void render(const Cell* cells, const CursorView& cursor, std::string& out);
  // Forgets what the terminal shows: the next render clears and redraws everything.
  void invalidate();

 private:
  bool same_look(const Cell& a, const Cell& b) const {
    return a.ch == b.ch && rendition_[a.attr] == rendition_[b.attr];
  }
  // Appends the shortest change of the terminal's rendition from `from` (when known) to
  // that of `attr`.
  void append_rendition(const Rendition& from, bool from_known, uint8_t attr, std::string& out) const;
  void set_rendition(uint8_t attr, std::string& out) {
    if (pen_known_ && pen_ == rendition_[attr]) return;
    append_rendition(pen_, pen_known_, attr, out);
    pen_ = rendition_[attr];
    pen_known_ = true;
  }
  void append_move(int row, int col, std::string& out) const;
  // Brings the cursor from elsewhere to (row, col), by a move or by sending the cells on
  // the way again when that is shorter; row_cells are the wanted cells of the row.
  void go_to(int row, int col, const Cell* row_cells, std::string& out);
  void send_cell(const Cell& cell, std::string& out) {
    set_rendition(cell.attr, out);
    out.append(glyph_[cell.ch], glyph_len_[cell.ch]);
    sent_[at_row_ * kScreenCols + at_col_] = cell;
    if (++at_col_ >= kScreenCols) at_row_ = at_col_ = -1;
  }

  RenderStyle style_;
  Rendition rendition_[256];
  std::string sgr_[256];
  char glyph_[256][4];
  uint8_t glyph_len_[256];
  int erased_attr_ = -1;  // an attribute that looks like an erased cell, -1 none
  Cell sent_[kScreenCells];  // what the terminal shows, or a cell that looks the same
  static_assert(sizeof(Cell) == 2, "rows are compared as bytes");
  bool have_screen_ = false;
  Rendition pen_;             // the rendition the terminal is set to,
  bool pen_known_ = false;    // when known
  int at_row_ = -1, at_col_ = -1;  // where the terminal's cursor is, -1 unknown
  int visible_ = -1;  // cursor visibility last sent, -1 unknown
  int block_ = -1;    // cursor shape last sent (1 block, 0 underline), -1 unknown
};

}  // namespace kelmor
