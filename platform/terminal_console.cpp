// The terminal backend; see terminal_console.h. Input is read with VMIN=0/VTIME=0, so
// a read never blocks and no descriptor flags are changed; waiting is poll() on the
// tty and the signal wake pipe, so an idle KELMOR costs nothing.
#include "platform/terminal_console.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>

#include "platform/exit.h"
#include "platform/terminal_signals.h"
#include "platform/wall_clock.h"

namespace kelmor {
namespace {

// key_peek shows the screen at most this often, so that busy notices still appear.
constexpr uint64_t kPeekFlushMs = 20;
// A scan that peeks for Esc between each of 5000 events would otherwise spend a read of
// the terminal on each; typing cannot tell 5 ms from none.
constexpr uint64_t kPeekReadMs = 5;

uint64_t now_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

}  // namespace

TerminalConsole::TerminalConsole() = default;

TerminalConsole::~TerminalConsole() { restore(); }

bool TerminalConsole::open(std::string& error) {
  if (::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO)) {
    in_fd_ = STDIN_FILENO;
    out_fd_ = STDOUT_FILENO;
  } else {
    int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      error = "no terminal to run in (" + std::string(std::strerror(errno)) +
              "); start KELMOR in a terminal of at least 80 x 25 characters";
      return false;
    }
    in_fd_ = out_fd_ = fd;
    owns_fd_ = true;
  }
  if (::tcgetattr(in_fd_, &saved_) != 0) {
    error = "cannot read the terminal's settings (" + std::string(std::strerror(errno)) + ")";
    if (owns_fd_) ::close(in_fd_);
    in_fd_ = out_fd_ = -1;
    owns_fd_ = false;
    return false;
  }
  profile_ = profile_for_term(std::getenv("TERM"));
  renderer_ = ScreenRenderer({profile_.colours, profile_.linux_console});
  if (!install_terminal_signals(in_fd_, out_fd_, saved_, restore_sequence(profile_))) {
    error = "cannot set up signal handling (" + std::string(std::strerror(errno)) + ")";
    if (owns_fd_) ::close(in_fd_);
    in_fd_ = out_fd_ = -1;
    owns_fd_ = false;
    return false;
  }
  active_ = true;
  enter_raw_mode();
  out_ = setup_sequence(profile_);
  write_out();
  update_size();
  last_flush_ms_ = now_ms();
  return true;
}

void TerminalConsole::enter_raw_mode() {
  termios raw = saved_;
  raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  raw.c_oflag &= ~OPOST;
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(in_fd_, TCSANOW, &raw);
}

void TerminalConsole::restore() {
  if (!active_) return;
  active_ = false;
  // Even after a hang-up: a `kill -HUP` leaves the terminal there, and one really gone
  // fails the write at once. Only waiting for the output to drain is left out then.
  if (!output_failed_) send(restore_sequence(profile_));
  ::tcsetattr(in_fd_, hung_up_ || output_failed_ ? TCSANOW : TCSADRAIN, &saved_);
  remove_terminal_signals();
  if (owns_fd_) ::close(in_fd_);
  in_fd_ = out_fd_ = -1;
  owns_fd_ = false;
}

void TerminalConsole::mark_hung_up() {
  hung_up_ = true;
  set_terminal_hung_up(true);
}

void TerminalConsole::handle_signals() {
  if (!active_) return;
  if (take_continue_signal()) {
    // Back from a stop: the terminal was given back, so set it up again and redraw.
    rearm_stop_signal();
    enter_raw_mode();
    out_ += setup_sequence(profile_);
    renderer_.invalidate();
    notice_shown_ = false;
    write_out();
    update_size();
  }
  if (take_resize_signal()) update_size();
  int sig = take_exit_signal();
  if (sig == SIGHUP) mark_hung_up();
  if (sig != 0 && !exiting_) {
    exiting_ = true;
    throw ExitRequest{128 + sig};
  }
}

void TerminalConsole::update_size() {
  winsize ws{};
  int rows = kScreenRows, cols = kScreenCols;
  if (::ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    rows = ws.ws_row;
    cols = ws.ws_col;
  }
  if (rows != rows_ || cols != cols_) {
    // Terminals reflow or clear on a resize: whatever they show now is unknown.
    renderer_.invalidate();
    notice_shown_ = false;
  }
  rows_ = rows;
  cols_ = cols;
  too_small_ = rows_ < kScreenRows || cols_ < kScreenCols;
}

// Reads no more than the key queue can take: the rest of a paste waits in the kernel's
// buffer (holding the sender back when that fills) until the program has taken keys.
void TerminalConsole::read_input() {
  if (!active_ || hung_up_) return;
  char buf[KeyDecoder::kMaxEvents];
  for (size_t room; (room = decoder_.room()) > 0;) {
    const size_t want = room < sizeof buf ? room : sizeof buf;
    ssize_t n = ::read(in_fd_, buf, want);
    if (n > 0) {
      // A sequence cut at the last read goes on in these bytes, however long ago that was.
      if (unread_input_) decoder_.hold(now_ms());
      decoder_.feed(buf, static_cast<size_t>(n), now_ms());
      unread_input_ = static_cast<size_t>(n) == want;  // then more may be waiting
      nothing_read_ = false;
      if (unread_input_) continue;
      break;
    }
    if (n < 0 && errno == EINTR) continue;
    unread_input_ = false;
    nothing_read_ = true;
    nothing_read_ms_ = now_ms();
    if (n < 0 && errno == EIO) {
      // The terminal is gone without a SIGHUP reaching us: end as a hang-up would.
      mark_hung_up();
      if (!exiting_) {
        exiting_ = true;
        throw ExitRequest{128 + SIGHUP};
      }
    }
    break;
  }
  if (!unread_input_) decoder_.poll(now_ms());
}

void TerminalConsole::wait_input(int timeout_ms) {
  if (!active_) return;
  flush();
  // Held bytes whose rest is still unread are not settled by waiting.
  int settle = unread_input_ ? -1 : decoder_.ms_until_settled(now_ms());
  if (settle >= 0 && (timeout_ms < 0 || settle < timeout_ms)) timeout_ms = settle;
  // With the key queue full, waiting input is no reason to wake: it is not read yet.
  const bool watch_input = !hung_up_ && decoder_.room() > 0;
  pollfd fds[2] = {{in_fd_, POLLIN, 0}, {signal_wake_fd(), POLLIN, 0}};
  int n = watch_input ? 2 : 1;
  pollfd* first = watch_input ? &fds[0] : &fds[1];
  int rc = ::poll(first, static_cast<nfds_t>(n), timeout_ms);
  if (rc > 0) {
    if (fds[1].revents & POLLIN) drain_signal_wake();
    if (!hung_up_ && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) {
      mark_hung_up();
      if (!exiting_) {
        exiting_ = true;
        throw ExitRequest{128 + SIGHUP};
      }
    }
  }
}

void TerminalConsole::deliver_mouse(const InputEvent& e) {
  if (!handler_) return;
  // A terminal larger than the screen can report cells beyond it; keep them on the grid
  // so that a release is never lost.
  int col = e.col < kScreenCols ? e.col : kScreenCols - 1;
  int row = e.row < kScreenRows ? e.row : kScreenRows - 1;
  handler_(e.bits, col * 8, row * 8);
}

uint16_t TerminalConsole::key_peek() {
  handle_signals();
  if (!nothing_read_ || unread_input_ || now_ms() - nothing_read_ms_ >= kPeekReadMs)
    read_input();
  else
    decoder_.poll(now_ms());  // a lone Esc still settles on time
  if (now_ms() - last_flush_ms_ >= kPeekFlushMs) flush();
  if (decoder_.empty()) return 0;
  InputEvent e = decoder_.front();
  if (e.kind == InputEvent::kMouse) {
    decoder_.pop();
    deliver_mouse(e);
    return 0;
  }
  return e.key;
}

uint16_t TerminalConsole::key_get() {
  for (;;) {
    handle_signals();
    read_input();
    while (!decoder_.empty()) {
      InputEvent e = decoder_.front();
      decoder_.pop();
      if (e.kind == InputEvent::kKey) return e.key;
      deliver_mouse(e);
    }
    if (exiting_ || hung_up_ || !active_) return 0x011B;
    wait_input(-1);
  }
}

void TerminalConsole::idle(int max_hundredths) {
  handle_signals();
  read_input();
  if (!decoder_.empty()) {
    flush();
    return;
  }
  wait_input(max_hundredths < 0 ? -1 : max_hundredths * 10);
  handle_signals();
  read_input();
}

uint64_t TerminalConsole::monotonic_hundredths() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 100 + static_cast<uint64_t>(ts.tv_nsec) / 10000000;
}

void TerminalConsole::sleep(uint32_t hundredths) {
  handle_signals();
  flush();
  if (hung_up_ || !active_) return;
  const uint64_t deadline = now_ms() + uint64_t{hundredths} * 10;
  for (;;) {
    uint64_t now = now_ms();
    if (now >= deadline) break;
    wait_input(static_cast<int>(deadline - now));
    handle_signals();
    read_input();  // typed keys wait in the queue
  }
}

TimeOfDay TerminalConsole::time_of_day() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  TimeOfDay t;
  t.hour = local.tm_hour;
  t.minute = local.tm_min;
  t.second = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second
  t.hundredth = static_cast<int>(ts.tv_nsec / 10000000);
  return t;
}

CalendarDate TerminalConsole::date() { return local_date_now(); }

VideoState TerminalConsole::video_state() {
  VideoState v;
  v.mode = profile_.colours < 8 ? 7 : 3;
  return v;
}

void TerminalConsole::flush() {
  if (!active_ || hung_up_ || output_failed_) return;
  last_flush_ms_ = now_ms();
  if (too_small_) {
    if (!notice_shown_) show_too_small_notice();
    return;
  }
  renderer_.render(cells_, CursorView{row_, col_, shape_}, out_);
  write_out();
}

void TerminalConsole::show_too_small_notice() {
  // Word-wrapped to the width there is; OPOST is off, so lines end in \r\n.
  out_ += "\x1b[0m\x1b[?25l\x1b[H\x1b[2J";
  std::string text = kTooSmallNotice;
  text += " (now " + std::to_string(cols_) + " x " + std::to_string(rows_) + ").";
  size_t line = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find(' ', pos);
    if (end == std::string::npos) end = text.size();
    size_t word = end - pos;
    if (line > 0 && line + 1 + word > static_cast<size_t>(cols_)) {
      out_ += "\r\n";
      line = 0;
    } else if (line > 0) {
      out_ += ' ';
      ++line;
    }
    out_.append(text, pos, word);
    line += word;
    pos = end + 1;
  }
  write_out();
  renderer_.invalidate();  // redraw everything once the terminal is large enough
  notice_shown_ = true;
}

void TerminalConsole::write_out() {
  if (!hung_up_) send(out_);
  out_.clear();
}

void TerminalConsole::send(const std::string& bytes) {
  if (output_failed_ || out_fd_ < 0) return;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t w = ::write(out_fd_, bytes.data() + done, bytes.size() - done);
    if (w > 0) {
      done += static_cast<size_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{out_fd_, POLLOUT, 0};
      if (::poll(&p, 1, 1000) > 0) continue;
    }
    output_failed_ = true;  // the terminal no longer takes output; stop sending
    break;
  }
}

int run_on_terminal(const std::function<void()>& body) {
  TerminalConsole term;
  std::string error;
  if (!term.open(error)) {
    std::fprintf(stderr, "kelmor: %s\n", error.c_str());
    return 1;
  }
  set_console(&term);
  int code = 0;
  std::string failure;
  try {
    body();
  } catch (const ExitRequest& e) {
    code = e.code;
  } catch (const std::exception& e) {
    code = 1;
    failure = e.what();
  } catch (...) {
    code = 1;
    failure = "unknown failure";
  }
  term.begin_exit();
  try {
    run_exit_handlers();
  } catch (...) {
    // run_exit_handlers already keeps one handler's failure from stopping the rest.
  }
  term.restore();
  set_console(nullptr);
  std::string texts = take_stop_texts();
  if (!failure.empty()) texts += "kelmor: stopped by an internal error: " + failure + "\n";
  if (!terminal_hung_up() && !texts.empty()) std::fputs(texts.c_str(), stderr);
  return code;
}

}  // namespace kelmor
