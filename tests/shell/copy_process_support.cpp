// KelmorCopy; see copy_process_support.h.
#include "tests/shell/copy_process_support.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "platform/exit.h"
#include "platform/headless_console.h"
#include "shell/shell.h"

namespace kelmor {
namespace {

// A pipe may accept just part of the text, so the rest is sent again from where the last write
// stopped.
bool write_all(int fd, const std::string& s) {
  for (size_t done = 0; done < s.size();) {
    ssize_t n = ::write(fd, s.data() + done, s.size() - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The child's console: the headless twin, refilled from the pipe whenever the program
// waits for a key with nothing left in its script. A peek never waits, as on a terminal.
class PipedConsole final : public ForwardingConsole {
 public:
  PipedConsole(HeadlessConsole& script, int in, int out) : ForwardingConsole(script), in_(in), out_(out) {}

  uint16_t key_peek() override { return script_.script_empty() ? 0 : script_.key_peek(); }
  uint16_t key_get() override {
    refill();
    return script_.key_get();
  }
  void idle(int max_hundredths) override {
    // A program that polls with key_peek sees 0 and idles; without a refill here it would never
    // receive the next keys.
    refill();
    script_.idle(max_hundredths);
  }
  bool mouse_present() override { return false; }

 private:
  // Sends the screen and "ready", then reads one line of four-digit hex key codes.
  void refill() {
    // While keys remain nothing is sent, so "ready" tells the parent that the program has used up
    // the whole last line.
    if (!script_.script_empty()) return;
    if (!write_all(out_, script_.screen_text() + "\nready\n")) throw ScriptExhausted{};
    std::string line;
    char c;
    for (;;) {
      // Reads one byte at a time, so that nothing after the newline is taken from the pipe.
      ssize_t n = ::read(in_, &c, 1);
      if (n <= 0) throw ScriptExhausted{};
      if (c == '\n') break;
      line += c;
    }
    std::istringstream words(line);
    std::string word;
    while (words >> word) script_.key(static_cast<uint16_t>(std::stoul(word, nullptr, 16)));
    // A line without keys ends the run just as a closed pipe does; otherwise the program would ask
    // for a key that is not there.
    if (script_.script_empty()) throw ScriptExhausted{};
  }

  HeadlessConsole& script_ = inner_;
  int in_, out_;
};

[[noreturn]] void run_copy(int in, int out) {
  HeadlessConsole script;
  PipedConsole console(script, in, out);
  set_console(&console);
  int code = 0;
  // Both ways out arrive as exceptions. A requested exit runs the exit handlers as the program
  // would; running out of keys skips them and reports 200. A plain return reports 0.
  try {
    run_kelmor();
  } catch (const ExitRequest& e) {
    code = e.code;
    run_exit_handlers();
  } catch (const ScriptExhausted&) {
    code = 200;
  }
  set_console(nullptr);
  write_all(out, "exit " + std::to_string(code) + "\n");
  ::_exit(code);
}

}  // namespace

CopyKeys& CopyKeys::key(uint16_t code) {
  char word[8];
  // Four hex digits and a blank, the form refill() splits into words: 0x1579 becomes "1579 ".
  std::snprintf(word, sizeof word, "%04x ", code);
  line_ += word;
  return *this;
}

CopyKeys& CopyKeys::keys(std::initializer_list<uint16_t> codes) {
  for (uint16_t c : codes) key(c);
  return *this;
}

CopyKeys& CopyKeys::type(const std::string& text) {
  // Unsigned, because a signed character above 0x7F would widen to a code starting with FF.
  for (unsigned char c : text) key(c);
  return *this;
}

KelmorCopy::KelmorCopy() {
  int down[2], up[2];
  if (::pipe(down) != 0 || ::pipe(up) != 0) std::abort();
  // Text still buffered would be copied into the child by fork and could then be printed twice.
  std::fflush(nullptr);
  pid_ = ::fork();
  if (pid_ < 0) std::abort();
  // Each side closes the two pipe ends it does not use; otherwise a read would not see the end
  // when the other side is gone.
  if (pid_ == 0) {
    ::close(down[1]);
    ::close(up[0]);
    run_copy(down[0], up[1]);
  }
  ::close(down[0]);
  ::close(up[1]);
  to_child_ = down[1];
  from_child_ = up[0];
}

KelmorCopy::~KelmorCopy() {
  if (to_child_ >= 0) ::close(to_child_);
  if (from_child_ >= 0) ::close(from_child_);
  if (pid_ > 0) {
    // No end was seen, so the child may still be waiting for keys and waitpid would block without
    // the kill.
    if (exit_code_ < 0) ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
}

bool KelmorCopy::wait() {
  if (exit_code_ >= 0) return false;
  std::string screen;
  for (;;) {
    size_t eol;
    // One read may bring part of a line or several lines; pending_ keeps what is left over for the
    // next call.
    while ((eol = pending_.find('\n')) == std::string::npos) {
      char buf[4096];
      ssize_t n = ::read(from_child_, buf, sizeof buf);
      if (n <= 0) {
        exit_code_ = 255;  // gone without a word
        return false;
      }
      pending_.append(buf, static_cast<size_t>(n));
    }
    std::string line = pending_.substr(0, eol);
    pending_.erase(0, eol + 1);
    if (line == "ready") {
      // The child sends a newline between its screen and "ready". The loop put one after each
      // line, so dropping the last restores the text: "a\nb\n" becomes "a\nb".
      if (!screen.empty()) screen.pop_back();
      screen_ = screen;
      return true;
    }
    if (line.rfind("exit ", 0) == 0) {
      exit_code_ = std::atoi(line.c_str() + 5);
      return false;
    }
    screen += line + "\n";
  }
}

bool KelmorCopy::send(const CopyKeys& keys) {
  if (exit_code_ >= 0) return false;
  if (!write_all(to_child_, keys.line() + "\n")) return false;
  // True means that the program has used the keys and waits for more, false that it has ended.
  return wait();
}

std::string KelmorCopy::row(int r) const {
  std::istringstream lines(screen_);
  std::string line;
  for (int i = 0; std::getline(lines, line); ++i)
    if (i == r) return line;
  return "";
}

}  // namespace kelmor
