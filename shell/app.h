// The program's entry: start-up, main menu, exit.
#pragma once

namespace kelmor {
// Runs KELMOR on the terminal and returns the exit code.
int kelmor_main();
// Points the menu and the calendar's and address keeper's keys at their screens.
void wire_program_screens();
}  // namespace kelmor
