// Framed windows with the growing effect and the shadow, and wait_tick, which paces
// the growth. A window saves nothing: callers bracket it with swap_area.
#include "ui/screen.h"
#include "ui/screen_internal.h"

namespace kelmor {

using screen_detail::PointerHidden;

void wait_tick() {
  Console& c = console();
  const uint16_t start = tick_count(c);
  // Sleep to the hundredth where the next tick begins rather than polling; a few
  // rounds at most, since the tick is derived from the same monotonic clock.
  for (int round = 0; round < 64 && tick_count(c) == start; ++round) {
    uint64_t now = c.monotonic_hundredths();
    uint64_t next_tick = now * 182 / 1000 + 1;
    uint64_t at = (next_tick * 1000 + 181) / 182;
    c.sleep(at > now ? static_cast<uint32_t>(at - now) : 1);
  }
}

void draw_shadow(int top, int left, int bottom, int right) {
  PointerHidden hidden;
  auto darken = [](int row, int col) {
    if (!screen_detail::on_screen(row, col)) return;
    Cell& cell = console().cells()[row * kScreenCols + col];
    cell.attr = static_cast<uint8_t>((cell.attr & 0x77) ^ 0x77);
  };
  int last_row = bottom + 1 < screen_detail::rows() ? bottom + 1 : screen_detail::rows() - 1;
  for (int r = top + 1 < 0 ? 0 : top + 1; r <= last_row; ++r) darken(r, right + 1);
  int last_col = right < screen_detail::cols() ? right : screen_detail::cols() - 1;
  for (int c = left + 2 < 0 ? 0 : left + 2; c <= last_col; ++c) darken(bottom + 1, c);
}

void draw_window(Attribute attr, FrameType type, int top, int left, int bottom, int right,
                 bool growing, bool shadow) {
  PointerHidden hidden;
  const int h = bottom - top + 1;
  const int w = right - left + 1;
  if (growing && h > 0 && w > 0) {
    const int v_step = h < w ? 1 : h / w;
    const int h_step = h < w ? w / h : 1;
    int r1 = top + h / 2, r2 = r1 + 2;
    int c1 = left + w / 2, c2 = c1 + 2;
    while (top < r1 && left < c1) {
      if (r2 > bottom) r2 = bottom;
      if (c2 > right) c2 = right;
      draw_frame(attr, type, r1, c1, r2, c2);
      if (r1 + 1 < r2 && c1 + 1 < c2) fill_rect(attr, r1 + 1, c1 + 1, r2 - 1, c2 - 1);
      wait_tick();
      r1 -= v_step;
      r2 += v_step;
      c1 -= h_step;
      c2 += h_step;
    }
  }
  fill_rect(attr, top + 1, left + 1, bottom - 1, right - 1);
  draw_frame(attr, type, top, left, bottom, right);
  if (shadow) draw_shadow(top, left, bottom, right);
}

}  // namespace kelmor
