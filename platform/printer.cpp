// The print command and the print files; see printer.h.
// The command gets a pipe as its standard input, /dev/null as its output (lp would
// otherwise write over the screen), no other descriptor of ours, default signal actions
// and its own process group, so that a kill on time-out takes whatever it started too.
#include "platform/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/cp437.h"

extern char** environ;

namespace kelmor {

PrinterSettings g_printer;

namespace {

uint64_t now_ms() {
  timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

int ms_left(const PrinterJob& job) {
  const uint64_t now = now_ms();
  if (now >= job.deadline_ms) return 0;
  const uint64_t left = job.deadline_ms - now;
  return left > 60000 ? 60000 : static_cast<int>(left);
}

// A descriptor at 3 or above, close-on-exec, so that the child's 0, 1 and 2 are only
// what the file actions put there.
int above_stdio(int fd) {
  if (fd >= 3) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  ::close(fd);
  return moved;
}

void close_quietly(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// A write to a pipe whose reader is gone raises SIGPIPE. The shell ignores it for the
// whole program; the printer does not rely on that: it blocks the signal around its
// writes and takes back one that the write raised, so EPIPE is all that is left.
struct SigpipeBlocked {
  sigset_t old;
  SigpipeBlocked() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &set, &old);
  }
  ~SigpipeBlocked() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    timespec zero = {0, 0};
    while (::sigtimedwait(&set, nullptr, &zero) == SIGPIPE) {
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
  }
};

int file_error(int err) {
  // A symbolic link, refused by O_NOFOLLOW, counts as no access.
  return err == ELOOP ? kFileAccessDenied : file_error_number(err);
}

// O_NONBLOCK keeps the open from waiting on a FIFO; anything but a regular file is
// closed again before a byte is written or anything truncated.
int open_print_file(const char* name, int flags, bool truncate, File& f) {
  if (f.is_open) file_close(f);
  if (name == nullptr || *name == '\0') return kFileNotFound;
  int fd;
  do {
    fd = ::open(name, flags | O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return file_error(errno);
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return kFileNotRegular;
  }
  const int fl = ::fcntl(fd, F_GETFL);
  if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  if (truncate && ::ftruncate(fd, 0) != 0) {
    const int err = errno;
    ::close(fd);
    return file_error(err);
  }
  f.fd = fd;
  f.is_open = true;
  return kFileOk;
}

}  // namespace

std::string printer_text(const uint8_t* bytes, size_t n) {
  std::string out;
  out.reserve(n + n / 2);
  for (size_t i = 0; i < n; ++i) {
    const uint8_t b = bytes[i];
    if (b == '\t' || b == '\n' || b == '\f' || b == '\r')
      out += static_cast<char>(b);
    else
      append_utf8(out, cp437_to_unicode(b));  // 00h shows as a blank
  }
  return out;
}

int printer_start(PrinterJob& job) {
  job = PrinterJob{};
  const PrinterSettings& s = g_printer;
  if (s.command.empty()) return kPrinterNotStarted;
  job.deadline_ms = now_ms() + s.timeout_ms;

  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return kPrinterNotStarted;
  int read_end = above_stdio(fds[0]);
  int write_end = above_stdio(fds[1]);
  if (read_end < 0 || write_end < 0) {
    close_quietly(read_end);
    close_quietly(write_end);
    return kPrinterNotStarted;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, read_end, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK |
                                      POSIX_SPAWN_SETPGROUP);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(s.command.c_str()));
  for (const std::string& a : s.arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  pid_t pid = -1;
  const bool has_path = s.command.find('/') != std::string::npos;
  const int rc = has_path
                     ? ::posix_spawn(&pid, s.command.c_str(), &actions, &attr, argv.data(), environ)
                     : ::posix_spawnp(&pid, s.command.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  close_quietly(read_end);
  if (rc != 0) {
    close_quietly(write_end);
    return kPrinterNotStarted;
  }
  const int fl = ::fcntl(write_end, F_GETFL);
  if (fl >= 0) ::fcntl(write_end, F_SETFL, fl | O_NONBLOCK);
  job.pid = pid;
  job.pipe_fd = write_end;
  return kPrinterOk;
}

int printer_write(PrinterJob& job, const uint8_t* bytes, size_t n) {
  if (job.pipe_fd < 0 || job.failed) {
    job.failed = true;
    return kPrinterWriteFailed;
  }
  const std::string text = printer_text(bytes, n);
  SigpipeBlocked guard;
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t w = ::write(job.pipe_fd, text.data() + done, text.size() - done);
    if (w > 0) {
      done += static_cast<size_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const int wait = ms_left(job);
      if (wait > 0) {
        pollfd p = {job.pipe_fd, POLLOUT, 0};
        ::poll(&p, 1, wait);
        continue;
      }
    }
    // The reader is gone (EPIPE), the pipe failed, or the time ran out.
    job.failed = true;
    return kPrinterWriteFailed;
  }
  return kPrinterOk;
}

int printer_finish(PrinterJob& job) {
  close_quietly(job.pipe_fd);
  if (job.pid <= 0) {
    job = PrinterJob{};
    return kPrinterNotStarted;
  }
  int status = 0;
  bool exited = false;
  for (;;) {
    const pid_t r = ::waitpid(job.pid, &status, WNOHANG);
    if (r == job.pid) {
      exited = true;
      break;
    }
    if (r < 0 && errno != EINTR) break;  // not our child any more: nothing to wait for
    const int wait = ms_left(job);
    if (wait == 0) break;
    ::poll(nullptr, 0, wait < 5 ? wait : 5);
  }
  int result = kPrinterOk;
  if (!exited) {
    ::kill(-job.pid, SIGKILL);
    ::kill(job.pid, SIGKILL);
    while (::waitpid(job.pid, &status, 0) < 0 && errno == EINTR) {
    }
    result = kPrinterTimedOut;
  } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    result = kPrinterExitFailed;
  } else if (job.failed) {
    result = kPrinterWriteFailed;
  }
  job = PrinterJob{};
  return result;
}

void print_file_note(const char* text) {
  if (text == nullptr || ::isatty(STDERR_FILENO)) return;
  const size_t n = std::strlen(text);
  size_t done = 0;
  SigpipeBlocked guard;
  while (done < n) {
    const ssize_t w = ::write(STDERR_FILENO, text + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    done += static_cast<size_t>(w);
  }
}

int print_file_create(const char* name, File& f) { return open_print_file(name, 0, true, f); }

int print_file_append(const char* name, File& f) { return open_print_file(name, O_APPEND, false, f); }

}  // namespace kelmor
