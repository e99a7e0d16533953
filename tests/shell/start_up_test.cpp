// Start-up and the title screen: what shows in an empty folder, what a stored setup
// changes, and the colours chosen for colour, monochrome and unreadable setups.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "print/printing.h"
#include "platform/exit.h"
#include "setup/setup_record.h"
#include "shell/shell.h"
#include "storage/storage_state.h"
#include "tests/shell/shell_support.h"
#include "ui/keys.h"
#include "ui/settings.h"

namespace kelmor {
namespace {

using StartUpTest = ShellTest;

// Writes the record's bytes as they lie in memory, replacing any earlier file. Called before run,
// it makes start-up find a stored setup in place of the empty folder.
void store(const SetupRecord& r) {
  std::ofstream out("CSETUP.IDB", std::ios::binary);
  out.write(reinterpret_cast<const char*>(&r), sizeof r);
}

// Fields are padded with blanks and carry no terminating zero. The text must fit in n characters,
// as nothing here cuts it: a longer one would run into the fields behind.
void set_text(char* field, size_t n, const char* text) {
  std::memset(field, ' ', n);
  std::memcpy(field, text, std::strlen(text));
}

// Gives the exit code, or kScriptEnded if the program still wanted a key when the script was used
// up. Most tests here end that way on purpose, to look at the screen it waits on.
int run(HeadlessConsole& c) { return run_headless(c, [] { run_kelmor(g_test_screens); }); }

TEST_F(StartUpTest, TitleScreenInAnEmptyFolder) {
  EXPECT_EQ(run(console_), kScriptEnded) << "waits for a key on the title screen";
  EXPECT_EQ(area(3, 9, 22, 70),
            "╔════════════════════════════════════════════════════════════╗\n"
            "║ KELMOR(TM)                                                 ║\n"
            "║ Appointment calendar and address keeper for the text screen║\n"
            "║ (C) 1994-2026  All rights reserved.                        ║\n"
            "║ Kelmor Software Works                                      ║\n"
            "║ 12 Harbour Lane, Tidewick                                  ║\n"
            "║ Phone 555-0142   Fax 555-0143                              ║\n"
            "║ Support: support@kelmor.example                            ║\n"
            "╠════════════════════════════════════════════════════════════╣\n"
            "║                                                            ║\n"
            "║                                                            ║\n"
            "║                                                            ║\n"
            "║                                                            ║\n"
            "║                                                            ║\n"
            "║                                                            ║\n"
            "║                                                            ║\n"
            "║     Your days, your people, your notes: kept by KELMOR     ║\n"
            "║                                                            ║\n"
            "║                      ...Touch a key...                     ║\n"
            "╚════════════════════════════════════════════════════════════╝");
  // Normal window, Highlight notice; everything outside the window is cleared to 07h.
  const std::vector<std::pair<uint8_t, char>> roles = {{0x1F, 'N'}, {0x4B, 'H'}, {0x07, '.'}};
  // Row 21 from column 7 to 72, two cells beyond the window on either side. The window starts at
  // column 9 with its frame and 22 blanks, 23 cells in Normal, so the 17 characters of the notice
  // are Highlight from column 32 to 48.
  EXPECT_EQ(console_.attrs(21, 7, 1, 66, roles),
            "..NNNNNNNNNNNNNNNNNNNNNNNHHHHHHHHHHHHHHHHHNNNNNNNNNNNNNNNNNNNNNN..");
  EXPECT_EQ(console_.attrs(2, 0, 1, 80, roles), std::string(80, '.'));
  EXPECT_EQ(console_.cursor_shape() & kCursorHidden, kCursorHidden) << "the cursor is hidden";
  // Start-up made the setup file and took the event file's name from it.
  struct stat st;
  ASSERT_EQ(stat("CSETUP.IDB", &st), 0);
  EXPECT_EQ(st.st_size, 424);
  EXPECT_STREQ(g_storage.archive_name, "CEVENT01.CDB");
  EXPECT_EQ(g_storage.body_size, 1848);
}

TEST_F(StartUpTest, StoredSetupShowsOnTheTitleAndTheMenu) {
  SetupRecord r;
  // Defaults go in first so that the fields this test does not set still hold valid values.
  fill_setup_defaults(r, true);
  set_text(r.company, 35, "Tidewick Marine Supplies");
  set_text(r.owner, 30, "Ada Fenwick");
  set_text(r.city, 20, "Tidewick");
  set_text(r.zip, 10, "TW1 4AB");
  set_text(r.phone, 25, "555-0100");
  set_text(r.motto, 50, "Every tide on time");
  // Each of these differs from what an empty folder gives: single frame lines where the title had
  // double ones, 2Eh for the window where it had 1Fh, and 5Ah for the scroll bars. Seeing them
  // later shows that they came from the file.
  r.frame_type.set(1);
  r.colours[0].set(0x2E);
  r.colours[3].set(0x5A);
  store(r);
  console_.key(kKeyEnter);
  EXPECT_EQ(run(console_), kScriptEnded) << "waits in the main menu";
  // The menu's header lines come from the summary, in the frame type of the record.
  EXPECT_EQ(area(2, 19, 4, 60),
            "┌──────────────* Main Menu *─────────────┐\n"
            "│  Tidewick Marine Supplies              │\n"
            "│  Ada Fenwick                           │");
  EXPECT_EQ(console_.attrs(3, 19, 1, 1, {{0x2E, 'N'}}), "N");
  EXPECT_EQ(g_display.scroll_bars, 0x5A);
  EXPECT_EQ(g_display.frame_type, 1);

  // The title screen of the same run, drawn again from the same state.
  HeadlessConsole title;
  // The loaded setup is forgotten but the file stays in the folder, so this run has to read it
  // again. It has no keys and therefore stops on the title, which the first run had already left
  // for the menu.
  g_setup = SetupState{};
  clear_exit_handlers();
  EXPECT_EQ(run(title), kScriptEnded);
  // Columns 11 to 69 of rows 12 to 20. City and zip share a line with the blanks that pad the city
  // in the record cut down to one, and address lines that were not filled in stay empty.
  EXPECT_EQ(title.text(12, 11, 9, 59),
            "    Tidewick Marine Supplies                               \n"
            "    Ada Fenwick                                            \n"
            "                                                           \n"
            "    Tidewick TW1 4AB                                       \n"
            "    PH : 555-0100                                          \n"
            "                                                           \n"
            "                                                           \n"
            "    Your days, your people, your notes: kept by KELMOR     \n"
            "    Every tide on time                                     ");
}

TEST_F(StartUpTest, UnreadableSetupFileStillGetsTheStartColours) {
  std::ofstream("CSETUP.IDB").close();  // exists, holds no record
  console_.key(kKeyEnter);              // acknowledges the message
  // Colour 0 is black on black. With everything zeroed, readable colours on the title can only
  // have been set by start-up itself, although the file gave it none.
  g_display = DisplaySettings{0, 0, 0, 0, 0, 0, 0};  // nothing chosen before start-up
  EXPECT_EQ(run(console_), kScriptEnded);
  EXPECT_EQ(console_.at(3, 9).attr, 0x1F) << "the title window is not black on black";
  EXPECT_EQ(console_.at(21, 40).attr, 0x4B);
  EXPECT_EQ(area(21, 9, 21, 70),
            "║                      ...Touch a key...                     ║")
      << "the message on row 21 was erased before the title";
}

// The one key answers the message about the file, so the run ends on the title as in the colour
// test. Highlight and scroll bars fall back to the same 70h as Reverse.
TEST_F(StartUpTest, UnreadableSetupFileOnMonochromeGetsTheMonochromeSet) {
  std::ofstream("CSETUP.IDB").close();
  console_.set_monochrome(true);
  console_.key(kKeyEnter);
  EXPECT_EQ(run(console_), kScriptEnded);
  EXPECT_EQ(g_display.normal, 0x07);
  EXPECT_EQ(g_display.reverse, 0x70);
  EXPECT_EQ(g_display.highlight, 0x70);
  EXPECT_EQ(g_display.scroll_bars, 0x70);
}

// Here the folder is empty, so no message appears and no key is needed to reach the title. The
// fixed set must also apply when start-up writes a new setup file itself.
TEST_F(StartUpTest, MonochromeUsesTheFixedSet) {
  console_.set_monochrome(true);
  EXPECT_EQ(run(console_), kScriptEnded);
  EXPECT_EQ(console_.at(3, 9).attr, 0x07);
  EXPECT_EQ(console_.at(21, 40).attr, 0x70);
  EXPECT_EQ(g_display.reverse, 0x70);
  EXPECT_EQ(g_display.scroll_bars, 0x70);
}

TEST_F(StartUpTest, BackupReminderIsTheFirstHandler) {
  // The mouse reset follows it, so on the way out the reminder runs last.
  EXPECT_EQ(run(console_), kScriptEnded);
  EXPECT_EQ(exit_handler_count(), 2);
  console_.set_mouse_present(false);
  // The first run ended with its script and left its two handlers registered. Without this call
  // they would be counted again with those of the second run.
  clear_exit_handlers();
  g_setup = SetupState{};
  EXPECT_EQ(run(console_), kScriptEnded);
  EXPECT_EQ(exit_handler_count(), 1) << "no mouse, no mouse reset";
}

TEST_F(StartUpTest, EventTextAreaIsPreparedAfterTheTitleScreen) {
  // Text an earlier print left behind, in every line.
  for (auto& line : g_page_buffer.lines) std::memset(line, 'x', kPageLineBytes);
  EXPECT_EQ(run(console_), kScriptEnded) << "still on the title screen";
  EXPECT_EQ(g_page_buffer.lines[0][0], 'x') << "prepared only after the title screen's key";

  HeadlessConsole menu;
  clear_exit_handlers();
  g_setup = SetupState{};
  menu.key(kKeyEnter);  // past the title screen
  EXPECT_EQ(run(menu), kScriptEnded) << "waits in the main menu";
  // A prepared line is 78 blanks and a line end. The lines carry no terminating zero, so the
  // comparison takes kPageLineBytes from each, which must come to the same 80 bytes.
  const std::string blank_line = std::string(78, ' ') + "\r\n";
  for (int n = 0; n < kPageLines; ++n)
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_page_buffer.lines[n]), kPageLineBytes),
              blank_line)
        << "line " << n;
}

}  // namespace
}  // namespace kelmor
