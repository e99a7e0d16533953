// Legend zones; see legend.h.
#include "ui/legend.h"

namespace kelmor {

KeyCode legend_key_at(std::span<const LegendZone> zones, int col) {
  for (const LegendZone& z : zones)
    if (z.from < col && col < z.to) return z.key;
  return 0;
}

}  // namespace kelmor
