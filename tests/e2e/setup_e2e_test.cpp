// The setup screens in a real terminal: the first start goes through the setup form,
// what is typed there shows on the next start's title screen, and a frame type and the
// shadow chosen under F10 reach the main menu's window and the setup file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/tmux_support.h"

namespace {

using namespace kelmor_e2e;
using SetupEndToEnd = KelmorEndToEnd;

// A file that can't be opened gives an empty vector, not an error, so the size has to be asserted
// before any byte is indexed.
std::vector<unsigned char> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Low byte first: the bytes 03 00 give 3 and 00 01 give 256. Nothing checks the range, so the
// caller must know that at + 1 is inside.
unsigned word(const std::vector<unsigned char>& b, size_t at) { return b[at] | b[at + 1] << 8; }

TEST_F(SetupEndToEnd, FirstStartGoesThroughTheFormAndTheNextStartShowsItsFields) {
  {
    // The braces end this terminal before the second one starts: the destructor kills its tmux
    // server, and with it the sleep that command() leaves running.
    Tmux t(folder_);
    ASSERT_TRUE(t.start(command()));
    ASSERT_TRUE(t.wait_for_text("* Setup menu *")) << t.screen();
    t.literal("Tidewick Marine Supplies");
    t.keys("Tab");
    t.literal("Ada Fenwick");
    t.keys("F3");
    ASSERT_TRUE(t.wait_for_text("...Touch a key...")) << t.screen();
    EXPECT_NE(t.screen().find("    Tidewick Marine Supplies"), std::string::npos) << t.screen();
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for_text("* Main Menu *"));
    t.keys("Escape");
    ASSERT_TRUE(ended(t));
    EXPECT_EQ(exit_line(), "EXIT=0\n");
  }
  // The form's way out created both archives, readable by their owner only.
  for (const char* name : {"CEVENT01.CDB", "CADDRESS.ADB"}) {
    // The struct keyword is needed here, since the function stat has the same name and would hide
    // the type.
    struct stat st;
    ASSERT_EQ(stat(path(name).c_str(), &st), 0) << name;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
    EXPECT_GT(st.st_size, 0) << name;
  }
  // ended() only looks for a finished line in this file. Left in place, the first run's line would
  // make the second run count as ended at once.
  std::remove(path("exit").c_str());
  Tmux next(folder_);
  ASSERT_TRUE(next.start(command()));
  // Escape is not sent first here, so a form coming up again would make this wait run out.
  ASSERT_TRUE(next.wait_for_text("...Touch a key...")) << next.screen();
  std::string title = next.screen();
  EXPECT_NE(title.find("    Tidewick Marine Supplies"), std::string::npos) << title;
  EXPECT_NE(title.find("    Ada Fenwick"), std::string::npos) << title;
  EXPECT_EQ(title.find("* Setup menu *"), std::string::npos) << "the form runs on the first start only";
  next.keys("Enter");
  ASSERT_TRUE(next.wait_for_text("* Main Menu *"));
  next.keys("Escape");
  ASSERT_TRUE(ended(next));
}

TEST_F(SetupEndToEnd, FrameTypeThreeAndShadowShapeTheMainMenu) {
  Tmux t(folder_);
  ASSERT_TRUE(t.start(command()));
  pass_first_setup(t);
  ASSERT_TRUE(t.wait_for_text("...Touch a key..."));
  t.keys("Enter");
  ASSERT_TRUE(t.wait_for_text("* Main Menu *"));
  t.keys("Down");
  t.keys("Enter");  // Setup
  ASSERT_TRUE(t.wait_for_text("* Setup menu *")) << t.screen();
  t.keys("F10");
  ASSERT_TRUE(t.wait_for_text("* Select Frame *")) << t.screen();
  t.keys("F4");
  ASSERT_TRUE(t.wait_for_text("Shadow on")) << t.screen();
  t.literal("o");
  ASSERT_TRUE(t.wait_for_text("* Shadowing  effect on   *")) << t.screen();
  // No key is sent for this: the notice has to go by itself, and "r" follows only once it is gone.
  ASSERT_TRUE(t.wait_for([&] { return t.screen().find("effect on") == std::string::npos; }));
  t.literal("r");
  ASSERT_TRUE(t.wait_for([&] { return t.screen().find("Shadow on") == std::string::npos; })) << t.screen();
  t.keys("Down");
  t.keys("Down");
  t.keys("Down");
  // The first F3 leaves the frame screen for the setup form, the second one leaves the form for
  // the main menu.
  t.keys("F3");
  ASSERT_TRUE(t.wait_for_text("* Setup menu *")) << t.screen();
  t.keys("F3");
  ASSERT_TRUE(t.wait_for_text("* Main Menu *")) << t.screen();
  // Frame type 3: double top and bottom, single sides, from row 2 column 19 to row 15
  // column 60.
  ASSERT_TRUE(t.wait_for_text("╒")) << t.screen();
  // One capture serves all the row checks, so they can't see different redraws.
  std::string menu = t.screen();
  std::vector<std::string> rows;
  size_t from = 0;
  // Each newline closes a row, so the index in rows is the screen row counted from 0.
  for (size_t nl; (nl = menu.find('\n', from)) != std::string::npos; from = nl + 1)
    rows.push_back(menu.substr(from, nl - from));
  ASSERT_GE(rows.size(), 16u);
  // These are byte offsets, not columns. They differ if the first corner is not directly followed
  // by a double line.
  EXPECT_EQ(rows[2].find("╒═"), rows[2].find("╒")) << rows[2];
  EXPECT_NE(rows[2].find("╕"), std::string::npos) << rows[2];
  EXPECT_NE(rows[15].find("╘"), std::string::npos) << rows[15];
  EXPECT_NE(rows[5].find("│"), std::string::npos) << rows[5];

  t.keys("Escape");
  ASSERT_TRUE(ended(t));
  std::vector<unsigned char> setup = read_bytes(path("CSETUP.IDB"));
  // Guards the word() calls below, which read up to byte 357.
  ASSERT_EQ(setup.size(), 424u);
  EXPECT_EQ(word(setup, 6), 3u) << "frame type stored";
  EXPECT_EQ(word(setup, 354), 1u) << "shadow stored";
  EXPECT_EQ(word(setup, 356), 0u);
}

}  // namespace
