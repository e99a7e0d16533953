// The built program in a real terminal (tmux, see tmux_support.h): the first start,
// the setup file read back, a click on the menu, a SIGTERM and a SIGHUP in the menu.
#include "tests/e2e/tmux_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

namespace {

using namespace kelmor_e2e;
using ShellEndToEnd = KelmorEndToEnd;

TEST_F(ShellEndToEnd, FirstStartShowsTitleThenMenuAndEscEndsWithZero) {
  Tmux t(folder_);
  auto started = Clock::now();
  ASSERT_TRUE(t.start(command()));
  pass_first_setup(t);
  ASSERT_TRUE(t.wait_for_text("...Touch a key...")) << t.screen();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
  std::cout << "[ figure ] start to title screen: " << ms << " ms (polled every 20 ms)\n";
  std::string title = t.screen();
  EXPECT_NE(title.find("KELMOR(TM)"), std::string::npos);
  EXPECT_NE(title.find("╔════"), std::string::npos) << "frame characters reach the terminal as such";
  EXPECT_EQ(t.display("#{alternate_on}"), "1") << "KELMOR runs on the alternate screen";

  t.keys("Space");
  ASSERT_TRUE(t.wait_for_text("* Main Menu *")) << t.screen();
  std::string menu = t.screen();
  for (const char* label : {"Calendar", "Setup", "Address keeper", "About KELMOR", "Exit to DOS"})
    EXPECT_NE(menu.find(label), std::string::npos) << label;

  t.keys("Escape");
  EXPECT_TRUE(reminder_then_end(t)) << "the backup reminder shows before the end";
  ASSERT_TRUE(ended(t));
  EXPECT_EQ(exit_line(), "EXIT=0\n");
  struct stat st;
  ASSERT_EQ(stat(path("CSETUP.IDB").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 424);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  expect_terminal_given_back(t);
}

TEST_F(ShellEndToEnd, SecondStartReadsTheSetupFileBack) {
  {
    Tmux first(folder_);
    ASSERT_TRUE(first.start(command()));
    pass_first_setup(first);
    ASSERT_TRUE(first.wait_for_text("...Touch a key..."));
    first.keys("Enter");
    ASSERT_TRUE(first.wait_for_text("* Main Menu *"));
    first.keys("Escape");
    ASSERT_TRUE(ended(first));
  }
  // Give the stored record a company and an owner, as the setup form would.
  {
    std::fstream f(path("CSETUP.IDB"), std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(f.good());
    f.seekp(34);
    f.write("Tidewick Marine Supplies", 24);
    f.seekp(70);
    f.write("Ada Fenwick", 11);
  }
  std::remove(path("exit").c_str());
  Tmux second(folder_);
  ASSERT_TRUE(second.start(command()));
  ASSERT_TRUE(second.wait_for_text("...Touch a key..."));
  EXPECT_NE(second.screen().find("    Tidewick Marine Supplies"), std::string::npos) << second.screen();
  second.keys("Enter");
  ASSERT_TRUE(second.wait_for_text("* Main Menu *"));
  EXPECT_NE(second.screen().find("Ada Fenwick"), std::string::npos) << "the menu's header line";
  second.keys("Up");
  second.keys("Enter");  // Exit to DOS
  ASSERT_TRUE(ended(second));
  EXPECT_EQ(exit_line(), "EXIT=0\n");
  struct stat st;
  ASSERT_EQ(stat(path("CSETUP.IDB").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 424) << "the second start appends nothing";
}

TEST_F(ShellEndToEnd, ClickOnAboutShowsTheVersion) {
  Tmux t(folder_);
  ASSERT_TRUE(t.start(command()));
  pass_first_setup(t);
  ASSERT_TRUE(t.wait_for_text("...Touch a key..."));
  t.keys("Enter");
  ASSERT_TRUE(t.wait_for_text("* Main Menu *"));
  ASSERT_TRUE(t.wait_for([&] { return t.display("#{mouse_sgr_flag}") == "1"; })) << "SGR mouse on";
  // A left press and release on "About KELMOR" (row 9, column 36; SGR counts from 1).
  t.literal("\x1b[<0;37;10M\x1b[<0;37;10m");
  ASSERT_TRUE(t.wait_for_text("V1.5S")) << t.screen();
  t.keys("Enter");
  ASSERT_TRUE(t.wait_for([&] { return t.screen().find("V1.5S") == std::string::npos; }));
  EXPECT_NE(t.screen().find("* Main Menu *"), std::string::npos);
  t.keys("Escape");
  ASSERT_TRUE(ended(t));
  EXPECT_EQ(exit_line(), "EXIT=0\n");
}

TEST_F(ShellEndToEnd, SigtermInTheMenuRestoresTheTerminal) {
  Tmux t(folder_);
  ASSERT_NO_FATAL_FAILURE(first_start_to_main_menu(t, command()));
  pid_t pid = static_cast<pid_t>(std::atol(read_text(path("pid")).c_str()));
  ASSERT_GT(pid, 1);
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  bool reminder = reminder_then_end(t);
  ASSERT_TRUE(ended(t)) << t.screen();
  EXPECT_TRUE(reminder) << "the exit handlers ran";
  expect_terminal_given_back(t);
  EXPECT_EQ(t.screen().find("* Main Menu *"), std::string::npos) << "the menu is not left on the main screen";
  std::cout << "[ info ] exit after SIGTERM: " << exit_line();
}

// The times the process went to sleep of its own accord, from /proc; -1 without it.
long voluntary_switches(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::atol(line.c_str() + 24);
  return -1;
}

// Waiting in the menu costs nothing: in a second with no input the program does not
// wake up once (a polling timeout would wake it about twenty times).
TEST_F(ShellEndToEnd, AnIdleMenuDoesNotWakeUp) {
  Tmux t(folder_);
  ASSERT_NO_FATAL_FAILURE(first_start_to_main_menu(t, command()));
  pid_t pid = static_cast<pid_t>(std::atol(read_text(path("pid")).c_str()));
  ASSERT_GT(pid, 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the last redraw settles
  const long before = voluntary_switches(pid);
  if (before < 0) GTEST_SKIP() << "no /proc/PID/status here";
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const long after = voluntary_switches(pid);
  EXPECT_LE(after - before, 2) << "wake-ups in an idle second";
  t.keys("Escape");
  ASSERT_TRUE(ended(t));
}

// A hang-up sent from outside (the terminal is still there) draws nothing more, yet
// gives the terminal back as fully as any other end.
TEST_F(ShellEndToEnd, SighupFromOutsideGivesTheTerminalBackWholly) {
  Tmux t(folder_);
  ASSERT_NO_FATAL_FAILURE(first_start_to_main_menu(t, command()));
  ASSERT_EQ(t.display("#{alternate_on}#{keypad_flag}#{cursor_flag}#{mouse_any_flag}"), "1101")
      << "the modes that must be undone are on";
  pid_t pid = static_cast<pid_t>(std::atol(read_text(path("pid")).c_str()));
  ASSERT_GT(pid, 1);
  ASSERT_EQ(kill(pid, SIGHUP), 0);
  ASSERT_TRUE(ended(t)) << t.screen();
  EXPECT_EQ(exit_line(), "EXIT=129\n");
  expect_terminal_given_back(t);
  EXPECT_EQ(t.display("#{keypad_flag}"), "0") << "keypad mode off";
  EXPECT_EQ(t.screen().find("* Main Menu *"), std::string::npos) << "the menu is not left on the main screen";
}

}  // namespace
