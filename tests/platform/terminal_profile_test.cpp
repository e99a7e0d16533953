// TERM -> colour count and sequences; the compiled terminfo reader on hand-built entries.
#include "platform/terminal_profile.h"
#include "tests/support/scratch_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace kelmor {
namespace {

// Checks how a terminal name becomes a TerminalProfile and which sequences that profile sends at
// setup and restore. The first tests pass no terminfo folders and compare the profile or its exact
// bytes with fixed values. The last one writes entries made by compiled_entry into a scratch
// folder, then reads them back directly through terminfo_colours and indirectly through
// profile_for_term.
TEST(TerminalProfile, ColourCountAndModesFollowTheTerminalName) {
  struct Row {
    const char* term;
    int colours;
    bool linux_console, keypad, meta;
  };
  const Row rows[] = {
      {"xterm-256color", 16, false, true, true}, {"xterm", 8, false, true, true},
      {"tmux-256color", 16, false, true, false}, {"screen", 8, false, true, false},
      {"screen-256color", 16, false, true, false}, {"rxvt-unicode-256color", 16, false, true, false},
      {"rxvt", 8, false, true, false},           {"xterm-kitty", 16, false, true, true},
      {"alacritty", 16, false, true, false},     {"linux", 8, true, false, false},
      {"vt100", 0, false, true, false},          {"dumb", 0, false, true, false},
      {"", 0, false, true, false},               {nullptr, 0, false, true, false},
  };
  for (const Row& r : rows) {
    // The last row's name is null, for an unset TERM, so the trace needs a text of its own.
    SCOPED_TRACE(r.term ? r.term : "(unset)");
    TerminalProfile p = profile_for_term(r.term, {});
    EXPECT_EQ(p.colours, r.colours);
    EXPECT_EQ(p.linux_console, r.linux_console);
    EXPECT_EQ(p.keypad_mode, r.keypad);
    EXPECT_EQ(p.meta_sends_escape, r.meta);
  }
}

TEST(TerminalProfile, LinuxConsoleLeavesKeypadModeOffAndClearsInsteadOfAlternateScreen) {
  TerminalProfile p = profile_for_term("linux", {});
  std::string setup = setup_sequence(p);
  EXPECT_EQ(setup.find("\x1b="), std::string::npos);
  EXPECT_EQ(setup.find("\x1b[?1049h"), std::string::npos);
  // The rendition is reset before the closing erase, since erased cells take the background in
  // force.
  EXPECT_EQ(restore_sequence(p), "\x1b[0m\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l\x1b[?1l\x1b>\x1b[?0c\x1b[?25h"
                                 "\x1b[H\x1b[2J");
}

TEST(TerminalProfile, XtermGetsMetaSendsEscapeAndGivesItBack) {
  TerminalProfile p = profile_for_term("xterm-256color", {});
  // The alternate screen is entered first here and left last in the restore sequence, so
  // everything between acts while it is shown. The restore also switches off modes 1003 and 1,
  // which this setup does not switch on.
  EXPECT_EQ(setup_sequence(p), "\x1b[?1049h\x1b[?25l\x1b[?1000h\x1b[?1002h\x1b[?1006h\x1b=\x1b[?1036h");
  EXPECT_EQ(restore_sequence(p),
            "\x1b[0m\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l\x1b[?1036l\x1b[?1l\x1b>\x1b[0 q\x1b[?25h"
            "\x1b[?1049l");
}

// A compiled entry with `colors` (number 13) set; 32-bit numbers when `wide`.
std::string compiled_entry(const std::string& names, int colours, bool wide) {
  std::string e;
  // Numbers are stored low byte first: 256 becomes 00 01.
  auto word = [&](int v) {
    e += static_cast<char>(v & 0xFF);
    e += static_cast<char>((v >> 8) & 0xFF);
  };
  const int bools = 3;  // odd, so that the numbers need the alignment byte
  word(wide ? 01036 : 0432);
  // The size of the names counts their closing zero byte.
  word(static_cast<int>(names.size()) + 1);
  word(bools);
  word(15);
  word(0);
  word(0);
  e += names;
  e += '\0';
  e.append(bools, '\1');
  // Numbers must start at an even offset. The header takes 12 bytes, so "few" reaches 12 + 4 + 3 =
  // 19 and gets a filler byte, while "monoterm" reaches 24 and needs none.
  if (e.size() % 2) e += '\0';
  for (int i = 0; i < 15; ++i) {
    // Only number 13 is given; -1 marks the others as absent. In a wide entry the second word
    // holds the upper half, so -1 becomes FFFF FFFF and 16 becomes 0010 0000.
    int v = i == 13 ? colours : -1;
    word(v & 0xFFFF);
    if (wide) word(v < 0 ? 0xFFFF : 0);
  }
  return e;
}

TEST(TerminalProfile, UnknownNamesTakeTheColourCountOfTheirTerminfoEntry) {
  kelmor::testing::ScratchFolder folder("terminfo");
  const std::string root = folder.path;
  ASSERT_EQ(mkdir((root + "/f").c_str(), 0700), 0);
  // Entries lie in a folder named after the first letter or after its hex code; 6d is 'm', so both
  // layouts are covered.
  ASSERT_EQ(mkdir((root + "/6d").c_str(), 0700), 0);
  // The unnamed stream is destroyed at the end of the statement, which closes the file before
  // anything reads it.
  std::ofstream(root + "/f/fancyterm") << compiled_entry("fancyterm|test", 256, false);
  std::ofstream(root + "/6d/monoterm") << compiled_entry("monoterm", -1, false);
  std::ofstream(root + "/f/fourbit") << compiled_entry("fourbit", 16, true);
  std::ofstream(root + "/f/few") << compiled_entry("few", 2, false);

  EXPECT_EQ(terminfo_colours("fancyterm", {root}), 256);
  EXPECT_EQ(terminfo_colours("monoterm", {root}), -1);
  EXPECT_EQ(terminfo_colours("fourbit", {root}), 16);
  EXPECT_EQ(terminfo_colours("../f/few", {root}), -1) << "no paths in names";
  // The profile does not take the entry's count as it stands: 256 becomes 16, 2 becomes 0, and a
  // name without an entry gets 8.
  EXPECT_EQ(profile_for_term("fancyterm", {root}).colours, 16);
  EXPECT_EQ(profile_for_term("few", {root}).colours, 0);
  EXPECT_EQ(profile_for_term("nosuchterm", {root}).colours, 8);
}

}  // namespace
}  // namespace kelmor
