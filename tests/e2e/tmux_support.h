// Shared helpers of the end-to-end tests: tmux at 80 x 25 runs KELMOR_BIN in a fresh
// folder, keys go in with send-keys, the screen comes back with capture-pane. Every
// wait polls against a deadline; every server is killed, whatever the test did.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace kelmor_e2e {

using Clock = std::chrono::steady_clock;

// Runs a shell command and returns what it printed.
std::string run(const std::string& command, int* status = nullptr);
bool have_tmux();
std::string read_text(const std::string& path);

// A capture with attributes, decoded back to the DOS attributes the program drew with.
struct StyledCell {
  std::string glyph = " ";  // the cell's character as UTF-8
  int attr = 0x07;          // DOS attribute: blink 80h, background, intensity 08h, foreground
};

struct StyledScreen {
  std::vector<std::vector<StyledCell>> rows;  // 25 rows of 80 cells

  // Cells outside what tmux sent read as a blank in 07h.
  const StyledCell& at(int row, int col) const;
  int attr(int row, int col) const { return at(row, col).attr; }
  // `width` glyphs from (row, col) joined.
  std::string text(int row, int col, int width) const;
};

// Decodes `capture-pane -p -e`: tmux writes only the SGR changes, carrying the state from
// cell to cell and across lines, so the state is kept for the whole capture. ANSI colours
// map back to DOS ones (bits 0 and 2 swapped); 90-97 or bold give the intensity bit, 5 the
// blink bit; default colours read as 7 on 0. Each UTF-8 character is one cell.
StyledScreen parse_styled_capture(const std::string& capture, int rows = 25, int cols = 80);

// The month view's grid (box at row 1, column 23): day d of a month whose 1st falls on
// weekday w is cell w + d - 1, at row 6 + cell / 7 and column 26 + 4 * (cell % 7).
struct MonthCell {
  int row, col;
};
MonthCell month_view_cell(int month, int year, int day);
// The days of the month view of `month` `year` drawn in 70h, the highlight of a day
// with events (the current day blinks instead).
std::set<int> highlighted_days(const StyledScreen& s, int month, int year);

// Today in the local zone, after waiting for the next day when midnight is less than
// three minutes away, so that "today" is the same for the test and for the program.
struct LocalDate {
  int day, month, year;
};
LocalDate today_clear_of_midnight();

// One tmux server on its own socket, with one 80 x 25 pane and no status line.
class Tmux {
 public:
  explicit Tmux(std::string folder);
  ~Tmux();

  // The pane runs `command` in the folder; the pane stays after it ends, so its
  // terminal state can still be read.
  bool start(const std::string& command);
  std::string screen();
  StyledScreen styled_screen();
  std::string display(const std::string& format);
  void keys(const std::string& names);
  void literal(const std::string& bytes);
  // Pastes `bytes` as a terminal pastes: tmux writes the whole buffer to the pane at once.
  void paste(const std::string& bytes);

  // Polls until `ready` holds or the deadline passes.
  bool wait_for(const std::function<bool()>& ready, int timeout_ms = 10000);
  bool wait_for_text(const std::string& text, int timeout_ms = 10000);

  static std::string quote(const std::string& s);

 private:
  std::string tmux(const std::string& args);

  std::string folder_;
  std::string socket_;
};

// A fresh folder per test and KELMOR_BIN as the pane's program; skips without tmux.
class KelmorEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // KELMOR as the pane's program: its pid goes to "pid" (the inner shell execs it), its
  // exit status to "exit" once it ends; then the pane just waits.
  std::string command() const;
  std::string path(const char* name) const { return folder_ + "/" + name; }
  std::string exit_line() const { return read_text(path("exit")); }
  bool ended(Tmux& t);
  // Waits for the end and says whether the backup reminder showed on the way.
  bool reminder_then_end(Tmux& t);
  void expect_terminal_given_back(Tmux& t);
  // A first start in an empty folder opens the setup form; Esc leaves it (saving).
  void pass_first_setup(Tmux& t);
  // Starts `command` in the empty folder and goes past the setup form and the title
  // screen to the main menu; call under ASSERT_NO_FATAL_FAILURE.
  void first_start_to_main_menu(Tmux& t, const std::string& command);

  std::string bin_;
  // KELMOR_ARC_BIN, or kelmor-arc beside KELMOR_BIN when the variable did not come
  // through; empty when neither is there.
  std::string arc_bin_;
  std::string folder_;
};

}  // namespace kelmor_e2e
