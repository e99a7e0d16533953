// reset_platform_state; see platform_state.h.
#include "platform/platform_state.h"

#include "platform/console.h"
#include "platform/exit.h"
#include "platform/files.h"
#include "platform/printer.h"

namespace kelmor {

void reset_platform_state() {
  clear_exit_handlers();
  // Called for its side effect: taking the texts leaves none behind, and the result is dropped.
  take_stop_texts();
  set_terminal_hung_up(false);
  reset_file_faults();
  g_printer = PrinterSettings{};
  // Null selects the do-nothing console.
  set_console(nullptr);
}

}  // namespace kelmor
