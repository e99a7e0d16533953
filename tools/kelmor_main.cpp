// kelmor: the program. Answers --help and --version without a terminal; otherwise builds
// the terminal console, runs the shell, and on every way out runs the exit handlers and
// gives the terminal back as it was.
#include <cstdio>

#include "kelmor_version.h"
#include "shell/app.h"
#include "shell/command_line.h"

int main(int argc, char** argv) {
  const kelmor::CommandLineAnswer answer = kelmor::read_command_line(argc, argv, kelmor::kProgramVersion);
  if (answer.run) return kelmor::kelmor_main();
  std::fputs(answer.error.c_str(), stderr);
  if (std::fputs(answer.out.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
    std::fputs("kelmor: cannot write to standard output\n", stderr);
    return 1;
  }
  return answer.exit_code;
}
