/*
 * Clears row 24, then runs the caller's lines on the caller's list, under a header padded to the
 * 79 characters its buffer holds.
 */
#include "calendar/calendar_help.h"

#include <cstdio>

#include "ui/screen.h"
#include "ui/settings.h"

namespace kelmor {

void show_key_help(PickList& list, HelpPage lines) {
  const Attribute normal = static_cast<Attribute>(g_display.normal);
  fill_rect(normal, 24, 0, 24, 79);
  static char title[80];
  std::snprintf(title, sizeof title, "%-79s", "  Key                Function");
  help_page_at(list, lines, 14, 1, 23, 79, title, -1);
}

}  // namespace kelmor
