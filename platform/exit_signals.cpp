// Exit signals of a program without a terminal; see exit_signals.h.
#include "platform/exit_signals.h"

#include <unistd.h>

#include "platform/exit.h"

namespace kelmor {
namespace {

constexpr int kExitSignals[] = {SIGTERM, SIGHUP, SIGINT};
volatile sig_atomic_t g_installed = 0;

sigset_t exit_signal_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kExitSignals) sigaddset(&set, sig);
  return set;
}

// The other exit signals wait meanwhile (sa_mask), so the handlers run once.
void on_exit_signal(int sig) {
  run_exit_handlers();
  ::_exit(128 + sig);
}

}  // namespace

void install_exit_signal_handlers() {
  if (g_installed) return;
  g_installed = 1;
  struct sigaction sa = {};
  sa.sa_handler = on_exit_signal;
  sa.sa_mask = exit_signal_set();
  for (int sig : kExitSignals) {
    struct sigaction old = {};
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(sig, &sa, nullptr);
  }
}

ExitSignalsHeld::ExitSignalsHeld() {
  if (!g_installed) return;
  const sigset_t set = exit_signal_set();
  held_ = ::sigprocmask(SIG_BLOCK, &set, &old_) == 0;
}

ExitSignalsHeld::~ExitSignalsHeld() {
  if (held_) ::sigprocmask(SIG_SETMASK, &old_, nullptr);
}

}  // namespace kelmor
