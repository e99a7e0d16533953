// One scripted session through the whole program on the headless console: the first
// start's setup form; events added, changed, cloned, deleted and a day printed to a file;
// addresses added, updated, deleted and all of them printed to a file. Every file the
// session writes must be byte for byte the one kept in testdata/session/, which was
// written by this same script: a change of how the code is put together must not change
// a single byte on disk.
//
// KELMOR_WRITE_SESSION_FILES=<folder> writes the session's files there instead of
// comparing, for when a deliberate change of a file format needs new fixtures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/headless_console.h"
#include "shell/app.h"
#include "shell/shell.h"
#include "tests/shell/shell_support.h"
#include "ui/keys.h"

#ifndef KELMOR_SOURCE_DIR
#error "the test needs KELMOR_SOURCE_DIR for its fixtures"
#endif

namespace kelmor {
namespace {

using SessionFilesTest = ShellTest;

constexpr KeyCode kKeyYes = 0x1579;

const char* const kSessionFiles[] = {"CSETUP.IDB", "CEVENT01.CDB", "CADDRESS.ADB", "CFULLDAY.PRT",
                                     "GADDRESS.PRT"};

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The event form from its time field: Tab twice to the first line, typed over.
void first_line(HeadlessConsole& c, const std::string& text) {
  c.key(kKeyTab).key(kKeyTab).type(text);
}

void script_setup_and_calendar(HeadlessConsole& c) {
  // First start: the setup form, then the title screen and the main menu.
  c.type("Tidewick Marine Supplies").key(kKeyTab).type("Ada Fenwick").key(kKeyF3);
  c.pause().key(kKeyEnter);
  c.pause().key(kKeyEnter);  // Calendar, on Wed 23 Dec 2026

  // A weekly event with the default end.
  c.pause().key(kKeyF6);
  first_line(c, "Harbour board meeting");
  c.key(kKeyF3).pause().type("w").pause().key(kKeyF6);
  // A second event on the same day, Once.
  c.pause().key(kKeyF6);
  first_line(c, "Dock inspection");
  c.key(kKeyF3).pause().key(kKeyEnter);

  // The day browser: change the first event, clone the second to the 30th, delete the first.
  c.pause().key(kKeyF2).pause().key(kKeyF6);
  first_line(c, "Quayside board meeting");
  c.key(kKeyF3).pause().type("w").pause().key(kKeyF6);
  c.pause().key(kKeyF2).pause().key(kKeyF8).pause().key(kKeyF4);
  c.type("30122026");
  c.pause().key(kKeyYes).pause().key(kKeyF6);
  c.pause().key(kKeyF2).pause().key(kKeyF10).pause().key(kKeyYes);
  // Print the day to CFULLDAY.PRT.
  // A Multi interval event, then a Once event after it.
  c.pause().key(kKeyF6);
  first_line(c, "Tide tables");
  c.key(kKeyF3).pause().type("m").pause();
  c.type("15").key(kKeyEnter).type("30").key(kKeyEnter).type("45").key(kKeyEnter).type("123").key(kKeyF6);
  c.pause().key(kKeyF6);
  first_line(c, "Pay club dues");
  c.key(kKeyF3).pause().key(kKeyEnter);
  c.pause().key(kKeyF9).pause().type("F");
  // The day print looks for Esc and F3 between events: the F3 must come after it.
  for (int i = 0; i < 8; ++i) c.pause();
  c.key(kKeyF3);
}

void type_address(HeadlessConsole& c, std::initializer_list<const char*> fields) {
  for (const char* f : fields) c.type(f).key(kKeyTab);
}

void script_addresses(HeadlessConsole& c) {
  c.pause().key(kKeyDown).key(kKeyDown).key(kKeyEnter);  // Address keeper
  c.pause();
  type_address(c, {"Tidewick Marine Supplies", "Ada Fenwick", "12 Quay Road", "Portland", "OR", "97201",
                   "503 555 0142", "", "Sails every Tuesday"});
  c.key(kKeyF6).pause();
  type_address(c, {"Harbour Pacific Ltd", "Bo Quillan", "4 Pier Street", "Santa Monica", "CA", "90401",
                   "310 555 0199", "310 555 0100", ""});
  c.key(kKeyF6).pause();
  type_address(c, {"Old Mill Ropes"});
  c.key(kKeyF6).pause();
  // Back to the first address, a new phone number, update.
  c.key(kKeyF7).pause().key(kKeyF7).pause();
  for (int i = 0; i < 6; ++i) c.key(kKeyTab);
  for (int i = 0; i < 12; ++i) c.key(kKeyDel);
  c.type("503 555 0177").key(kKeyF2).pause();
  // The third address goes.
  c.key(kKeyF8).pause().key(kKeyF8).pause().key(kKeyF10).pause().key(kKeyYes).pause();
  // Every address to GADDRESS.PRT.
  c.key(kKeyF9).pause().type("a").pause();
  c.key(kKeyEsc).pause().key(kKeyEsc);
}

TEST_F(SessionFilesTest, EverySavedFileIsByteForByteTheKeptOne) {
  script_setup_and_calendar(console_);
  script_addresses(console_);
  const int code = run_headless(console_, [] { run_kelmor(); });
  ASSERT_EQ(code, 0) << console_.screen_text();
  EXPECT_TRUE(console_.script_empty()) << console_.script_left() << " script items left\n"
                                       << console_.screen_text();

  const std::string kept = std::string(KELMOR_SOURCE_DIR) + "/tests/shell/testdata/session/";
  if (const char* out = std::getenv("KELMOR_WRITE_SESSION_FILES")) {
    std::filesystem::create_directories(out);
    for (const char* name : kSessionFiles)
      std::filesystem::copy_file(name, std::string(out) + "/" + name,
                                 std::filesystem::copy_options::overwrite_existing);
    GTEST_SKIP() << "session files written to " << out;
  }
  for (const char* name : kSessionFiles) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(std::filesystem::exists(name)) << "the session did not write it";
    const std::string want = slurp(kept + name);
    ASSERT_FALSE(want.empty()) << "no kept copy";
    const std::string got = slurp(name);
    EXPECT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want) << "the bytes differ";
  }
}

}  // namespace
}  // namespace kelmor
