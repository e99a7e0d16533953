// Text between CP437 slots and UTF-8 values: the table both ways, escaping, folding at
// 75 octets without splitting a character, and fitting text into a record's lines.
#include "exchange/text_values.h"

#include <gtest/gtest.h>

namespace kelmor {
namespace {

TEST(TextValues, RecordTextGoesOutAsGlyphsAndComesBackByteForByte) {
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  const std::string utf8 = record_text_to_utf8(all);
  EXPECT_EQ(utf8.substr(0, 3), "☺");  // 01h is a glyph, never a control
  const Cp437Text back = utf8_to_record_text(utf8);
  EXPECT_EQ(back.bytes, all);
  EXPECT_EQ(back.replaced, 0);
}

TEST(TextValues, CharactersOffTheTableBecomeQuestionMarksAndAreCounted) {
  const Cp437Text t = utf8_to_record_text("a€b\tc\x01" "d\xff\xfe" "中");
  EXPECT_EQ(t.bytes, "a?b c?d???");
  EXPECT_EQ(t.replaced, 5);
}

TEST(TextValues, EscapesTheFourSpecialCharacters) {
  EXPECT_EQ(escape_text_value("a\\b;c,d\ne\r\nf"), "a\\\\b\\;c\\,d\\ne\\nf");
}

TEST(TextValues, FoldsAt75OctetsAndNeverInsideACharacter) {
  std::string out;
  append_folded_line(out, std::string(75, 'x'));
  EXPECT_EQ(out, std::string(75, 'x') + "\r\n");
  out.clear();
  // 74 ASCII then a two-byte character: it cannot be split, so it moves to the next line.
  append_folded_line(out, std::string(74, 'x') + "é" + std::string(80, 'y'));
  EXPECT_EQ(out, std::string(74, 'x') + "\r\n é" + std::string(72, 'y') + "\r\n " + std::string(8, 'y') + "\r\n");
  // Every physical line holds at most 75 octets.
  out.clear();
  std::string long_line;
  for (int k = 0; k < 100; ++k) long_line += "€a";
  append_folded_line(out, long_line);
  size_t at = 0, unfolded = 0;
  while (at < out.size()) {
    const size_t end = out.find("\r\n", at);
    EXPECT_LE(end - at, 75u);
    unfolded += end - at - (at == 0 ? 0 : 1);
    at = end + 2;
  }
  EXPECT_EQ(unfolded, long_line.size());
}

TEST(TextValues, FitsParagraphsIntoLinesWrappingAtBlanksAndCutting) {
  struct Case {
    std::vector<std::string> in;
    size_t width, max;
    std::vector<std::string> lines;
    bool wrapped, cut;
  };
  const Case cases[] = {
      {{"short", "", "kept   "}, 10, 4, {"short", "", "kept"}, false, false},
      {{"", "second"}, 10, 4, {"", "second"}, false, false},  // a leading blank line keeps its place
      {{"one two three four"}, 9, 4, {"one two", "three", "four"}, true, false},
      {{"abcdefghijkl"}, 5, 4, {"abcde", "fghij", "kl"}, true, false},  // one long word is split
      {{"a", "b", "c"}, 5, 2, {"a", "b"}, false, true},
      {{"one two three"}, 7, 1, {"one two"}, true, true},
      {{"x", "", ""}, 5, 1, {"x"}, false, false},  // trailing empty lines carry nothing
  };
  for (const Case& c : cases) {
    const FittedLines f = fit_lines(c.in, c.width, c.max);
    EXPECT_EQ(f.lines, c.lines) << c.in[0];
    EXPECT_EQ(f.wrapped, c.wrapped) << c.in[0];
    EXPECT_EQ(f.cut, c.cut) << c.in[0];
  }
}

}  // namespace
}  // namespace kelmor
