// What kelmor's command line asks for. KELMOR itself takes no arguments; --help and
// --version are answered before any terminal is touched, so they work in a pipe too,
// and anything else is refused with a one-line usage error.
#pragma once

#include <string>
#include <string_view>

namespace kelmor {

struct CommandLineAnswer {
  bool run = true;     // no arguments: start KELMOR; otherwise end at once:
  int exit_code = 0;   // 0 for --help and --version, 2 for a usage error
  std::string out;     // the text for standard output
  std::string error;   // the text for standard error
};

// `argv` holds `argc` strings, argv[0] being the program's name; `version` is the
// program's version number.
CommandLineAnswer read_command_line(int argc, const char* const* argv, std::string_view version);

}  // namespace kelmor
