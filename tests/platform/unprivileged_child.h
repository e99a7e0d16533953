// Runs a piece of a test in a child process without root's rights, so that file modes
// mean to it what they mean to a user: a folder or file made read-only refuses it. The
// child reports back through a pipe; nothing it changes in memory reaches the test.
// Header-only, for the tests of every layer.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace kelmor::test {

// The uid and gid the child takes when the test runs as root ("nobody" on Debian).
constexpr uid_t kUnprivilegedId = 65534;

struct ChildResult {
  int exit_code = -1;   // of `body`'s return value, or -1 when the child died
  std::string report;   // what `body` wrote into its string
};

inline ChildResult run_unprivileged(const std::function<int(std::string&)>& body) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_fds[0]);
    if (::geteuid() == 0 && (::setgid(kUnprivilegedId) != 0 || ::setuid(kUnprivilegedId) != 0)) ::_exit(120);
    std::string report;
    int code = 121;
    try {
      code = body(report);
    } catch (...) {
    }
    for (size_t done = 0; done < report.size();) {
      const ssize_t n = ::write(pipe_fds[1], report.data() + done, report.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ::_exit(code);
  }
  ::close(pipe_fds[1]);
  ChildResult out;
  char buf[4096];
  for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) > 0;) out.report.append(buf, static_cast<size_t>(n));
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status)) out.exit_code = WEXITSTATUS(status);
  return out;
}

}  // namespace kelmor::test
