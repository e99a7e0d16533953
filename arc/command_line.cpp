// kelmor-arc's command-line parsing; see command_line.h.
#include "arc/command_line.h"

namespace kelmor::arc {

// Splits an argument vector into words and options, then lets a command look the options up and
// read their text as numbers or dates. parse_command_line must fill the CommandLine first; has,
// value and number_option then search it by the exact name, dashes included.
bool CommandLine::has(std::string_view name) const { return value(name) != nullptr; }

const std::string* CommandLine::value(std::string_view name) const {
  // The loop runs on after a match, so with `--days 3 --days 5` the 5 counts. The pointer refers
  // to the string inside `options` and lasts only while that vector is unchanged.
  const std::string* found = nullptr;
  for (const auto& [option, v] : options)
    if (option == name) found = &v;
  return found;
}

bool parse_command_line(int argc, char** argv, std::span<const KnownOption> allowed, CommandLine& out,
                        std::string& why) {
  out = CommandLine{};
  if (argc >= 2) out.command = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    const KnownOption* known = nullptr;
    for (const KnownOption& s : allowed)
      if (a == s.name) known = &s;
    // A short option ("-o") only where the command takes it; "-x" is a word otherwise,
    // as it always was.
    const bool long_form = a.size() >= 2 && a[0] == '-' && a[1] == '-';
    if (!known && !long_form) {
      out.words.push_back(a);
      continue;
    }
    if (!known) {
      why = "unknown option " + a;
      return false;
    }
    if (!known->takes_value) {
      out.options.emplace_back(a, "");
      continue;
    }
    if (i + 1 >= argc) {
      why = a + " needs a value";
      return false;
    }
    // Takes the next argument whatever it looks like: `-o --vdir` stores "--vdir" as the value of
    // -o.
    out.options.emplace_back(a, argv[++i]);
  }
  return true;
}

bool parse_number(std::string_view text, uint64_t limit, uint64_t& out) {
  // Ten digits give at most 9999999999, so `n` cannot overflow before it is compared with `limit`.
  if (text.empty() || text.size() > 10) return false;
  uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<uint64_t>(c - '0');
  }
  if (n > limit) return false;
  out = n;
  return true;
}

bool parse_iso_date(std::string_view text, int& year, int& month, int& day) {
  // Fixed positions make leading zeros mandatory: "2024-3-6" is refused.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  uint64_t y = 0, m = 0, d = 0;
  if (!parse_number(text.substr(0, 4), 9999, y) || !parse_number(text.substr(5, 2), 12, m) ||
      !parse_number(text.substr(8, 2), 31, d) || m == 0 || d == 0)
    return false;
  year = static_cast<int>(y);
  month = static_cast<int>(m);
  day = static_cast<int>(d);
  return true;
}

bool number_option(const CommandLine& line, std::string_view name, uint64_t limit, uint64_t& out,
                   std::string& why) {
  const std::string* v = line.value(name);
  if (!v) return true;
  if (parse_number(*v, limit, out)) return true;
  why = "bad value for " + std::string(name) + ": " + *v;
  return false;
}

}  // namespace kelmor::arc
