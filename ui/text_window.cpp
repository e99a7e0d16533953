// Text windows: open with an allocated save buffer, aligned writes, clear and close.
// The saved area is cut to the screen and the buffer sized for exactly that area;
// every write is clipped to the window's inside and to the screen.
#include "ui/text_window.h"

#include <algorithm>
#include <new>

#include "ui/control.h"
#include "ui/screen.h"

namespace kelmor {

namespace {

constexpr FrameType kBlankFrame = 5;
constexpr int kMaxLine = 80;

struct Area {
  int top, left, bottom, right;
  bool empty() const { return top > bottom || left > right; }
  size_t bytes() const {
    return empty() ? 0 : static_cast<size_t>(bottom - top + 1) * (right - left + 1) * 2;
  }
};

// The box, with the shadow's row and column when the window has one, cut to the screen.
Area save_area(const TextWindow& w) {
  const int extra = (w.flags & kWindowShadow) ? 1 : 0;
  Area a{w.top, w.left, w.bottom + extra, w.right + extra};
  a.top = std::max(a.top, 0);
  a.left = std::max(a.left, 0);
  a.bottom = std::min(a.bottom, control_screen_rows() - 1);
  a.right = std::min(a.right, control_screen_cols() - 1);
  return a;
}

void write_left(uint8_t attr, int row, int col, int width, const char* text) {
  put_clipped(attr, row, col, width, text);
}

// A field of `width` cells ending at `col`: a longer text gives its first `width`
// characters, a shorter one stands right-aligned with blanks to its left.
void write_right(uint8_t attr, int row, int col, int width, const char* text) {
  if (width <= 0) return;
  const int len = std::min(control_text_length(text), width);
  const int start = col - width + 1;
  put_clipped(attr, row, start, width - len, nullptr);
  put_clipped(attr, row, col - len + 1, len, text);
}

// A field of `width` cells starting at col - width / 2, the text centred on `col`.
void write_centred(uint8_t attr, int row, int col, int width, const char* text) {
  if (width <= 0) return;
  const int start = std::max(col - width / 2, 0);
  const int len = std::min(control_text_length(text), width);
  const int text_start = std::max(col - len / 2, start);
  put_clipped(attr, row, start, width, nullptr);
  put_clipped(attr, row, text_start, len, text);
}

// The centred field's width: the given one, narrowed near either side so that the
// field stays inside the window. Near the left side twice the distance would start the
// field on the frame column itself, so the field there is one cell narrower.
int centred_width(const TextWindow& w, int col, int width) {
  const int from_left = col - w.left, to_right = w.right - col;
  if (to_right < from_left) {
    if (2 * to_right - 2 < width) width = 2 * to_right - 2;
  } else if (from_left < width) {
    width = 2 * from_left - 1;
  }
  return std::min(width, 2 * to_right);
}

}  // namespace

uint8_t* text_window_allocate(size_t bytes) { return new (std::nothrow) uint8_t[bytes]; }
void text_window_release(uint8_t* buffer) { delete[] buffer; }

TextWindowAllocator g_text_window_allocator;

void text_window_init(TextWindow& w, uint16_t attr, uint16_t flags, int top, int left, int bottom,
                      int right, int frame_type, uint16_t title_attr, const char* title) {
  w = TextWindow{};
  w.attr = attr;
  w.flags = flags;
  w.frame_type = static_cast<int16_t>((flags & kWindowFrame) ? frame_type : kBlankFrame);
  w.top = static_cast<int16_t>(top);
  w.left = static_cast<int16_t>(left);
  w.bottom = static_cast<int16_t>(bottom);
  w.right = static_cast<int16_t>(right);
  w.title_attr = title_attr;
  w.title = title;
  w.inner_width = static_cast<int16_t>(right - left - 1);
  w.inner_height = static_cast<int16_t>(bottom - top - 1);
  w.half_inner_width = static_cast<int16_t>(w.inner_width / 2);
  w.half_inner_height = static_cast<int16_t>(w.inner_height / 2);
}

int text_window_open(TextWindow& w) {
  if (!(w.flags & kWindowFrame)) w.frame_type = kBlankFrame;
  const uint8_t attr = static_cast<uint8_t>(w.attr);
  if ((w.flags & kWindowSave) && !w.save) {
    const Area a = save_area(w);
    if (!a.empty()) {
      uint8_t* buffer = g_text_window_allocator.allocate(a.bytes());
      if (!buffer) return -1;
      w.save = buffer;
      w.save_state = (w.flags & kWindowBlank) ? 0 : 0xFE;
      swap_area(attr, a.top, a.left, a.bottom, a.right, w.save_state, w.save);
    }
  }
  if (w.flags & (kWindowFrame | kWindowBlank | kWindowShadow))
    draw_window(attr, w.frame_type, w.top, w.left, w.bottom, w.right, false,
                (w.flags & kWindowShadow) != 0);
  if (w.title) {
    int width = control_text_length(w.title);
    // A title wider than the top edge is cut so that it stays between the corners.
    width = std::min(width, std::max(2 * w.half_inner_width - 1, 0));
    write_centred(static_cast<uint8_t>(w.title_attr), w.top, w.left + w.half_inner_width, width,
                  w.title);
  }
  return 0;
}

void text_window_close(TextWindow& w) {
  const uint8_t attr = static_cast<uint8_t>(w.attr);
  const Area a = save_area(w);
  if (w.flags & kWindowSave) {
    // Nothing was saved when the open failed: there is nothing to give back.
    if (!w.save) return;
    swap_area(attr, a.top, a.left, a.bottom, a.right, w.save_state, w.save);
    g_text_window_allocator.release(w.save);
    w.save = nullptr;
    return;
  }
  if (!a.empty()) fill_rect(attr, a.top, a.left, a.bottom, a.right);
}

void text_window_clear(TextWindow& w) {
  fill_rect(static_cast<uint8_t>(w.attr), w.top + 1, w.left + 1, w.bottom - 1, w.right - 1);
}

void text_window_write(TextWindow& w, int row_offset, int col_offset, int width, int align,
                       const char* text) {
  int row = w.top + row_offset + 1;
  const int col = w.left + col_offset + 1;
  if (!text || row >= w.bottom || col >= w.right) return;
  const uint8_t attr = static_cast<uint8_t>(w.attr);
  const char* p = text;
  bool ended = false;
  while (!ended && *p != '\0' && row < w.bottom) {
    char line[kMaxLine + 1];
    int n = 0;
    while (*p != '\0' && *p != '\r' && *p != '\n') {
      if (*p == '\t') {
        do line[n++] = ' ';
        while (n % 4 != 0 && n < kMaxLine);
      } else {
        line[n++] = *p;
      }
      ++p;
      if (n >= kMaxLine) {
        ended = true;  // a line of 80 characters ends the whole text
        break;
      }
    }
    line[n] = '\0';
    if (!ended) {
      if (*p == '\r') {
        ++p;
        if (*p == '\n') ++p;
      } else if (*p == '\n') {
        ++p;
      }
    }
    switch (align) {
      case kAlignRight:
        write_right(attr, row, col, std::min(width, col - w.left), line);
        break;
      case kAlignCentre:
        write_centred(attr, row, col, centred_width(w, col, width), line);
        break;
      default:
        write_left(attr, row, col, std::min(width, w.right - col), line);
        break;
    }
    ++row;
  }
}

}  // namespace kelmor
