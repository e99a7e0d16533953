// Every process-wide state of the program back as at its start: what a test that runs
// the whole program builds fresh first.
#pragma once

namespace kelmor {

void reset_program_state();

}  // namespace kelmor
