// Text conversion, escaping, folding and fitting; see text_values.h.
#include "exchange/text_values.h"

#include "platform/cp437.h"

namespace kelmor {

namespace {

// Converts text between CP437 and UTF-8 and shapes it for content lines and fixed record lines. A
// value is escaped first and the finished line folded afterwards; the other way round, escaping
// would destroy the line ends that folding inserts. fit_lines measures in bytes, which equal
// characters only in CP437 text, so conversion comes before fitting.
constexpr size_t kFoldOctets = 75;

// The length of the UTF-8 sequence that starts with `lead`; 0 when it is no lead byte.
size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  // C0 and C1 could only encode values below 0x80, which belong in one byte, so they are no lead
  // bytes.
  if ((lead & 0xE0) == 0xC0) return lead >= 0xC2 ? 2 : 0;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return lead <= 0xF4 ? 4 : 0;
  return 0;
}

// Decodes one character at `at`; false for a broken sequence (then one byte is consumed).
bool decode_utf8(std::string_view s, size_t& at, char32_t& cp) {
  const unsigned char lead = static_cast<unsigned char>(s[at]);
  const size_t n = sequence_length(lead);
  if (n == 0 || at + n > s.size()) {
    ++at;
    return false;
  }
  if (n == 1) {
    cp = lead;
    ++at;
    return true;
  }
  // The shift leaves the lead's own value bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
  // E2 82 AC runs through 0x2 and 0x82 to 0x20AC.
  char32_t value = lead & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) {
    const unsigned char c = static_cast<unsigned char>(s[at + k]);
    if ((c & 0xC0) != 0x80) {
      ++at;
      return false;
    }
    value = (value << 6) | (c & 0x3F);
  }
  // Smallest value allowed for each length, so a longer spelling of a small value is refused: E0
  // 80 AF decodes to 0x2F, below 0x800.
  static constexpr char32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kSmallest[n] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    ++at;
    return false;
  }
  at += n;
  cp = value;
  return true;
}

}  // namespace

std::string record_text_to_utf8(std::string_view cp437) { return cp437_to_utf8(cp437); }

Cp437Text utf8_to_record_text(std::string_view utf8) {
  Cp437Text out;
  out.bytes.reserve(utf8.size());
  size_t at = 0;
  while (at < utf8.size()) {
    char32_t cp = 0;
    int byte = -1;
    // A broken sequence leaves `byte` at -1 and moves on one byte, so E2 82 at the end of the text
    // gives two "?" and counts as two.
    if (decode_utf8(utf8, at, cp)) byte = cp == U'\t' ? ' ' : cp437_byte_of_glyph(cp);
    if (byte < 0) {
      out.bytes += '?';
      ++out.replaced;
    } else {
      out.bytes += static_cast<char>(byte);
    }
  }
  return out;
}

std::string escape_text_value(std::string_view utf8, bool escape_semicolon) {
  std::string out;
  out.reserve(utf8.size() + 8);
  for (char c : utf8) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case ';': out += escape_semicolon ? "\\;" : ";"; break;
      case ',': out += "\\,"; break;
      case '\n': out += "\\n"; break;
      case '\r': break;  // a line end is the newline alone
      default: out += c;
    }
  }
  return out;
}

void append_folded_line(std::string& out, std::string_view line) {
  // Format note: the first line holds 75 octets, each continuation a blank and 74.
  size_t room = kFoldOctets;
  size_t at = 0;
  while (line.size() - at > room) {
    // The loop condition guarantees that line[cut] exists. If it is a continuation byte, the cut
    // moves back to the lead: after 74 ASCII bytes, a two-byte character moves the cut from 75 to
    // 74.
    size_t cut = at + room;
    while (cut > at && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    if (cut == at) cut = at + room;  // no lead byte in reach: the text was not UTF-8
    out.append(line.substr(at, cut - at));
    out += "\r\n ";
    at = cut;
    room = kFoldOctets - 1;
  }
  out.append(line.substr(at));
  out += "\r\n";
}

void append_unfolded_line(std::string& out, std::string_view line) {
  out.append(line);
  out += "\r\n";
}

std::string_view trim_right(std::string_view text) {
  size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  return text.substr(0, n);
}

FittedLines fit_lines(const std::vector<std::string>& paragraphs, size_t width, size_t max_lines) {
  FittedLines out;
  for (const std::string& paragraph : paragraphs) {
    std::string_view rest = trim_right(paragraph);
    if (rest.size() <= width) {
      out.lines.emplace_back(rest);
      continue;
    }
    out.wrapped = true;
    while (rest.size() > width) {
      // The search includes the position just past the slot, so a word that fills the line stays
      // whole: "abcde fgh" at width 5 is cut at 5. The width must be at least 1, or the loop would
      // stop advancing.
      size_t cut = rest.rfind(' ', width);
      size_t next = cut + 1;
      if (cut == std::string_view::npos || trim_right(rest.substr(0, cut)).empty()) {
        cut = width;  // one word longer than a line
        next = width;
      }
      out.lines.emplace_back(trim_right(rest.substr(0, cut)));
      rest = rest.substr(next);
      while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    }
    if (!rest.empty()) out.lines.emplace_back(rest);
  }
  while (!out.lines.empty() && out.lines.back().empty()) out.lines.pop_back();
  // Trailing empty lines are already gone, so `cut` is set only when real text is lost.
  if (out.lines.size() > max_lines) {
    out.lines.resize(max_lines);
    out.cut = true;
  }
  return out;
}

std::string join_texts(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) out.append(separator);
    out.append(parts[k]);
  }
  return out;
}

// A text ending in a newline yields a last empty line, and an empty text yields one empty line, so
// the result is never empty.
std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> out;
  size_t at = 0;
  while (true) {
    const size_t nl = text.find('\n', at);
    std::string_view line = text.substr(at, nl == std::string_view::npos ? std::string_view::npos : nl - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.emplace_back(line);
    if (nl == std::string_view::npos) break;
    at = nl + 1;
  }
  return out;
}

}  // namespace kelmor
