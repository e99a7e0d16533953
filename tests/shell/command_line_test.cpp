// kelmor's command line: what starts the program, what answers and ends, and the
// one-line refusals.
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelmor {
namespace {

CommandLineAnswer read(std::vector<const char*> args) {
  args.insert(args.begin(), "kelmor");
  return read_command_line(static_cast<int>(args.size()), args.data(), "9.8.7");
}

TEST(CommandLineTest, HelpSaysWhatKelmorIsWhereItWorksItsFilesAndTheManual) {
  const CommandLineAnswer a = read({"--help"});
  EXPECT_FALSE(a.run);
  EXPECT_EQ(a.exit_code, 0);
  EXPECT_EQ(a.error, "");
  for (const char* part : {"KELMOR 9.8.7: an appointment calendar and address keeper",
                           "current folder", "CSETUP.IDB", "C???????.CDB", "CADDRESS.ADB", "*.PRT",
                           "back them up", "man kelmor", "kelmor --version"})
    EXPECT_NE(a.out.find(part), std::string::npos) << part;
  EXPECT_EQ(a.out.back(), '\n');
  // It fits the 80-column terminal it is written for.
  size_t from = 0;
  for (size_t end; (end = a.out.find('\n', from)) != std::string::npos; from = end + 1)
    EXPECT_LE(end - from, 79u) << a.out.substr(from, end - from);
}

// Everything but --help, whose text has a test of its own: no arguments runs, --version is
// one line with the number given, anything else one line on standard error and status 2.
TEST(CommandLineTest, RunsAnswersTheVersionOrRefusesInOneLine) {
  struct Case {
    std::vector<const char*> args;
    bool run;
    int exit_code;
    const char* out;
    const char* error;
  };
  constexpr const char* kTry = "; try 'kelmor --help'\n";
  const Case cases[] = {
      {{}, true, 0, "", ""},
      {{"--version"}, false, 0, "kelmor 9.8.7\n", ""},
      {{"foo"}, false, 2, "", "kelmor: unknown argument 'foo'"},
      {{"-h"}, false, 2, "", "kelmor: unknown argument '-h'"},
      {{"--helpme"}, false, 2, "", "kelmor: unknown argument '--helpme'"},
      {{""}, false, 2, "", "kelmor: unknown argument ''"},
      {{"CEVENT01.CDB", "--help"}, false, 2, "", "kelmor: unknown argument 'CEVENT01.CDB'"},
      {{"--help", "foo"}, false, 2, "", "kelmor: --help takes no further arguments"},
      {{"--version", "--help"}, false, 2, "", "kelmor: --version takes no further arguments"},
  };
  for (const Case& c : cases) {
    const CommandLineAnswer a = read(c.args);
    const std::string label = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(a.run, c.run) << label;
    EXPECT_EQ(a.exit_code, c.exit_code) << label;
    EXPECT_EQ(a.out, c.out) << label;
    EXPECT_EQ(a.error, *c.error ? c.error + std::string(kTry) : "") << label;
  }
}

}  // namespace
}  // namespace kelmor
