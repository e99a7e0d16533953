// Exit signals of a program without a terminal: the exit handlers run and the code is
// 128 + the signal; a signal ignored before (nohup) stays ignored; one that comes while
// a step holds the signals waits for the step's end.
#include "platform/exit_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/exit.h"

namespace kelmor {
namespace {

int g_report = -1;  // the child's trail: one letter per step

void report(char c) {
  ssize_t ignored = write(g_report, &c, 1);
  (void)ignored;
}

struct Case {
  const char* what;
  void (*before)();  // ahead of the install
  void (*body)();
  int code;           // the child's exit code
  const char* trail;  // 'h' for the exit handler, others from the body
};

void nothing() {}

TEST(ExitSignals, RunTheExitHandlersAndEndWith128PlusTheSignal) {
  const Case cases[] = {
      {"SIGTERM", nothing, [] { raise(SIGTERM); }, 128 + SIGTERM, "h"},
      {"SIGHUP", nothing, [] { raise(SIGHUP); }, 128 + SIGHUP, "h"},
      {"SIGINT", nothing, [] { raise(SIGINT); }, 128 + SIGINT, "h"},
      {"an ignored SIGHUP stays ignored", [] { signal(SIGHUP, SIG_IGN); },
       [] {
         raise(SIGHUP);
         report('b');
       },
       0, "b"},
      {"a held signal waits for the end of the step",
       nothing,
       [] {
         {
           ExitSignalsHeld held;
           raise(SIGTERM);
           report('b');
         }
         report('a');  // never: the signal ends the program as the step ends
       },
       128 + SIGTERM, "bh"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    static const Case* s_case;
    s_case = &c;
    pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      g_report = fds[1];
      clear_exit_handlers();
      s_case->before();
      install_exit_signal_handlers();
      add_exit_handler([] { report('h'); });
      s_case->body();
      _exit(0);
    }
    close(fds[1]);
    std::string trail;
    char buf[16];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) trail.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "died of signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), c.code);
    EXPECT_EQ(trail, c.trail);
  }
}

}  // namespace
}  // namespace kelmor
