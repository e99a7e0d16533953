// Text between KELMOR's fixed CP437 slots and the UTF-8 values of iCalendar and vCard:
// conversion both ways through the screen's table, value escaping, content-line folding
// and the fitting of long text into a record's lines. Writing only: parsing belongs to
// libical and belcard.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kelmor {

// CP437 bytes to UTF-8 through the screen's table: 01h-1Fh are glyphs, never controls.
std::string record_text_to_utf8(std::string_view cp437);

// UTF-8 to CP437. A character the table cannot hold (a control, anything off the table,
// a broken UTF-8 sequence) becomes "?" and is counted; a tab becomes a blank.
struct Cp437Text {
  std::string bytes;
  int replaced = 0;
};
Cp437Text utf8_to_record_text(std::string_view utf8);

// TEXT escaping of RFC 5545 and of the components of a compound vCard value: backslash,
// semicolon, comma and newline. A plain vCard text (FN, NOTE) must not escape the
// semicolon: RFC 6350 has no "\;" there, and belcard refuses it.
std::string escape_text_value(std::string_view utf8, bool escape_semicolon = true);

// One content line ("NAME;PARAMS:value" without its line end) appended with CRLF and
// folded at 75 octets; a fold never splits a UTF-8 sequence.
void append_folded_line(std::string& out, std::string_view line);
// The same line unfolded (vCard: abook 0.6 drops continuation lines).
void append_unfolded_line(std::string& out, std::string_view line);

// Trailing blanks cut.
std::string_view trim_right(std::string_view text);

// Lines of text put into `max_lines` slots of `width` characters: each paragraph on
// lines of its own, a paragraph longer than a slot wrapped at blanks (a word longer than
// a slot is split), trailing empty lines dropped, and what is still beyond the last slot
// cut.
struct FittedLines {
  std::vector<std::string> lines;
  bool wrapped = false;
  bool cut = false;
};
FittedLines fit_lines(const std::vector<std::string>& paragraphs, size_t width, size_t max_lines);

// The parts with the separator between them.
std::string join_texts(const std::vector<std::string>& parts, std::string_view separator);

// Splits at LF, dropping a CR before it.
std::vector<std::string> split_lines(std::string_view text);

}  // namespace kelmor
