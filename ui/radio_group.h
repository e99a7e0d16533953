// A radio group: options drawn as "( )" with a check mark in the chosen one, chosen
// with the arrow keys or a click. Follows the common control protocol (0 defaults,
// 1 draw, 3 run, 15 hit test, 100 reset). The caller owns the options and the record.
#pragma once

#include <cstdint>

#include "ui/keys.h"

namespace kelmor {

// One option; the list ends with an option whose text is null.
struct RadioOption {
  int16_t row = 0, col = 0;
  const char* text = nullptr;  // written four columns right of "( )"
};

struct RadioGroup {
  uint16_t attr = 0;  // label and options
  int16_t label_row = 0, label_col = 0;
  const char* label = nullptr;
  const KeyCode* exit_keys = nullptr;  // ended by 0
  int16_t count = 0;                   // options, set when drawn
  int16_t chosen = 0;                  // 0-based
  KeyCode last_key = 0;
};

constexpr int kRadioDefaults = 0, kRadioDraw = 1, kRadioRun = 3, kRadioHitTest = 15,
              kRadioReset = 100;

// Run results.
constexpr int kRadioExitKey = 1;
constexpr int kRadioPressOutside = 2;
constexpr int kRadioUnusedKey = 5;
constexpr int kRadioChanged = 8;

// Tab, Shift-Tab, Esc, keypad Enter, Enter.
extern const KeyCode kRadioGroupExitKeys[];

constexpr uint8_t kRadioCheck = 0xFB;

int radio_group(int message, const RadioOption* options, RadioGroup& group);

}  // namespace kelmor
