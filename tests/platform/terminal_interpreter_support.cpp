// The test-side terminal; see terminal_interpreter.h. Its rules follow what xterm, VTE,
// tmux and the Linux console agree on; where they differ (a move from the deferred wrap,
// text past column 80 on a terminal wider than 80), the sequence is a fault.
#include "tests/platform/terminal_interpreter.h"

#include <sstream>

#include "platform/cp437.h"

namespace kelmor {
namespace {

// Plays renderer output into a TerminalScreen and compares it with the screen that some cells and
// a cursor call for. feed cuts the bytes into CSI sequences, which apply_csi carries out, and
// UTF-8 glyphs, which put_glyph writes at the cursor in the current pen. The handlers share the
// screen's pen, cursor place and pending wrap, and what they refuse is appended to faults without
// being carried out. expected_screen gets its renditions by feeding attribute_sequence through the
// same interpreter, so both sides of screen_difference describe colours and flags in the same
// terms.
struct Csi {
  bool private_mark = false;  // '?' first
  std::vector<int> params;    // -1 for an empty parameter
  std::string intermediates;
  char final_byte = 0;
};

// Gives `absent` both for a parameter that is missing and for one left empty: "ESC[;5H" parses to
// {-1, 5}, so its row becomes the caller's 1. An explicit 0 stays 0.
int param(const Csi& c, size_t i, int absent) {
  return i < c.params.size() && c.params[i] >= 0 ? c.params[i] : absent;
}

void fault(TerminalScreen& t, const std::string& what) { t.faults.push_back(what); }

// The renditions the renderer switches on and off, with their codes.
struct FlagCodes {
  int on, off;
  bool Pen::*flag;
};
constexpr FlagCodes kFlagCodes[] = {
    {1, 22, &Pen::bold}, {4, 24, &Pen::underline}, {5, 25, &Pen::blink}, {7, 27, &Pen::reverse}, {8, 28, &Pen::hidden},
};

// Codes act from left to right on the one pen, so 0;97;44 first resets and then sets foreground 15
// and background 4. An unknown code is noted and the rest still apply.
void apply_sgr(TerminalScreen& t, const Csi& c) {
  std::vector<int> codes = c.params;
  // "ESC[m" without parameters means the same as "ESC[0m".
  if (codes.empty()) codes.push_back(0);
  for (int code : codes) {
    Pen& p = t.pen;
    bool known = true;
    // An empty parameter arrives as -1 and resets too.
    if (code <= 0) {
      p = Pen{};
    } else if (code >= 30 && code <= 37) {
      p.fg = code - 30;
    } else if (code >= 90 && code <= 97) {
      p.fg = code - 90 + 8;
    } else if (code >= 40 && code <= 47) {
      p.bg = code - 40;
    } else {
      known = false;
      for (const FlagCodes& f : kFlagCodes) {
        if (code == f.on || code == f.off) {
          // The member pointer picks the Pen flag; the on code makes the comparison true and the
          // off code makes it false.
          p.*f.flag = code == f.on;
          known = true;
        }
      }
    }
    if (!known) fault(t, "SGR " + std::to_string(code) + " is not one the renderer uses");
  }
}

// CUU, CUD, CUF, CUB: only from a known place, never from the deferred wrap (terminals
// disagree where that leaves the cursor), and never against an edge.
void move_relative(TerminalScreen& t, int rows, int cols) {
  if (!t.position_known || t.wrap_pending) {
    fault(t, "a relative move from an unknown place");
    return;
  }
  // Both coordinates are checked before either is stored, so a refused move leaves the cursor
  // where it was. From row 0, "ESC[2A" gives -2 and is noted.
  int r = t.row + rows, c = t.col + cols;
  if (r < 0 || r >= kScreenRows || c < 0 || c >= kScreenCols) {
    fault(t, "a relative move off the screen");
    return;
  }
  t.row = r;
  t.col = c;
}

void apply_csi(TerminalScreen& t, const Csi& c) {
  const std::string mark = c.private_mark ? "?" : "";
  // Private sequences are settled here first, so that a '?' sequence can't be taken for the plain
  // one with the same final byte.
  if (c.private_mark) {
    const int n = param(c, 0, -1);
    if (c.final_byte == 'h' && n == 25 && c.params.size() == 1) {
      t.cursor_visible = true;
    } else if (c.final_byte == 'l' && n == 25 && c.params.size() == 1) {
      t.cursor_visible = false;
    } else if (c.final_byte == 'c' && (n == 6 || n == 2) && c.params.size() == 1) {
      t.cursor_look = n == 6 ? CursorLook::kBlock : CursorLook::kUnderline;  // the Linux console's shapes
    } else {
      fault(t, "unknown private sequence ?" + std::to_string(n) + c.final_byte);
    }
    return;
  }
  if (c.intermediates == " " && c.final_byte == 'q') {
    // A missing number counts as 0, which is noted like any value other than 2 and 4.
    const int n = param(c, 0, 0);
    if (n == 2 || n == 4) {
      t.cursor_look = n == 2 ? CursorLook::kBlock : CursorLook::kUnderline;
    } else {
      fault(t, "DECSCUSR " + std::to_string(n) + " is not one the renderer uses");
    }
    return;
  }
  if (!c.intermediates.empty()) {
    fault(t, "unknown sequence with intermediates");
    return;
  }
  switch (c.final_byte) {
    case 'H': {
      // CUP counts from 1 and the screen from 0: "ESC[3;5H" lands on row 2, column 4.
      const int r = param(c, 0, 1), col = param(c, 1, 1);
      if (c.params.size() > 2 || r < 1 || r > kScreenRows || col < 1 || col > kScreenCols) {
        fault(t, "CUP off the screen");
        return;
      }
      t.row = r - 1;
      t.col = col - 1;
      // CUP is the one sequence that makes the place known and ends a pending wrap, so it has to
      // come before the first glyph and after one in the last column.
      t.position_known = true;
      t.wrap_pending = false;
      return;
    }
    case 'A':
      return move_relative(t, -param(c, 0, 1), 0);
    case 'B':
      return move_relative(t, param(c, 0, 1), 0);
    case 'C':
      return move_relative(t, 0, param(c, 0, 1));
    case 'D':
      return move_relative(t, 0, -param(c, 0, 1));
    case 'm':
      return apply_sgr(t, c);
    case 'J':
      // A missing parameter means 0, erase from the cursor down, and is refused. ED 2 changes
      // cells only: the cursor, its pending wrap and the pen stay as they are.
      if (param(c, 0, 0) != 2) {
        fault(t, "only ED 2 is expected");
        return;
      }
      // Erased cells take the background in force (bce), as xterm, VTE, tmux and the
      // Linux console do; the renderer erases after SGR 0 only.
      for (ShownCell& cell : t.cells) cell = ShownCell{U' ', Pen{kColourDefault, t.pen.bg}};
      return;
    default:
      fault(t, std::string("unknown sequence ") + c.final_byte);
  }
}

// Each check returns before anything is written, so a refused glyph changes neither a cell nor the
// cursor.
void put_glyph(TerminalScreen& t, char32_t cp) {
  if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F)) {
    std::ostringstream s;
    s << "control character U+" << std::hex << static_cast<uint32_t>(cp) << " sent as text";
    fault(t, s.str());
    return;
  }
  if (!t.position_known) {
    fault(t, "text before the place is known");
    return;
  }
  if (t.wrap_pending) {
    // On an 80-column terminal this wraps (and may scroll); on a wider one it does not.
    fault(t, "text past the last column");
    return;
  }
  t.cells[t.row * kScreenCols + t.col] = ShownCell{cp, t.pen};
  // After a glyph in column 79 the cursor stays there with the wrap pending, which keeps col a
  // valid index.
  if (t.col == kScreenCols - 1) {
    t.wrap_pending = true;
  } else {
    ++t.col;
  }
}

}  // namespace

void TerminalScreen::feed(const std::string& bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (b == 0x1B) {
      if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
        fault(*this, "ESC that does not start a CSI sequence");
        // Only the ESC is skipped; the byte after it is then read as ordinary text and may cause a
        // fault of its own.
        ++i;
        continue;
      }
      i += 2;
      Csi c;
      if (i < bytes.size() && bytes[i] == '?') {
        c.private_mark = true;
        ++i;
      }
      // -1 marks a parameter with no digits yet, and `any` tells no parameters from one empty one.
      // "5;" gives {5, -1}, while "ESC[m" leaves params empty.
      int value = -1;
      bool any = false;
      while (i < bytes.size() && ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';')) {
        any = true;
        if (bytes[i] == ';') {
          c.params.push_back(value);
          value = -1;
        } else {
          // The first digit replaces the -1 instead of being added to it: "25" goes from -1 to 2
          // to 25.
          value = (value < 0 ? 0 : value * 10) + (bytes[i] - '0');
        }
        ++i;
      }
      if (any) c.params.push_back(value);
      while (i < bytes.size() && bytes[i] >= 0x20 && bytes[i] <= 0x2F) c.intermediates += bytes[i++];
      if (i >= bytes.size() || bytes[i] < 0x40 || bytes[i] > 0x7E) {
        // With no final byte there is no telling where the sequence ends, so the rest of this
        // call's bytes are dropped.
        fault(*this, "a CSI sequence without its final byte");
        return;
      }
      c.final_byte = bytes[i++];
      apply_csi(*this, c);
      continue;
    }
    // UTF-8: the renderer sends every glyph as its code point.
    const int len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    // Zero stands for a byte that can't start a character; the second test keeps the loop below
    // from reading past the end of a character cut short.
    if (len == 0 || i + len > bytes.size()) {
      fault(*this, "a byte that is not UTF-8");
      ++i;
      continue;
    }
    // The shift leaves the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for lengths 2, 3 and
    // 4. E2 95 94 gives 2, then 0x95, then 0x2554.
    char32_t cp = len == 1 ? b : b & (0x7F >> len);
    for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
    put_glyph(*this, cp);
    i += len;
  }
}

TerminalScreen expected_screen(const Cell* cells, const CursorView& cursor, const RenderStyle& style) {
  // Each attribute is interpreted once and looked up per cell. A new terminal for each one keeps a
  // rendition from carrying over into the next.
  Pen pens[256];
  for (int a = 0; a < 256; ++a) {
    TerminalScreen t;
    t.feed(attribute_sequence(static_cast<uint8_t>(a), style));
    pens[a] = t.pen;
  }
  TerminalScreen want;
  for (int i = 0; i < kScreenCells; ++i) want.cells[i] = ShownCell{cp437_to_unicode(cells[i].ch), pens[cells[i].attr]};
  // A cursor outside the screen counts as hidden, so its row and column never reach the
  // comparison.
  want.cursor_visible = !(cursor.shape & kCursorHidden) && cursor.row >= 0 && cursor.row < kScreenRows &&
                        cursor.col >= 0 && cursor.col < kScreenCols;
  if (want.cursor_visible) {
    want.row = cursor.row;
    want.col = cursor.col;
    want.position_known = true;
    want.cursor_look = is_block_cursor(cursor.shape) ? CursorLook::kBlock : CursorLook::kUnderline;
  }
  return want;
}

std::ostream& operator<<(std::ostream& os, const ShownCell& cell) {
  std::string glyph;
  append_utf8(glyph, cell.glyph);
  const Pen& p = cell.pen;
  os << "'" << glyph << "' fg " << p.fg << " bg " << p.bg;
  if (p.bold) os << " bold";
  if (p.underline) os << " underline";
  if (p.blink) os << " blink";
  if (p.reverse) os << " reverse";
  if (p.hidden) os << " hidden";
  return os;
}

std::string screen_difference(const TerminalScreen& shown, const TerminalScreen& wanted) {
  std::ostringstream s;
  // Faults come first because a refused sequence leaves the picture short of what was sent, and a
  // cell difference would then hide the cause.
  if (!shown.faults.empty()) {
    s << shown.faults.size() << " faults, the first: " << shown.faults.front();
    return s.str();
  }
  for (int i = 0; i < kScreenCells; ++i) {
    // Cells are compared in row order, so index 85 is reported as row 1 column 5. A cell never
    // drawn has colours of -2 and differs from any that expected_screen gives.
    if (!(shown.cells[i] == wanted.cells[i])) {
      s << "row " << i / kScreenCols << " column " << i % kScreenCols << " shows " << shown.cells[i] << ", wanted "
        << wanted.cells[i];
      return s.str();
    }
  }
  if (shown.cursor_visible != wanted.cursor_visible) {
    return wanted.cursor_visible ? "the cursor is hidden, wanted visible" : "the cursor is visible, wanted hidden";
  }
  if (wanted.cursor_visible) {
    // A visible cursor at the last column may sit in the deferred wrap; its place is the same.
    if (!shown.position_known || shown.row != wanted.row || shown.col != wanted.col) {
      s << "the cursor is at row " << shown.row << " column " << shown.col << ", wanted row " << wanted.row
        << " column " << wanted.col;
      return s.str();
    }
    if (shown.cursor_look != wanted.cursor_look) return "the cursor has another shape";
  }
  return "";
}

}  // namespace kelmor
