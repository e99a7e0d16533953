// kelmor-arc as a user runs it: output, errors on stderr and exit statuses.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/storage/archive_fixture.h"

namespace kelmor {
namespace {

using test::Bytes;

struct ToolRun {
  int status = -1;
  std::string out, err;
};

std::string tool() {
  const char* bin = std::getenv("KELMOR_ARC_BIN");
  // Run by hand from the build folder, the tool lies next to the test.
  return bin ? bin : std::filesystem::absolute("kelmor-arc").string();
}

class ArcToolTest : public ::testing::Test {
 protected:
  ToolRun run(const std::string& args) {
    const std::string out = folder.file("stdout"), err = folder.file("stderr");
    std::string cmd = "cd '" + folder.path + "' && '" + tool() + "' " + args + " >'" + out + "' 2>'" + err + "'";
    int rc = std::system(cmd.c_str());
    ToolRun r;
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    Bytes o = test::read_file(out), e = test::read_file(err);
    r.out.assign(o.begin(), o.end());
    r.err.assign(e.begin(), e.end());
    return r;
  }
  void body(const std::string& name, const std::string& text) {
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
  ASSERT_EQ(run("add CEVENT01.CDB C00001 two --start 100").status, 0);
  ToolRun list = run("list CEVENT01.CDB");
  ASSERT_EQ(list.status, 0) << list.err;
  const std::string first_line = list.out.substr(0, list.out.find('\n'));
  EXPECT_NE(first_line.find("offset=0 name=Z00001 state=deleted method=(a15)"), std::string::npos);
  EXPECT_NE(first_line.find("uncompressed=1848 start=34591 frequency=10 weekday=4 end=60996 "
                            "intervals=15,30,45,123"), std::string::npos);
  EXPECT_NE(list.out.find("name=C00002 state=live"), std::string::npos);
  EXPECT_NE(list.out.find("name=C00001 state=live"), std::string::npos);
  ToolRun x = run("extract CEVENT01.CDB C00001KA.MNU");
  ASSERT_EQ(x.status, 0);
  EXPECT_EQ(Bytes(x.out.begin(), x.out.end()), test::read_file(folder.file("two")));
  EXPECT_EQ(run("check CEVENT01.CDB").status, 0);
  EXPECT_EQ(run("delete CEVENT01.CDB C00002").status, 0);
  EXPECT_NE(run("list CEVENT01.CDB").out.find("name=Z00002 state=deleted"), std::string::npos);
}

TEST_F(ArcToolTest, FailuresGoToStderrWithTheirOwnStatus) {
  body("one", "x");
  ASSERT_EQ(run("add CEVENT01.CDB C00001 one").status, 0);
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
    EXPECT_TRUE(r.out.empty()) << c.args;
  }
}

TEST_F(ArcToolTest, HelpGoesToStdoutAndSucceeds) {
  ToolRun r = run("--help");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Usage: kelmor-arc"), std::string::npos);
  EXPECT_TRUE(r.err.empty());
}

TEST_F(ArcToolTest, CheckNamesTheDamageAndWhere) {
  body("one", "x");
  ASSERT_EQ(run("add CEVENT01.CDB C00001 one").status, 0);
  Bytes file = test::read_file(folder.file("CEVENT01.CDB"));
  const size_t whole = file.size();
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
  EXPECT_EQ(add.status, 0);
  EXPECT_NE(add.err.find("CEVENT01.BAD"), std::string::npos);
  EXPECT_EQ(test::read_file(folder.file("CEVENT01.BAD")), Bytes(9, 'z'));
}

}  // namespace
}  // namespace kelmor
