// The text matcher that the event find and the address find share, and the prompt texts
// both show: a Boyer-Moore-Horspool search that folds the 26 ASCII letters only, with a
// sentinel skip value for the pattern's last character. It knows nothing of events,
// addresses or screens.
#pragma once

#include <cstdint>

namespace kelmor {

// The sentinel skip of the pattern's last character. Texts searched are far shorter (77
// characters at most here); find_pattern cuts longer ones into pieces that stay below it.
constexpr int16_t kSearchLarge = 32767;
// compile_pattern takes any length; beyond this the pattern is cut.
constexpr int kSearchPatternCapacity = 80;

struct SearchPattern {
  int16_t length = 0;
  uint8_t folded[kSearchPatternCapacity] = {};  // a-z as A-Z, other bytes unchanged
  int16_t skip[256] = {};                       // by text byte, unsigned
  int16_t mismatch_shift = 0;
  int16_t trailing_blanks = 0;  // blanks that end the pattern, which field_holds_pattern keeps
};

// One for the whole program, rebuilt by every new search of either find.
extern SearchPattern g_search_pattern;

// No pattern, as at the program's start.
void reset_find_state();

// Builds g_search_pattern from the zero-terminated `text`.
void compile_pattern(const char* text);
// Position of the first character of the leftmost match in the `length` bytes of
// `text`, or -1. A text shorter than the pattern, or an empty pattern, gives -1.
int find_pattern(const uint8_t* text, int length);
// Whether one field (a line, a note, an address slot) of `length` bytes holds the
// pattern: find_pattern on the field with its trailing blanks cut, all but as many as
// the pattern ends with, since no match can reach further. The same answer as
// find_pattern(text, length) >= 0, for a fraction of the work on blank-padded slots.
bool field_holds_pattern(const uint8_t* text, int length);

// Texts both finds show, exactly.
extern const char kFindPromptLabel[];
extern const char kFindShortEntryText[];
extern const char kFindBusyText[];

}  // namespace kelmor
