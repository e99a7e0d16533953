// ShellTest; see shell_support.h.
#include "tests/shell/shell_support.h"

#include "platform/exit.h"
#include "shell/program_state.h"
#include "shell/shell.h"
#include "ui/message_box.h"

namespace kelmor {

namespace {
void return_at_once() {}
}  // namespace

ShellScreens g_test_screens;

void ShellTest::SetUp() {
  reset_program_state();
  ASSERT_TRUE(folder_.enter());
  g_test_screens = ShellScreens{return_at_once, return_at_once, return_at_once, return_at_once};
}

void ShellTest::TearDown() {
  // A run that ended with its script leaves its box and handlers behind.
  set_console(&console_);
  if (message_box_is_open()) message_box_close();
  set_console(nullptr);
  clear_exit_handlers();
}

}  // namespace kelmor
