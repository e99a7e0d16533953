// Keyboard and mouse input: key peek/get/flush, the shared mouse record fed by the
// mouse event handler, delay and the time of day. Controls poll: they peek for a
// key, look at the mouse record when none is pending, and call input_idle() when
// neither needed them, which waits for the next input without burning the CPU.
#pragma once

#include <cstdint>

#include "platform/console.h"
#include "ui/keys.h"

namespace kelmor {

// The shared mouse record, in character cells. Cleared when the handler is installed.
struct MouseState {
  uint16_t left_press_col = 0, left_press_row = 0;
  uint16_t left_release_col = 0, left_release_row = 0;
  uint16_t right_press_col = 0, right_press_row = 0;
  uint16_t right_release_col = 0, right_release_row = 0;
  uint16_t left_down = 0, right_down = 0;
  uint16_t left_released = 0, right_released = 0;
  uint16_t moved = 0;
  uint16_t col = 0, row = 0;  // current position
  uint16_t double_click = 0;
  uint16_t last_press_tick = 0;
};

extern MouseState g_mouse;
extern bool g_mouse_present;

// Uses up the left press, so that the next loop that polls the mouse does not act on it
// again.
inline void take_left_press() { g_mouse.left_down = 0; }

// The shared clock fields written by time_now.
struct ClockFields {
  int hour = 0, minute = 0, second = 0, hundredth = 0;
};
extern ClockFields g_clock;

KeyCode key_peek();
KeyCode key_get();
void key_flush();
KeyCode wait_key_or_click();
// Waits for the next input (at most about `max_hundredths` when one is given); call it
// in a polling loop when the loop found nothing to do.
void input_idle(int max_hundredths = kIdleUntilInput);

int mouse_init(bool show);
void mouse_show();
void mouse_hide();
void mouse_reset();
void mouse_goto(int col, int row);
// The mouse driver's event handler (pixel coordinates); public so that tests can feed it.
void mouse_event(uint16_t bits, int x, int y);

void delay(uint16_t hundredths);
// Fills g_clock and returns "HH:MM" in a static buffer.
const char* time_now();

}  // namespace kelmor
