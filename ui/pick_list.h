// The pick list: a framed, scrollable list of text lines with a highlighted current
// line, optional per-line marks and scroll bars that work with the mouse. The caller
// owns the record, the lines and the marks; the list never allocates and never reads
// a line, a mark or a screen cell outside what it was given.
#pragma once

#include <cstdint>

#include "ui/keys.h"

namespace kelmor {

struct PickList {
  uint16_t normal_attr = 0;                          // lines other than the current one
  uint16_t highlight_attr = 0;                       // the current line
  int16_t top = 0, left = 0, bottom = 0, right = 0;  // the box, frame included
  int16_t frame_type = 0;                            // FrameType; negative draws no frame
  int16_t scroll_bars = 0;                           // 1: show scroll bars when needed
  uint16_t bar_attr = 0;
  const char* const* lines = nullptr;  // ended by a null reference
  uint8_t* marks = nullptr;            // one byte per line, 1 = marked; null for none
  uint16_t marked_attr = 0;            // wins over the highlight
  const char* title = nullptr;         // on the top border, or null
  uint16_t title_attr = 0;
  const KeyCode* exit_keys = nullptr;  // ended by 0

  // Computed.
  int16_t count = 0;
  int16_t scroll_width = 0;  // longest line minus one: a trailing newline never shows
  int16_t first_shown = 0;
  int16_t current = 0;
  int16_t offset = 0;                                  // characters hidden on the left
  int16_t vertical_thumb = -1, horizontal_thumb = -1;  // row / column, -1 before drawing
  int16_t visible_rows = 0, visible_cols = 0;
  int16_t vertical_bar = 0, horizontal_bar = 0;  // shown, set when drawn
  KeyCode last_key = 0;

  // Scroll bar characters (message 104 replaces track and thumb).
  uint8_t track_char = 0xB0;
  uint8_t thumb_char = 0xDB;
};

// Messages.
constexpr int kPickDefaults = 0, kPickDraw = 1, kPickDrawLines = 2, kPickRun = 3,
              kPickDrawFrame = 5, kPickFirst = 6, kPickLast = 7, kPickPrevious = 8, kPickNext = 9,
              kPickSetIndex = 10, kPickBlank = 11, kPickHitTest = 15, kPickRecount = 16,
              kPickReset = 100, kPickPageUp = 101, kPickPageDown = 102, kPickBarChars = 104;

// Results, of movements and of the run.
constexpr int kPickNoLines = -2;
constexpr int kPickExitKey = 1;       // last key holds it
constexpr int kPickPressOutside = 2;  // the press stays pending for the caller
constexpr int kPickAtLast = 3;        // or at the last offset
constexpr int kPickAtFirst = 4;       // or at offset 0
constexpr int kPickUnusedKey = 5;     // last key holds it
constexpr int kPickBeyondLast = 7;    // message 10 with an index past the last line
constexpr int kPickMoved = 8;
constexpr int kPickDoubleClick = 9;  // on a list without marks
constexpr int kPickMouseMoved = 16;  // the current line was changed with the mouse
constexpr int kPickMarksDragged = 17;

// Shift-Tab, Tab, keypad Enter, Enter, Esc.
extern const KeyCode kPickListExitKeys[];

// Message 10 takes the index in `arg1`; message 104 the track character in `arg1`
// and the thumb character in `arg2`. Other messages ignore them.
int pick_list(int message, PickList& list, int arg1 = 0, int arg2 = 0);

}  // namespace kelmor
