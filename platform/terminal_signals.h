// Signal handling for the terminal backend. The handlers only set flags and wake the
// input wait through a pipe; the console turns the flags into actions at its next
// poll. Crash signals and SIGTSTP give the terminal back at once, with nothing but
// async-signal-safe calls (write of a prepared string, tcsetattr), then take their
// default action. One set of handlers per process.
#pragma once

#include <termios.h>

#include <string>

namespace kelmor {

// `in_fd` is the tty whose modes `saved` restores; `out_fd` receives `restore`.
// Returns false when the wake pipe cannot be made.
bool install_terminal_signals(int in_fd, int out_fd, const termios& saved, const std::string& restore);
void remove_terminal_signals();
// Puts the SIGTSTP handler back after a stop (it takes the default action to stop).
void rearm_stop_signal();

// Read end of the wake pipe, for poll(); drain it after waking.
int signal_wake_fd();
void drain_signal_wake();

// The pending SIGTERM, SIGHUP or SIGINT (the first one), or 0; clears it.
int take_exit_signal();
bool take_resize_signal();
bool take_continue_signal();

}  // namespace kelmor
