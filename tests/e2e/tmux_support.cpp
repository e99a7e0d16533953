// tmux helpers of the end-to-end tests; see tmux_support.h.
#include "tests/e2e/tmux_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

namespace kelmor_e2e {

std::string run(const std::string& command, int* status) {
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

Tmux::Tmux(std::string folder) : folder_(std::move(folder)) {
  static int counter = 0;
  socket_ = "kelmor-e2e-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

Tmux::~Tmux() { tmux("kill-server"); }

bool Tmux::start(const std::string& command) {
  int status = 0;
  std::string cmd = "tmux -L " + socket_ +
                    " -f /dev/null start-server \\; set -g status off \\; set -s escape-time 0 \\;"
                    " new-session -d -x 80 -y 25 -c '" + folder_ + "' " + quote(command) + " 2>&1";
  run(cmd, &status);
  return status == 0;
}

std::string Tmux::screen() { return tmux("capture-pane -p"); }

std::string Tmux::display(const std::string& format) {
  std::string s = tmux("display -p " + quote(format));
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

void Tmux::keys(const std::string& names) { tmux("send-keys " + names); }
void Tmux::literal(const std::string& bytes) { tmux("send-keys -l " + quote(bytes)); }

bool Tmux::wait_for(const std::function<bool()>& ready, int timeout_ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (Clock::now() < deadline) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return ready();
}

bool Tmux::wait_for_text(const std::string& text, int timeout_ms) {
  return wait_for([&] { return screen().find(text) != std::string::npos; }, timeout_ms);
}

std::string Tmux::quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string Tmux::tmux(const std::string& args) {
  return run("tmux -L " + socket_ + " " + args + " 2>/dev/null");
}

void KelmorEndToEnd::SetUp() {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed; the end-to-end tests need it";
  const char* bin = std::getenv("KELMOR_BIN");
  if (!bin || !*bin) GTEST_SKIP() << "KELMOR_BIN is not set (ctest sets it to the built kelmor)";
  bin_ = bin;
  char tmpl[] = "/tmp/kelmor-e2e-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  folder_ = tmpl;
}

void KelmorEndToEnd::TearDown() {
  if (!folder_.empty()) run("rm -rf '" + folder_ + "'");
}

std::string KelmorEndToEnd::command() const {
  return "sh -c 'echo $$ > pid; exec " + bin_ + "'; echo EXIT=$? > exit; exec sleep 600";
}

bool KelmorEndToEnd::ended(Tmux& t) {
  return t.wait_for([&] { return exit_line().find('\n') != std::string::npos; });
}

bool KelmorEndToEnd::reminder_then_end(Tmux& t) {
  bool seen = false;
  t.wait_for([&] {
    if (t.screen().find("Please make frequent BACKUP of Files:") != std::string::npos) seen = true;
    return exit_line().find('\n') != std::string::npos;
  });
  return seen;
}

void KelmorEndToEnd::expect_terminal_given_back(Tmux& t) {
  EXPECT_EQ(t.display("#{alternate_on}"), "0") << "back on the main screen";
  EXPECT_EQ(t.display("#{cursor_flag}"), "1") << "cursor shown";
  EXPECT_EQ(t.display("#{mouse_any_flag}#{mouse_button_flag}#{mouse_sgr_flag}"), "000")
      << "mouse reporting off";
}

void KelmorEndToEnd::pass_first_setup(Tmux& t) {
  ASSERT_TRUE(t.wait_for_text("* Setup menu *")) << t.screen();
  t.keys("Escape");
}

}  // namespace kelmor_e2e
