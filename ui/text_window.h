// Text windows: a described window (box, colours, frame, title) that the toolkit opens,
// optionally saving the background in a buffer it allocates, writes aligned text into,
// blanks and closes. The record owns its save buffer between open and close.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelmor {

constexpr uint16_t kWindowSave = 0x01;   // save the background on open, give it back on close
constexpr uint16_t kWindowBlank = 0x02;  // blank the saved area when saving
constexpr uint16_t kWindowFrame = 0x04;  // draw a frame of the given type
constexpr uint16_t kWindowShadow = 0x20;

constexpr int kAlignLeft = 0, kAlignRight = 1, kAlignCentre = 2;

struct TextWindow {
  uint16_t attr = 0;
  uint16_t flags = 0;
  int16_t frame_type = 0;  // without kWindowFrame the window uses type 5 (blank)
  int16_t top = 0, left = 0, bottom = 0, right = 0;
  uint16_t title_attr = 0;
  const char* title = nullptr;
  int16_t inner_width = 0, inner_height = 0;
  int16_t half_inner_width = 0, half_inner_height = 0;
  uint8_t* save = nullptr;  // allocated on open with kWindowSave, null otherwise
  uint8_t save_state = 0;   // the SaveState that goes with the buffer
};

// How save buffers are obtained, so that a test can make an allocation fail or count
// them. `allocate` returns null on failure. Assign TextWindowAllocator{} to restore.
uint8_t* text_window_allocate(size_t bytes);  // new (nothrow)
void text_window_release(uint8_t* buffer);
struct TextWindowAllocator {
  uint8_t* (*allocate)(size_t bytes) = text_window_allocate;
  void (*release)(uint8_t* buffer) = text_window_release;
};
extern TextWindowAllocator g_text_window_allocator;

void text_window_init(TextWindow& w, uint16_t attr, uint16_t flags, int top, int left, int bottom,
                      int right, int frame_type, uint16_t title_attr, const char* title);
// 0, or -1 when the save buffer cannot be allocated (then nothing is drawn).
int text_window_open(TextWindow& w);
void text_window_close(TextWindow& w);
void text_window_clear(TextWindow& w);
void text_window_write(TextWindow& w, int row_offset, int col_offset, int width, int align,
                       const char* text);

}  // namespace kelmor
