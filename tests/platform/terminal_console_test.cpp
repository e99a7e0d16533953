// The terminal backend on a pseudo-terminal: set-up sequences, keys and clicks in,
// cells out, and the terminal given back (sequences and termios) on a normal exit,
// on SIGTERM with the exit handlers run, and on a crash.
#include "platform/terminal_console.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/exit.h"
#include "tests/platform/terminal_interpreter.h"

namespace kelmor {
namespace {

struct Child {
  pid_t pid = -1;
  int master = -1;
  std::string output;
};

// Runs `body` under run_on_terminal in a child whose terminal is a new pty; the
// child's exit code is run_on_terminal's, or 99 when the termios came back changed.
Child start(void (*body)(), int rows = 25, int cols = 80) {
  Child c;
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  c.pid = forkpty(&c.master, nullptr, nullptr, &ws);
  if (c.pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    termios before{};
    tcgetattr(0, &before);
    int code = run_on_terminal(body);
    termios after{};
    if (tcgetattr(0, &after) != 0) _exit(code);  // the tty is gone: nothing to compare
    bool same = before.c_iflag == after.c_iflag && before.c_oflag == after.c_oflag &&
                before.c_lflag == after.c_lflag && before.c_cflag == after.c_cflag &&
                std::memcmp(before.c_cc, after.c_cc, sizeof before.c_cc) == 0;
    _exit(same ? code : 99);
  }
  return c;
}

// Reads the child's output until `what` appears (true) or 5 s pass (false).
bool read_until(Child& c, const std::string& what) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (c.output.find(what) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    pollfd p{c.master, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[4096];
    ssize_t n = read(c.master, buf, sizeof buf);
    if (n <= 0) return c.output.find(what) != std::string::npos;
    c.output.append(buf, static_cast<size_t>(n));
  }
  return true;
}

// Drains the output and waits for the child; returns its wait status.
int finish(Child& c) {
  read_until(c, "\x01never\x01");  // until EOF or timeout
  int status = 0;
  for (int i = 0; i < 50 && waitpid(c.pid, &status, WNOHANG) == 0; ++i) usleep(100000);
  if (waitpid(c.pid, &status, WNOHANG) == 0) {
    kill(c.pid, SIGKILL);
    waitpid(c.pid, &status, 0);
  }
  close(c.master);
  return status;
}

void send(Child& c, const std::string& bytes) {
  ASSERT_EQ(write(c.master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

const std::string kRestore = restore_sequence(profile_for_term("xterm-256color", {}));

TEST(TerminalConsole, SetsUpDrawsReadsAKeyAndGivesTheTerminalBack) {
  Child c = start([] {
    console().cells()[0] = Cell{'K', 0x1F};
    uint16_t key = console().key_get();
    throw ExitRequest{key == 0x1E61 ? 5 : 6};
  });
  ASSERT_TRUE(read_until(c, "K")) << c.output;
  std::string setup = c.output;
  EXPECT_NE(setup.find("\x1b[?1049h\x1b[?25l\x1b[?1000h\x1b[?1002h\x1b[?1006h\x1b=\x1b[?1036h"), std::string::npos);
  // The cell, in colour: what follows the clear, read back through the test-side terminal.
  const size_t clear = setup.find("\x1b[0m\x1b[2J");
  ASSERT_NE(clear, std::string::npos);
  TerminalScreen shown;
  shown.feed(setup.substr(clear, setup.find('K', clear) + 1 - clear));
  EXPECT_EQ(shown.at(0, 0), (ShownCell{U'K', Pen{15, 4}})) << "the cell, in colour";
  send(c, "a");
  int status = finish(c);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 5) << "99 means the termios was not restored";
  size_t at = c.output.find(kRestore);
  EXPECT_NE(at, std::string::npos) << "restore sequence";
  EXPECT_GT(at, c.output.find('K'));
}

// A polling loop with nothing to do sleeps until the key comes: its idle calls return
// once for the key, not every few hundredths while it waits (a half second here).
TEST(TerminalConsole, AnIdleLoopWakesOnlyForInput) {
  Child c = start([] {
    console().cells()[0].ch = 'W';
    int wakes = 0;
    while (console().key_peek() == 0 && wakes < 100) {
      console().idle(kIdleUntilInput);
      ++wakes;
    }
    throw ExitRequest{wakes};
  });
  ASSERT_TRUE(read_until(c, "W")) << c.output;
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  send(c, "a");
  int status = finish(c);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_LE(WEXITSTATUS(status), 2) << "idle calls before the key";
}

TEST(TerminalConsole, ClicksReachTheMouseHandlerInPixels) {
  Child c = start([] {
    static int seen = 0;
    console().mouse_install([](uint16_t bits, int x, int y) {
      if (bits == kMouseLeftPress && x == 9 * 8 && y == 4 * 8) seen |= 1;
      if (bits == kMouseLeftRelease && x == 9 * 8 && y == 4 * 8) seen |= 2;
    });
    console().cells()[0].ch = 'M';
    uint16_t key = console().key_get();
    throw ExitRequest{key == 0x1071 && seen == 3 ? 7 : 8};
  });
  ASSERT_TRUE(read_until(c, "M")) << c.output;
  send(c, "\x1b[<0;10;5M\x1b[<0;10;5mq");
  int status = finish(c);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
}

// A paste far past the key queue, consumed by a program that stops to work now and
// then, must arrive whole and in order: the backend reads no more than the queue can
// take and leaves the rest waiting in the kernel, and a key sequence cut by that
// limit waits for its end however long the program works.
constexpr size_t kPasteBytes = 10000;
int g_report_fd = -1;  // where the child sends the keys it got, one character each

// Up (\e[A) reads as '^', every other key as its character.
std::string paste(bool with_cursor_keys) {
  std::string s;
  uint32_t x = 20260101;
  while (s.size() < kPasteBytes) {
    x = x * 1103515245u + 12345u;
    if (with_cursor_keys && (x >> 16) % 5 == 0 && s.size() + 3 <= kPasteBytes) {
      s += "\x1b[A";
    } else {
      char c = static_cast<char>(' ' + (x >> 16) % 95);
      s += c == '^' ? '~' : c;
    }
  }
  return s;
}

std::string as_keys(std::string bytes) {
  for (size_t at; (at = bytes.find("\x1b[A")) != std::string::npos;) bytes.replace(at, 3, "^");
  return bytes;
}

TEST(TerminalConsole, PasteFarPastTheKeyQueueArrivesWholeAndInOrder) {
  for (bool with_cursor_keys : {false, true}) {
    SCOPED_TRACE(with_cursor_keys ? "text with cursor keys" : "plain text");
    const std::string bytes = paste(with_cursor_keys);
    const std::string want = as_keys(bytes);
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    g_report_fd = report[1];
    static size_t s_want_size;
    s_want_size = want.size();
    Child c = start([] {
      console().cells()[0].ch = 'P';
      std::string got;
      const uint64_t deadline = console().monotonic_hundredths() + 500;
      while (got.size() < s_want_size && console().monotonic_hundredths() < deadline) {
        if (console().key_peek() == 0) {
          console().idle(5);
          continue;
        }
        uint16_t key = console().key_get();
        got += key == 0x4800 ? '^' : static_cast<char>(key & 0xFF);
        if (got.size() % 1000 == 0) {
          // Busy for longer than the Esc timeout, reading nothing meanwhile.
          const uint64_t until = console().monotonic_hundredths() + 5;
          while (console().monotonic_hundredths() < until) {
          }
        }
      }
      for (size_t done = 0; done < got.size();) {
        ssize_t w = write(g_report_fd, got.data() + done, got.size() - done);
        if (w <= 0) break;
        done += static_cast<size_t>(w);
      }
      throw ExitRequest{0};
    });
    close(report[1]);
    ASSERT_TRUE(read_until(c, "P")) << c.output;
    std::thread writer([&] {
      // One write, as a terminal hands over a paste; the kernel takes it as it has room.
      for (size_t done = 0; done < bytes.size();) {
        ssize_t w = write(c.master, bytes.data() + done, bytes.size() - done);
        if (w <= 0) break;
        done += static_cast<size_t>(w);
      }
    });
    std::string got;
    char buf[4096];
    for (ssize_t n; (n = read(report[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
    close(report[0]);
    int status = finish(c);
    writer.join();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(got.size(), want.size());
    const size_t n = std::min(got.size(), want.size());
    const size_t first = static_cast<size_t>(std::mismatch(got.begin(), got.begin() + n, want.begin()).first -
                                             got.begin());
    EXPECT_EQ(first, n) << "first difference at key " << first;
  }
}

TEST(TerminalConsole, SigtermRunsTheExitHandlersThenRestores) {
  Child c = start([] {
    add_exit_handler([] {
      console().cells()[1].ch = 'W';  // a handler may still draw
      console().sleep(1);
      console().key_get();  // and must not hang waiting for a key
    });
    console().cells()[0].ch = 'T';
    for (;;) console().key_get();
  });
  ASSERT_TRUE(read_until(c, "T")) << c.output;
  kill(c.pid, SIGTERM);
  int status = finish(c);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
  size_t drawn = c.output.find('W');
  ASSERT_NE(drawn, std::string::npos) << "the handler's drawing was shown";
  EXPECT_GT(c.output.find(kRestore), drawn);
  EXPECT_NE(c.output.find(kRestore), std::string::npos);
}

// A `kill -HUP` leaves the terminal there: it must not stay on the alternate screen with
// the mouse, the keypad mode and the hidden cursor, whether the exit handlers end well
// or crash. (A terminal really gone fails the write instead.)
TEST(TerminalConsole, HangUpDrawsNothingMoreButStillSendsTheRestore) {
  struct Case {
    const char* what;
    void (*handler)();
    int code, signal;  // the exit code, or the signal the child dies of
  };
  const Case cases[] = {
      {"handlers that end",
       [] {
         console().cells()[1].ch = 'W';  // skipped on the way to the terminal
         console().flush();
       },
       128 + SIGHUP, 0},
      {"a handler that crashes", [] { std::abort(); }, 0, SIGABRT},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    static void (*s_handler)();
    s_handler = k.handler;
    Child c = start([] {
      add_exit_handler(s_handler);
      console().cells()[0].ch = 'H';
      for (;;) console().key_get();
    });
    ASSERT_TRUE(read_until(c, "H")) << c.output;
    const size_t drawn = c.output.size();
    kill(c.pid, SIGHUP);
    int status = finish(c);
    if (k.signal) {
      ASSERT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), k.signal);
    } else {
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), k.code) << "99 means the termios was not restored";
    }
    const std::string after = c.output.substr(drawn);
    EXPECT_NE(after.find(kRestore), std::string::npos) << "the restore sequence";
    EXPECT_EQ(after.find('W'), std::string::npos) << "nothing is drawn after a hang-up";
  }
}

TEST(TerminalConsole, TerminalReallyGoneEndsAtOnceDespiteTheRestore) {
  Child c = start([] {
    console().cells()[0].ch = 'G';
    for (;;) console().key_get();
  });
  ASSERT_TRUE(read_until(c, "G")) << c.output;
  close(c.master);  // the kernel hangs the tty up and sends SIGHUP
  int status = 0;
  for (int i = 0; i < 50 && waitpid(c.pid, &status, WNOHANG) == 0; ++i) usleep(100000);
  if (waitpid(c.pid, &status, WNOHANG) == 0) {
    kill(c.pid, SIGKILL);
    waitpid(c.pid, &status, 0);
    FAIL() << "still running 5 s after the hang-up";
  }
  ASSERT_TRUE(WIFEXITED(status)) << "ended by itself, not by a signal";
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGHUP);
}

TEST(TerminalConsole, CrashRestoresThenDiesOfTheSignal) {
  Child c = start([] {
    console().cells()[0].ch = 'C';
    console().flush();
    std::abort();
  });
  ASSERT_TRUE(read_until(c, "C")) << c.output;
  int status = finish(c);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGABRT);
  EXPECT_NE(c.output.find(kRestore), std::string::npos);
}

TEST(TerminalConsole, SmallTerminalShowsANoticeUntilEnlargedThenRedraws) {
  Child c = start(
      [] {
        console().cells()[0].ch = 'S';
        uint16_t key = console().key_get();
        throw ExitRequest{key == 0x1071 ? 3 : 4};
      },
      20, 60);
  ASSERT_TRUE(read_until(c, "80 x 25")) << c.output;
  EXPECT_EQ(c.output.find('S'), std::string::npos) << "nothing of the screen while too small";
  winsize ws{};
  ws.ws_row = 30;
  ws.ws_col = 100;
  ASSERT_EQ(ioctl(c.master, TIOCSWINSZ, &ws), 0);  // the child gets SIGWINCH
  ASSERT_TRUE(read_until(c, "S")) << c.output;
  send(c, "q");
  int status = finish(c);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
}

TEST(TerminalConsole, StopTextIsPrintedAgainAfterTheRestore) {
  Child c = start([] {
    remember_stop_text("Fatal: test stop");
    throw ExitRequest{1};
  });
  int status = finish(c);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  size_t restore = c.output.find(kRestore);
  size_t text = c.output.find("Fatal: test stop");
  ASSERT_NE(restore, std::string::npos);
  ASSERT_NE(text, std::string::npos);
  EXPECT_GT(text, restore);
}

}  // namespace
}  // namespace kelmor
