// The main menu: its picture, bar_menu's keys and clicks, what each entry starts,
// and the ways out (Esc, Exit to DOS, a fatalStop) with their codes and handlers.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/exit.h"
#include "platform/stops.h"
#include "setup/setup_record.h"
#include "shell/bar_menu.h"
#include "shell/shell.h"
#include "storage/storage_state.h"
#include "tests/shell/shell_support.h"
#include "ui/input.h"
#include "ui/keys.h"
#include "ui/message_box.h"
#include "ui/settings.h"

namespace kelmor {
namespace {

using MainMenuTest = ShellTest;

// The lambda reads g_test_screens only when the program runs, so a test swaps in its own screens
// before calling this. The result is the program's exit code, or kScriptEnded when the scripted
// keys ran out while it still waited for one; the console then holds the screen it was waiting on.
int run(HeadlessConsole& c) { return run_headless(c, [] { run_kelmor(g_test_screens); }); }

// Which menu row carries the Reverse colour: 6 to 10, or 0 when none or several do.
int highlighted_row(const HeadlessConsole& c) {
  // Each row is judged over the 16 columns from 31, the full width of the bar, not just the label.
  // A row must be wholly Reverse or wholly Normal: one cell in another colour fails both
  // comparisons and gives 0, so a bar drawn too short or left half erased cannot pass as a
  // highlight.
  int found = 0;
  for (int row = 6; row <= 10; ++row) {
    std::string a = c.attrs(row, 31, 1, 16, {{0x71, 'R'}, {0x1F, 'N'}});
    if (a == std::string(16, 'R')) {
      if (found) return 0;
      found = row;
    } else if (a != std::string(16, 'N')) {
      return 0;
    }
  }
  return found;
}

// Shared by the logging screens below and never emptied by the fixture, so a test clears it before
// it runs the menu. Each screen records the storage state as it finds it on entry, which is how
// the tests see what the menu prepared before starting it.
std::vector<std::string> g_log;
void log_month_view() { g_log.push_back("month view relist=" + std::to_string(g_storage.relist_flag)); }
void log_setup_form() { g_log.push_back("setup form"); }
void log_address_keeper() {
  g_log.push_back(std::string("address keeper ") + g_storage.archive_name + " " +
                  std::to_string(g_storage.body_size) + " relist=" + std::to_string(g_storage.relist_flag));
  // Lowered on purpose: a test that finds the flag at 1 afterwards knows the menu raised it again
  // once the keeper returned.
  g_storage.relist_flag = 0;
}

// The script holds a single key, so the run ends while the menu waits and the picture is the
// untouched menu. The area starts at row 2 and column 19, which puts the first label at row 6,
// column 31, the corner highlighted_row counts from.
TEST_F(MainMenuTest, ShowsFiveLabelsInItsWindow) {
  console_.key(kKeyEnter);  // past the title screen
  EXPECT_EQ(run(console_), kScriptEnded);
  EXPECT_EQ(area(2, 19, 15, 60),
            "╔══════════════* Main Menu *═════════════╗\n"
            "║                                        ║\n"
            "║                                        ║\n"
            "║                                        ║\n"
            "║           Calendar                     ║\n"
            "║           Setup                        ║\n"
            "║           Address keeper               ║\n"
            "║           About KELMOR                 ║\n"
            "║           Exit to DOS                  ║\n"
            "║                                        ║\n"
            "║                                        ║\n"
            "║     Use the Mouse or ↕ Arrow key to    ║\n"
            "║ Highlight your choice then press enter ║\n"
            "╚════════════════════════════════════════╝");
  EXPECT_EQ(highlighted_row(console_), 6);
  // The two hint lines inside the frame, columns 20 to 59. Highlight covers just the words: the
  // first line has 5 blanks, 31 characters of text and 4 blanks, so its colours run 5 N, 31 H, 4
  // N.
  EXPECT_EQ(console_.attrs(13, 20, 2, 40, {{0x4B, 'H'}, {0x1F, 'N'}}),
            "NNNNNHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHNNNN\n"
            "NHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHN");
  EXPECT_EQ(area(0, 0, 1, 79), std::string(80, ' ') + "\n" + std::string(80, ' '));
}

// The bar starts on row 6 in each case. Five times Down goes 7, 8, 9, 10 and wraps to 6; Up, Up,
// Down goes 10, 9, 10. Left and Right act as Up and Down here, and keys the menu does not know
// leave the bar where it is.
TEST_F(MainMenuTest, CursorKeysMoveTheBarWithWrapAround) {
  struct Case {
    std::vector<KeyCode> keys;
    int row;
  };
  const Case cases[] = {
      {{}, 6},
      {{kKeyDown}, 7},
      {{kKeyUp}, 10},
      {{kKeyDown, kKeyDown, kKeyDown, kKeyDown}, 10},
      {{kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown}, 6},
      {{kKeyUp, kKeyUp, kKeyDown}, 10},
      {{grey(kKeyDown), grey(kKeyDown)}, 8},
      {{grey(kKeyUp)}, 10},
      {{kKeyRight}, 7},
      {{kKeyLeft}, 10},
      {{'x', kKeyF1, kKeyPgDn}, 6},
  };
  for (const Case& c : cases) {
    HeadlessConsole console;
    console.key(kKeyEnter);
    for (KeyCode k : c.keys) console.key(k);
    // The fixture resets state between tests, not between the cases of one. A run that ends with
    // its script leaves its exit handlers registered, so they are dropped here along with the
    // loaded setup before the next start.
    g_setup = SetupState{};
    clear_exit_handlers();
    EXPECT_EQ(run(console), kScriptEnded);
    EXPECT_EQ(highlighted_row(console), c.row) << "after " << c.keys.size() << " keys";
  }
}

TEST_F(MainMenuTest, EnterStartsTheHighlightedEntry) {
  g_test_screens.month_view = log_month_view;
  g_test_screens.setup_form = log_setup_form;
  g_test_screens.address_keeper = log_address_keeper;
  g_log.clear();
  // The first Enter leaves the title screen. The rest relies on the bar returning to row 6 after
  // each screen: Down reaches Setup on row 7, and later Down, Down reaches Address keeper on row
  // 8. Had the bar stayed on row 7, the same two keys would have ended on row 9, About.
  console_.keys({kKeyEnter, kKeyEnter, kKeyDown, kKeyPadEnter, kKeyDown, kKeyDown, kKeyEnter});
  EXPECT_EQ(run(console_), kScriptEnded);
  EXPECT_EQ(g_log, (std::vector<std::string>{"month view relist=1", "setup form",
                                             "address keeper CADDRESS.ADB 620 relist=1"}));
  EXPECT_STREQ(g_storage.archive_name, "CEVENT01.CDB") << "the keeper gives the event file back";
  EXPECT_EQ(g_storage.body_size, 1848);
  EXPECT_EQ(g_storage.relist_flag, 1);
  EXPECT_EQ(highlighted_row(console_), 6) << "every screen returns to a fresh menu";
}

// A click both selects and starts an entry, without Enter. An item takes clicks over its full 16
// columns, 31 to 46, however short its label is. Hit or miss, the run ends waiting in the menu, so
// the log alone tells the two apart.
TEST_F(MainMenuTest, ClickOnAnEntryChoosesIt) {
  struct Case {
    int col, row;
    const char* chosen;  // nullptr: the click misses
  };
  const Case cases[] = {
      {31, 6, "month view relist=1"},  // first column of the item
      {46, 6, "month view relist=1"},  // last column of the 16
      {47, 6, nullptr},                // just past the item's width
      {30, 6, nullptr},                // just before it
      {40, 7, "setup form"},
      {35, 8, "address keeper CADDRESS.ADB 620 relist=1"},
      {40, 11, nullptr},  // below the last item
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.col) + "," + std::to_string(c.row));
    g_test_screens.month_view = log_month_view;
    g_test_screens.setup_form = log_setup_form;
    g_test_screens.address_keeper = log_address_keeper;
    g_log.clear();
    g_setup = SetupState{};
    clear_exit_handlers();
    HeadlessConsole console;
    console.key(kKeyEnter).click(c.col, c.row);
    EXPECT_EQ(run(console), kScriptEnded);
    if (c.chosen) {
      EXPECT_EQ(g_log, std::vector<std::string>{c.chosen});
    } else {
      EXPECT_TRUE(g_log.empty());
    }
  }
}

TEST_F(MainMenuTest, ClickOnAboutShowsTheBoxAndAKeyGivesTheMenuBack) {
  // Row 9 is the About entry. No key follows the click, so the script runs out with the box still
  // open and the checks below see it on the screen.
  console_.key(kKeyEnter).click(36, 9);
  EXPECT_EQ(run(console_), kScriptEnded) << "the about box waits for a key";
  EXPECT_EQ(area(6, 19, 12, 60),
            "╔════════════════════════════════════════╗\n"
            "║    KELMOR(TM) V1.5S (C) 1994-2026      ║\n"
            "║Appointment calendar and address keeper ║\n"
            "║         Kelmor Software Works          ║\n"
            "║         All rights reserved.           ║\n"
            "║             Touch a key..              ║\n"
            "╚════════════════════════════════════════╝");
  EXPECT_EQ(console_.attrs(6, 19, 7, 42, {{0x70, 'A'}}),
            std::string(42, 'A') + "\n" + std::string(42, 'A') + "\n" + std::string(42, 'A') + "\n" +
                std::string(42, 'A') + "\n" + std::string(42, 'A') + "\n" + std::string(42, 'A') + "\n" +
                std::string(42, 'A'));
  EXPECT_NE(console_.row_text(7).find("V1.5S "), std::string::npos);
}

TEST_F(MainMenuTest, EscEndsWithCodeZeroAfterTheBackupReminder) {
  console_.keys({kKeyEnter, kKeyEsc});
  EXPECT_EQ(run(console_), 0);
  // The console's clock counts hundredths of a second, so 200 is two seconds.
  EXPECT_GE(console_.now(), 200u) << "the reminder paused two seconds";
  EXPECT_FALSE(message_box_is_open()) << "and closed its box";
  EXPECT_EQ(console_.screen_text().find_first_not_of(" \n"), std::string::npos) << "screen cleared";
  EXPECT_EQ(console_.attrs(0, 0, 25, 80, {{0x07, '.'}}).find_first_not_of(".\n"), std::string::npos);
  EXPECT_EQ(console_.cursor_shape(), 0x0607) << "normal cursor";
  EXPECT_EQ(exit_handler_count(), 0) << "every handler ran";
}

TEST_F(MainMenuTest, ExitToDosEndsWithCodeZero) {
  // Up from the first entry wraps to the last one, Exit to DOS, on row 10.
  console_.keys({kKeyEnter, kKeyUp, kKeyEnter});
  EXPECT_EQ(run(console_), 0);
  EXPECT_GE(console_.now(), 200u);
  EXPECT_TRUE(console_.script_empty());
}

// Pairs a handler's name with the console clock when it ran, so the test can check both the order
// and the pauses between the steps.
std::vector<std::pair<std::string, uint64_t>> g_handler_log;
void first_handler() { g_handler_log.push_back({"first", console().monotonic_hundredths()}); }
void second_handler() { g_handler_log.push_back({"second", console().monotonic_hundredths()}); }
void month_view_that_fails() {
  // These come on top of the handlers start-up has already registered. Handlers run newest first,
  // so second_handler runs before first_handler, and the backup reminder, registered at start-up,
  // comes after both.
  add_exit_handler(first_handler);
  add_exit_handler(second_handler);
  fatalStop(" 0702 - Can't read");
}

TEST_F(MainMenuTest, FatalStopEndsWithCodeOneAfterTheHandlersRanNewestFirst) {
  g_handler_log.clear();
  g_test_screens.month_view = month_view_that_fails;
  console_.keys({kKeyEnter, kKeyEnter});
  EXPECT_EQ(run(console_), 1);
  ASSERT_EQ(g_handler_log.size(), 2u);
  EXPECT_EQ(g_handler_log[0].first, "second");
  EXPECT_EQ(g_handler_log[1].first, "first");
  EXPECT_GE(g_handler_log[0].second, 450u) << "the stop paused 4.5 s before ending";
  // The reminder adds its own pause of 200 hundredths after the older of the two test handlers has
  // run, hence the sum.
  EXPECT_GE(console_.now(), g_handler_log[1].second + 200) << "the reminder ran after them, last";
  EXPECT_EQ(console_.screen_text().find_first_not_of(" \n"), std::string::npos)
      << "the reminder cleared the stop's text away";
  EXPECT_NE(take_stop_texts().find(" 0702 - Can't read"), std::string::npos)
      << "kept for stderr once the terminal is restored";
}

void setup_form_that_renames_the_company() {
  // Opening with both in and out keeps the existing bytes, where out alone would empty the file.
  // It also needs the file to exist, which start-up has seen to by the time the menu can call
  // this. Only 10 bytes of the company name are overwritten; the blanks behind them stay.
  std::fstream f("CSETUP.IDB", std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(34);
  f.write("Renamed Co", 10);
}

TEST_F(MainMenuTest, SetupEntryLoadsTheSetupAgain) {
  g_test_screens.setup_form = setup_form_that_renames_the_company;
  console_.keys({kKeyEnter, kKeyDown, kKeyEnter});
  g_storage.relist_flag = 0;
  EXPECT_EQ(run(console_), kScriptEnded);
  EXPECT_EQ(area(3, 22, 3, 56), "Renamed Co" + std::string(25, ' '));
  EXPECT_EQ(g_storage.relist_flag, 1);
}

TEST_F(MainMenuTest, HungUpTerminalSkipsTheReminder) {
  console_.keys({kKeyEnter, kKeyEsc});
  set_terminal_hung_up(true);
  EXPECT_EQ(run(console_), 0);
  // The flag is process-wide and must be lowered again, or later tests would run without their
  // reminder pause. The check before it is an EXPECT, which does not leave the test on failure, so
  // this line is still reached.
  set_terminal_hung_up(false);
  EXPECT_LT(console_.now(), 200u) << "nobody could read it, so no pause";
}

TEST(BarMenu, ReturnsMinusOneForEscAndTheItemForEnter) {
  // An item is its row, its column and its text. The calls below pass the plain colour, the bar
  // colour, the number of items, the bar's width and the row step. The answer counts from 1, so
  // two Downs and Enter give 3.
  const MenuItem items[3] = {{1, 2, "one "}, {2, 2, "two "}, {3, 2, "six "}};
  HeadlessConsole c;
  int result = 0;
  c.keys({kKeyDown, kKeyDown, kKeyEnter});
  EXPECT_EQ(run_headless(c, [&] { result = bar_menu(0x07, 0x70, 3, 4, 1, items); }), 0);
  EXPECT_EQ(result, 3);
  EXPECT_EQ(c.text(1, 2, 3, 4), "one \ntwo \nsix ");
  EXPECT_EQ(c.attrs(1, 2, 3, 4, {{0x07, '.'}, {0x70, '#'}}), "....\n....\n####");

  HeadlessConsole esc;
  esc.keys({kKeyDown, kKeyEsc});
  EXPECT_EQ(run_headless(esc, [&] { result = bar_menu(0x07, 0x70, 3, 4, 1, items); }), 0);
  EXPECT_EQ(result, -1);
}

// The items form a grid two wide, a and b above c and d. With a row step of 2, Down goes from item
// 1 to 3 and Right goes on to 4. A step of 1 would have ended on item 3 instead.
TEST(BarMenu, RowStepMovesUpAndDownByThatManyItems) {
  const MenuItem items[4] = {{1, 0, "a"}, {1, 5, "b"}, {2, 0, "c"}, {2, 5, "d"}};
  HeadlessConsole c;
  int result = 0;
  c.keys({kKeyDown, kKeyRight, kKeyEnter});
  EXPECT_EQ(run_headless(c, [&] { result = bar_menu(0x07, 0x70, 4, 1, 2, items); }), 0);
  EXPECT_EQ(result, 4);
}

}  // namespace
}  // namespace kelmor
