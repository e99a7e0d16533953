// ShellTest; see shell_support.h.
#include "tests/shell/shell_support.h"

#include <stdlib.h>
#include <unistd.h>

#include "platform/exit.h"
#include "platform/files.h"
#include "setup/setup_record.h"
#include "shell/shell.h"
#include "storage/storage_state.h"
#include "ui/input.h"
#include "ui/message_box.h"
#include "ui/message_line.h"
#include "ui/screen.h"
#include "ui/settings.h"

namespace kelmor {

namespace {
void return_at_once() {}
}  // namespace

ShellScreens g_test_screens;

void ShellTest::SetUp() {
  char tmpl[] = "/tmp/kelmor-shell-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  dir_ = tmpl;
  char cwd[4096];
  ASSERT_EQ(getcwd(cwd, sizeof cwd), cwd);
  old_cwd_ = cwd;
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  g_setup = SetupState{};
  g_display = DisplaySettings{};
  g_storage = StorageState{};
  g_screen = ScreenInfo{};
  g_message_line = MessageLine{};
  g_mouse = MouseState{};
  g_test_screens = ShellScreens{return_at_once, return_at_once, return_at_once, return_at_once};
  clear_exit_handlers();
  cursor_stack_clear();
  reset_file_faults();
  take_stop_texts();
  set_terminal_hung_up(false);
}

void ShellTest::TearDown() {
  // A run that ended with its script leaves its box and handlers behind.
  set_console(&console_);
  if (message_box_is_open()) message_box_close();
  set_console(nullptr);
  clear_exit_handlers();
  ASSERT_EQ(chdir(old_cwd_.c_str()), 0);
  ASSERT_EQ(std::system(("rm -rf '" + dir_ + "'").c_str()), 0);
}

}  // namespace kelmor
