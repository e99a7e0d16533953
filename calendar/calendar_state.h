// The calendar's process-wide state back as at the program's start, with everything
// below it (storage, printing, the find's matcher, the toolkit): for tests.
#pragma once

namespace kelmor {

void reset_calendar_state();

}  // namespace kelmor
