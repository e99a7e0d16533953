// Display settings that every screen reads: the setup colours, the frame type of
// windows and the two window effects. One process-wide instance; tests assign a
// fresh DisplaySettings{} to start clean.
#pragma once

#include <cstdint>

namespace kelmor {

struct DisplaySettings {
  // ColourSet: attribute = background * 16 + foreground.
  uint16_t normal = 0x1F;
  uint16_t reverse = 0x71;
  uint16_t highlight = 0x4B;
  uint16_t scroll_bars = 0x31;
  uint16_t frame_type = 0;
  uint16_t shadow = 0;  // shadow flag
  uint16_t grow = 0;    // grow flag
};

extern DisplaySettings g_display;

}  // namespace kelmor
