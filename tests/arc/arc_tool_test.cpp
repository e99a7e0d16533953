// kelmor-arc as a user runs it: output, errors on stderr and exit statuses.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

#include "platform/file_durability.h"
#include "platform/files.h"
#include "tests/storage/archive_fixture.h"

namespace kelmor {
namespace {

using test::Bytes;

struct ToolRun {
  int status = -1;
  std::string out, err;
};

std::string tool() {
  // The result has to hold from any folder, because run() changes into the test's folder before it
  // starts the tool; hence the absolute path when the variable is not set.
  const char* bin = std::getenv("KELMOR_ARC_BIN");
  // Run by hand from the build folder, the tool lies next to the test.
  return bin ? bin : std::filesystem::absolute("kelmor-arc").string();
}

class ArcToolTest : public ::testing::Test {
 protected:
  // The arguments reach the shell as they are, so a test has to quote what the shell would change.
  // Each run overwrites the files named stdout and stderr in the test's folder, and a fixture must
  // not use these names.
  ToolRun run(const std::string& args) {
    const std::string out = folder.file("stdout"), err = folder.file("stderr");
    std::string cmd = "cd '" + folder.path + "' && '" + tool() + "' " + args + " >'" + out + "' 2>'" + err + "'";
    int rc = std::system(cmd.c_str());
    ToolRun r;
    // Stays -1 when the shell could not be started or did not exit by itself, which matches none
    // of the tool's statuses.
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    Bytes o = test::read_file(out), e = test::read_file(err);
    r.out.assign(o.begin(), o.end());
    r.err.assign(e.begin(), e.end());
    return r;
  }
  void body(const std::string& name, const std::string& text) {
    // An event body is 1848 blanks with the text at byte 194, where the tests look for it after an
    // extract. The text must fit in the 1654 bytes from there on.
    Bytes b(1848, ' ');
    std::copy(text.begin(), text.end(), b.begin() + 194);
    test::write_file(folder.file(name), b);
  }
  test::TempFolder folder;
};

TEST_F(ArcToolTest, AddListExtractDeleteAndCheckWorkTogether) {
  body("one", "first event");
  body("two", "second event");
  ASSERT_EQ(run("add CEVENT01.CDB C00001KA.MNU one --start 34591 --frequency 10 --end 60996 "
                "--intervals 15,30,45,123").status, 0);
  ASSERT_EQ(run("add CEVENT01.CDB C00002 two").status, 0);
  // A second add under the same account marks the live version deleted and appends the new one.
  // That is why the list shows both Z00001 at offset 0 and a live C00001, and why the extract
  // below returns the content of "two".
  ASSERT_EQ(run("add CEVENT01.CDB C00001 two --start 100").status, 0);
  ToolRun list = run("list CEVENT01.CDB");
  ASSERT_EQ(list.status, 0) << list.err;
  const std::string first_line = list.out.substr(0, list.out.find('\n'));
  EXPECT_NE(first_line.find("offset=0 name=Z00001 state=deleted method=(a15)"), std::string::npos);
  // No weekday was given: the 4 comes from the start, as day 34591 is a Thursday and Sunday counts
  // as 0.
  EXPECT_NE(first_line.find("uncompressed=1848 start=34591 frequency=10 weekday=4 end=60996 "
                            "intervals=15,30,45,123"), std::string::npos);
  EXPECT_NE(list.out.find("name=C00002 state=live"), std::string::npos);
  EXPECT_NE(list.out.find("name=C00001 state=live"), std::string::npos);
  ToolRun x = run("extract CEVENT01.CDB C00001KA.MNU");
  ASSERT_EQ(x.status, 0);
  // Compares whole bodies, so anything else the tool printed to stdout would show as a difference.
  EXPECT_EQ(Bytes(x.out.begin(), x.out.end()), test::read_file(folder.file("two")));
  EXPECT_EQ(run("check CEVENT01.CDB").status, 0);
  EXPECT_EQ(run("delete CEVENT01.CDB C00002").status, 0);
  EXPECT_NE(run("list CEVENT01.CDB").out.find("name=Z00002 state=deleted"), std::string::npos);
}

TEST_F(ArcToolTest, FailuresGoToStderrWithTheirOwnStatus) {
  body("one", "x");
  // The archive must exist, so that the cases below fail for their own reason and not because the
  // file cannot be opened.
  ASSERT_EQ(run("add CEVENT01.CDB C00001 one").status, 0);
  // An unknown account gives 2, an archive that cannot be opened 44, and a wrong command line or
  // input file 1. The star in C0*001 is not quoted, but no file in the folder matches it, so the
  // shell passes it on unchanged.
  const struct {
    const char* args;
    int status;
    const char* says;
  } cases[] = {
      {"extract CEVENT01.CDB C00009", 2, "no live member"},
      {"delete CEVENT01.CDB C00009", 2, "no live member"},
      {"list MISSING.CDB", 44, "Can't open EventApptFile  'MISSING.CDB'"},
      {"frobnicate", 1, "unknown command"},
      {"list", 1, "wrong number of arguments"},
      {"add CEVENT01.CDB C0*001 one", 1, "a letter (not Z) and five digits"},
      {"add CEVENT01.CDB C00003 nobody", 1, "cannot open nobody"},
      {"add CEVENT01.CDB C00003 one --weekday 7", 1, "bad value for --weekday"},
      {"add CEVENT01.CDB C00003 one --intervals 1,2", 1, "four numbers"},
      {"", 1, "missing command"},
      {"list CEVENT01.CDB --bogus", 1, "unknown option --bogus"},
      {"add CEVENT01.CDB C00003 one --start", 1, "--start needs a value"},
  };
  for (const auto& c : cases) {
    ToolRun r = run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << ": " << r.err;
    // Stdout stays empty on these failures, so a script that reads it does not take an error for
    // output.
    EXPECT_TRUE(r.out.empty()) << c.args;
  }
}

// Names from the command line reach the terminal as names from archives do: every byte
// that is not printable ASCII as ".", so an escape sequence in a name is never sent.
TEST_F(ArcToolTest, NamesFromTheCommandLineNeverSendControlBytes) {
  body("one", "x");
  ASSERT_EQ(run("add CEVENT01.CDB C00001 one").status, 0);
  // Quoted for the shell, with the control bytes themselves in the words.
  const std::string cases[] = {
      "list '\x1b[31mX.CDB'",
      "check '\x1b[31mX.CDB'",
      "extract CEVENT01.CDB 'C00009\x1b[2J'",
      "add CEVENT01.CDB C00002 '\x1b]0;owned\x07'",
      "'\x1b[31mlist'",
      "list CEVENT01.CDB '--\x1b[5m'",
      "list '\x9b" "31mX.CDB'",
  };
  // The cases put control bytes into file names, member names, the command and an option. The last
  // one uses the single byte 0x9B instead of ESC and a bracket; its literal is split because a hex
  // escape would otherwise take in the 3 and the 1.
  for (const std::string& args : cases) {
    const ToolRun r = run(args);
    EXPECT_NE(r.status, 0) << args;
    EXPECT_FALSE(r.err.empty()) << args;
    // The test holds whether char is signed or not: a byte from 0x80 up is either negative and
    // fails the lower bound, or large and fails the upper one.
    for (char c : r.err + r.out)
      EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << args << ": byte " << int(c) << " in " << r.err;
  }
  // ESC alone turns into the dot; the printable rest of the sequence stays readable.
  EXPECT_NE(run("list '\x1b[31mX.CDB'").err.find("'.[31mX.CDB'"), std::string::npos);
}

// Why a file cannot be used, in kelmor-arc's own words.
TEST_F(ArcToolTest, AFileThatCannotBeOpenedSaysWhy) {
  // A folder exists and has a valid name but is no regular file, so it must get another message
  // than a missing file.
  ASSERT_EQ(::mkdir(folder.file("FOLDER.CDB").c_str(), 0755), 0);
  const struct {
    const char* args;
    const char* says;
  } cases[] = {
      {"list MISSING.CDB", "kelmor-arc: MISSING.CDB: no such file"},
      {"list FOLDER.CDB", "kelmor-arc: FOLDER.CDB: not a regular file"},
      {"add CEVENT01.CDB C00003 nobody", "cannot open nobody: no such file"},
  };
  for (const auto& c : cases) {
    const ToolRun r = run(c.args);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << ": " << r.err;
  }
}

TEST_F(ArcToolTest, HelpGoesToStdoutAndSucceeds) {
  ToolRun r = run("--help");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Usage: kelmor-arc"), std::string::npos);
  EXPECT_TRUE(r.err.empty());
}

TEST_F(ArcToolTest, HelpNamesTheCalendarCommandsAndTheirStatus) {
  ToolRun r = run("--help");
  // The leading blanks tie each text to its place in the help's layout, so a mention within a
  // sentence would not do.
  for (const char* line : {"  export FILE ", "      -o OUT ", "  import FILE IN ", "  import FILE --vdir DIR ",
                           "      --dry-run ", "  agenda FILE ", "      --from YYYY-MM-DD --days N", "      --tsv ",
                           "  sync FILE --vdir DIR ", "6 some items refused or left out"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line;
}

TEST_F(ArcToolTest, ShortOptionsAreOnlyThoseOfTheCommandAndNamesShowPrintable) {
  body("one", "x");
  ASSERT_EQ(run("add CEVENT01.CDB C00001 one").status, 0);
  // "-o" is export's; to list it is a word, as any "-x" always was.
  ToolRun list = run("list CEVENT01.CDB -o");
  EXPECT_EQ(list.status, 1);
  EXPECT_NE(list.err.find("wrong number of arguments for list"), std::string::npos) << list.err;
  // The shell's printf makes the ESC byte from \033, and the double quotes keep the result one
  // word, which the tool takes as the command.
  ToolRun odd = run("\"$(printf 'lis\\033[2Jt')\" CEVENT01.CDB");
  EXPECT_EQ(odd.status, 1);
  EXPECT_NE(odd.err.find("unknown command lis.[2Jt"), std::string::npos) << odd.err;
  EXPECT_EQ(run("export CEVENT01.CDB -o").status, 1) << "-o needs a value";
}

TEST_F(ArcToolTest, CheckNamesTheDamageAndWhere) {
  body("one", "x");
  ASSERT_EQ(run("add CEVENT01.CDB C00001 one").status, 0);
  Bytes file = test::read_file(folder.file("CEVENT01.CDB"));
  const size_t whole = file.size();
  // The header is whole but the 30 bytes of body do not unpack to 1848. Check can therefore step
  // over this member and still find the 9 loose bytes behind it, each reported at its own offset.
  Bytes bad = test::raw_member("C00002", {}, Bytes(30, 0xFF), 1848);
  test::append(file, bad);
  test::append(file, Bytes(9, 'z'));
  test::write_file(folder.file("CEVENT01.CDB"), file);
  ToolRun r = run("check CEVENT01.CDB");
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.err.find("offset " + std::to_string(whole) + ": member C00002 does not decode"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("offset " + std::to_string(whole + bad.size()) + ": 9 bytes after the last whole member"),
            std::string::npos)
      << r.err;
  EXPECT_NE(run("list CEVENT01.CDB").out.find("damaged-tail bytes=9"), std::string::npos);
  // An add saves the tail aside and says so; the damaged member itself stays.
  ToolRun add = run("add CEVENT01.CDB C00003 one");
  // A body that does not decode does not stop an add, since the header still tells where the next
  // member starts. Only the 9 bytes behind the last whole member are moved out.
  EXPECT_EQ(add.status, 0);
  EXPECT_NE(add.err.find("CEVENT01.BAD"), std::string::npos);
  EXPECT_EQ(test::read_file(folder.file("CEVENT01.BAD")), Bytes(9, 'z'));
}

TEST_F(ArcToolTest, ListAndExtractGoOnPastADamagedHeaderAndAnAddIsRefused) {
  body("t", "template");
  ASSERT_EQ(run("add CEVENT01.CDB A00000 t").status, 0);
  // The numbers are filled up to five digits: 7 gives C00007 and 12 gives C00012.
  for (int i = 1; i <= 23; ++i) {
    body("e" + std::to_string(i), "event " + std::to_string(i));
    ASSERT_EQ(run("add CEVENT01.CDB C" + std::string(i < 10 ? "0000" : "000") + std::to_string(i) + " e" +
                  std::to_string(i)).status, 0);
  }
  const std::string archive = folder.file("CEVENT01.CDB");
  Bytes file = test::read_file(archive);
  const std::vector<uint64_t> at = test::member_offsets(file);
  // The template comes first, so at[i] is the offset of event i: at[2] belongs to C00002 and
  // at[23] to C00023, the last member.
  ASSERT_EQ(at.size(), 24u);
  // Spoils the sizes of one header in the middle. The tool can no longer step from it to the next
  // member and has to find C00003 again by itself.
  test::damage_size(file, at[2]);
  test::write_file(archive, file);

  // list prints every whole member, names the damage on stderr and exits 3.
  const ToolRun list = run("list CEVENT01.CDB");
  EXPECT_EQ(list.status, 3);
  // One line for each of the 24 members except the damaged one, which appears on stderr.
  EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 23);
  EXPECT_NE(list.out.find("offset=" + std::to_string(at[23]) + " name=C00023 state=live"), std::string::npos);
  // The damaged place reaches from the bad header to the next readable one, so its length is at[3]
  // - at[2].
  EXPECT_EQ(list.err, "kelmor-arc: CEVENT01.CDB: offset " + std::to_string(at[2]) +
                          ": header of C00002 damaged: " + std::to_string(at[3] - at[2]) +
                          " bytes that are no member (the header's sizes run past the end of the file), "
                          "up to offset " + std::to_string(at[3]) + "\n");
  // extract reads the members after it; the damaged one is damage (3).
  const ToolRun last = run("extract CEVENT01.CDB C00023");
  EXPECT_EQ(last.status, 0);
  EXPECT_EQ(last.out.substr(194, 8), "event 23");
  // The name in the damaged header is still readable, so the answer is damage (3) and not "no live
  // member" (2).
  const ToolRun damaged = run("extract CEVENT01.CDB C00002");
  EXPECT_EQ(damaged.status, 3);
  EXPECT_EQ(damaged.err, "kelmor-arc: CEVENT01.CDB: the member's header is damaged\n");
  // history lists what it can read, names the damage and exits 3.
  const ToolRun history = run("history CEVENT01.CDB C00002");
  EXPECT_EQ(history.status, 3);
  EXPECT_EQ(history.out, "offset=" + std::to_string(at[2]) +
                             " state=live rule=\"Once\" start=\"no date\" end=\"no date\" damaged: its header's "
                             "sizes are wrong, its body cannot be found\n");
  EXPECT_EQ(history.err, list.err);
  // C00023 itself is whole. The status tells of damage in the file, because a version of the
  // account could lie in the part that cannot be read.
  EXPECT_EQ(run("history CEVENT01.CDB C00023").status, 3);
  // add changes nothing and says why.
  const ToolRun add = run("add CEVENT01.CDB C00024 t");
  EXPECT_EQ(add.status, 3);
  EXPECT_EQ(add.err, "kelmor-arc: CEVENT01.CDB: the archive is damaged at offset " + std::to_string(at[2]) +
                         ", before its end; nothing was saved: run kelmor-arc salvage first\n");
  // This differs from loose bytes at the end, which an add moves to the .BAD file: whole members
  // follow the damage here, so the archive stays byte for byte the same and no .BAD file appears.
  EXPECT_EQ(test::read_file(archive), file);
  EXPECT_FALSE(std::filesystem::exists(folder.file("CEVENT01.BAD")));
}

// --- history, restore, salvage and compact.

TEST_F(ArcToolTest, HistoryShowsEveryVersionInWordsAndRestoreBringsOneBack) {
  Bytes event(1848, ' ');
  // All three bodies are made in the one buffer `event`. The times have eight characters each and
  // cover one another fully, but the lines differ in length.
  const auto event_body = [&](const std::string& file, const std::string& time, const std::string& line) {
    std::copy(time.begin(), time.end(), event.begin() + 78);
    std::copy(line.begin(), line.end(), event.begin() + 194);
    // Blanks the rest of the 77 characters; without it "Choir" would be followed by the tail of
    // the dentist's line written before. A line must not be longer than 77, or the fill would
    // start behind its end.
    std::fill(event.begin() + 194 + static_cast<long>(line.size()), event.begin() + 194 + 77, ' ');
    test::write_file(folder.file(file), event);
  };
  event_body("one", "10:30 AM", "Dentist, bring the forms");
  event_body("two", "18:00 HR", "Choir");
  event_body("three", "09:00 AM", "Dentist moved");
  ASSERT_EQ(run("add CEVENT01.CDB C00002 two --start 34601").status, 0);
  ASSERT_EQ(run("add CEVENT01.CDB C00003 one --start 34591 --frequency 6 --end 60996").status, 0);
  // The second add for C00003 marks the first one deleted. In file order at[0] is C00002, at[1]
  // the old C00003 and at[2] the live one.
  ASSERT_EQ(run("add CEVENT01.CDB C00003 three --start 34593 --frequency 9 --intervals 15,0,0,0 --end 34800").status, 0);
  ASSERT_EQ(run("delete CEVENT01.CDB C00002").status, 0);
  const std::vector<uint64_t> at = test::member_offsets(test::read_file(folder.file("CEVENT01.CDB")));

  ToolRun h = run("history CEVENT01.CDB C00003");
  EXPECT_EQ(h.status, 0) << h.err;
  // The versions come in file order, the oldest first. The dates are counted in days: 34593 is two
  // days after 34591, so Thursday the 15th becomes Saturday the 17th, and 34800 is another 207
  // days on, 12 April 1995.
  EXPECT_EQ(h.out, "offset=" + std::to_string(at[1]) +
                       " state=deleted rule=\"Same Day each week\" start=\"Thu 15 Sep 1994\" end=\"Fri 31 Dec "
                       "2066\" time=\"10:30 AM\" line=\"Dentist, bring the forms\"\n"
                       "offset=" + std::to_string(at[2]) +
                       " state=live rule=\"Fixed interval days, every 15 days\" start=\"Sat 17 Sep 1994\" "
                       "end=\"Wed 12 Apr 1995\" time=\"09:00 AM\" line=\"Dentist moved\"\n");
  h = run("history CEVENT01.CDB C00002KA.MNU");
  EXPECT_EQ(h.status, 0);
  EXPECT_NE(h.out.find("offset=0 state=deleted rule=\"Once\""), std::string::npos) << h.out;
  h = run("history CEVENT01.CDB C00009");
  EXPECT_EQ(h.status, 2);
  EXPECT_EQ(h.err, "kelmor-arc: CEVENT01.CDB: no member of that account\n");
  // A letter that is not an account letter is a wrong argument (1), unlike a valid account without
  // members (2) just before.
  EXPECT_EQ(run("history CEVENT01.CDB X00001").status, 1);

  // Onto the live C00003 only with --replace; the file is left alone otherwise.
  const Bytes before = test::read_file(folder.file("CEVENT01.CDB"));
  ToolRun r = run("restore CEVENT01.CDB C00003");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "kelmor-arc: CEVENT01.CDB: a live C00003 exists: --replace marks it deleted, --new adds "
                   "the old version under a new number\n");
  EXPECT_EQ(test::read_file(folder.file("CEVENT01.CDB")), before);
  // The two options ask for different outcomes, so giving both is refused.
  EXPECT_EQ(run("restore CEVENT01.CDB C00003 --replace --new").status, 1);
  EXPECT_EQ(run("restore CEVENT01.CDB C00005").status, 2);
  // C00002 was deleted and has no live member in the way, so neither option is needed.
  r = run("restore CEVENT01.CDB C00002");
  EXPECT_EQ(r.status, 0) << r.err;
  // Restoring appends a copy and leaves the old version where it is, so the new member starts at
  // the former end of the file.
  EXPECT_EQ(r.out, "restored C00002 from offset 0 as a new member at offset " + std::to_string(before.size()) + "\n");
  // The offset picks one version out of several, here the first C00003 with the dentist's forms;
  // the extract below shows that it is the live one now.
  r = run("restore CEVENT01.CDB C00003 --replace --offset " + std::to_string(at[1]));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("; the live one before it is marked deleted"), std::string::npos);
  EXPECT_EQ(run("extract CEVENT01.CDB C00003").out.substr(194, 24), "Dentist, bring the forms");
  EXPECT_EQ(run("check CEVENT01.CDB").status, 0);

  // Addresses: the name and the city.
  Bytes address(620, ' ');
  // Name and city go to bytes 69 and 172, their slots in the address record. The rest is blank,
  // and the history line leaves it out.
  const std::string name = "Ann Lee", city = "Pacifica";
  std::copy(name.begin(), name.end(), address.begin() + 69);
  std::copy(city.begin(), city.end(), address.begin() + 172);
  test::write_file(folder.file("address"), address);
  ASSERT_EQ(run("add CADDRESS.ADB G00001 address --frequency 16").status, 0);
  h = run("history CADDRESS.ADB G00001");
  EXPECT_EQ(h.out, "offset=0 state=live name=\"Ann Lee\" city=\"Pacifica\"\n");
}

TEST_F(ArcToolTest, SalvageAndCompactSayWhatTheyKeptAndLeftOut) {
  body("t", "template");
  ASSERT_EQ(run("add CEVENT01.CDB A00000 t").status, 0);
  // C00004 is added last and then deleted, so the one deleted version lies at at[4], right at the
  // end of the sound part.
  for (int i = 1; i <= 4; ++i) ASSERT_EQ(run("add CEVENT01.CDB C0000" + std::to_string(i) + " t").status, 0);
  ASSERT_EQ(run("delete CEVENT01.CDB C00004").status, 0);
  const std::string archive = folder.file("CEVENT01.CDB");
  Bytes file = test::read_file(archive);
  const std::vector<uint64_t> at = test::member_offsets(file);
  const uint64_t sound = file.size();
  test::append(file, Bytes(9, 'z'));
  test::write_file(archive, file);

  ToolRun s = run("salvage CEVENT01.CDB");
  // Salvage does its work and still ends with 3, because it had to leave something out.
  EXPECT_EQ(s.status, 3);
  EXPECT_EQ(s.err, "kelmor-arc: CEVENT01.CDB: left out offset " + std::to_string(sound) +
                       ", 9 bytes: a torn end: no whole member\n");
  // Deleted versions count as kept, so all 5 members stay and the file shrinks by just the 9 loose
  // bytes.
  EXPECT_EQ(s.out, "CEVENT01.CDB: kept 5 members (1 of them deleted versions), left out 1 damaged places; " +
                       std::to_string(sound + 9) + " bytes before, " + std::to_string(sound) +
                       " after; the old file is kept as CEVENT01.CDB.BAK\n");
  EXPECT_EQ(test::read_file(folder.file("CEVENT01.CDB.BAK")), file);
  s = run("compact CEVENT01.CDB");
  EXPECT_EQ(s.status, 0) << s.err;
  // Compact drops the deleted C00004 as well. It was the last member, so the new file ends where
  // it began, at at[4]. The name .BAK is taken by the salvage, so this copy gets .BAK.1 and the
  // earlier one is not overwritten.
  EXPECT_EQ(s.out, "CEVENT01.CDB: kept 4 members (0 of them deleted versions), left out 0 damaged places, "
                   "dropped 1 deleted versions; " + std::to_string(sound) + " bytes before, " +
                       std::to_string(at[4]) + " after; the old file is kept as CEVENT01.CDB.BAK.1\n");
  EXPECT_EQ(run("check CEVENT01.CDB").status, 0);

  // Busy: another program holds the lock.
  File other;
  // The test itself holds the lock. The tool runs as a process of its own and so meets it as
  // another program's.
  ASSERT_EQ(file_open(archive.c_str(), other), kFileOk);
  ASSERT_EQ(file_lock(other, false, 0), kFileOk);
  s = run("compact CEVENT01.CDB --keep-history");
  EXPECT_EQ(s.status, 5);
  EXPECT_EQ(s.err, "kelmor-arc: CEVENT01.CDB: the archive is in use by another program\n");
  file_close(other);
}

// SIGTERM, SIGHUP and SIGINT while an add runs: the exit handlers run, so the temporary
// file goes and a half-appended member is cut off again, and the tool ends with 128 +
// the signal. Each kill comes at a random moment after the temporary file appears.
TEST_F(ArcToolTest, ExitSignalsDuringAnAddLeaveNoTemporaryFileAndASoundArchive) {
  // The add must last long enough for a signal to land in it, hence a large body that does not
  // pack. The seed is fixed, so each run uses the same bytes and the same row of delays.
  Bytes big(128 * 1024);
  std::mt19937 random(20260102);
  for (uint8_t& b : big) b = static_cast<uint8_t>(random());  // does not compress
  test::write_file(folder.file("big"), big);
  body("one", "a first event");
  // These accounts run from C10001 to C10020 and stay apart from C00001 to C00003, which the
  // interrupted adds use.
  for (int id = 1; id <= 20; ++id) ASSERT_EQ(run("add CEVENT01.CDB C" + std::to_string(10000 + id) + " one").status, 0);
  ASSERT_EQ(run("add CEVENT01.CDB C00001 big").status, 0);

  auto temp_files = [&] {
    std::string found;
    for (const std::string& name : folder.names())
      if (name.rfind("kelmor-", 0) == 0) found += name + " ";
    return found;
  };
  // Worked out before the fork and as a path that still holds after the child has changed folder.
  const std::string bin = tool();
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    int hits = 0;
    for (int attempt = 0; attempt < 20; ++attempt) {
      SCOPED_TRACE("signal " + std::to_string(sig) + ", attempt " + std::to_string(attempt));
      // Goes round C00001, C00002 and C00003, so a signal can also strike while an add replaces a
      // live member. Attempt 3 is back at C00001.
      const std::string member = "C0000" + std::to_string(1 + attempt % 3);
      // The tool is started without a shell, so the signal goes to the tool itself and its own
      // status comes back.
      pid_t pid = ::fork();
      if (pid == 0) {
        // A child that cannot go on leaves by _exit, so it does not run the test program's own
        // exit work a second time. 98 and 97 tell a failed chdir from a failed exec, and neither
        // passes the status check below.
        if (::chdir(folder.path.c_str()) != 0) ::_exit(98);
        // An ignored signal stays ignored across exec. If the test was started that way, for
        // instance in the background, the tool could miss the signal without this.
        for (int s : {SIGTERM, SIGHUP, SIGINT}) ::signal(s, SIG_DFL);  // whatever ran the test
        ::execl(bin.c_str(), bin.c_str(), "add", "CEVENT01.CDB", member.c_str(), "big", nullptr);
        ::_exit(97);
      }
      ASSERT_GT(pid, 0);
      int status = 0;
      bool ended = false;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      // Waits until the temporary file shows that the add has begun, for at most five seconds. An
      // add that ends before the file is seen is collected by waitpid here, with its status.
      while (temp_files().empty() && std::chrono::steady_clock::now() < deadline)
        if ((ended = ::waitpid(pid, &status, WNOHANG) == pid)) break;
      // A child that was already collected must not be signalled or waited for again, since its
      // number may belong to another process by then.
      if (!ended) {
        // 0 to 3999 microseconds, so the signals land at different steps of the add.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 4000));
        ::kill(pid, sig);
        ::waitpid(pid, &status, 0);
      }
      // The tool has to catch the signal, clean up and exit by itself. Ending as killed by the
      // signal would mean that the exit handlers did not run.
      ASSERT_TRUE(WIFEXITED(status)) << "died of signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0)
                                     << "; left behind: " << temp_files();
      // 0: the add was done before the signal came.
      EXPECT_TRUE(WEXITSTATUS(status) == 128 + sig || WEXITSTATUS(status) == 0) << WEXITSTATUS(status);
      // SIGTERM is 15, so a stopped add ends with 143; SIGHUP gives 129 and SIGINT 130.
      hits += WEXITSTATUS(status) == 128 + sig ? 1 : 0;
      ASSERT_EQ(temp_files(), "");
      // Check finds loose bytes behind the last whole member, so status 0 shows that a member cut
      // short was taken off again. It runs after each attempt, because the next one adds to the
      // same archive.
      ToolRun check = run("check CEVENT01.CDB");
      ASSERT_EQ(check.status, 0) << check.out << check.err;
    }
    std::printf("signal %d: %d of 20 adds stopped by it\n", sig, hits);
    // Adds that all finished first would pass the checks above without testing anything, so at
    // least one of the 20 must have been stopped for each signal.
    EXPECT_GT(hits, 0) << "no signal came while an add was running";
  }
}

}  // namespace
}  // namespace kelmor
