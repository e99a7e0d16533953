// The scrolling column list: short texts in columns that fill the box top to bottom,
// then left to right, scrolled sideways a column at a time, with a horizontal bar.
// It shares the pick list's messages, marks, exit keys and result codes, but not its
// record. The caller owns the record, the item array and the marks.
#pragma once

#include <cstdint>

#include "ui/keys.h"

namespace kelmor {

struct ScrollList {
  uint16_t normal_attr = 0, highlight_attr = 0;
  int16_t top = 0, left = 0, bottom = 0, right = 0;  // the box, frame included
  int16_t frame_type = 0;   // negative: no frame
  uint16_t scroll_bars = 0;  // 1: a horizontal bar when not every column fits
  uint16_t bar_attr = 0;
  const char* const* items = nullptr;  // ended by a null reference
  uint8_t* marks = nullptr;            // one byte per item, 1 marked; null for none
  uint16_t marked_attr = 0;            // wins over the highlight
  const char* title = nullptr;
  uint16_t title_attr = 0;
  const KeyCode* exit_keys = nullptr;  // ended by 0
  uint16_t fixed_width = 0;  // nonzero with column_width: the caller's width stays

  // Computed when drawn.
  int count = 0;
  int column_width = 0;
  int first_shown = 0;  // always a multiple of rows_per_column
  int current = 0;
  int rows_per_column = 0;
  int visible_columns = 0;
  int total_columns = 0;
  int items_per_page = 0;
  int thumb = -1;  // column of the thumb, -1 before the first drawing
  KeyCode last_key = 0;

  uint8_t track_char = 0xB0, thumb_char = 0xDB;
};

// Exit keys when a list names none: Shift-Tab, Tab, keypad Enter, Enter, Esc.
extern const KeyCode kScrollListExitKeys[];

// Messages (as the pick list's): 0 defaults, 1 draw everything, 2 draw the items,
// 3 run, 5 frame, bar and title, 6 first, 7 last, 8 previous, 9 next, 10 make item
// `arg1` current, 11 blank the inside, 15 hit test, 100 reset, 104 bar characters
// (`arg1` track, `arg2` thumb).
constexpr int kScrollListDefaults = 0, kScrollListDraw = 1, kScrollListDrawItems = 2,
              kScrollListRun = 3, kScrollListDrawFrame = 5, kScrollListFirst = 6,
              kScrollListLast = 7, kScrollListPrevious = 8, kScrollListNext = 9,
              kScrollListSetCurrent = 10, kScrollListBlank = 11, kScrollListHitTest = 15,
              kScrollListReset = 100, kScrollListBarChars = 104;

// Results: 1 exit key, 2 left press outside, 3 at the last item, 4 at the first,
// 5 unused key, 7 index beyond the last item, 8 moved, 9 double click (no marks),
// 16 current changed with the mouse, 17 marks changed by dragging, -2 no items array.
constexpr int kScrollListExitKey = 1, kScrollListPressOutside = 2, kScrollListUnusedKey = 5;
int scroll_list(int message, ScrollList& list, int arg1 = 0, int arg2 = 0);

// The column width the layout rule picks for a longest item of `longest` characters
// in `inner_width` cells: never wider than the inner width, never zero.
int scroll_list_column_width(int inner_width, int longest);

}  // namespace kelmor
