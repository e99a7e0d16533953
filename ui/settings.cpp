#include "ui/settings.h"

namespace kelmor {
DisplaySettings g_display;
}  // namespace kelmor
