// Key legends that take the mouse: a left press on a legend acts as the key whose label
// lies under it. Each screen gives its zones; both bounds of a zone are excluded.
#pragma once

#include <span>

#include "ui/keys.h"

namespace kelmor {

struct LegendZone {
  int from, to;  // columns, both excluded
  KeyCode key;
};

// The key of the zone holding column `col`, or 0 for none.
KeyCode legend_key_at(std::span<const LegendZone> zones, int col);

}  // namespace kelmor
