// The character screen: text and colour primitives, saved areas, frames, windows,
// shadows and the cursor with its stack. Everything draws into the console's cell
// grid; nothing is ever written outside it.
#pragma once

#include <cstdint>

#include "platform/console.h"

namespace kelmor {

using Attribute = uint8_t;
using FrameType = int;
using SaveState = uint8_t;  // 0, 1, FEh or FFh; see swap_area

struct ScreenInfo {
  uint8_t mode = 3;
  uint8_t page = 0;
  int16_t columns = 80;
  int16_t rows = 25;
  bool colour = true;
  bool initialised = false;
};

// One per program; filled lazily by screen_init. Tests may assign ScreenInfo{}.
extern ScreenInfo g_screen;

// Frame characters in the order TL, TR, BR, BL, top, bottom, right, left; tees: left, right, top, bottom.
extern const uint8_t kFrameChars[13][8];
extern const uint8_t kFrameTees[13][4];

ScreenInfo& screen_init();
void fill_rect(Attribute attr, int top, int left, int bottom, int right);
// Save buffer: (bottom-top+1)*(right-left+1)*2 bytes (character, attribute per cell).
void swap_area(Attribute attr, int top, int left, int bottom, int right, SaveState& state,
               uint8_t* buffer);
// The whole screen, kept across something that draws all over it (a form, a dialog).
// `blank` clears the screen to 07h after saving it; otherwise it stays as it was. The
// caller saves the cursor itself where it must.
struct SavedScreen {
  uint8_t cells[kScreenCells * 2];
  SaveState state = 0;
};
void save_whole_screen(SavedScreen& saved, bool blank);
void restore_whole_screen(SavedScreen& saved);

void put_text(Attribute attr, int row, int col, const char* text);
void put_run(Attribute attr, int row, int col, int count, uint8_t ch);
void put_field(Attribute attr, int row, int col, int width, const char* text);
void put_right(Attribute attr, int row, int col, const char* text);
void put_right_field(Attribute attr, int row, int col, int width, const char* text);
void put_centred(Attribute attr, int row, int col, const char* text);
void put_centred_field(Attribute attr, int row, int col, int width, const char* text);
int centre_column(const char* text);
void draw_frame(Attribute attr, FrameType type, int top, int left, int bottom, int right);
void draw_divider(Attribute attr, FrameType type, int top, int left, int bottom, int right);
void draw_line(Attribute attr, int row, int col, int count, bool vertical, uint8_t ch);
void draw_window(Attribute attr, FrameType type, int top, int left, int bottom, int right,
                 bool growing, bool shadow);
void draw_shadow(int top, int left, int bottom, int right);
void wait_tick();

// A single cell, clipped to the screen (for controls that draw cell by cell).
void put_cell(Attribute attr, int row, int col, uint8_t ch);
Cell get_cell(int row, int col);

void cursor_hide();
void cursor_normal();
void cursor_block();
void cursor_goto(int row, int col);
int cursor_push();
int cursor_pop();
void cursor_stack_clear();  // empties the stack (fresh state for tests)

}  // namespace kelmor
