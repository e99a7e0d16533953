// The real backend: the console on a terminal (xterm-likes, tmux, screen, urxvt, the
// Linux console). Raw mode, the alternate screen, mouse reporting; only changed cells
// are sent, when the program next waits for input or time. The decoding and the
// rendering are pure (key_decoder.h, screen_renderer.h); this file does the waiting,
// the signals and the size. Only main builds one, through run_on_terminal.
#pragma once

#include <termios.h>

#include <functional>
#include <string>

#include "platform/console.h"
#include "platform/key_decoder.h"
#include "platform/screen_renderer.h"
#include "platform/terminal_profile.h"

namespace kelmor {

class TerminalConsole final : public Console {
 public:
  TerminalConsole();
  ~TerminalConsole() override;  // gives the terminal back if restore() was not called
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  // Finds the terminal (stdin/stdout when both are one, else /dev/tty) and sets it
  // up. False, with a reason in `error`, when there is none.
  bool open(std::string& error);
  // Gives the terminal back as it was found. Safe to call more than once.
  void restore();
  // The exit handlers are about to run: from now on key_get never waits (it answers
  // Esc) and further exit signals are ignored, so that no handler can hang the exit.
  void begin_exit() { exiting_ = true; }

  VideoState video_state() override;
  Cell* cells() override { return cells_; }
  void set_cursor(int row, int col) override { row_ = row, col_ = col; }
  void cursor(int& row, int& col) override { row = row_, col = col_; }
  void set_cursor_shape(uint16_t shape) override { shape_ = shape; }
  uint16_t cursor_shape() override { return shape_; }
  uint16_t key_peek() override;
  uint16_t key_get() override;
  void idle(int max_hundredths) override;
  uint64_t monotonic_hundredths() override;
  void sleep(uint32_t hundredths) override;
  TimeOfDay time_of_day() override;
  CalendarDate date() override;
  bool mouse_present() override { return true; }
  void mouse_install(MouseHandler handler) override { handler_ = handler; }
  void mouse_show(bool) override {}      // the terminal draws its own pointer
  void mouse_move(int, int) override {}  // and a program cannot move it
  void flush() override;

  // The text shown while the terminal is smaller than 80 x 25.
  static constexpr const char* kTooSmallNotice =
      "KELMOR needs a terminal of at least 80 x 25 characters - please enlarge this window";

 private:
  void enter_raw_mode();
  void handle_signals();  // may throw ExitRequest
  void update_size();
  void read_input();
  void wait_input(int timeout_ms);
  void deliver_mouse(const InputEvent& e);
  void write_out();  // sends out_ and empties it; nothing after a hang-up
  void send(const std::string& bytes);
  void show_too_small_notice();
  void mark_hung_up();

  int in_fd_ = -1, out_fd_ = -1;
  bool owns_fd_ = false;
  bool active_ = false;
  termios saved_{};
  TerminalProfile profile_;
  ScreenRenderer renderer_;
  KeyDecoder decoder_;
  Cell cells_[kScreenCells];
  int row_ = 0, col_ = 0;
  uint16_t shape_ = 0x0607;
  MouseHandler handler_ = nullptr;
  int rows_ = kScreenRows, cols_ = kScreenCols;
  bool too_small_ = false, notice_shown_ = false;
  bool hung_up_ = false, output_failed_ = false, exiting_ = false;
  bool unread_input_ = false;  // the last read filled what was asked: more may wait
  uint64_t last_flush_ms_ = 0;
  // When a read last found the terminal with nothing to give; key_peek does not ask again
  // sooner than kPeekReadMs after it.
  uint64_t nothing_read_ms_ = 0;
  bool nothing_read_ = false;
  std::string out_;
};

// Runs `body` on the terminal the way main needs it: sets up, makes the terminal the
// process-wide console, runs `body`; an ExitRequest gives its code, any other
// exception ends with code 1 and its message. The exit handlers then run with the
// console still set; the terminal is given back; stop texts go to stderr. Returns
// the exit code, or 1 with a message on stderr when there is no terminal.
int run_on_terminal(const std::function<void()>& body);

}  // namespace kelmor
