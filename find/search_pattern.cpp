// The text matcher of both finds; see search_pattern.h.
#include "find/search_pattern.h"

#include <cstring>

namespace kelmor {

SearchPattern g_search_pattern;

const char kFindPromptLabel[] = "Enter 2 to 8 letters of the event information to find or ESC to cancel";
const char kFindShortEntryText[] =
    "Please enter from 2 to 8 letters of the event information to find. Press a key";
const char kFindBusyText[] = " Busy searching please wait....or press ESC to quit ";

namespace {

// Pieces of a long text for find_pattern: far enough below kSearchLarge for the sentinel.
constexpr int kPieceLength = 16384;

uint8_t fold(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c; }
bool is_upper(uint8_t c) { return c >= 'A' && c <= 'Z'; }

// One piece, at most kPieceLength bytes. The scan index s
// counts from the end of the text, from -n up to -1.
int find_in_piece(const uint8_t* text, int n) {
  const SearchPattern& p = g_search_pattern;
  const int m = p.length;
  if (m <= 0 || n < m) return -1;
  const uint8_t* end = text + n;
  int s = m - n - 1;
  for (;;) {
    while (s < 0) s += p.skip[end[s]];
    // Only the last pattern character's entry is LARGE: anything below means the skips
    // walked off the end without meeting it.
    if (s < kSearchLarge - n) return -1;
    s -= kSearchLarge;
    int j = m - 2;
    const uint8_t* t = end + s - 1;
    while (j >= 0 && fold(*t) == p.folded[j]) {
      --j;
      --t;
    }
    if (j < 0) return n + s - (m - 1);
    s += p.mismatch_shift;
    if (s >= 0) return -1;
  }
}

}  // namespace

void compile_pattern(const char* text) {
  SearchPattern& p = g_search_pattern;
  size_t n = text ? std::strlen(text) : 0;
  if (n > kSearchPatternCapacity) n = kSearchPatternCapacity;
  const int m = static_cast<int>(n);
  p.length = static_cast<int16_t>(m);
  std::memset(p.folded, 0, sizeof p.folded);
  for (int i = 0; i < m; ++i) p.folded[i] = fold(static_cast<uint8_t>(text[i]));
  for (int16_t& s : p.skip) s = static_cast<int16_t>(m);
  p.mismatch_shift = static_cast<int16_t>(m);
  p.trailing_blanks = 0;
  if (m == 0) return;
  // Later positions overwrite earlier ones: each entry is the distance from the rightmost
  // occurrence (the last position left out) to the end.
  for (int i = 0; i <= m - 2; ++i) {
    const uint8_t c = p.folded[i];
    p.skip[c] = static_cast<int16_t>(m - 1 - i);
    if (is_upper(c)) p.skip[c + 32] = static_cast<int16_t>(m - 1 - i);
  }
  while (p.trailing_blanks < m && p.folded[m - 1 - p.trailing_blanks] == ' ') ++p.trailing_blanks;
  const uint8_t last = p.folded[m - 1];
  p.skip[last] = kSearchLarge;
  if (is_upper(last)) p.skip[last + 32] = kSearchLarge;
  for (int i = 0; i <= m - 2; ++i)
    if (p.folded[i] == last) p.mismatch_shift = static_cast<int16_t>(m - 1 - i);
}

int find_pattern(const uint8_t* text, int length) {
  const int m = g_search_pattern.length;
  if (text == nullptr || m <= 0 || length < m) return -1;
  // Pieces overlap by m - 1 so that a match across a piece boundary is still seen.
  for (int start = 0; start + m <= length; start += kPieceLength - (m - 1)) {
    const int n = length - start < kPieceLength ? length - start : kPieceLength;
    const int at = find_in_piece(text + start, n);
    if (at >= 0) return start + at;
    if (start + n >= length) break;
  }
  return -1;
}

bool field_holds_pattern(const uint8_t* text, int length) {
  const SearchPattern& p = g_search_pattern;
  if (text == nullptr || p.length <= 0) return false;
  int end = length;
  while (end > 0 && text[end - 1] == ' ') --end;
  end += p.trailing_blanks;
  if (end > length) end = length;
  if (end < p.length) return false;
  // Most fields lack the pattern's last character in either case altogether; memchr
  // says so faster than the search can.
  const uint8_t last = p.folded[p.length - 1];
  const size_t n = static_cast<size_t>(end);
  if (std::memchr(text, last, n) == nullptr && (!is_upper(last) || std::memchr(text, last + 32, n) == nullptr))
    return false;
  return find_pattern(text, end) >= 0;
}

void reset_find_state() { g_search_pattern = SearchPattern{}; }

}  // namespace kelmor
