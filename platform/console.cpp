// The process-wide console and the do-nothing console used before setup and after restore.
#include "platform/console.h"

#include <cstring>

namespace kelmor {
namespace {

// Keeps one process-wide console pointer that is never null, starting at a built-in object that
// has no input and draws nothing. That object still stores cells and cursor settings, so what is
// written through the interface can be read back.
class NullConsole final : public Console {
 public:
  VideoState video_state() override { return {}; }
  Cell* cells() override { return cells_; }
  void set_cursor(int row, int col) override { row_ = row, col_ = col; }
  void cursor(int& row, int& col) override { row = row_, col = col_; }
  void set_cursor_shape(uint16_t shape) override { shape_ = shape; }
  uint16_t cursor_shape() override { return shape_; }
  uint16_t key_peek() override { return 0; }
  uint16_t key_get() override { return 0x011B; }  // never blocks: acts as Esc
  void idle(int) override {}
  // Time advances by one on each reading, so a loop waiting for a deadline ends even if it never
  // sleeps.
  uint64_t monotonic_hundredths() override { return now_++; }
  void sleep(uint32_t hundredths) override { now_ += hundredths; }
  TimeOfDay time_of_day() override { return {}; }
  CalendarDate date() override { return {}; }
  bool mouse_present() override { return false; }
  void mouse_install(MouseHandler) override {}
  void mouse_show(bool) override {}
  void mouse_move(int, int) override {}
  void flush() override {}

 private:
  Cell cells_[kScreenCells];
  int row_ = 0, col_ = 0;
  uint16_t shape_ = 0x0607;
  uint64_t now_ = 0;
};

NullConsole g_null_console;
Console* g_console = &g_null_console;

}  // namespace

// The cast keeps the low 16 bits, so the count wraps to 0 after 65535. One second, 100 hundredths,
// gives 18200 / 1000 = 18.
uint16_t tick_count(Console& c) {
  // 18.2 ticks per second = 182 per 1000 hundredths.
  return static_cast<uint16_t>(c.monotonic_hundredths() * 182 / 1000);
}

Console& console() { return *g_console; }

void set_console(Console* c) { g_console = c ? c : &g_null_console; }

}  // namespace kelmor
