// kelmor's command line: two questions it answers, and one line for anything else.
#include "shell/command_line.h"

namespace kelmor {

namespace {

// Turns the arguments into a CommandLineAnswer and prints nothing itself: the texts travel back in
// the answer. read_command_line leaves the default answer alone when there is nothing to answer,
// and otherwise clears `run` first, so each later branch ends the program. A request counts only
// as the sole argument.
constexpr std::string_view kUsageExit = "; try 'kelmor --help'\n";

std::string help_text(std::string_view version) {
  return "KELMOR " + std::string(version) +
         ": an appointment calendar and address keeper for 80 x 25 terminals.\n"
         "\n"
         "Usage: kelmor            start KELMOR in the current folder\n"
         "       kelmor --help     show this text\n"
         "       kelmor --version  show the version\n"
         "\n"
         "KELMOR works in the folder it is started in and keeps its files there:\n"
         "  CSETUP.IDB     the setup\n"
         "  C???????.CDB   the event files, named in the setup (e.g. CEVENT01.CDB)\n"
         "  CADDRESS.ADB   the addresses\n"
         "  *.PRT          print files\n"
         "Copy the folder to back them up. The manual: man kelmor\n";
}

}  // namespace

CommandLineAnswer read_command_line(int argc, const char* const* argv, std::string_view version) {
  CommandLineAnswer answer;
  // Covers an argc of 0 as well, so argv[1] is read only when it exists.
  if (argc <= 1) return answer;
  answer.run = false;
  const std::string_view first = argv[1];
  if (argc == 2 && first == "--help") {
    answer.out = help_text(version);
  } else if (argc == 2 && first == "--version") {
    answer.out = "kelmor " + std::string(version) + "\n";
  } else {
    answer.exit_code = 2;
    // A known word gets here only with something after it: `--version x` is told it takes no
    // further arguments, while `-v` is an unknown argument.
    if (first != "--help" && first != "--version")
      answer.error = "kelmor: unknown argument '" + std::string(first) + "'" + std::string(kUsageExit);
    else
      answer.error = "kelmor: " + std::string(first) + " takes no further arguments" + std::string(kUsageExit);
  }
  return answer;
}

}  // namespace kelmor
