// TERM -> colour count and set-up/restore sequences; see terminal_profile.h.
// Format notes (compiled terminfo): six little-endian 16-bit header words: magic
// (0432 octal: 16-bit numbers, 01036: 32-bit numbers), name size, boolean count,
// number count, string count, string table size. Numbers follow the names and the
// booleans, starting on an even offset; `colors` is number 13. Negative = absent.
#include "platform/terminal_profile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kelmor {
namespace {

// With a start position of 0, rfind can match only at the beginning, so the rest of the string is
// not searched.
bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }
bool contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// A file that cannot be opened gives an empty string, the same as an empty file; the caller then
// tries its next path. O_NONBLOCK keeps the open from waiting if the path is a FIFO.
std::string read_small_file(const std::string& path) {
  std::string out;
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return out;
  char buf[4096];
  // The limit is tested before each read, so the result can pass 65536 by less than one buffer.
  while (out.size() < 65536) {
    ssize_t r = ::read(fd, buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    out.append(buf, static_cast<size_t>(r));
  }
  ::close(fd);
  return out;
}

int colours_of_entry(const std::string& data) {
  // The casts stop bytes from 80h up being sign-extended. There is no bounds check here: callers
  // make sure that at + 1 lies inside the data.
  auto word = [&](size_t at) -> int {
    return static_cast<unsigned char>(data[at]) | static_cast<unsigned char>(data[at + 1]) << 8;
  };
  if (data.size() < 12) return -1;
  const int magic = word(0);
  if (magic != 0432 && magic != 01036) return -1;
  const int number_size = magic == 01036 ? 4 : 2;
  const size_t names = static_cast<size_t>(word(2)), booleans = static_cast<size_t>(word(4));
  const size_t numbers = static_cast<size_t>(word(6));
  if (numbers <= 13) return -1;
  size_t at = 12 + names + booleans;
  // With 21 bytes of names and 38 booleans, 12 + 21 + 38 = 71 is padded to 72; `colors` then lies
  // at 72 + 26 = 98 with 16-bit numbers, or 72 + 52 = 124 with 32-bit ones.
  at += at & 1;
  at += 13 * number_size;
  // The sizes come from the file and can point past its end, so this must precede the reads below.
  if (at + number_size > data.size()) return -1;
  if (number_size == 2) {
    int v = word(at);
    return v >= 0x8000 ? -1 : v;
  }
  uint32_t v = static_cast<uint32_t>(word(at)) | static_cast<uint32_t>(word(at + 2)) << 16;
  return v >= 0x80000000u ? -1 : static_cast<int>(v);
}

}  // namespace

std::vector<std::string> default_terminfo_folders() {
  return {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo", "/usr/lib/terminfo"};
}

// The name becomes part of a path, so one with a slash or a leading dot is refused. -1 means no
// usable count.
int terminfo_colours(const std::string& term, const std::vector<std::string>& folders) {
  if (term.empty() || term[0] == '.' || term.find('/') != std::string::npos) return -1;
  static const char kHex[] = "0123456789abcdef";
  const std::string letter(1, term[0]);
  // Entries may be filed under the first letter or its hex code: "xterm" is looked for in "x",
  // then in "78".
  const std::string hex = {kHex[(term[0] >> 4) & 0xF], kHex[term[0] & 0xF]};
  for (const std::string& folder : folders) {
    for (const std::string& sub : {letter, hex}) {
      std::string data = read_small_file(folder + "/" + sub + "/" + term);
      // The first non-empty file decides, even when its count is absent or its format unknown;
      // later folders are not tried.
      if (!data.empty()) return colours_of_entry(data);
    }
  }
  return -1;
}

TerminalProfile profile_for_term(const char* term_env, const std::vector<std::string>& terminfo) {
  TerminalProfile p;
  const std::string term = term_env ? term_env : "";
  p.linux_console = term == "linux" || starts_with(term, "linux-");
  p.alternate_screen = !p.linux_console;
  p.keypad_mode = !p.linux_console;
  p.meta_sends_escape = starts_with(term, "xterm");

  // Order matters: "xterm-256color" must meet the colour test before the plain "xterm" prefix,
  // which would give it only 8.
  if (term.empty() || term == "dumb" || starts_with(term, "vt")) {
    p.colours = 0;
  } else if (contains(term, "256color") || contains(term, "16color") || contains(term, "direct") ||
             contains(term, "truecolor") || contains(term, "kitty") || starts_with(term, "alacritty")) {
    p.colours = 16;
  } else if (starts_with(term, "xterm") || starts_with(term, "screen") || starts_with(term, "tmux") ||
             p.linux_console || starts_with(term, "rxvt")) {
    p.colours = 8;
  } else {
    // An unknown name with no entry is most likely a colour terminal of today.
    int n = terminfo_colours(term, terminfo);
    // For example 256 becomes 16, 8 stays 8, 2 becomes 0 (monochrome), and -1 becomes 8.
    p.colours = n < 0 ? 8 : n >= 16 ? 16 : n >= 8 ? 8 : 0;
  }
  return p;
}

// The alternate screen comes first, so that what follows is drawn there and the user's own screen
// is kept.
std::string setup_sequence(const TerminalProfile& p) {
  std::string s;
  if (p.alternate_screen) s += "\x1b[?1049h";
  s += "\x1b[?25l";
  s += "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
  if (p.keypad_mode) s += "\x1b=";
  if (p.meta_sends_escape) s += "\x1b[?1036h";
  return s;
}

// Colours are reset first because the Linux console's final clear fills with the current
// background. Leaving the alternate screen comes last, after the modes are off.
std::string restore_sequence(const TerminalProfile& p) {
  std::string s = "\x1b[0m";
  s += "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l";
  if (p.meta_sends_escape) s += "\x1b[?1036l";
  s += "\x1b[?1l\x1b>";
  s += p.linux_console ? "\x1b[?0c" : "\x1b[0 q";
  s += "\x1b[?25h";
  // The Linux console has no alternate screen: clear what KELMOR drew instead.
  s += p.alternate_screen ? "\x1b[?1049l" : "\x1b[H\x1b[2J";
  return s;
}

}  // namespace kelmor
