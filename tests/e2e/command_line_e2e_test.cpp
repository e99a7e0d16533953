// The built programs' command line, in a pipe and in a terminal (tmux): --help and
// --version answer and end with 0 without touching the folder, anything else is one
// line and status 2. No terminal is needed for any of them.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "kelmor_version.h"
#include "tests/e2e/tmux_support.h"

namespace {

using namespace kelmor_e2e;

const std::string kVersionLine = std::string("kelmor ") + kelmor::kProgramVersion + "\n";
const std::string kHelpStart = std::string("KELMOR ") + kelmor::kProgramVersion + ": an appointment calendar";
const std::string kUnknown = "kelmor: unknown argument 'foo'; try 'kelmor --help'\n";

// An empty out means that standard output must stay empty; a filled one need only match the
// beginning, so the help text can grow without touching the table.
struct Call {
  const char* args;
  int status;
  std::string out;    // what standard output starts with
  std::string error;  // all of standard error
};

// The pipe test and the terminal test both walk this table, so a new row is checked in both. The
// strings it copies must stay defined above it in this file, since globals are initialised in
// order of definition.
const Call kCalls[] = {
    {"--version", 0, kVersionLine, ""},
    {"--help", 0, kHelpStart, ""},
    {"foo", 2, "", kUnknown},
    {"--help --version", 2, "", "kelmor: --help takes no further arguments; try 'kelmor --help'\n"},
};

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Standard input from /dev/null, standard output a pipe, standard error a file.
class CommandLinePipe : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* bin = std::getenv("KELMOR_BIN");
    if (!bin || !*bin) GTEST_SKIP() << "KELMOR_BIN is not set (ctest sets it to the built kelmor)";
    bin_ = bin;
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
    char tmpl[] = "/tmp/kelmor-cli-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    folder_ = tmpl;
  }
  void TearDown() override {
    // TearDown runs even when SetUp skipped; folder_ is then still empty and there is nothing to
    // remove.
    if (!folder_.empty()) run("rm -rf '" + folder_ + "'");
  }

  // args goes to the shell unquoted, so "--help --version" arrives as two arguments and "" as
  // none. The cd comes first, so program needs an absolute path, and err lands in folder_,
  // overwritten by each call. status becomes -1 when the shell did not exit normally.
  std::string call(const std::string& program, const std::string& args, int* status) {
    int raw = 0;
    std::string out = run("cd " + Tmux::quote(folder_) + " && " + Tmux::quote(program) + " " + args +
                              " </dev/null 2>err",
                          &raw);
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
  }

  std::string bin_, folder_;
};

TEST_F(CommandLinePipe, AnswersWithoutATerminal) {
  for (const Call& c : kCalls) {
    int status = -1;
    const std::string out = call(bin_, c.args, &status);
    EXPECT_EQ(status, c.status) << c.args;
    if (c.out.empty()) {
      EXPECT_EQ(out, "") << c.args;
    } else {
      EXPECT_EQ(out.substr(0, c.out.size()), c.out) << c.args;
    }
    EXPECT_EQ(read_text(folder_ + "/err"), c.error) << c.args;
  }
  EXPECT_FALSE(exists(folder_ + "/CSETUP.IDB")) << "nothing of KELMOR's own ran";
}

TEST_F(CommandLinePipe, HelpNamesTheFilesAndTheManual) {
  int status = -1;
  const std::string out = call(bin_, "--help", &status);
  EXPECT_EQ(status, 0);
  for (const char* part : {"current folder", "CSETUP.IDB", "C???????.CDB", "CADDRESS.ADB", "*.PRT", "man kelmor"})
    EXPECT_NE(out.find(part), std::string::npos) << part;
}

TEST_F(CommandLinePipe, WithoutArgumentsAndWithoutATerminalItStillRefusesToRun) {
  int status = -1;
  EXPECT_EQ(call(bin_, "", &status), "");
  EXPECT_EQ(status, 1);
  EXPECT_NE(read_text(folder_ + "/err").find("no terminal to run in"), std::string::npos);
}

TEST_F(CommandLinePipe, KelmorArcGivesTheSameVersion) {
  // Keeps everything up to the last slash: "/b/kelmor" gives "/b/kelmor-arc". Without a slash,
  // npos + 1 wraps to 0 and the bare name is left.
  const std::string arc = bin_.substr(0, bin_.rfind('/') + 1) + "kelmor-arc";
  int status = -1;
  EXPECT_EQ(call(arc, "--version", &status), std::string("kelmor-arc ") + kelmor::kProgramVersion + "\n");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read_text(folder_ + "/err"), "");
}

using CommandLineTerminal = KelmorEndToEnd;

// In a terminal the answers are the same, and KELMOR's screen never comes up.
TEST_F(CommandLineTerminal, AnswersAndEndsInATerminalToo) {
  for (const Call& c : kCalls) {
    // Each pass writes the same file, and a leftover could pass for this call's result.
    std::remove(path("exit").c_str());
    Tmux t(folder_);
    // The single quotes leave $? to the inner sh, which sees the program's status. The sleep then
    // keeps the pane open so its screen can still be read. bin_ stands unquoted inside, so its
    // path must hold no blanks or quotes.
    ASSERT_TRUE(t.start("sh -c '" + bin_ + " " + c.args + "; echo EXIT=$? > exit'; exec sleep 600")) << c.args;
    ASSERT_TRUE(ended(t)) << c.args << "\n" << t.screen();
    EXPECT_EQ(exit_line(), "EXIT=" + std::to_string(c.status) + "\n") << c.args;
    const std::string screen = t.screen();
    // A terminal shows both streams together, and each row of the table fills just one of them.
    const std::string first = c.out.empty() ? c.error : c.out;
    EXPECT_EQ(screen.substr(0, first.size()), first) << c.args << "\n" << screen;
    EXPECT_EQ(screen.find("Setup menu"), std::string::npos) << c.args;
    // tmux gives 1 while a pane is on the alternate screen, where full-screen programs usually
    // draw.
    EXPECT_EQ(t.display("#{alternate_on}"), "0") << c.args;
  }
  EXPECT_FALSE(exists(path("CSETUP.IDB"))) << "nothing of KELMOR's own ran";
}

}  // namespace
