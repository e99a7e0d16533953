// The setup's process-wide state back as at the program's start, with storage and the
// toolkit below it: for tests.
#pragma once

namespace kelmor {

void reset_setup_state();

}  // namespace kelmor
