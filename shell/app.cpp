// kelmor_main: the shell on the terminal. run_on_terminal owns the terminal, the
// exit handlers and the stop texts; the shell only has to run.
#include "shell/app.h"

#include "address/address_find.h"
#include "address/address_form.h"
#include "address/address_print.h"
#include "calendar/event_entry.h"
#include "calendar/find.h"
#include "calendar/month_view.h"
#include "calendar/printing.h"
#include "platform/terminal_console.h"
#include "setup/setup_form.h"
#include "setup/setup_record.h"
#include "shell/shell.h"

namespace kelmor {

void wire_program_screens() {
  // The screens the menu starts, and what the calendar's keys call.
  g_shell_hooks.month_view = month_view;
  g_shell_hooks.setup_form = setup_form;
  g_setup_hooks.setup_form = setup_form;
  g_shell_hooks.address_keeper = address_keeper;
  install_event_entry_hooks();
  install_find_hooks();
  install_print_hooks();
  install_address_find_hooks();
  install_address_print_hooks();
}

int kelmor_main() {
  wire_program_screens();
  return run_on_terminal([] { run_kelmor(); });
}

}  // namespace kelmor
