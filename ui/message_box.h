// The message box (one per program, fixed place) and the progress bar.
#pragma once

#include <cstdint>
#include <string>

namespace kelmor {

void message_box(uint8_t attr, const char* text);
void message_box_close();
bool message_box_is_open();
// Takes the box for closed without giving back what it covered (fresh state for tests).
void message_box_forget();

// The box with the cursor saved and hidden, a key, and the program's end with
// `exit_code`: for the stops that must say why in a box first.
[[noreturn]] void message_box_stop(uint8_t attr, const char* text, int exit_code);

// A notice as DOS printed it: written at (row, col) in the cells' own colours, the
// cursor left after it. For the archive notices the storage calls return.
void show_notice_at(int row, int col, const char* text);

// A failure the user must see before going on: `text` at (row, 1) and, when given,
// `detail` (which file, and why) on the row below, both in the Highlight colour; waits
// for a key and puts the rows back as they were.
void show_failure_at(int row, const char* text, const std::string& detail = "");

struct ProgressBar {
  uint16_t attr = 0x07;
  int16_t row = 0, col = 0;
  uint16_t width = 80;
  uint16_t total = 0;
  uint8_t done_char = 0xDB;
  uint8_t remaining_char = 0xB0;
};

// message 0: defaults; 1: draw the empty bar; 2: draw the bar for `value`.
void progress_bar(int message, ProgressBar& bar, uint32_t value);

}  // namespace kelmor
