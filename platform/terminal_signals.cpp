// Signal flags and the emergency restore; see terminal_signals.h.
#include "platform/terminal_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kelmor {
namespace {

// Signals reach ordinary code in two steps: a handler sets its flag and then writes a byte to the
// pipe behind signal_wake_fd(), and the take functions later read and clear the flag. Drain the
// pipe before taking the flags, so that a signal arriving in between leaves at worst a spare byte
// and is not lost. Stop and crash handlers instead write g_restore and set g_saved on the terminal
// themselves, which is why install_terminal_signals fills these before it sets a handler.
volatile sig_atomic_t g_exit_signal = 0;
volatile sig_atomic_t g_resize = 0;
volatile sig_atomic_t g_continued = 0;

int g_wake[2] = {-1, -1};
int g_in_fd = -1, g_out_fd = -1;
termios g_saved;
char g_restore[512];
size_t g_restore_len = 0;
bool g_installed = false;

constexpr int kExitSignals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT, SIGSYS};
constexpr int kOtherSignals[] = {SIGWINCH, SIGCONT, SIGTSTP, SIGPIPE};
constexpr int kAllCount = 3 + 7 + 4;
// Filled and read back by a running index, so remove_terminal_signals must walk the signals in the
// order they were installed; kOtherSignals has to match the last four set_handler calls.
struct sigaction g_old[kAllCount];

void wake() {
  // A handler can land between a failed system call and the test of its errno, so the value is put
  // back.
  int saved = errno;
  if (g_wake[1] >= 0) {
    char b = 1;
    ssize_t ignored = ::write(g_wake[1], &b, 1);
    (void)ignored;
  }
  errno = saved;
}

void restore_now() {
  int saved = errno;
  // Also after a hang-up: a terminal really gone just fails the write.
  if (g_out_fd >= 0) {
    size_t done = 0;
    // A write may take only part: of 40 bytes with 25 taken, the next round sends the last 15.
    while (done < g_restore_len) {
      ssize_t w = ::write(g_out_fd, g_restore + done, g_restore_len - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) break;
      done += static_cast<size_t>(w);
    }
  }
  if (g_in_fd >= 0) ::tcsetattr(g_in_fd, TCSANOW, &g_saved);
  errno = saved;
}

void on_exit_signal(int sig) {
  if (g_exit_signal == 0) g_exit_signal = sig;
  wake();
}

void on_resize(int) {
  g_resize = 1;
  wake();
}

void on_continue(int) {
  g_continued = 1;
  wake();
}

// Ctrl-Z never gets here in raw mode, but `kill -TSTP` does: give the terminal back,
// then stop for real. SIGCONT brings raw mode back through the continue flag.
void on_stop(int) {
  restore_now();
  ::signal(SIGTSTP, SIG_DFL);
  ::raise(SIGTSTP);  // delivered once this handler returns
}

void on_crash(int sig) {
  restore_now();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void set_handler(int sig, void (*fn)(int), int flags, struct sigaction* old) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = fn;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  ::sigaction(sig, &sa, old);
}

}  // namespace

bool install_terminal_signals(int in_fd, int out_fd, const termios& saved, const std::string& restore) {
  if (g_installed) remove_terminal_signals();
  // Non-blocking on both ends: a handler must not hang on a full pipe, and the drain loop must end
  // when the pipe is empty.
  if (::pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    g_wake[0] = g_wake[1] = -1;
    return false;
  }
  g_in_fd = in_fd;
  g_out_fd = out_fd;
  g_saved = saved;
  g_restore_len = restore.size() < sizeof g_restore ? restore.size() : sizeof g_restore;
  std::memcpy(g_restore, restore.data(), g_restore_len);
  g_exit_signal = 0;
  g_resize = 0;
  g_continued = 0;

  int i = 0;
  // No SA_RESTART: a signal must interrupt the input wait at once.
  for (int sig : kExitSignals) set_handler(sig, on_exit_signal, 0, &g_old[i++]);
  for (int sig : kCrashSignals) set_handler(sig, on_crash, SA_RESETHAND, &g_old[i++]);
  set_handler(SIGWINCH, on_resize, 0, &g_old[i++]);
  set_handler(SIGCONT, on_continue, 0, &g_old[i++]);
  set_handler(SIGTSTP, on_stop, 0, &g_old[i++]);
  // Writing to a closed pipe then fails with EPIPE instead of ending the process.
  set_handler(SIGPIPE, SIG_IGN, 0, &g_old[i++]);
  g_installed = true;
  return true;
}

void remove_terminal_signals() {
  if (!g_installed) return;
  int i = 0;
  // The old handlers come back before the pipe closes, so none of ours can write to a closed or
  // reused descriptor.
  for (int sig : kExitSignals) ::sigaction(sig, &g_old[i++], nullptr);
  for (int sig : kCrashSignals) ::sigaction(sig, &g_old[i++], nullptr);
  for (int sig : kOtherSignals) ::sigaction(sig, &g_old[i++], nullptr);
  g_in_fd = g_out_fd = -1;
  for (int& fd : g_wake) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  g_installed = false;
}

void rearm_stop_signal() {
  if (g_installed) set_handler(SIGTSTP, on_stop, 0, nullptr);
}

int signal_wake_fd() { return g_wake[0]; }

void drain_signal_wake() {
  char buf[64];
  while (g_wake[0] >= 0 && ::read(g_wake[0], buf, sizeof buf) > 0) {
  }
}

int take_exit_signal() {
  int sig = g_exit_signal;
  g_exit_signal = 0;
  return sig;
}

bool take_resize_signal() {
  bool r = g_resize;
  g_resize = 0;
  return r;
}

bool take_continue_signal() {
  bool r = g_continued;
  g_continued = 0;
  return r;
}

}  // namespace kelmor
