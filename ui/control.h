// Drawing helpers shared by the list, menu, help, window and button controls: text
// written into a span of cells that is clipped to the screen instead of running on
// into the next row, so that no control writes outside the screen.
#pragma once

#include <cstdint>

#include "platform/console.h"

namespace kelmor {

// The drawable screen: never larger than the console's cell grid.
int control_screen_rows();
int control_screen_cols();

// Writes `width` cells from (row, col): the text from index `skip` up to its end or a
// newline, then blanks. Cells off the screen are dropped. A null text writes blanks.
void put_clipped(uint8_t attr, int row, int col, int width, const char* text, int skip = 0);

// Length of a NUL-terminated text; 0 for null.
int control_text_length(const char* text);

}  // namespace kelmor
