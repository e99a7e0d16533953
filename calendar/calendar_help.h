// The key-help pages of the month view, the day browser and the find: one place in the
// lower half of the screen (rows 14-23) under the "  Key                Function" header.
#pragma once

#include "ui/help_page.h"
#include "ui/pick_list.h"

namespace kelmor {

// Blanks row 24, runs `lines` as a help page on `list` (the screen's own record) and
// returns with the help area blanked; the caller redraws what belongs there.
void show_key_help(PickList& list, HelpPage lines);

}  // namespace kelmor
