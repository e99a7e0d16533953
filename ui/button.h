// A push button that follows the common control protocol (0 defaults, 1 draw, 3 run,
// 15 hit test, 100 reset). The caller owns the record and its caption.
#pragma once

#include <cstdint>

#include "ui/keys.h"

namespace kelmor {

struct Button {
  uint16_t normal_attr = 0;                          // colour when not focused
  uint16_t focused_attr = 0;                         // colour when focused
  int16_t top = 0, left = 0, bottom = 0, right = 0;  // the frame, and the area a click hits
  int16_t text_row = 0, text_col = 0;                // where the caption is written
  const char* caption = nullptr;
  int16_t framed = 0;   // 1: frame around the box (double when focused, single otherwise)
  int16_t focused = 0;  // 1 while the button has the focus; the caller clears it
  const KeyCode* exit_keys = nullptr;  // ended by 0
  KeyCode last_key = 0;
};

constexpr int kButtonDefaults = 0, kButtonDraw = 1, kButtonRun = 3, kButtonHitTest = 15,
              kButtonReset = 100;

// Run results.
constexpr int kButtonExitKey = 1;       // last key holds it
constexpr int kButtonPressOutside = 2;  // the press is left pending
constexpr int kButtonUnusedKey = 5;     // last key holds it
constexpr int kButtonClicked = 9;       // a left press inside the box, left pending

// Esc, keypad Enter, Enter, Tab, Shift-Tab.
extern const KeyCode kButtonExitKeys[];

int button(int message, Button& b);

}  // namespace kelmor
