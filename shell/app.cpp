// kelmor_main: the shell on the terminal. run_on_terminal owns the terminal, the
// exit handlers and the stop texts; the shell only has to run.
#include "shell/app.h"

#include "platform/terminal_console.h"
#include "shell/shell.h"

namespace kelmor {

int kelmor_main() {
  return run_on_terminal([] { run_kelmor(); });
}

}  // namespace kelmor
