// The command line of kelmor-arc, parsed in one place: the command, its words and its
// options ("--name value" or "--name" alone, and the short "-o" where a command takes
// it), checked against what the command accepts.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelmor::arc {

struct KnownOption {
  const char* name;  // "--start", or "-o"
  bool takes_value;
};

struct CommandLine {
  std::string command;
  std::vector<std::string> words;
  std::vector<std::pair<std::string, std::string>> options;  // in the order given

  bool has(std::string_view name) const;
  // The value of the last such option, or nullptr.
  const std::string* value(std::string_view name) const;
};

// argv[1] is the command; from argv[2] on, words and the options in `allowed`. False
// with `why` ("unknown option --x", "--x needs a value") otherwise.
bool parse_command_line(int argc, char** argv, std::span<const KnownOption> allowed, CommandLine& out,
                        std::string& why);

// A decimal number of at most ten digits, not above `limit`.
bool parse_number(std::string_view text, uint64_t limit, uint64_t& out);
// "YYYY-MM-DD" with a month of 1..12 and a day of 1..31; whether the day exists in
// that month is the caller's to check.
bool parse_iso_date(std::string_view text, int& year, int& month, int& day);
// The option's value as a number; true also when the option is absent (`out` unchanged).
// `why` gets "bad value for --x: v".
bool number_option(const CommandLine& line, std::string_view name, uint64_t limit, uint64_t& out,
                   std::string& why);

}  // namespace kelmor::arc
