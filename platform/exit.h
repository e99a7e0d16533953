// How KELMOR ends: every stop throws ExitRequest; main (or the headless runner)
// catches it and runs the exit handlers in reverse order of registration.
#pragma once

#include <string>

namespace kelmor {

struct ExitRequest {
  int code;
};

using ExitHandler = void (*)();

// Adds a handler; adding the same function again is harmless (it stays where it was).
void add_exit_handler(ExitHandler handler);
// Runs every handler once, newest first, and empties the list. Handlers that
// throw ExitRequest or anything else do not stop the later ones.
void run_exit_handlers();
// Forgets every handler without running it (for tests that build fresh state).
void clear_exit_handlers();
int exit_handler_count();

[[noreturn]] void program_exit(int code);

// Texts that a stop wrote into the screen, to be printed again on stderr once the
// terminal is restored, so that the user can still read them.
void remember_stop_text(const std::string& text);
std::string take_stop_texts();

// True once SIGHUP was seen: the terminal is gone, handlers that draw are skipped.
bool terminal_hung_up();
void set_terminal_hung_up(bool value);

}  // namespace kelmor
