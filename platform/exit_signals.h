// For a program without a terminal (kelmor-arc): SIGTERM, SIGHUP and SIGINT run the
// exit handlers and end the process with 128 + the signal, as the terminal program
// ends on them. The terminal backend has its own handlers (terminal_signals.h).
// The exit handlers then run inside the signal handler, so such a program registers
// only handlers that make plain system calls (TempCleanup closes, truncates, flushes
// and unlinks) and allocate nothing; the steps a signal must not split (the handler
// list changing, a temporary file getting its name) hold the signals meanwhile.
#pragma once

#include <signal.h>

namespace kelmor {

// Installs the handlers once per process. A signal ignored when the program started
// (nohup, a background job's SIGINT) stays ignored.
void install_exit_signal_handlers();

// While one lives, the exit signals wait, once the handlers are installed; otherwise
// it does nothing.
class ExitSignalsHeld {
 public:
  ExitSignalsHeld();
  ~ExitSignalsHeld();
  ExitSignalsHeld(const ExitSignalsHeld&) = delete;
  ExitSignalsHeld& operator=(const ExitSignalsHeld&) = delete;

 private:
  bool held_ = false;
  sigset_t old_;
};

}  // namespace kelmor
