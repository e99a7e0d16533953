// The find's scan reads its events through one engine read session. These tests show
// what that must not change: another program can take the archive's lock while a found
// event is on the screen, a change it makes then is what F5 goes on with, and no way out
// of the find leaves the archive locked. The other program is a stand-in printer command,
// run by F9 while the display waits, that uses flock(1) on the event file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/file_durability.h"
#include "print_find_fixture.h"
#include "tests/storage/archive_fixture.h"

namespace kelmor {
namespace {

using test::EventText;
using test::slurp;
using test::spit;

class FindSessionTest : public test::PrintFindFixture {
 protected:
  void SetUp() override {
    test::PrintFindFixture::SetUp();
    make_archive();
    CalendarControl& c = g_month_view.control;
    c.month = 9;
    c.day = 1;
    c.year = 1994;
    g_expansion.displayed_month = 9;
    g_expansion.displayed_year = 1994;
  }

  void save_events(const std::vector<std::string>& first_lines) {
    uint32_t account = 1;
    for (const std::string& l : first_lines) {
      EventText e;
      e.account = account;
      e.day = static_cast<int>(account);
      e.lines = {l};
      save(e);
      ++account;
    }
  }

  int find_run(uint16_t& result) {
    result = 99;
    return run([&] {
      mouse_init(false);
      result = find_in_events();
    });
  }

  HeadlessConsole& after_events(int n) {
    for (int i = 0; i < n; ++i) con.pause();
    return con;
  }

  // A printer command that first runs `shell` (with $ARCHIVE set), then swallows the print.
  void printer_runs(const std::string& shell) {
    const std::string path = file("fake-lp");
    spit(path, "#!/bin/sh\nOUT='" + dir_ + "'\nARCHIVE='" + file(g_storage.archive_name) + "'\nexport ARCHIVE\n" +
                   shell + "\ncat > /dev/null\n");
    ::chmod(path.c_str(), 0700);
    g_printer.command = path;
  }

  // True when another program could not take the exclusive lock right now.
  bool archive_locked() {
    File other;
    EXPECT_EQ(file_open(g_storage.archive_name, other), kFileOk);
    const int rc = file_lock(other, true, 0);
    file_close(other);
    return rc == kFileLocked;
  }

  uint32_t member_offset(const char* name6) {
    ArchiveInspection in;
    EXPECT_EQ(archive_inspect(g_storage.archive_name, in), kArchiveOk);
    for (const ArchiveHeader& h : in.members)
      if (std::string(h.name, 6) == name6) return static_cast<uint32_t>(h.offset);
    ADD_FAILURE() << name6 << " is not in the archive";
    return 0;
  }

  std::string row(int r) const { return con.row_text(r); }
  std::string shown() const { return con.text(15, 2, 7, 75); }
};

TEST_F(FindSessionTest, AnotherProgramCanLockTheArchiveWhileAFoundEventIsShown) {
  save_events({"Pay club dues", "golf", "REPAYMENT"});
  printer_runs("if flock -n -x \"$ARCHIVE\" true; then echo free; else echo held; fi >> \"$OUT/lock\"");
  uint16_t result;
  // Print each found event to the printer, go on with F5, leave with F3.
  con.type("pay").key(kKeyEnter);
  after_events(1).key(kKeyF9).type("P").key(kKeyF5);
  after_events(2).key(kKeyF9).type("P");
  EXPECT_EQ(find_run(result), kScriptEnded);  // in the second display
  EXPECT_NE(shown().find("REPAYMENT"), std::string::npos);
  EXPECT_NE(row(14).find("Sat 03 Sep 1994"), std::string::npos);
  EXPECT_EQ(slurp(file("lock")), "free\nfree\n");
}

TEST_F(FindSessionTest, AChangeMadeWhileAnEventIsShownIsWhatF5GoesOnWith) {
  save_events({"Pay club dues", "REPAYMENT", "Pay the rent"});
  const uint32_t second = member_offset("C00002");
  // While the first match is shown, the other program deletes event 2 in place, under
  // its exclusive lock, as its own delete would.
  printer_runs("flock -x \"$ARCHIVE\" sh -c 'printf Z | dd of=\"$ARCHIVE\" bs=1 seek=" +
               std::to_string(second + 20) + " conv=notrunc 2>/dev/null'");
  uint16_t result;
  con.type("pay").key(kKeyEnter);
  after_events(1).key(kKeyF9).type("P").key(kKeyF5);
  EXPECT_EQ(find_run(result), 0);
  EXPECT_EQ(result, 0);
  // The Client array still names event 2, which is gone: its read fails as a single
  // extract would make it fail, "not found", rather than showing bytes read before.
  EXPECT_NE(row(24).find("0901 - Error reading/File not found C00002KA.MNU verror=2"), std::string::npos)
      << row(24);
  EXPECT_EQ(member_offset("Z00002"), second);
  EXPECT_FALSE(archive_locked());
}

// A damaged header in the middle: the find reads past it to the events after it.
TEST_F(FindSessionTest, TheFindPassesADamagedHeaderAndFindsTheEventsAfterIt) {
  save_events({"golf", "tennis", "chess", "Pay the rent"});
  test::Bytes file = test::read_file(g_storage.archive_name);
  test::damage_size(file, member_offset("C00002"));
  test::write_file(g_storage.archive_name, file);
  g_storage.relist_flag = 1;
  run([] {
    g_expansion.pass_mode = kMonthMode;
    load_month_occurrences();
    g_expansion.pass_mode = 0;
  });
  ASSERT_EQ(g_client_array.count, 4u);
  uint16_t result;
  con.type("rent").key(kKeyEnter);
  EXPECT_EQ(find_run(result), kScriptEnded);  // in the display of the found event
  EXPECT_NE(shown().find("Pay the rent"), std::string::npos) << shown();
}

TEST_F(FindSessionTest, NoWayOutOfTheFindLeavesTheArchiveLocked) {
  save_events({"golf", "Pay club dues", "tennis"});
  const struct {
    const char* way;
    std::function<void()> script;
    int run_result;
    uint16_t find_result;
  } ways[] = {
      {"Esc during the scan", [&] { con.type("pay").key(kKeyEnter).pause().key(kKeyEsc); }, 0, 0},
      {"F3 in the display", [&] { con.type("pay").key(kKeyEnter), after_events(2).key(kKeyF3); }, 0, 0},
      {"F2 in the display", [&] { con.type("pay").key(kKeyEnter), after_events(2).key(kKeyF2); }, 0, 1},
      {"the script ends in the display", [&] { con.type("pay").key(kKeyEnter); }, kScriptEnded, 99},
      {"the script ends at the prompt after not found",
       [&] { con.type("pay").key(kKeyEnter), after_events(2).key(kKeyF5), after_events(1).key('x'); },
       kScriptEnded, 99},
  };
  for (const auto& w : ways) {
    cursor_stack_clear();
    w.script();
    uint16_t result;
    EXPECT_EQ(find_run(result), w.run_result) << w.way;
    EXPECT_EQ(result, w.find_result) << w.way;
    EXPECT_FALSE(archive_locked()) << w.way;
  }
}

}  // namespace
}  // namespace kelmor
