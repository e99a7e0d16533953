// The CP437 table both ways: every byte's glyph reads back as that byte, so text that
// leaves as UTF-8 comes back unchanged; control code points never map to a byte.
#include "platform/cp437.h"

#include <gtest/gtest.h>

namespace kelmor {
namespace {

TEST(Cp437, EveryGlyphReadsBackAsItsByte) {
  for (int b = 1; b < 256; ++b) {
    const char32_t glyph = cp437_to_unicode(static_cast<uint8_t>(b));
    EXPECT_GE(glyph, 0x20u) << b;
    EXPECT_EQ(cp437_byte_of_glyph(glyph), b) << std::hex << b;
  }
  // 00h shows as a blank, and a blank comes back as 20h.
  EXPECT_EQ(cp437_to_unicode(0), U' ');
  EXPECT_EQ(cp437_byte_of_glyph(U' '), 0x20);
}

TEST(Cp437, ControlsAndForeignCharactersHaveNoByte) {
  for (char32_t cp : {U'\0', U'\t', U'\n', U'\x1f', U'\x7f', U'\x85', U'€', U'中', U'\U0001F600'})
    EXPECT_EQ(cp437_byte_of_glyph(cp), -1) << static_cast<uint32_t>(cp);
  // The glyphs of the low bytes, as the screen shows them.
  EXPECT_EQ(cp437_byte_of_glyph(U'☺'), 0x01);
  EXPECT_EQ(cp437_byte_of_glyph(U'⌂'), 0x7F);
  EXPECT_EQ(cp437_byte_of_glyph(U'é'), 0x82);
  EXPECT_EQ(cp437_byte_of_glyph(U'\u00a0'), 0xFF);
}

}  // namespace
}  // namespace kelmor
