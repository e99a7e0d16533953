// The one seam between KELMOR and the machine: a character screen, keys, the
// mouse and the clocks. Two backends implement it: the terminal (terminal_console.h)
// and an in-memory twin for tests (headless_console.h). Nothing above platform/
// talks to the terminal, the clock or the signals in any other way.
#pragma once

#include <cstdint>

namespace kelmor {

constexpr int kScreenRows = 25;
constexpr int kScreenCols = 80;
constexpr int kScreenCells = kScreenRows * kScreenCols;

// One screen cell: a code page 437 character and its DOS attribute byte.
struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// Cursor shape as the PC keeps it: start scan line high, end scan line low;
// bit 13 (2000h) hides the cursor.
constexpr uint16_t kCursorHidden = 0x2000;
// Console::idle without a time limit: every change a polling loop waits for comes as
// input or a signal.
constexpr int kIdleUntilInput = -1;

struct TimeOfDay {
  int hour = 0, minute = 0, second = 0, hundredth = 0;
};

struct CalendarDate {
  int weekday = 0;  // 0 Sunday
  int day = 1, month = 1, year = 2000;
};

// Mouse event bits handed to the mouse handler (as the PC mouse driver sets them).
enum MouseBits : uint16_t {
  kMouseMoved = 0x01,
  kMouseLeftPress = 0x02,
  kMouseLeftRelease = 0x04,
  kMouseRightPress = 0x08,
  kMouseRightRelease = 0x10,
};

// Receives mouse events with the pointer position in pixels (column * 8, row * 8).
using MouseHandler = void (*)(uint16_t bits, int x, int y);

// Video mode 3 is colour text, 7 monochrome text.
struct VideoState {
  uint8_t mode = 3;
  uint8_t page = 0;
  uint16_t columns = kScreenCols;
};

class Console {
 public:
  virtual ~Console() = default;

  virtual VideoState video_state() = 0;
  // The cell grid of the active page, kScreenCells cells, row-major. Writes show
  // once the backend next waits for input or time. Lives as long as the console.
  virtual Cell* cells() = 0;

  virtual void set_cursor(int row, int col) = 0;
  virtual void cursor(int& row, int& col) = 0;
  virtual void set_cursor_shape(uint16_t shape) = 0;
  virtual uint16_t cursor_shape() = 0;

  // Next key code without removing it, 0 when none. Never blocks. A pending mouse
  // event ahead of the keys is handed to the mouse handler first (then 0 is returned).
  virtual uint16_t key_peek() = 0;
  // Waits for a key and removes it. Mouse events that arrive meanwhile go to the handler.
  virtual uint16_t key_get() = 0;
  // Called by polling loops when nothing was pending: blocks until input is pending
  // (or a signal came) or about `max_hundredths` passed; kIdleUntilInput sets no limit,
  // so an idle loop costs no wake-ups at all. The headless backend ends the run here
  // once its script is used up.
  virtual void idle(int max_hundredths) = 0;

  // Monotonic time in hundredths of a second; unaffected by clock steps.
  virtual uint64_t monotonic_hundredths() = 0;
  // Sleeps on the monotonic clock, showing the screen first; input is kept.
  virtual void sleep(uint32_t hundredths) = 0;
  // Local wall-clock time and date.
  virtual TimeOfDay time_of_day() = 0;
  virtual CalendarDate date() = 0;

  virtual bool mouse_present() = 0;
  virtual void mouse_install(MouseHandler handler) = 0;  // nullptr removes it
  virtual void mouse_show(bool visible) = 0;
  virtual void mouse_move(int x, int y) = 0;

  // Shows the current cells now (the terminal sends only what changed).
  virtual void flush() = 0;
};

// The PC timer ticks 18.2 times a second; derived from the monotonic clock.
uint16_t tick_count(Console& console);

// The process-wide console. Until a backend is set this is a do-nothing console
// that never has input, so code never has to ask whether one exists.
Console& console();
// Makes `c` the process-wide console; nullptr puts the do-nothing one back.
// The caller keeps `c` alive while it is set.
void set_console(Console* c);

}  // namespace kelmor
