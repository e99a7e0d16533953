// Exit-handler list and the exit exception.
#include "platform/exit.h"

#include <algorithm>
#include <vector>

#include "platform/exit_signals.h"

namespace kelmor {
namespace {
std::vector<ExitHandler> g_handlers;
std::string g_stop_texts;
bool g_hung_up = false;
}  // namespace

// The list is changed and run with the exit signals held: a signal handler that runs
// it (exit_signals.h) must never find it half changed, nor half run.
void add_exit_handler(ExitHandler handler) {
  ExitSignalsHeld held;
  if (std::find(g_handlers.begin(), g_handlers.end(), handler) == g_handlers.end())
    g_handlers.push_back(handler);
}

void run_exit_handlers() {
  ExitSignalsHeld held;
  while (!g_handlers.empty()) {
    ExitHandler h = g_handlers.back();
    g_handlers.pop_back();
    try {
      h();
    } catch (...) {
      // A handler that stops again must not keep the others from running.
    }
  }
}

void clear_exit_handlers() {
  ExitSignalsHeld held;
  g_handlers.clear();
}
int exit_handler_count() { return static_cast<int>(g_handlers.size()); }

void program_exit(int code) { throw ExitRequest{code}; }

void remember_stop_text(const std::string& text) {
  g_stop_texts += text;
  if (g_stop_texts.empty() || g_stop_texts.back() != '\n') g_stop_texts += '\n';
}

std::string take_stop_texts() {
  std::string s;
  s.swap(g_stop_texts);
  return s;
}

bool terminal_hung_up() { return g_hung_up; }
void set_terminal_hung_up(bool value) { g_hung_up = value; }

}  // namespace kelmor
