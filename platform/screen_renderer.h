// Turns the 80x25 cell grid and the cursor into the bytes a terminal needs, sending
// only what changed since the last call. Pure: it only appends to a string, so tests
// can count the bytes. Every cell byte goes out as the UTF-8 of its CP437 glyph,
// never as a control code; the only control bytes are the sequences made here.
#pragma once

#include <cstdint>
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

// The SGR sequence for a DOS attribute, e.g. 1Fh -> "\e[0;97;44m" with 16 colours.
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

  // Two changed runs of a row closer than this are sent as one.
  static constexpr int kMergeGap = 3;

 private:
  void move_to(int row, int col, std::string& out);
  void send_run(const Cell* row_cells, int row, int first, int last, std::string& out);

  RenderStyle style_;
  std::string sgr_[256];
  char glyph_[256][4];
  uint8_t glyph_len_[256];
  Cell sent_[kScreenCells];
  bool have_screen_ = false;
  int attr_ = -1;  // attribute the terminal is set to, -1 unknown
  int at_row_ = -1, at_col_ = -1;  // where the terminal's cursor is, -1 unknown
  int visible_ = -1;  // cursor visibility last sent, -1 unknown
  int block_ = -1;    // cursor shape last sent (1 block, 0 underline), -1 unknown
};

}  // namespace kelmor
