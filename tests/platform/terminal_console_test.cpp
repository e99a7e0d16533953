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

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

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
    tcgetattr(0, &after);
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
