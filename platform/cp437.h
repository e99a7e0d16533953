// Code page 437 <-> Unicode, for showing cells and for reading typed characters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kelmor {

// The display glyph of a CP437 byte; never a control code point.
char32_t cp437_to_unicode(uint8_t byte);
// The CP437 byte of a typed code point: ASCII as itself, others by the table; -1 when none.
int unicode_to_cp437(char32_t cp);
void append_utf8(std::string& out, char32_t cp);
std::string cp437_to_utf8(std::string_view bytes);
// The byte whose display glyph is `cp`, for text that comes back from outside (an
// exported file read in again): the glyphs of 01h-1Fh and 7Fh give those bytes, U+0020
// gives 20h (never 00h), and a control code point or anything else off the table -1.
int cp437_byte_of_glyph(char32_t cp);

}  // namespace kelmor
