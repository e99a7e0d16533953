// The in-memory twin of the terminal for tests: a cell grid that prints as text,
// a scripted queue of keys, mouse events and clock steps, and a virtual clock, so
// that a delay costs no real time. When the program waits for input after the
// script has run out, the run ends by throwing ScriptExhausted, so a test never hangs.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/console.h"

namespace kelmor {

struct ScriptExhausted {};

struct ScriptItem {
  enum Kind { kKey, kMouse, kAdvance, kPause } kind = kKey;
  uint16_t key = 0;
  uint16_t bits = 0;  // MouseBits, for kMouse
  int col = 0, row = 0;
  uint32_t hundredths = 0;  // for kAdvance
};

class HeadlessConsole final : public Console {
 public:
  HeadlessConsole();

  // Script building.
  HeadlessConsole& key(uint16_t code);
  HeadlessConsole& keys(std::initializer_list<uint16_t> codes);
  HeadlessConsole& type(const std::string& text);  // plain characters, low byte only
  HeadlessConsole& mouse(uint16_t bits, int col, int row);
  HeadlessConsole& click(int col, int row);  // left press then release
  HeadlessConsole& advance(uint32_t hundredths);  // moves the virtual clock when reached
  // Makes one key_peek answer "no key": the keys after it arrive after a flush.
  HeadlessConsole& pause();
  bool script_empty() const { return script_.empty(); }
  size_t script_left() const { return script_.size(); }

  // Called wherever the terminal backend shows the screen: at every wait for input (idle,
  // and key_get with no key at the front of the script), every sleep and every flush.
  // Tests and benchmarks hang a renderer here; unset, nothing is called.
  void set_show_observer(std::function<void()> observer) { show_ = std::move(observer); }

  // Settings.
  void set_monochrome(bool mono) { mode_ = mono ? 7 : 3; }
  void set_mouse_present(bool present) { mouse_present_ = present; }
  void set_clock(CalendarDate date, TimeOfDay time);  // wall clock at virtual time 0

  // Snapshots. text(): rows top..top+height-1, columns left..left+width-1, as UTF-8
  // through the CP437 map, rows joined by '\n'. attrs(): one letter per cell from
  // `legend` (attribute -> letter), '?' for attributes not in it.
  std::string text(int top, int left, int height, int width) const;
  std::string row_text(int row) const { return text(row, 0, 1, kScreenCols); }
  std::string screen_text() const { return text(0, 0, kScreenRows, kScreenCols); }
  std::string attrs(int top, int left, int height, int width,
                    const std::vector<std::pair<uint8_t, char>>& legend) const;
  const Cell& at(int row, int col) const { return cells_[row * kScreenCols + col]; }
  uint64_t now() const { return now_; }
  int flush_count() const { return flushes_; }
  bool mouse_visible() const { return mouse_visible_; }
  MouseHandler mouse_handler() const { return handler_; }

  // Console.
  VideoState video_state() override;
  Cell* cells() override { return cells_; }
  void set_cursor(int row, int col) override { row_ = row, col_ = col; }
  void cursor(int& row, int& col) override { row = row_, col = col_; }
  void set_cursor_shape(uint16_t shape) override { shape_ = shape; }
  uint16_t cursor_shape() override { return shape_; }
  uint16_t key_peek() override;
  uint16_t key_get() override;
  void idle(int max_hundredths) override;
  uint64_t monotonic_hundredths() override { return now_; }
  void sleep(uint32_t hundredths) override {
    show();
    now_ += hundredths;
  }
  TimeOfDay time_of_day() override;
  CalendarDate date() override;
  bool mouse_present() override { return mouse_present_; }
  void mouse_install(MouseHandler handler) override { handler_ = handler; }
  void mouse_show(bool visible) override { mouse_visible_ = visible; }
  void mouse_move(int x, int y) override { mouse_x_ = x, mouse_y_ = y; }
  void flush() override {
    ++flushes_;
    show();
  }

 private:
  void show() {
    if (show_) show_();
  }
  // Applies clock steps and one mouse event at the front; true when a key is at the front.
  bool pump();

  Cell cells_[kScreenCells];
  std::deque<ScriptItem> script_;
  int row_ = 0, col_ = 0;
  uint16_t shape_ = 0x0607;
  uint8_t mode_ = 3;
  bool mouse_present_ = true;
  bool mouse_visible_ = false;
  int mouse_x_ = 0, mouse_y_ = 0;
  MouseHandler handler_ = nullptr;
  uint64_t now_ = 0;
  long empty_peeks_ = 0;
  int flushes_ = 0;
  CalendarDate base_date_{3, 23, 12, 2026};
  TimeOfDay base_time_{10, 0, 0, 0};
  std::function<void()> show_;
};

// Forwards every call to the headless console it wraps; a test console derives from it
// and overrides only what it watches or changes. `inner` outlives it.
class ForwardingConsole : public Console {
 public:
  explicit ForwardingConsole(HeadlessConsole& inner) : inner_(inner) {}

  VideoState video_state() override { return inner_.video_state(); }
  Cell* cells() override { return inner_.cells(); }
  void set_cursor(int row, int col) override { inner_.set_cursor(row, col); }
  void cursor(int& row, int& col) override { inner_.cursor(row, col); }
  void set_cursor_shape(uint16_t shape) override { inner_.set_cursor_shape(shape); }
  uint16_t cursor_shape() override { return inner_.cursor_shape(); }
  uint16_t key_peek() override { return inner_.key_peek(); }
  uint16_t key_get() override { return inner_.key_get(); }
  void idle(int max_hundredths) override { inner_.idle(max_hundredths); }
  uint64_t monotonic_hundredths() override { return inner_.monotonic_hundredths(); }
  void sleep(uint32_t hundredths) override { inner_.sleep(hundredths); }
  TimeOfDay time_of_day() override { return inner_.time_of_day(); }
  CalendarDate date() override { return inner_.date(); }
  bool mouse_present() override { return inner_.mouse_present(); }
  void mouse_install(MouseHandler handler) override { inner_.mouse_install(handler); }
  void mouse_show(bool visible) override { inner_.mouse_show(visible); }
  void mouse_move(int x, int y) override { inner_.mouse_move(x, y); }
  void flush() override { inner_.flush(); }

 protected:
  HeadlessConsole& inner_;
};

// Runs `body` against `console` as the process-wide console, the way main does:
// an ExitRequest ends it with its code after the exit handlers have run; a used-up
// script ends it with kScriptEnded (the exit handlers are left for the test to run).
constexpr int kScriptEnded = -1000;
int run_headless(HeadlessConsole& console, const std::function<void()>& body);

}  // namespace kelmor
