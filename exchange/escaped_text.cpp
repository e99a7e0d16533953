// Line escaping for the state files; see escaped_text.h.
#include "exchange/escaped_text.h"

namespace kelmor {

// Converts text to a single-line form and back: each special character becomes a backslash pair,
// and the inverse reads the pairs again, so a round trip returns the same text.
std::string escape_line_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out;
}

bool unescape_line_text(std::string_view text, std::string& out) {
  out.clear();
  for (size_t k = 0; k < text.size(); ++k) {
    if (text[k] != '\\') {
      out += text[k];
      continue;
    }
    // Steps onto the character after the backslash; a backslash at the very end has none and
    // fails. On failure out keeps what was decoded so far.
    if (++k == text.size()) return false;
    switch (text[k]) {
      case '\\': out += '\\'; break;
      case 'r': out += '\r'; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      default: return false;
    }
  }
  return true;
}

}  // namespace kelmor
