// The built program in a real terminal: tmux at 80 x 25 runs KELMOR_BIN in a fresh
// folder, keys go in with send-keys, the screen comes back with capture-pane. Every
// wait polls against a deadline; every server is killed, whatever the test did.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Runs a shell command and returns what it printed.
std::string run(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int rc = pclose(p);
  if (status) *status = rc;
  return out;
}

bool have_tmux() { return run("command -v tmux >/dev/null 2>&1 && echo yes") == "yes\n"; }

std::string read_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// One tmux server on its own socket, with one 80 x 25 pane and no status line.
class Tmux {
 public:
  explicit Tmux(std::string folder) : folder_(std::move(folder)) {
    static int counter = 0;
    socket_ = "kelmor-e2e-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
  }
  ~Tmux() { tmux("kill-server"); }

  // The pane runs `command` in the folder; the pane stays after it ends, so its
  // terminal state can still be read.
  bool start(const std::string& command) {
    int status = 0;
    std::string cmd = "tmux -L " + socket_ +
                      " -f /dev/null start-server \\; set -g status off \\; set -s escape-time 0 \\;"
                      " new-session -d -x 80 -y 25 -c '" + folder_ + "' " + quote(command) + " 2>&1";
    run(cmd, &status);
    return status == 0;
  }
  std::string screen() { return tmux("capture-pane -p"); }
  std::string display(const std::string& format) {
    std::string s = tmux("display -p " + quote(format));
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }
  void keys(const std::string& names) { tmux("send-keys " + names); }
  void literal(const std::string& bytes) { tmux("send-keys -l " + quote(bytes)); }

  // Polls until `ready` holds or the deadline passes.
  bool wait_for(const std::function<bool()>& ready, int timeout_ms = 10000) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (Clock::now() < deadline) {
      if (ready()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return ready();
  }
  bool wait_for_text(const std::string& text, int timeout_ms = 10000) {
    return wait_for([&] { return screen().find(text) != std::string::npos; }, timeout_ms);
  }

  static std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
  }

 private:
  std::string tmux(const std::string& args) { return run("tmux -L " + socket_ + " " + args + " 2>/dev/null"); }

  std::string folder_;
  std::string socket_;
};

class ShellEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed; the end-to-end tests need it";
    const char* bin = std::getenv("KELMOR_BIN");
    if (!bin || !*bin) GTEST_SKIP() << "KELMOR_BIN is not set (ctest sets it to the built kelmor)";
    bin_ = bin;
    char tmpl[] = "/tmp/kelmor-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    folder_ = tmpl;
  }
  void TearDown() override {
    if (!folder_.empty()) run("rm -rf '" + folder_ + "'");
  }

  // KELMOR as the pane's program: its pid goes to "pid" (the inner shell execs it), its
  // exit status to "exit" once it ends; then the pane just waits.
  std::string command() const {
    return "sh -c 'echo $$ > pid; exec " + bin_ + "'; echo EXIT=$? > exit; exec sleep 600";
  }
  std::string path(const char* name) const { return folder_ + "/" + name; }
  std::string exit_line() const { return read_text(path("exit")); }
  bool ended(Tmux& t) {
    return t.wait_for([&] { return exit_line().find('\n') != std::string::npos; });
  }
  // Waits for the end and says whether the backup reminder showed on the way.
  bool reminder_then_end(Tmux& t) {
    bool seen = false;
    t.wait_for([&] {
      if (t.screen().find("Please make frequent BACKUP of Files:") != std::string::npos) seen = true;
      return exit_line().find('\n') != std::string::npos;
    });
    return seen;
  }
  void expect_terminal_given_back(Tmux& t) {
    EXPECT_EQ(t.display("#{alternate_on}"), "0") << "back on the main screen";
    EXPECT_EQ(t.display("#{cursor_flag}"), "1") << "cursor shown";
    EXPECT_EQ(t.display("#{mouse_any_flag}#{mouse_button_flag}#{mouse_sgr_flag}"), "000")
        << "mouse reporting off";
  }

  std::string bin_;
  std::string folder_;
};

TEST_F(ShellEndToEnd, FirstStartShowsTitleThenMenuAndEscEndsWithZero) {
  Tmux t(folder_);
  auto started = Clock::now();
  ASSERT_TRUE(t.start(command()));
  ASSERT_TRUE(t.wait_for_text("...Touch a key...")) << t.screen();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
  std::cout << "[ figure ] start to title screen: " << ms << " ms (polled every 20 ms)\n";
  std::string title = t.screen();
  EXPECT_NE(title.find("KELMOR(TM)"), std::string::npos);
  EXPECT_NE(title.find("╔════"), std::string::npos) << "frame characters reach the terminal as such";
  EXPECT_EQ(t.display("#{alternate_on}"), "1") << "KELMOR runs on the alternate screen";

  t.keys("Space");
  ASSERT_TRUE(t.wait_for_text("* Main Menu *")) << t.screen();
  std::string menu = t.screen();
  for (const char* label : {"Calendar", "Setup", "Address keeper", "About KELMOR", "Exit to DOS"})
    EXPECT_NE(menu.find(label), std::string::npos) << label;

  t.keys("Escape");
  EXPECT_TRUE(reminder_then_end(t)) << "the backup reminder shows before the end";
  ASSERT_TRUE(ended(t));
  EXPECT_EQ(exit_line(), "EXIT=0\n");
  struct stat st;
  ASSERT_EQ(stat(path("CSETUP.IDB").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 424);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  expect_terminal_given_back(t);
}

TEST_F(ShellEndToEnd, SecondStartReadsTheSetupFileBack) {
  {
    Tmux first(folder_);
    ASSERT_TRUE(first.start(command()));
    ASSERT_TRUE(first.wait_for_text("...Touch a key..."));
    first.keys("Enter");
    ASSERT_TRUE(first.wait_for_text("* Main Menu *"));
    first.keys("Escape");
    ASSERT_TRUE(ended(first));
  }
  // Give the stored record a company and an owner, as the setup form would.
  {
    std::fstream f(path("CSETUP.IDB"), std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(f.good());
    f.seekp(34);
    f.write("Tidewick Marine Supplies", 24);
    f.seekp(70);
    f.write("Ada Fenwick", 11);
  }
  std::remove(path("exit").c_str());
  Tmux second(folder_);
  ASSERT_TRUE(second.start(command()));
  ASSERT_TRUE(second.wait_for_text("...Touch a key..."));
  EXPECT_NE(second.screen().find("    Tidewick Marine Supplies"), std::string::npos) << second.screen();
  second.keys("Enter");
  ASSERT_TRUE(second.wait_for_text("* Main Menu *"));
  EXPECT_NE(second.screen().find("Ada Fenwick"), std::string::npos) << "the menu's header line";
  second.keys("Up");
  second.keys("Enter");  // Exit to DOS
  ASSERT_TRUE(ended(second));
  EXPECT_EQ(exit_line(), "EXIT=0\n");
  struct stat st;
  ASSERT_EQ(stat(path("CSETUP.IDB").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 424) << "the second start appends nothing";
}

TEST_F(ShellEndToEnd, ClickOnAboutShowsTheVersion) {
  Tmux t(folder_);
  ASSERT_TRUE(t.start(command()));
  ASSERT_TRUE(t.wait_for_text("...Touch a key..."));
  t.keys("Enter");
  ASSERT_TRUE(t.wait_for_text("* Main Menu *"));
  ASSERT_TRUE(t.wait_for([&] { return t.display("#{mouse_sgr_flag}") == "1"; })) << "SGR mouse on";
  // A left press and release on "About KELMOR" (row 9, column 36; SGR counts from 1).
  t.literal("\x1b[<0;37;10M\x1b[<0;37;10m");
  ASSERT_TRUE(t.wait_for_text("V1.5S")) << t.screen();
  t.keys("Enter");
  ASSERT_TRUE(t.wait_for([&] { return t.screen().find("V1.5S") == std::string::npos; }));
  EXPECT_NE(t.screen().find("* Main Menu *"), std::string::npos);
  t.keys("Escape");
  ASSERT_TRUE(ended(t));
  EXPECT_EQ(exit_line(), "EXIT=0\n");
}

TEST_F(ShellEndToEnd, SigtermInTheMenuRestoresTheTerminal) {
  Tmux t(folder_);
  ASSERT_TRUE(t.start(command()));
  ASSERT_TRUE(t.wait_for_text("...Touch a key..."));
  t.keys("Enter");
  ASSERT_TRUE(t.wait_for_text("* Main Menu *"));
  pid_t pid = static_cast<pid_t>(std::atol(read_text(path("pid")).c_str()));
  ASSERT_GT(pid, 1);
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  bool reminder = reminder_then_end(t);
  ASSERT_TRUE(ended(t)) << t.screen();
  EXPECT_TRUE(reminder) << "the exit handlers ran";
  expect_terminal_given_back(t);
  EXPECT_EQ(t.screen().find("* Main Menu *"), std::string::npos) << "the menu is not left on the main screen";
  std::cout << "[ info ] exit after SIGTERM: " << exit_line();
}

}  // namespace
