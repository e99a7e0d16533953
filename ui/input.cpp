// Keys, the shared mouse record and its event handler, delay and the time of day.
// The handler only writes g_mouse; everything else here runs in the polling loops.
#include "ui/input.h"

#include "platform/console.h"
#include "platform/exit.h"
#include "ui/screen.h"
#include "ui/screen_internal.h"

namespace kelmor {

MouseState g_mouse;
bool g_mouse_present = false;
ClockFields g_clock;

namespace {

constexpr uint16_t kDoubleClickTicks = 18;

}  // namespace

KeyCode key_peek() { return console().key_peek(); }

KeyCode key_get() {
  for (;;) {
    KeyCode k = console().key_get();
    if (k != 0) return k;  // 0000h (Ctrl-Break) never reaches the program
  }
}

// A peek that hands a mouse event to the handler answers 0, so the flush stops at
// the first mouse event: keys behind it came later than the keys being dropped.
void key_flush() {
  while (console().key_peek() != 0) console().key_get();
}

KeyCode wait_key_or_click() {
  take_left_press();
  key_flush();
  for (;;) {
    if (key_peek() != 0) return key_get();
    if (g_mouse.left_down) {
      take_left_press();
      return 0;
    }
    input_idle();
  }
}

void input_idle(int max_hundredths) { console().idle(max_hundredths); }

int mouse_init(bool show) {
  Console& c = console();
  if (!c.mouse_present()) return 0;
  add_exit_handler(mouse_reset);
  c.mouse_install(nullptr);
  c.mouse_show(false);
  screen_detail::g_pointer_shown = false;
  g_mouse = MouseState{};
  c.mouse_install(mouse_event);
  g_mouse_present = true;
  if (show) mouse_show();
  return 1;
}

void mouse_show() {
  if (!g_mouse_present) return;
  screen_detail::g_pointer_shown = true;
  if (screen_detail::g_pointer_hide_depth == 0) console().mouse_show(true);
}

void mouse_hide() {
  if (!g_mouse_present) return;
  screen_detail::g_pointer_shown = false;
  console().mouse_show(false);
}

void mouse_reset() {
  if (!g_mouse_present) return;
  console().mouse_install(nullptr);
  console().mouse_show(false);
  screen_detail::g_pointer_shown = false;
}

void mouse_goto(int col, int row) {
  if (!g_mouse_present) return;
  console().mouse_move(col * 8, row * 8);
}

void mouse_event(uint16_t bits, int x, int y) {
  const uint16_t col = static_cast<uint16_t>(g_screen.columns == 40 ? x / 16 : x / 8);
  const uint16_t row = static_cast<uint16_t>(y / 8);
  MouseState& m = g_mouse;
  if (bits & kMouseMoved) {
    m.moved = 1;
    m.double_click = 0;
    m.col = col;
    m.row = row;
  } else {
    m.moved = 0;
  }
  if (bits & kMouseLeftPress) {
    m.double_click = 0;
    m.left_down = 1;
    m.left_released = 0;
    const uint16_t t = tick_count(console());
    if (col == m.left_press_col && row == m.left_press_row) {
      const uint16_t last = m.last_press_tick;
      bool near = false;
      if (t > last) {
        near = t - last <= kDoubleClickTicks;
      } else if (t <= kDoubleClickTicks) {
        // The 16-bit counter wrapped since the previous press.
        near = static_cast<uint32_t>(t) + (0xFFFFu - last) <= kDoubleClickTicks;
      }
      if (near) m.double_click = 1;
    }
    m.last_press_tick = t;
    m.left_press_col = col;
    m.left_press_row = row;
  }
  if (bits & kMouseLeftRelease) {
    m.left_released = 1;
    m.left_down = 0;
    m.left_release_col = col;
    m.left_release_row = row;
  }
  if (bits & kMouseRightPress) {
    m.double_click = 0;
    m.right_down = 1;
    m.right_released = 0;
    m.right_press_col = col;
    m.right_press_row = row;
  }
  if (bits & kMouseRightRelease) {
    m.right_released = 1;
    m.right_down = 0;
    m.right_release_col = col;
    m.right_release_row = row;
  }
}

// On the monotonic clock, so that neither midnight nor a stepped wall clock can
// stretch or cut the pause.
void delay(uint16_t hundredths) {
  if (hundredths == 0) return;
  console().sleep(hundredths);
}

const char* time_now() {
  static char text[6];
  TimeOfDay t = console().time_of_day();
  g_clock = ClockFields{t.hour, t.minute, t.second, t.hundredth};
  auto two = [](char* out, int v) {
    v = v < 0 ? 0 : v % 100;
    out[0] = static_cast<char>('0' + v / 10);
    out[1] = static_cast<char>('0' + v % 10);
  };
  two(text, t.hour);
  text[2] = ':';
  two(text + 3, t.minute);
  text[5] = '\0';
  return text;
}

}  // namespace kelmor
