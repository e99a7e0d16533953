// The one message box (rows 6-12, columns 19-60, double frame) and the progress bar.
// The box keeps its own save buffer, so it cannot be open twice; it can be rewritten.
#include "ui/message_box.h"

#include "platform/console.h"
#include "platform/exit.h"
#include "platform/stops.h"
#include "ui/input.h"
#include "ui/screen.h"
#include "ui/screen_internal.h"
#include "ui/settings.h"

namespace kelmor {

namespace {

constexpr int kTop = 6, kLeft = 19, kBottom = 12, kRight = 60;
constexpr int kLineWidth = 40;

uint8_t g_box_buffer[(kBottom - kTop + 1) * (kRight - kLeft + 1) * 2];
SaveState g_box_state = 0;

// One line of the box: up to 40 characters, ending at a newline or the text's end.
// Returns where the next line starts, past its newline. A newline right after a full
// 40-character line belongs to that line, so it does not leave an empty line.
const char* next_line(const char* p, int& length) {
  length = 0;
  while (p[length] != '\0' && p[length] != '\n' && length < kLineWidth) ++length;
  const char* rest = p + length;
  if (*rest == '\n') ++rest;
  return rest;
}

}  // namespace

void message_box(uint8_t attr, const char* text) {
  screen_detail::PointerHidden hidden;
  if (g_box_state == 1) {
    fill_rect(attr, kTop + 1, kLeft + 1, kBottom - 1, kRight - 1);
  } else {
    g_box_state = 0;
    swap_area(attr, kTop, kLeft, kBottom, kRight, g_box_state, g_box_buffer);
    draw_frame(attr, 0, kTop, kLeft, kBottom, kRight);
  }
  if (!text) return;

  int lines = 0;
  for (const char* p = text; *p != '\0';) {
    int length;
    p = next_line(p, length);
    ++lines;
  }
  int row = lines == 1 ? kTop + 3 : lines == 2 ? kTop + 2 : kTop + 1;
  const int step = lines < 4 ? 2 : 1;

  char line[kLineWidth + 1];
  for (const char* p = text; *p != '\0' && row < kTop + 6; row += step) {
    int length;
    const char* start = p;
    p = next_line(p, length);
    for (int i = 0; i < length; ++i) line[i] = start[i];
    line[length] = '\0';
    put_text(attr, row, kLeft + (42 - length) / 2, line);
  }
}

void message_box_close() {
  if (g_box_state != 1) return;  // nothing saved: nothing to give back
  screen_detail::PointerHidden hidden;
  swap_area(0, kTop, kLeft, kBottom, kRight, g_box_state, g_box_buffer);
}

bool message_box_is_open() { return g_box_state == 1; }

void progress_bar(int message, ProgressBar& bar, uint32_t value) {
  switch (message) {
    case 0:
      bar = ProgressBar{};
      break;
    case 1:
      if (bar.width != 0)
        put_run(static_cast<Attribute>(bar.attr), bar.row, bar.col, bar.width, bar.remaining_char);
      break;
    case 2: {
      if (bar.total == 0) break;
      // 64-bit product: width x value must not wrap (60 x 5000 already passes 16 bits).
      uint64_t filled = static_cast<uint64_t>(bar.width) * value / bar.total;
      if (filled > bar.width) filled = bar.width;
      const int done = static_cast<int>(filled);
      const Attribute attr = static_cast<Attribute>(bar.attr);
      screen_detail::PointerHidden hidden;
      put_run(attr, bar.row, bar.col, done, bar.done_char);
      put_run(attr, bar.row, bar.col + done, bar.width - done, bar.remaining_char);
      break;
    }
    default:
      break;
  }
}

void message_box_stop(uint8_t attr, const char* text, int exit_code) {
  cursor_push();
  cursor_hide();
  message_box(attr, text);
  key_get();
  message_box_close();
  cursor_pop();
  program_exit(exit_code);
}

void show_notice_at(int row, int col, const char* text) {
  console().set_cursor(row, col);
  write_at_cursor(text);
}

void message_box_forget() { g_box_state = 0; }

}  // namespace kelmor

namespace kelmor {

void show_failure_at(int row, const char* text, const std::string& detail) {
  if (row < 0 || row >= kScreenRows) return;
  const int last = detail.empty() || row == kScreenRows - 1 ? row : row + 1;
  static uint8_t save[2 * kScreenCols * 2];
  const Attribute attr = static_cast<Attribute>(g_display.highlight);
  SaveState state = 0;
  swap_area(attr, row, 0, last, kScreenCols - 1, state, save);
  put_field(attr, row, 1, kScreenCols - 2, text);
  if (last != row) put_field(attr, last, 1, kScreenCols - 2, detail.c_str());
  key_get();
  swap_area(attr, row, 0, last, kScreenCols - 1, state, save);
}

}  // namespace kelmor
