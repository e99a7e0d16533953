// The test-side terminal the renderer's tests read screens through: that it keeps what
// the sequences say, and that it notices what a terminal would show differently or
// what terminals disagree on, so a screen comparison through it can fail.
#include "tests/platform/terminal_interpreter.h"

#include <gtest/gtest.h>

#include <string>

namespace kelmor {
namespace {

TEST(TerminalInterpreter, KeepsGlyphsWithTheRenditionInForceWherePlaced) {
  TerminalScreen t;
  t.feed("\x1b[0m\x1b[2J\x1b[3;5H\x1b[0;97;44mA\xe2\x95\x94\x1b[30;47;5m\x1b[1DB\x1b[2B\x1b[C\x1b[22;25;1mC");
  EXPECT_TRUE(t.faults.empty()) << t.faults.front();
  EXPECT_EQ(t.at(2, 4), (ShownCell{U'A', Pen{15, 4}}));
  EXPECT_EQ(t.at(2, 5), (ShownCell{U'B', Pen{0, 7, false, false, true}})) << "CUB 1 came back over the corner";
  EXPECT_EQ(t.at(4, 7), (ShownCell{U'C', Pen{0, 7, true}}));
  EXPECT_EQ(t.at(0, 0), (ShownCell{U' ', Pen{kColourDefault, kColourDefault}})) << "erased";
  EXPECT_EQ(t.row, 4);
  EXPECT_EQ(t.col, 8);
}

TEST(TerminalInterpreter, NotesWhatTheRendererMustNeverSend) {
  struct Case {
    const char* bytes;
    const char* what;
  };
  const Case cases[] = {
      {"A", "text before any placing"},
      {"\x1b[1;1HA\rB", "a control byte as text"},
      {"\x1b[1;80HAB", "text past the last column"},
      {"\x1b[1;80HA\x1b[D", "a relative move from the deferred wrap"},
      {"\x1b[C", "a relative move before any placing"},
      {"\x1b[1;1H\x1b[2A", "a move off the screen"},
      {"\x1b[26;1H", "CUP below the screen"},
      {"\x1b[1;1H\x1b[3b", "REP, which not every terminal knows"},
      {"\x1b[38;5;9m", "an SGR the renderer does not use"},
      {"\x1b" "7", "an ESC that starts no CSI sequence"},
      {"\x1b[1;1H\xff", "a byte that is not UTF-8"},
  };
  for (const Case& c : cases) {
    TerminalScreen t;
    t.feed(c.bytes);
    EXPECT_FALSE(t.faults.empty()) << c.what;
  }
}

TEST(TerminalInterpreter, ComparesCellsAndTheVisibleCursorWithWhatTheCellsAsk) {
  Cell cells[kScreenCells];
  cells[85] = Cell{'K', 0x1F};
  const RenderStyle style;
  const CursorView cursor{1, 5, 0x0607};
  ScreenRenderer renderer(style);
  std::string out;
  renderer.render(cells, cursor, out);
  TerminalScreen t;
  t.feed(out);
  EXPECT_EQ(screen_difference(t, expected_screen(cells, cursor, style)), "");

  // The same picture with the cursor elsewhere, hidden, or another shape.
  EXPECT_NE(screen_difference(t, expected_screen(cells, CursorView{1, 6, 0x0607}, style)), "");
  EXPECT_NE(screen_difference(t, expected_screen(cells, CursorView{1, 5, kCursorHidden}, style)), "");
  EXPECT_NE(screen_difference(t, expected_screen(cells, CursorView{1, 5, 0x0107}, style)), "");
  // A cell in another colour, and one that was never drawn.
  cells[85].attr = 0x1E;
  EXPECT_EQ(screen_difference(t, expected_screen(cells, cursor, style)).rfind("row 1 column 5 shows 'K'", 0), 0u);
  TerminalScreen fresh;
  EXPECT_NE(screen_difference(fresh, expected_screen(cells, CursorView{0, 0, kCursorHidden}, style)), "");
}

TEST(TerminalInterpreter, ReadsEveryAttributeOfEveryColourModeBackAsItsOwnRendition) {
  // Different attributes that a terminal shows differently must stay apart, so that a
  // renderer sending the wrong one is caught.
  for (int colours : {16, 8}) {
    const RenderStyle style{colours, false};
    Cell cells[kScreenCells];
    for (int a = 0; a < 256; ++a) cells[a] = Cell{'x', static_cast<uint8_t>(a)};
    const TerminalScreen want = expected_screen(cells, CursorView{}, style);
    for (int a = 0; a < 256; ++a) {
      for (int b = a + 1; b < 256; ++b) {
        ASSERT_NE(want.cells[a], want.cells[b]) << colours << " colours: " << a << " and " << b;
      }
    }
  }
}

}  // namespace
}  // namespace kelmor
