// The about box and the backup reminder as they show, and what they give back.
#include "shell/shell_boxes.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/exit.h"
#include "setup/setup_record.h"
#include "shell/shell.h"
#include "storage/client_array.h"
#include "tests/shell/shell_support.h"
#include "ui/keys.h"
#include "ui/message_box.h"
#include "ui/screen.h"
#include "ui/settings.h"

namespace kelmor {
namespace {

using ShellBoxesTest = ShellTest;

TEST_F(ShellBoxesTest, ReminderNamesTheEventFileOfTheSetup) {
  // Eight bytes are the seven characters and their terminating zero. The box puts a C before the
  // name and .CDB after it.
  std::memcpy(g_setup.event_name, "01JAN94", 8);
  EXPECT_EQ(run_headless(console_, [] { show_backup_reminder(); }), 0);
  EXPECT_EQ(area(6, 19, 12, 60),
            "╔════════════════════════════════════════╗\n"
            "║Please make frequent BACKUP of Files:   ║\n"
            "║Name     Ext  Name     Ext  Name   Ext  ║\n"
            "║C01JAN94.CDB  CADDRESS.ADB  CSETUP.IDB  ║\n"
            "║                                        ║\n"
            "║          ≡ T h a n k  y o u ≡          ║\n"
            "╚════════════════════════════════════════╝");
  EXPECT_EQ(console_.attrs(6, 19, 1, 42, {{0x1F, 'N'}}), std::string(42, 'N')) << "Normal colour";
  EXPECT_EQ(console_.cursor_shape(), 0x0607);
}

TEST_F(ShellBoxesTest, ReminderBeforeAnyLoadShowsTheQuestionMarks) {
  // Each line is 39 characters and a newline, 40 in all, so the third line, the one with the file
  // names, starts at 80.
  EXPECT_EQ(backup_reminder_text().substr(80, 39), "C???????.CDB  CADDRESS.ADB  CSETUP.IDB ");
  for (size_t start = 0, n = 0; n < 5; ++n) {
    size_t end = backup_reminder_text().find('\n', start);
    // When no newline follows the last line, find gives npos, and substr then takes all that is
    // left. The addition below wraps start to 0, which does no harm because the loop is over by
    // then.
    std::string line = backup_reminder_text().substr(start, end - start);
    EXPECT_EQ(line.size(), 39u) << "line " << n;
    start = end + 1;
  }
}

// The handler may run on top of whatever a stop left behind, so the test first fills the screen
// and leaves a box open. The clock must read exactly 200, since the reminder's pause is the only
// one in this run.
TEST_F(ShellBoxesTest, ReminderHandlerClearsPausesAndCloses) {
  EXPECT_EQ(run_headless(console_, [] {
              fill_rect(0x1F, 0, 0, 24, 79);  // whatever was there is cleared away
              message_box(0x70, "left open by a stop");
              put_text(0x1F, 0, 0, "old screen");
              backup_reminder();
            }),
            0);
  EXPECT_EQ(console_.now(), 200u);
  EXPECT_FALSE(message_box_is_open());
  EXPECT_EQ(console_.screen_text().find_first_not_of(" \n"), std::string::npos);
  EXPECT_EQ(console_.attrs(0, 0, 25, 80, {{0x07, '.'}}).find_first_not_of(".\n"), std::string::npos);
}

// Two runs share one console, and the screen lives on between them. The first puts text at row 8,
// column 20, which the about box covers, and sets a visible cursor at row 3, column 4. The second
// opens and closes the box, after which text, cursor position and cursor shape must be as before.
TEST_F(ShellBoxesTest, AboutBoxWaitsForAKeyAndGivesEverythingBack) {
  EXPECT_EQ(run_headless(console_, [] {
              put_text(0x1F, 8, 20, "under the box");
              cursor_goto(3, 4);
              cursor_normal();
            }),
            0);
  std::string before = console_.screen_text();
  console_.key('a');
  EXPECT_EQ(run_headless(console_, [] { about_box(); }), 0);
  EXPECT_EQ(console_.screen_text(), before);
  int row = 0, col = 0;
  console_.cursor(row, col);
  EXPECT_EQ(row, 3);
  EXPECT_EQ(col, 4);
  EXPECT_EQ(console_.cursor_shape(), 0x0607);
  EXPECT_FALSE(message_box_is_open());
}

TEST_F(ShellBoxesTest, AboutBoxHidesTheCursorWhileShown) {
  // With no key scripted the run stops inside the box, so its hidden cursor can be seen. The
  // fixture's TearDown closes the box.
  EXPECT_EQ(run_headless(console_, [] { about_box(); }), kScriptEnded);
  EXPECT_EQ(console_.cursor_shape() & kCursorHidden, kCursorHidden);
  EXPECT_EQ(area(7, 20, 7, 59), "    KELMOR(TM) V1.5S (C) 1994-2026      ");
}

// What the calendar and the address keeper do when a listing finds the array full.
void list_into_a_full_array() {
  // Start-up has to come first: it registers the backup reminder that the test below expects to
  // run when the stop ends the program.
  start_up(g_test_screens.first_run_setup_form);
  message_box_stop(0x70, kClientArrayFullText, kClientArrayFullExitCode);
}

TEST_F(ShellBoxesTest, FullClientArrayShowsTheBoxThenEndsWithTwelve) {
  EXPECT_EQ(run_headless(console_, list_into_a_full_array), kScriptEnded);
  EXPECT_EQ(area(6, 19, 12, 60),
            "╔════════════════════════════════════════╗\n"
            "║ Client array is full. Please backup    ║\n"
            "║ your database now.                     ║\n"
            "║                                        ║\n"
            "║                                        ║\n"
            "║                          Touch a key.. ║\n"
            "╚════════════════════════════════════════╝");
  EXPECT_EQ(console_.attrs(9, 19, 1, 42, {{0x70, 'A'}}), std::string(42, 'A'));

  // The first run stopped at the box and never ran its handlers. They are dropped here so that the
  // second run's reminder is the one it registers itself. This time Enter answers the box, and the
  // run goes on to end with the stop's own code, 12.
  clear_exit_handlers();
  g_client_array = ClientArray{};
  HeadlessConsole with_key;
  with_key.key(kKeyEnter);
  EXPECT_EQ(run_headless(with_key, list_into_a_full_array), 12);
  EXPECT_TRUE(with_key.script_empty());
  EXPECT_GE(with_key.now(), 200u) << "and the backup reminder ran";
  g_client_array = ClientArray{};
}

}  // namespace
}  // namespace kelmor
