// The toolkit's process-wide state, back as at the program's start, with the platform's
// below it: for tests, which build every state fresh.
#pragma once

namespace kelmor {

void reset_ui_state();

}  // namespace kelmor
