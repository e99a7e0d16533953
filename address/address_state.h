// The address keeper's process-wide state back as at the program's start, with the
// setup, printing, the find's matcher, storage and the toolkit below it: for tests.
#pragma once

namespace kelmor {

void reset_address_state();

}  // namespace kelmor
