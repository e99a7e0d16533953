// The X-KELMOR property values; see kelmor_properties.h.
#include "exchange/kelmor_properties.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <vector>

#include "calendar/day_number.h"
#include "exchange/text_values.h"

namespace kelmor {

namespace {

// Writes schedule rules and series ties as blank-separated NAME=VALUE text and reads them back
// strictly. The parsers hand each number to one helper, which wants the whole text to be digits
// and the value within a limit, so signs, blanks and trailing characters are refused. A rule is
// gathered in a local and copied out only when complete, so refused text leaves the caller's rule
// as it was.
bool parse_number(std::string_view text, unsigned long max, unsigned long& out) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && out <= max;
}

// Empty parts are kept: two separators in a row give one between them, and an empty text gives a
// single empty part. The callers depend on this to refuse doubled blanks and missing numbers.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> out;
  size_t at = 0;
  while (true) {
    const size_t next = text.find(separator, at);
    out.push_back(text.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at));
    if (next == std::string_view::npos) return out;
    at = next + 1;
  }
}

// Calls `field(name, value)` for each NAME=VALUE of a blank-separated list; false when
// one is malformed or `field` refuses it.
template <typename Field>
bool for_each_field(std::string_view text, Field field) {
  for (std::string_view part : split(text, ' ')) {
    const size_t eq = part.find('=');
    if (eq == std::string_view::npos || !field(part.substr(0, eq), part.substr(eq + 1))) return false;
  }
  return true;
}

// `max` has to fit T, because the cast would drop higher bits silently. Elements before a bad one
// are already written when this returns false.
template <typename T>
bool parse_list(std::string_view text, unsigned long max, T* out, size_t count) {
  const std::vector<std::string_view> parts = split(text, '.');
  if (parts.size() != count) return false;
  for (size_t k = 0; k < count; ++k) {
    unsigned long v;
    if (!parse_number(parts[k], max, v)) return false;
    out[k] = static_cast<T>(v);
  }
  return true;
}

template <typename T>
std::string numbers(const T* values, size_t count) {
  std::vector<std::string> parts;
  for (size_t k = 0; k < count; ++k) parts.push_back(std::to_string(values[k]));
  return join_texts(parts, ".");
}

}  // namespace

// The bare number has at most five digits, so parse_day can tell it from a date by length alone.
std::string format_day(uint16_t d) {
  if (d == 0 || d > kLastDayNumber) return std::to_string(d);
  int month, day, year, weekday;
  day_number_to_date(d, month, day, year, weekday);
  char text[9];
  std::to_chars(text, text + 4, year);
  text[4] = static_cast<char>('0' + month / 10);
  text[5] = static_cast<char>('0' + month % 10);
  text[6] = static_cast<char>('0' + day / 10);
  text[7] = static_cast<char>('0' + day % 10);
  return std::string(text, 8);
}

bool parse_day(std::string_view text, uint16_t& d) {
  unsigned long v;
  if (text.size() == 8) {
    if (!parse_number(text, 99999999, v)) return false;
    // 19940803 gives month 8 (199408 % 100), day 3 and year 1994. A result of 0 means no such
    // date, and `d` has then been overwritten.
    d = date_to_day_number(static_cast<int>(v / 100 % 100), static_cast<int>(v % 100), static_cast<int>(v / 10000));
    return d != 0;
  }
  // The bare form is only for values that are no date: 0 and numbers above kLastDayNumber pass,
  // while 1 to kLastDayNumber must come as eight digits.
  if (!parse_number(text, 65535, v) || (v != 0 && v <= kLastDayNumber)) return false;
  d = static_cast<uint16_t>(v);
  return true;
}

std::string format_kelmor_rule(const KelmorRule& rule) {
  const Schedule& s = rule.schedule;
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "CODE=" + std::to_string(s.frequency) + " START=" + format_day(s.start_day) +
                    " WEEKDAY=" + std::to_string(s.start_weekday) + " END=" + format_day(s.end_day) + " INTERVALS=";
  out += numbers(s.intervals, 4);
  out += " CHAR=";
  // High half first: 0x37 gives "37" and 7 gives "07", always the two digits parse_kelmor_rule
  // asks for.
  out += kHex[rule.frequency_char >> 4];
  out += kHex[rule.frequency_char & 15];
  out += " DATE=";
  out += numbers(rule.date_fields, 4);
  out += " ADDED=" + std::to_string(rule.added);
  return out;
}

bool parse_kelmor_rule(std::string_view text, KelmorRule& out) {
  KelmorRule r;
  int seen = 0;
  const bool ok = for_each_field(text, [&](std::string_view name, std::string_view value) {
    // A name's place here is also its bit in `seen` and its case number below, so the three must
    // change together.
    static constexpr std::string_view kNames[] = {"CODE",      "START", "WEEKDAY", "END",
                                                  "INTERVALS", "CHAR",  "DATE",    "ADDED"};
    const auto known = std::find(std::begin(kNames), std::end(kNames), name);
    if (known == std::end(kNames)) return true;  // a field of a later version
    seen |= 1 << (known - std::begin(kNames));
    switch (known - std::begin(kNames)) {
      case 0: return parse_list(value, 65535, &r.schedule.frequency, 1);
      case 1: return parse_day(value, r.schedule.start_day);
      case 2: return parse_list(value, 255, &r.schedule.start_weekday, 1);
      case 3: return parse_day(value, r.schedule.end_day);
      case 4: return parse_list(value, 65535, r.schedule.intervals, 4);
      case 5: {
        unsigned long v = 0;
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v, 16);
        r.frequency_char = static_cast<uint8_t>(v);
        // Two characters at most make FF, so an accepted value survives the cast above; a refused
        // one only reaches the local rule.
        return value.size() == 2 && ec == std::errc() && end == value.data() + 2;
      }
      case 6: return parse_list(value, 65535, r.date_fields, 4);
      default: return parse_list(value, 255, &r.added, 1);
    }
  });
  // Eight names set bits 1 to 128, which add up to 255, so every field must be present. A repeated
  // name sets its bit again and the later value wins.
  if (!ok || seen != 255) return false;
  out = r;
  return true;
}

std::string format_kelmor_series(std::string_view base_uid, int slot) {
  return "SLOT=" + std::to_string(slot) + " BASE=" + std::string(base_uid);
}

bool parse_kelmor_series(std::string_view text, std::string& base_uid, int& slot) {
  const size_t blank = text.find(' ');
  if (text.substr(0, 5) != "SLOT=" || blank == std::string_view::npos || text.substr(blank + 1, 5) != "BASE=")
    return false;
  unsigned long v;
  // In "SLOT=2 BASE=X" the blank is at 6, so the slot is the one character at 5 and the base
  // starts at 12. The prefix test above puts the blank at 5 or later, so blank - 5 cannot wrap.
  if (!parse_number(text.substr(5, blank - 5), 4, v) || blank + 6 >= text.size()) return false;
  slot = static_cast<int>(v);
  base_uid = std::string(text.substr(blank + 6));
  return true;
}

}  // namespace kelmor
