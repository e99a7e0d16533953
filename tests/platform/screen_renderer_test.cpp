// The screen renderer: what a terminal shows after small changes (read back through the
// test-side terminal) and the bytes they take at most, nothing for no change, colour and
// cursor sequences, and no cell byte ever reaching the terminal as a control code.
#include "platform/screen_renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp437.h"
#include "tests/platform/terminal_interpreter.h"

namespace kelmor {
namespace {

struct Screen {
  Cell cells[kScreenCells];
  Cell& at(int row, int col) { return cells[row * kScreenCols + col]; }
};

std::string render(ScreenRenderer& r, Screen& s, CursorView cursor = {}) {
  std::string out;
  r.render(s.cells, cursor, out);
  return out;
}

// A renderer with the terminal it draws on. The bounds below are the bytes the first
// renderer of this project sent for the same change, which named every colour in full
// and placed every run with CUP.
struct Drawn {
  explicit Drawn(RenderStyle s = {}) : style(s), renderer(s) {}
  std::string render(Screen& s, CursorView c = {}) {
    cursor = c;
    std::string out;
    renderer.render(s.cells, c, out);
    terminal.feed(out);
    return out;
  }
  // "" when the terminal shows what the cells and the last cursor ask for.
  std::string difference(const Screen& s) const {
    return screen_difference(terminal, expected_screen(s.cells, cursor, style));
  }
  RenderStyle style;
  ScreenRenderer renderer;
  TerminalScreen terminal;
  CursorView cursor;
};

TEST(ScreenRenderer, UnchangedScreenSendsNothing) {
  ScreenRenderer r;
  Screen s;
  EXPECT_FALSE(render(r, s).empty());
  EXPECT_EQ(render(r, s), "");
  EXPECT_EQ(render(r, s, CursorView{5, 5, 0x0607}), "\x1b[4 q\x1b[6;6H\x1b[?25h");
  EXPECT_EQ(render(r, s, CursorView{5, 5, 0x0607}), "");
}

TEST(ScreenRenderer, OneCellChangeSendsItsPlaceAndGlyphOnly) {
  Drawn d;
  Screen s;
  d.render(s);
  s.at(10, 20).ch = 'X';
  EXPECT_EQ(d.render(s), "\x1b[11;21HX");  // 9 bytes: the attribute is the one last sent
  s.at(10, 20).attr = 0x1F;
  EXPECT_LE(d.render(s).size(), std::string("\x1b[11;21H\x1b[0;97;44mX").size());
  EXPECT_EQ(d.difference(s), "");
  s.at(0, 0).ch = 0xC9;  // a box corner goes as UTF-8, attribute 07h again
  EXPECT_LE(d.render(s).size(), std::string("\x1b[1;1H\x1b[0;37;40m\xe2\x95\x94").size());
  EXPECT_EQ(d.difference(s), "");
}

TEST(ScreenRenderer, OneRowChangeIsOneRun) {
  Drawn d;
  Screen s;
  d.render(s);
  for (int c = 0; c < kScreenCols; ++c) s.at(5, c).ch = static_cast<uint8_t>('A' + c % 26);
  std::string out = d.render(s);
  EXPECT_LE(out.size(), 6u + 80u);  // one place and the 80 glyphs
  EXPECT_EQ(d.difference(s), "");
}

TEST(ScreenRenderer, NearbyChangesShareOneRunAndDistantOnesDoNot) {
  Drawn d;
  Screen s;
  d.render(s);
  s.at(0, 10).ch = 'a';
  s.at(0, 13).ch = 'b';  // gap of two unchanged cells: resent rather than a new position
  EXPECT_EQ(d.render(s), "\x1b[1;11Ha  b");
  s.at(0, 10).ch = 'c';
  s.at(0, 20).ch = 'd';
  EXPECT_LE(d.render(s).size(), std::string("\x1b[1;11Hc\x1b[1;21Hd").size());
  EXPECT_EQ(d.difference(s), "");
}

TEST(ScreenRenderer, PositionIsResentAfterTheLastColumn) {
  // The terminal defers the wrap after column 80, so the next cell must be placed; the
  // test-side terminal takes text or a relative move from there as a fault.
  Drawn d;
  Screen s;
  d.render(s);
  s.at(0, 79).ch = 'X';
  s.at(1, 0).ch = 'Y';
  EXPECT_LE(d.render(s).size(), std::string("\x1b[1;80HX\x1b[2;1HY").size());
  EXPECT_EQ(d.difference(s), "");
}

TEST(ScreenRenderer, InvalidateRedrawsEverythingAfterClearing) {
  Drawn d;
  Screen s;
  d.render(s);
  // What the terminal showed meanwhile is unknown.
  d.terminal.feed("\x1b[0;31;42m\x1b[5;5HJUNK\x1b[?25h");
  d.renderer.invalidate();
  std::string out = d.render(s);
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[2J", 0), 0u);
  // At most: clear (8), rows 1-9 placed with 6 bytes and 10-25 with 7, the attribute
  // once (10), 2000 blanks, the cursor hidden again (6).
  EXPECT_LE(out.size(), 8 + 9 * 6 + 16 * 7 + 10 + 2000 + 6u);
  EXPECT_EQ(d.difference(s), "");
}

TEST(ScreenRenderer, AttributesBecomeSgrByColourCount) {
  struct Row {
    uint8_t attr;
    int colours;
    const char* want;
  };
  const Row rows[] = {
      {0x07, 16, "\x1b[0;37;40m"},    {0x1F, 16, "\x1b[0;97;44m"},   {0x4E, 16, "\x1b[0;93;41m"},
      {0x81, 16, "\x1b[0;34;40;5m"},  {0x70, 16, "\x1b[0;30;47m"},   {0x36, 16, "\x1b[0;33;46m"},
      {0x1F, 8, "\x1b[0;1;37;44m"},   {0x08, 8, "\x1b[0;1;30;40m"},  {0x9C, 8, "\x1b[0;1;31;44;5m"},
      {0x07, 0, "\x1b[0m"},           {0x70, 0, "\x1b[0;7m"},        {0x0F, 0, "\x1b[0;1m"},
      {0x01, 0, "\x1b[0;4m"},         {0x87, 0, "\x1b[0;5m"},        {0x00, 0, "\x1b[0;8m"},
  };
  for (const Row& row : rows) {
    RenderStyle style;
    style.colours = row.colours;
    EXPECT_EQ(attribute_sequence(row.attr, style), row.want)
        << "attribute " << int(row.attr) << " with " << row.colours << " colours";
  }
}

TEST(ScreenRenderer, CursorShapesAndVisibility) {
  EXPECT_FALSE(is_block_cursor(0x0607));
  EXPECT_FALSE(is_block_cursor(0x0B0C));
  EXPECT_TRUE(is_block_cursor(0x0107));
  EXPECT_TRUE(is_block_cursor(0x010C));
  Drawn d;
  Screen s;
  d.render(s);
  EXPECT_EQ(d.render(s, {3, 4, 0x0607}), "\x1b[4 q\x1b[4;5H\x1b[?25h");
  EXPECT_EQ(d.render(s, {3, 4, 0x0107}), "\x1b[2 q");
  EXPECT_LE(d.render(s, {3, 6, 0x0107}).size(), std::string("\x1b[4;7H").size());
  EXPECT_EQ(d.difference(s), "") << "the block cursor two cells on";
  EXPECT_EQ(d.render(s, {3, 6, kCursorHidden}), "\x1b[?25l");

  Drawn linux_console({8, true});
  linux_console.render(s);
  EXPECT_LE(linux_console.render(s, {0, 0, 0x0107}).size(), std::string("\x1b[?6c\x1b[1;1H\x1b[?25h").size());
  EXPECT_EQ(linux_console.difference(s), "") << "the Linux console's block cursor at the top left";
  EXPECT_EQ(linux_console.render(s, {0, 0, 0x0607}), "\x1b[?2c");
}

// A colour change names only what differs from the rendition in force, or the whole
// attribute when that is as short. Each row: the bytes of turning one cell from `from`
// to `to` just after it was drawn (a move back of 3 bytes, the change, the glyph).
TEST(ScreenRenderer, AColourChangeSendsOnlyWhatDiffers) {
  struct Row {
    int colours;
    uint8_t from, to;
    size_t bytes;
    const char* what;
  };
  const Row rows[] = {
      {16, 0x1F, 0x1E, 3 + 5 + 1, "the foreground alone: 93"},
      {16, 0x1F, 0x4F, 3 + 5 + 1, "the background alone: 41"},
      {16, 0x1F, 0x9F, 3 + 4 + 1, "blink on: 5"},
      {16, 0x9F, 0x1F, 3 + 5 + 1, "blink off: 25"},
      {16, 0x1F, 0x70, 3 + 8 + 1, "both colours: 30;47"},
      {16, 0x1F, 0x1F, 0, "nothing"},
      {8, 0x1F, 0x17, 3 + 5 + 1, "intensity off: 22"},
      {8, 0x17, 0x1F, 3 + 4 + 1, "intensity on: 1"},
      {0, 0x70, 0x07, 3 + 4 + 1, "reverse off, shorter as SGR 0 than as 27"},
      {0, 0x07, 0x00, 3 + 6 + 1, "hidden on, in full"},
      {0, 0x00, 0x07, 3 + 4 + 1, "hidden off, in full"},
      {0, 0x07, 0x17, 0, "two attributes that look the same"},
  };
  for (const Row& row : rows) {
    Drawn d({row.colours, false});
    Screen s;
    d.render(s);
    s.at(7, 30) = Cell{'X', row.from};
    d.render(s);
    s.at(7, 30).attr = row.to;
    EXPECT_EQ(d.render(s).size(), row.bytes) << row.what;
    EXPECT_EQ(d.difference(s), "") << row.what;
  }
}

// Moves take their shortest form; a gap of a few unchanged cells is sent again instead.
// Each row: the bytes of changing the cell at (row, col) to 'Y' just after drawing an
// 'X' at (5, 40), with every cell in attribute 07h.
TEST(ScreenRenderer, AMoveTakesItsShortestForm) {
  struct Row {
    int row, col;
    size_t bytes;
    const char* what;
  };
  const Row rows[] = {
      {5, 41, 1, "the next cell: no move at all"},
      {5, 43, 3, "two cells on: the two blanks again"},
      {5, 47, 5, "six cells on: CUF 6, \\e[6C"},
      {5, 38, 5, "back three: CUB 3, \\e[3D"},
      {6, 41, 4, "the cell below: CUD, \\e[B"},
      {9, 41, 5, "four rows down: CUD 4, \\e[4B"},
      {6, 36, 8, "one down and five back: \\e[7;37H, no longer than \\e[B\\e[5D"},
      {20, 70, 9, "far away: CUP, \\e[21;71H"},
      {0, 0, 4, "home: \\e[H"},
      {12, 0, 6, "the start of a row: \\e[13H"},
  };
  for (const Row& row : rows) {
    Drawn d;
    Screen s;
    d.render(s);
    s.at(5, 40).ch = 'X';
    d.render(s);
    s.at(row.row, row.col).ch = 'Y';
    EXPECT_EQ(d.render(s).size(), row.bytes) << row.what;
    EXPECT_EQ(d.difference(s), "") << row.what;
  }
}

TEST(ScreenRenderer, AMonochromeRedrawLeavesTheErasedBlanksAlone) {
  Drawn mono({0, false});
  Screen s;
  s.at(3, 3) = Cell{'M', 0x70};
  // Clear, a place, reverse on (\e[7m), the glyph, the cursor hidden.
  EXPECT_EQ(mono.render(s).size(), 8u + 6 + 4 + 1 + 6);
  EXPECT_EQ(mono.difference(s), "");
  // In colour no attribute looks erased: every cell is sent.
  Drawn colour;
  EXPECT_GT(colour.render(s).size(), 2000u);
  EXPECT_EQ(colour.difference(s), "");
}

// Random screens one after another, as a program changes them: scattered cells, runs,
// rows, attribute changes alone, the cursor moving, hiding and changing shape, now and
// then a redraw from scratch. Every picture must be the one the cells ask for.
TEST(ScreenRenderer, EveryPictureOfARandomSequenceIsTheOneItsCellsAskFor) {
  for (int colours : {16, 8, 0}) {
    SCOPED_TRACE(colours);
    Drawn d({colours, colours == 8});
    Screen s;
    uint32_t x = 2026 + colours;
    auto next = [&x](uint32_t n) {
      x = x * 1103515245u + 12345u;
      return (x >> 8) % n;
    };
    const uint8_t attrs[] = {0x07, 0x1F, 0x70, 0x71, 0xF1, 0x4B, 0x1E, 0x9F, 0x00, 0x0F, 0x01, 0x31};
    for (int round = 0; round < 400; ++round) {
      const int kind = static_cast<int>(next(5));
      const int count = kind == 0 ? 1 + static_cast<int>(next(6)) : kind == 1 ? 1 : kind == 2 ? 80 : 3;
      for (int k = 0; k < count; ++k) {
        const int at = static_cast<int>(next(kScreenCells));
        const int length = kind == 1 ? 1 + static_cast<int>(next(30)) : kind == 2 ? 80 : 1;
        const uint8_t attr = attrs[next(sizeof attrs)];
        const uint8_t ch = static_cast<uint8_t>(next(4) == 0 ? ' ' : next(256));
        for (int i = at; i < at + length && i < kScreenCells; ++i) {
          if (kind == 3) s.cells[i].attr = attr;  // attribute only
          else s.cells[i] = Cell{ch, attr};
        }
      }
      if (next(10) == 0) d.renderer.invalidate();
      const uint16_t shapes[] = {0x0607, 0x0107, kCursorHidden};
      const CursorView cursor{static_cast<int>(next(kScreenRows)), static_cast<int>(next(kScreenCols)),
                              shapes[next(3)]};
      d.render(s, cursor);
      ASSERT_EQ(d.difference(s), "") << "round " << round;
    }
  }
}

// Splits renderer output into its own escape sequences and the text between them.
// Fails the test on an ESC that does not start a CSI sequence.
std::u32string text_outside_sequences(const std::string& out) {
  std::u32string text;
  size_t i = 0;
  while (i < out.size()) {
    unsigned char b = out[i];
    if (b == 0x1b) {
      EXPECT_TRUE(i + 1 < out.size() && out[i + 1] == '[') << "bare ESC at " << i;
      i += 2;
      while (i < out.size() && !(out[i] >= 0x40 && out[i] <= 0x7e)) ++i;
      ++i;
      continue;
    }
    int len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    char32_t cp = len == 1 ? b : b & (0x7F >> len);
    for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(out[i + k]) & 0x3F);
    text += cp;
    i += len;
  }
  return text;
}

TEST(ScreenRenderer, NoCellByteEverReachesTheTerminalAsAControlCode) {
  Screen s;
  for (int i = 0; i < kScreenCells; ++i) s.cells[i] = Cell{static_cast<uint8_t>(i), static_cast<uint8_t>(i * 7)};
  for (int colours : {16, 8, 0}) {
    SCOPED_TRACE(colours);
    ScreenRenderer r({colours, false});
    std::string out = render(r, s);
    std::u32string text = text_outside_sequences(out);
    std::u32string want;
    for (const Cell& c : s.cells) want += cp437_to_unicode(c.ch);
    EXPECT_EQ(text, want);  // every cell, in order, as its glyph
    for (char32_t cp : text) {
      EXPECT_FALSE(cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F)) << "control U+" << std::hex << static_cast<uint32_t>(cp);
    }
  }
}

}  // namespace
}  // namespace kelmor
