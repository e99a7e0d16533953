// One line of a state file holding any text: backslash, CR, LF and tab written as
// "\\", "\r", "\n" and "\t", so that a key or a file name never breaks the line.
#pragma once

#include <string>
#include <string_view>

namespace kelmor {

std::string escape_line_text(std::string_view text);
// False for a backslash followed by anything else.
bool unescape_line_text(std::string_view text, std::string& out);

}  // namespace kelmor
