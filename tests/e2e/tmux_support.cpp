// tmux helpers of the end-to-end tests; see tmux_support.h.
#include "tests/e2e/tmux_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

namespace kelmor_e2e {

// Returns what the command writes to standard output. The status is the raw one from pclose, where
// 0 means success; it is not a plain exit code.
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

// A captured line can hold fewer cells than the screen is wide, so positions outside it give one
// shared default cell instead of failing. text() relies on this to read past a line's end.
const StyledCell& StyledScreen::at(int row, int col) const {
  static const StyledCell blank;
  if (row < 0 || col < 0 || row >= static_cast<int>(rows.size())) return blank;
  const std::vector<StyledCell>& r = rows[row];
  return col < static_cast<int>(r.size()) ? r[col] : blank;
}

std::string StyledScreen::text(int row, int col, int width) const {
  std::string s;
  for (int c = col; c < col + width; ++c) s += at(row, c).glyph;
  return s;
}

namespace {

// ANSI has red in bit 0 and blue in bit 2, DOS the other way round, so the two change places and
// green stays: 1 becomes 4, 3 becomes 6.
int dos_colour(int ansi) { return ((ansi & 1) << 2) | (ansi & 2) | ((ansi & 4) >> 2); }

// The SGR state between cells; -1 is the terminal's default colour.
struct SgrState {
  int fg = -1, bg = -1;  // ANSI 0-15
  bool bold = false, blink = false, reverse = false;

  // Codes work from left to right on top of the state already there. An empty list is a full
  // reset, the same as a single 0.
  void apply(const std::vector<int>& p) {
    if (p.empty()) *this = SgrState{};
    for (size_t i = 0; i < p.size(); ++i) {
      int n = p[i];
      if (n == 0) *this = SgrState{};
      else if (n == 1) bold = true;
      else if (n == 22) bold = false;
      else if (n == 5 || n == 6) blink = true;
      else if (n == 25) blink = false;
      else if (n == 7) reverse = true;
      else if (n == 27) reverse = false;
      else if (n >= 30 && n <= 37) fg = n - 30;
      else if (n == 39) fg = -1;
      else if (n >= 40 && n <= 47) bg = n - 40;
      else if (n == 49) bg = -1;
      else if (n >= 90 && n <= 97) fg = n - 90 + 8;
      else if (n >= 100 && n <= 107) bg = n - 100 + 8;
      else if ((n == 38 || n == 48) && i + 2 < p.size() && p[i + 1] == 5) {
        int idx = p[i + 2] < 16 ? p[i + 2] : -1;  // only the 16 colours stand for DOS ones
        (n == 38 ? fg : bg) = idx;
        // Steps over the two arguments. Otherwise 38;5;1 would also be read as blink (5) and bold
        // (1).
        i += 2;
      }
    }
  }

  // Default colours give 0x07, and reversed 0x70, the value highlighted_days() looks for. The swap
  // comes before bold, so bold brightens the colour that ends up in front. Red on blue (31;44)
  // gives 0x14, with bold 0x1C. A bright background loses its bright bit, as bit 7 stands for
  // blink.
  int attr() const {
    int f = fg < 0 ? 7 : fg, b = bg < 0 ? 0 : bg;
    if (reverse) std::swap(f, b);
    int a = dos_colour(f & 7) | dos_colour(b & 7) << 4;
    if ((f & 8) || bold) a |= 0x08;
    if (blink) a |= 0x80;
    return a;
  }
};

}  // namespace

// The SGR state lives outside the loop and carries over line ends, so a colour set on one row
// holds on the next until it is changed. Escape sequences change the state or are skipped; every
// other character becomes one cell.
StyledScreen parse_styled_capture(const std::string& capture, int rows, int cols) {
  StyledScreen screen;
  screen.rows.assign(rows, std::vector<StyledCell>());
  SgrState state;
  int row = 0;
  for (size_t i = 0; i < capture.size() && row < rows;) {
    unsigned char c = capture[i];
    if (c == '\n') {
      ++row;
      ++i;
    } else if (c == 0x1b && i + 1 < capture.size() && capture[i + 1] == '[') {
      size_t end = i + 2;
      while (end < capture.size() && !(capture[end] >= 0x40 && capture[end] <= 0x7e)) ++end;
      // A sequence cut off at the end of the capture ends the parse; the cells read so far are
      // kept.
      if (end >= capture.size()) break;
      if (capture[end] == 'm') {
        std::vector<int> params;
        std::string body = capture.substr(i + 2, end - i - 2);
        size_t from = 0;
        // An empty part counts as 0, also after a last separator: "1;" gives 1 and 0. The <= lets
        // that last empty part through.
        while (!body.empty() && from <= body.size()) {
          size_t semi = body.find_first_of(";:", from);
          if (semi == std::string::npos) semi = body.size();
          std::string part = body.substr(from, semi - from);
          params.push_back(part.empty() ? 0 : std::atoi(part.c_str()));
          from = semi + 1;
        }
        state.apply(params);
      }
      i = end + 1;  // other sequences carry no cell
    } else if (c == 0x1b) {
      i += 2;
    } else {
      // The lead byte tells the UTF-8 length: a frame character starting with 0xE2 has 0xE2 >> 4
      // == 14, so 3 bytes. A byte that fits no pattern is taken alone, so the loop still moves on.
      size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
      StyledCell cell;
      cell.glyph = capture.substr(i, len);
      cell.attr = state.attr();
      if (static_cast<int>(screen.rows[row].size()) < cols) screen.rows[row].push_back(cell);
      i += len;
    }
  }
  return screen;
}

namespace {

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in(int year, int month) {
  static const int n[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && leap(year) ? 29 : n[month - 1];
}

// 0 = Sunday; 1 January 1900 was a Monday.
int weekday_of(int day, int month, int year) {
  // n is the number of days from 1 January 1900 to the first of the month. For that very day it is
  // 0, and (0 + 1) % 7 gives 1, Monday. Years before 1900 are not counted back.
  int n = 0;
  for (int y = 1900; y < year; ++y) n += leap(y) ? 366 : 365;
  for (int m = 1; m < month; ++m) n += days_in(year, m);
  return (n + day) % 7;
}

}  // namespace

// Weeks start on Sunday at row 6, column 26, with four columns to a day. In January 1900 the 1st
// is at row 6, column 30, and the 7th, a Sunday, at row 7, column 26.
MonthCell month_view_cell(int month, int year, int day) {
  const int cell = weekday_of(1, month, year) + day - 1;
  return {6 + cell / 7, 26 + 4 * (cell % 7)};
}

std::set<int> highlighted_days(const StyledScreen& s, int month, int year) {
  std::set<int> lit;
  for (int day = 1; day <= days_in(year, month); ++day) {
    const MonthCell c = month_view_cell(month, year, day);
    if (s.attr(c.row, c.col) == 0x70 && s.attr(c.row, c.col + 1) == 0x70) lit.insert(day);
  }
  return lit;
}

// With less than three minutes left in the day it sleeps until two seconds past midnight, so that
// the date doesn't change under a test: at 23:58:30 it waits 92 seconds. The clock is then read
// again.
LocalDate today_clear_of_midnight() {
  time_t now = time(nullptr);
  tm t;
  localtime_r(&now, &t);
  const int left = 86400 - (t.tm_hour * 3600 + t.tm_min * 60 + t.tm_sec);
  if (left < 180) std::this_thread::sleep_for(std::chrono::seconds(left + 2));
  now = time(nullptr);
  localtime_r(&now, &t);
  return {t.tm_mday, t.tm_mon + 1, t.tm_year + 1900};
}

// The process id keeps test programs running side by side apart, the counter the terminals within
// one program.
Tmux::Tmux(std::string folder) : folder_(std::move(folder)) {
  static int counter = 0;
  socket_ = "kelmor-e2e-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

Tmux::~Tmux() { tmux("kill-server"); }

bool Tmux::start(const std::string& command) {
  int status = 0;
  // /dev/null keeps the user's own tmux settings out, and without the status line all 25 rows
  // belong to the program. The options are chained before new-session so that they hold when the
  // window is made.
  std::string cmd = "tmux -L " + socket_ +
                    " -f /dev/null start-server \\; set -g status off \\; set -s escape-time 0 \\;"
                    " new-session -d -x 80 -y 25 -c '" + folder_ + "' " + quote(command) + " 2>&1";
  run(cmd, &status);
  return status == 0;
}

std::string Tmux::screen() { return tmux("capture-pane -p"); }
StyledScreen Tmux::styled_screen() { return parse_styled_capture(tmux("capture-pane -p -e")); }

std::string Tmux::display(const std::string& format) {
  std::string s = tmux("display -p " + quote(format));
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// Names go unquoted, so the shell splits "Down Enter" into two keys. literal() quotes and uses -l,
// so there "Enter" is typed as five letters.
void Tmux::keys(const std::string& names) { tmux("send-keys " + names); }
void Tmux::literal(const std::string& bytes) { tmux("send-keys -l " + quote(bytes)); }

void Tmux::paste(const std::string& bytes) {
  const std::string file = folder_ + "/paste-buffer";
  // The temporary stream closes at the end of this statement, so the file is complete before tmux
  // loads it.
  std::ofstream(file, std::ios::binary) << bytes;
  tmux("load-buffer -b paste " + quote(file) + " \\; paste-buffer -d -b paste");
  std::remove(file.c_str());
}

bool Tmux::wait_for(const std::function<bool()>& ready, int timeout_ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (Clock::now() < deadline) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // One last look after the deadline, so the condition is tested at least once even with a timeout
  // of 0.
  return ready();
}

bool Tmux::wait_for_text(const std::string& text, int timeout_ms) {
  return wait_for([&] { return screen().find(text) != std::string::npos; }, timeout_ms);
}

// A single quote can't stand inside single quotes, so each one closes the string, adds an escaped
// quote and opens it again: it's becomes 'it'\''s'.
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
  if (const char* arc = std::getenv("KELMOR_ARC_BIN"); arc && *arc) {
    arc_bin_ = arc;
  } else {
    size_t slash = bin_.rfind('/');
    std::string beside = (slash == std::string::npos ? std::string() : bin_.substr(0, slash + 1)) + "kelmor-arc";
    if (access(beside.c_str(), X_OK) == 0) arc_bin_ = beside;
  }
  // mkdtemp writes the final name into this array, so it can't be a constant string.
  char tmpl[] = "/tmp/kelmor-e2e-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  folder_ = tmpl;
}

void KelmorEndToEnd::TearDown() {
  // TearDown also runs after a skipped SetUp, when no folder has been made.
  if (!folder_.empty()) run("rm -rf '" + folder_ + "'");
}

std::string KelmorEndToEnd::command() const {
  // The inner shell writes its own process id and then becomes the program through exec, so the id
  // in the file is the program's and signals reach it directly. The last sleep keeps the pane
  // open, so the screen can still be examined after the end.
  return "sh -c 'echo $$ > pid; exec " + bin_ + "'; echo EXIT=$? > exit; exec sleep 600";
}

bool KelmorEndToEnd::ended(Tmux& t) {
  // Waits for the newline, not for the file: the shell creates the file empty before echo fills
  // it.
  return t.wait_for([&] { return exit_line().find('\n') != std::string::npos; });
}

bool KelmorEndToEnd::reminder_then_end(Tmux& t) {
  bool seen = false;
  // The reminder may be gone by the time the exit line appears, so each round looks at the screen
  // first and seen remembers it. A timeout is not reported here; callers check ended() themselves.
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

// A failed ASSERT_ returns from this function only, so callers wrap it in ASSERT_NO_FATAL_FAILURE
// to stop as well.
void KelmorEndToEnd::first_start_to_main_menu(Tmux& t, const std::string& command) {
  ASSERT_TRUE(t.start(command));
  pass_first_setup(t);
  ASSERT_TRUE(t.wait_for_text("...Touch a key...")) << t.screen();
  t.keys("Enter");
  ASSERT_TRUE(t.wait_for_text("* Main Menu *")) << t.screen();
}

}  // namespace kelmor_e2e
