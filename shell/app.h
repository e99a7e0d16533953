// The program's entry: start-up, main menu, exit.
#pragma once

namespace kelmor {
// Runs KELMOR on the terminal and returns the exit code.
int kelmor_main();
}  // namespace kelmor
