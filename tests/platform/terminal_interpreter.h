// A test-side terminal for the screen renderer: it takes the bytes the renderer sends and
// keeps the 80x25 picture a terminal would show, so that tests compare screens rather
// than bytes. It understands exactly what the renderer may send (CUP and the four
// relative moves, the SGR codes of attribute_sequence and their cancels, ED 2, DECTCEM,
// DECSCUSR, the Linux console's cursor shapes, UTF-8 glyphs) and notes everything else
// as a fault: other sequences, control bytes, moves off the screen, relative moves before
// the position is known or from the deferred wrap, and text written past the last column.
// Linked into every test program; it depends on platform/ only.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/screen_renderer.h"

namespace kelmor {

constexpr int kColourDefault = -1;  // the terminal's own colour (after SGR 0 or an erase)
constexpr int kColourUnset = -2;    // never drawn since the terminal started

// The graphic rendition in force: colours 0-7, 8-15 for 90-97, or the two above.
struct Pen {
  int fg = kColourDefault, bg = kColourDefault;
  bool bold = false, underline = false, blink = false, reverse = false, hidden = false;
  friend bool operator==(const Pen&, const Pen&) = default;
};

struct ShownCell {
  char32_t glyph = U'\uFFFD';
  Pen pen{kColourUnset, kColourUnset};
  friend bool operator==(const ShownCell&, const ShownCell&) = default;
};

enum class CursorLook { kUnknown, kBlock, kUnderline };

struct TerminalScreen {
  ShownCell cells[kScreenCells];
  Pen pen;
  int row = 0, col = 0;
  bool position_known = false;
  bool wrap_pending = false;  // the last column was written; the cursor waits there
  bool cursor_visible = true;
  CursorLook cursor_look = CursorLook::kUnknown;
  std::vector<std::string> faults;

  const ShownCell& at(int r, int c) const { return cells[r * kScreenCols + c]; }
  // Takes renderer output; a sequence may not be split across calls.
  void feed(const std::string& bytes);
};

// What a terminal should show for `cells` and `cursor` through a renderer of `style`:
// each cell's glyph in the rendition attribute_sequence gives its attribute, and the
// cursor where it is visible.
TerminalScreen expected_screen(const Cell* cells, const CursorView& cursor, const RenderStyle& style);

// The first difference between what `shown` shows and what `wanted` says, as a sentence,
// or "" when they show the same: cells, cursor visibility, and for a visible cursor its
// place and look. Faults of `shown` count as a difference.
std::string screen_difference(const TerminalScreen& shown, const TerminalScreen& wanted);

std::ostream& operator<<(std::ostream& os, const ShownCell& cell);

}  // namespace kelmor
