// Shared fixture of the shell's screen tests: a fresh folder per test, every
// process-wide record back to its start, and a headless console to script.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/headless_console.h"
#include "shell/shell.h"
#include "tests/support/scratch_folder.h"

namespace kelmor {

// The screens a shell test's program starts: stand-ins that return at once, the first
// run's setup form included, so that the menu and the start-up can be tested on their
// own. ShellTest puts them back before every test; a test may swap in its own.
extern ShellScreens g_test_screens;

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Rows top..bottom, columns left..right of the screen as text.
  std::string area(int top, int left, int bottom, int right) const {
    return console_.text(top, left, bottom - top + 1, right - left + 1);
  }

  testing::ScratchFolder folder_{"shell"};  // the current folder while the test runs
  HeadlessConsole console_;
};

}  // namespace kelmor
