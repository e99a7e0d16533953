// The colour setup behind F9 of the setup form: the 112 named colour pairs, the
// Change Colors screen, the slot menu and the colour list. Changes go at once to
// ColourSet, the record's colour words and the toolkit's default text colours; the
// record reaches the file when the setup form ends. Never called on monochrome.
#pragma once

#include <cstdint>

namespace kelmor {

struct ColourName {
  const char* name;  // FOREGROUND_BACKGROUND, "_HL" for the intensified foreground
  uint16_t attr;     // background * 16 + foreground (+ 8 for "_HL")
};

constexpr int kColourNameCount = 112;
// In the order of the colour list, ended by {nullptr, 0}.
extern const ColourName kColourNames[kColourNameCount + 1];

// The name of the first entry with that attribute, or nullptr when none has it.
const char* colour_name(uint16_t attr);

void colour_setup();
void select_colour_slot();
// Slot 1 Normal, 2 Reverse, 3 Highlight, 4 Scroll bars.
void pick_colour(int slot);
void show_colour_names();

}  // namespace kelmor
