// A copy of KELMOR in a process of its own, for the tests of two copies on one folder:
// the child forked from the test runs the real screens (run_kelmor) on a headless console
// whose keys come through a pipe, and sends its screen back each time it waits for a key.
// The test drives the copies in turn, so the order of their steps is exactly the script's;
// what they share is only what two real copies share: the folder and the OS file locks.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <initializer_list>
#include <string>

namespace kelmor {

// Keys to send, built like a HeadlessConsole script.
class CopyKeys {
 public:
  CopyKeys& key(uint16_t code);
  CopyKeys& keys(std::initializer_list<uint16_t> codes);
  CopyKeys& type(const std::string& text);
  const std::string& line() const { return line_; }

 private:
  std::string line_;
};

class KelmorCopy {
 public:
  // Forks the copy in the current folder; it starts KELMOR at once. The process-wide
  // state of the test runner at that moment is the copy's start.
  KelmorCopy();
  ~KelmorCopy();  // ends a copy still running (SIGKILL) and reaps it
  KelmorCopy(const KelmorCopy&) = delete;
  KelmorCopy& operator=(const KelmorCopy&) = delete;

  // Waits until the copy waits for a key (or ends); true while it still runs.
  bool wait();
  // Sends the keys and waits as above.
  bool send(const CopyKeys& keys);
  // The 25 rows of the screen when the copy last waited, joined by '\n' (UTF-8).
  const std::string& screen() const { return screen_; }
  std::string row(int r) const;
  // The copy's exit code once it ended; -1 before.
  int exit_code() const { return exit_code_; }

 private:
  pid_t pid_ = -1;
  int to_child_ = -1, from_child_ = -1;
  std::string pending_;  // bytes read past the last reply
  std::string screen_;
  int exit_code_ = -1;
};

}  // namespace kelmor
