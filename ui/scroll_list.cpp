// The scrolling column list: layout, drawing, movements and the run with its mouse
// handling. Every division has a positive divisor and every cell drawn lies inside
// the box, whatever sizes the caller gives.
#include "ui/scroll_list.h"

#include <cstring>

#include "ui/input.h"
#include "ui/screen.h"
#include "ui/text_field.h"

namespace kelmor {

// The closing 0 ends the search in is_exit_key, so any list a caller supplies needs it too.
const KeyCode kScrollListExitKeys[] = {kKeyShiftTab, kKeyTab, kKeyPadEnter, kKeyEnter, kKeyEsc, 0};

// Starts one wider than the longest item, for a blank between columns, then widens while the
// unused remainder does not grow. For 78 cells and a longest item of 20, width 21 leaves 15 cells
// over, 22 leaves 12, and so on to 26, which leaves 0; 27 would leave 24, so the result is 26,
// three columns.
int scroll_list_column_width(int inner_width, int longest) {
  if (inner_width < 1) return 1;
  int width = longest + 1;
  if (width < 1) width = 1;
  // A longer item than the box holds would keep the remainder equal for every
  // larger width and the search would never stop: the inner width is the limit.
  if (width >= inner_width) return inner_width;
  while (width + 1 <= inner_width && inner_width % (width + 1) <= inner_width % width) ++width;
  return width;
}

namespace {

constexpr uint8_t kArrowLeft = 0x1B, kArrowRight = 0x1A;

int inner_width(const ScrollList& l) { return l.right - l.left - 1; }
int inner_height(const ScrollList& l) { return l.bottom - l.top - 1; }

bool is_exit_key(const ScrollList& l, KeyCode k) {
  const KeyCode* keys = l.exit_keys ? l.exit_keys : kScrollListExitKeys;
  for (; *keys; ++keys)
    if (*keys == k) return true;
  return false;
}

// Three inner cells are the least that hold both arrows and one track cell. The count test also
// protects the division in thumb_column.
bool bar_shown(const ScrollList& l) {
  return l.scroll_bars == 1 && l.visible_columns < l.total_columns && l.count > 0 &&
         inner_width(l) >= 3;
}

// Keeps first shown a multiple of the rows and the current item inside the page.
void keep_visible(ScrollList& l) {
  // Needs rows_per_column above zero, which layout guarantees. Scrolling goes by whole columns:
  // with 10 rows, 30 items per page and first shown 0, making item 34 current moves first shown to
  // 10.
  int rows = l.rows_per_column;
  if (l.first_shown < 0) l.first_shown = 0;
  l.first_shown -= l.first_shown % rows;
  while (l.current < l.first_shown) l.first_shown -= rows;
  while (l.current >= l.first_shown + l.items_per_page) l.first_shown += rows;
  if (l.first_shown < 0) l.first_shown = 0;
}

// Recomputes everything derived from the box and the items. The order matters: the column width
// needs the longest item, the page size needs rows and visible columns, and keep_visible needs all
// of these.
void layout(ScrollList& l) {
  int count = 0, longest = 0;
  if (l.items) {
    for (; l.items[count]; ++count) {
      int len = static_cast<int>(std::strlen(l.items[count]));
      if (len > longest) longest = len;
    }
  }
  l.count = count;
  int inner = inner_width(l);
  // The caller's width survives only when fixed_width is set and column_width is positive;
  // otherwise each layout overwrites column_width.
  if (!(l.fixed_width != 0 && l.column_width > 0))
    l.column_width = scroll_list_column_width(inner, longest);
  if (inner >= 1 && l.column_width > inner) l.column_width = inner;
  if (l.column_width < 1) l.column_width = 1;
  int height = inner_height(l);
  // A box without inner rows still gets 1 here, so the divisions by it stay valid; slot_cell then
  // refuses to draw because it checks the real height.
  l.rows_per_column = height > 0 ? height : 1;
  int visible = inner / l.column_width;
  l.visible_columns = visible > 0 ? visible : 1;
  // Rounds up: 25 items in 10 rows make 3 columns.
  l.total_columns = count / l.rows_per_column + (count % l.rows_per_column ? 1 : 0);
  l.items_per_page = l.rows_per_column * l.visible_columns;
  // When the list has become shorter than the current index, the position starts again at the
  // first item.
  if (l.current >= count || l.current < 0) l.current = l.first_shown = 0;
  keep_visible(l);
}

// Only catches a record that was never laid out. After changing the items or the box, the caller
// has to send the draw or frame message, since the others keep the old count and widths.
void ensure_layout(ScrollList& l) {
  if (l.rows_per_column <= 0 || l.items_per_page <= 0) layout(l);
}

// Cell of slot `slot` (0-based from first shown); false when it lies outside the box.
bool slot_cell(const ScrollList& l, int slot, int& row, int& col, int& width) {
  // Slots run down a column first: with 10 rows, slot 23 is column 2, row 3.
  int c = slot / l.rows_per_column, r = slot % l.rows_per_column;
  row = l.top + 1 + r;
  col = l.left + 1 + c * l.column_width;
  width = l.column_width;
  if (col + width > l.right) width = l.right - col;
  return r < inner_height(l) && c < l.visible_columns && width > 0;
}

void draw_item(ScrollList& l, int index) {
  int slot = index - l.first_shown;
  if (slot < 0 || slot >= l.items_per_page) return;
  int row, col, width;
  if (!slot_cell(l, slot, row, col, width)) return;
  const char* text = "";
  uint16_t attr = l.normal_attr;
  // An index past the end keeps the empty text and normal colour, so the free slots of a partly
  // filled column are blanked. A marked current item looks like the other marked ones, and only
  // the cursor shows which is current.
  if (index < l.count) {
    text = l.items[index];
    if (l.marks && l.marks[index] == 1)
      attr = l.marked_attr;
    else if (index == l.current)
      attr = l.highlight_attr;
  }
  put_field(static_cast<Attribute>(attr), row, col, width, text);
}

void draw_items(ScrollList& l) {
  for (int slot = 0; slot < l.items_per_page; ++slot) draw_item(l, l.first_shown + slot);
  // Cells right of the last whole column.
  int used = l.visible_columns * l.column_width;
  // With 78 inner cells and 5 columns of 15, the last 3 cells belong to no item and are cleared
  // here.
  if (inner_height(l) > 0 && used < inner_width(l))
    fill_rect(static_cast<Attribute>(l.normal_attr), l.top + 1, l.left + 1 + used, l.bottom - 1,
              l.right - 1);
}

int thumb_column(const ScrollList& l) {
  // The track runs from left + 2 to right - 2. In a box from 0 to 79 with 200 items, item 100
  // gives 76 * 100 / 200 + 2 = column 40.
  int col = (l.right - l.left - 3) * l.current / l.count + l.left + 2;
  return col > l.right - 2 ? l.right - 2 : col;
}

void draw_thumb(ScrollList& l) {
  if (!bar_shown(l)) return;
  int col = thumb_column(l);
  if (col == l.thumb) return;
  if (l.thumb >= 0) put_cell(static_cast<Attribute>(l.bar_attr), l.bottom, l.thumb, l.track_char);
  put_cell(static_cast<Attribute>(l.bar_attr), l.bottom, col, l.thumb_char);
  l.thumb = col;
}

// The bar and the title lie on the bottom and top borders, so the frame has to be drawn before
// them.
void draw_frame_bar_title(ScrollList& l) {
  if (l.frame_type >= 0)
    draw_frame(static_cast<Attribute>(l.normal_attr), l.frame_type, l.top, l.left, l.bottom,
               l.right);
  if (bar_shown(l)) {
    Attribute a = static_cast<Attribute>(l.bar_attr);
    put_cell(a, l.bottom, l.left + 1, kArrowLeft);
    put_cell(a, l.bottom, l.right - 1, kArrowRight);
    put_run(a, l.bottom, l.left + 2, l.right - l.left - 3, l.track_char);
    // The fresh track has erased the old thumb. Without forgetting its column, draw_thumb would
    // return early when the thumb belongs in the same place.
    l.thumb = -1;
    draw_thumb(l);
  }
  if (l.title) {
    int len = static_cast<int>(std::strlen(l.title));
    int inner = inner_width(l);
    if (len > inner) len = inner;
    if (len > 0)
      put_field(static_cast<Attribute>(l.title_attr), l.top, l.left + 1 + (inner - len) / 2, len,
                l.title);
  }
}

void place_cursor(const ScrollList& l) {
  int row, col, width;
  if (slot_cell(l, l.current - l.first_shown, row, col, width)) cursor_goto(row, col);
}

// Makes `index` current (first shown `first` when given), scrolling by whole
// columns and redrawing only what changed.
int move_to(ScrollList& l, int index, int first = -1) {
  int old = l.current, old_first = l.first_shown;
  l.current = index;
  if (first >= 0) l.first_shown = first;
  keep_visible(l);
  if (l.first_shown != old_first) {
    draw_items(l);
  } else {
    // l.current has already changed, so the old item is drawn without the highlight. Both items
    // lie on the same page, which makes these two draws enough.
    draw_item(l, old);
    draw_item(l, l.current);
  }
  draw_thumb(l);
  place_cursor(l);
  return 8;
}

int go_previous(ScrollList& l) {
  if (l.count == 0 || l.current == 0) return 4;
  return move_to(l, l.current - 1);
}

int go_next(ScrollList& l) {
  if (l.count == 0 || l.current >= l.count - 1) return 3;
  return move_to(l, l.current + 1);
}

int go_left(ScrollList& l) {
  if (l.count == 0 || l.current == 0) return 4;
  int target = l.current - l.rows_per_column;
  return move_to(l, target < 0 ? 0 : target);
}

int go_right(ScrollList& l) {
  if (l.count == 0 || l.current >= l.count - 1) return 3;
  int target = l.current + l.rows_per_column;
  return move_to(l, target > l.count - 1 ? l.count - 1 : target);
}

int page_up(ScrollList& l) {
  if (l.count == 0 || l.current == 0) return 4;
  // Counted from the first item shown, not the current one: with first shown 40, current 47 and 30
  // items per page, item 10 becomes current and first shown.
  int target = l.first_shown - l.items_per_page;
  return move_to(l, target < 0 ? 0 : target);
}

int page_down(ScrollList& l) {
  if (l.count == 0 || l.current >= l.count - 1) return 3;
  int target = l.first_shown + l.items_per_page;
  return move_to(l, target > l.count - 1 ? l.count - 1 : target);
}

int go_first(ScrollList& l) {
  if (l.count == 0 || l.current == 0) return 4;
  return move_to(l, 0, 0);
}

int go_last(ScrollList& l) {
  if (l.count == 0 || l.current >= l.count - 1) return 3;
  // Steps by whole pages from the present one: 95 items, 30 per page and first shown 10 give 40,
  // then 70, whose page holds item 94. The result stays a multiple of the rows.
  int first = l.first_shown;
  while (l.count - 1 >= first + l.items_per_page) first += l.items_per_page;
  return move_to(l, l.count - 1, first);
}

void toggle_mark(ScrollList& l, int index) {
  if (!l.marks || index < 0 || index >= l.count) return;
  // Any value other than 1 counts as unmarked and becomes 1.
  l.marks[index] = l.marks[index] == 1 ? 0 : 1;
  draw_item(l, index);
}

int hit_test(const ScrollList& l) {
  // Tests where the button went down, not where the pointer is now; all four borders count as
  // inside.
  MouseState m = g_mouse;
  bool inside = m.left_press_row >= l.top && m.left_press_row <= l.bottom &&
                m.left_press_col >= l.left && m.left_press_col <= l.right;
  return m.left_down && inside ? 15 : 2;
}

// The item under a cell of the item area, or -1 when the cell shows none.
int item_at(const ScrollList& l, int col, int row) {
  int dx = col - l.left - 1, dy = row - l.top - 1;
  if (dx < 0 || dy < 0 || dy >= inner_height(l) || row >= l.bottom) return -1;
  if (dx >= l.visible_columns * l.column_width || col >= l.right) return -1;
  // The reverse of slot_cell: first shown 20, 10 rows, column width 15, dx 32 and dy 3 give 20 + 2
  // * 10 + 3 = 43. The index is not checked against count, so callers must handle a free slot.
  int index = l.first_shown + (dx / l.column_width) * l.rows_per_column + dy;
  return index;
}

// True while the held press should go on acting: no key waiting, button still down.
bool still_held() {
  if (key_peek() != 0) return false;  // also lets queued mouse events arrive
  return g_mouse.left_down != 0;
}

// Repeats `step` every 20 hundredths while the button is held on the same side of
// the thumb; returns the last step's result.
template <typename Step, typename Side>
int repeat_on_bar(ScrollList& l, Step step, Side same_side) {
  // The step runs at least once, even for a button already released. Each step may move the thumb,
  // and the side test reads its new column, so paging stops when the thumb reaches the pressed
  // cell.
  int result = 0;
  do {
    result = step(l);
    delay(20);
  } while (still_held() && same_side(l));
  return result;
}

int drag_thumb(ScrollList& l) {
  int span = l.right - l.left - 3;
  // Only a shown bar gets here, so span is positive; stay safe anyway.
  int step = span > 0 ? l.count / span : 1;
  if (step < 1) step = 1;
  int result = 0;
  while (still_held()) {
    MouseState m = g_mouse;
    int target = l.current;
    if (m.col > l.thumb)
      target = l.current + step > l.count - 1 ? l.count - 1 : l.current + step;
    else if (m.col < l.thumb)
      target = l.current - step < 0 ? 0 : l.current - step;
    // The pointer is on the thumb, or the list is already at that end: wait without redrawing.
    if (target == l.current) {
      input_idle();
      continue;
    }
    result = move_to(l, target);
    // Puts the pointer back on the thumb and records that in g_mouse, so the next pass sees no
    // difference until the mouse moves again. Otherwise the old column would keep the list moving.
    mouse_goto(l.thumb, l.bottom);
    g_mouse.col = static_cast<uint16_t>(l.thumb);
    g_mouse.row = static_cast<uint16_t>(l.bottom);
    delay(20);
  }
  return result;
}

int press_on_bar(ScrollList& l, int col) {
  // After a reset the thumb column is unknown, and every comparison below depends on it.
  if (l.thumb < 0) draw_thumb(l);
  if (col < l.thumb) {
    auto left_of_thumb = [col](const ScrollList& s) { return col < s.thumb; };
    if (col == l.left + 1) return repeat_on_bar(l, go_left, left_of_thumb);
    return repeat_on_bar(l, page_up, left_of_thumb);
  }
  if (col > l.thumb) {
    auto right_of_thumb = [col](const ScrollList& s) { return col > s.thumb; };
    if (col == l.right - 1) return repeat_on_bar(l, go_right, right_of_thumb);
    return repeat_on_bar(l, page_down, right_of_thumb);
  }
  return drag_thumb(l);
}

int press_on_items(ScrollList& l, int col, int row) {
  int index = item_at(l, col, row);
  if (index < 0 || l.count == 0) return 0;
  // A press on a free slot after the last item selects the last item.
  if (index > l.count - 1) index = l.count - 1;
  move_to(l, index);
  if (g_mouse.double_click) {
    if (!l.marks) return 9;
    toggle_mark(l, index);
    return 16;
  }
  if (!l.marks) return 16;
  bool dragged = false;
  while (still_held()) {
    MouseState m = g_mouse;
    int over = m.moved ? item_at(l, m.col, m.row) : -1;
    // Each item is toggled when the pointer leaves it, so dragging from item 3 over 4 to 5 toggles
    // 3 and 4 but not 5, where the drag ends.
    if (over >= 0 && over < l.count && over != l.current) {
      toggle_mark(l, l.current);  // the item the pointer leaves
      move_to(l, over);
      dragged = true;
    } else {
      input_idle();
    }
  }
  return dragged ? 17 : 16;
}

int press_inside(ScrollList& l, int col, int row) {
  delay(20);
  int result = 0;
  if (row == l.bottom) {
    // Without a bar, a press on the bottom border gives 0 and run goes on waiting.
    if (bar_shown(l)) result = press_on_bar(l, col);
  } else {
    result = press_on_items(l, col, row);
  }
  take_left_press();
  // A move made through the bar is reported as a mouse change; 3 and 4, from steps that met an end
  // of the list, pass through unchanged.
  return result == 8 ? 16 : result;
}

int handle_key(ScrollList& l, KeyCode k) {
  l.last_key = k;
  // Tested before everything else, so a caller's exit list can take over the space bar or a
  // movement key. last_key is already set for the caller to read.
  if (is_exit_key(l, k)) return 1;
  // Only the low byte is compared, whatever the high byte holds. Without marks, space falls
  // through to the movement tests.
  if ((k & 0xFF) == 0x20 && l.marks) {
    toggle_mark(l, l.current);
    place_cursor(l);
    return 5;
  }
  if (is_key(k, kKeyHome) || is_key(k, kKeyCtrlHome)) return go_first(l);
  if (is_key(k, kKeyEnd) || is_key(k, kKeyCtrlEnd)) return go_last(l);
  if (is_key(k, kKeyUp)) return go_previous(l);
  if (is_key(k, kKeyDown)) return go_next(l);
  if (is_key(k, kKeyPgUp)) return page_up(l);
  if (is_key(k, kKeyPgDn)) return page_down(l);
  if (is_key(k, kKeyLeft)) return go_left(l);
  if (is_key(k, kKeyRight)) return go_right(l);
  return 5;
}

// Handles one key or one press that has a result, then returns; the caller calls again to
// continue. A waiting key goes before the mouse.
int run(ScrollList& l) {
  if (!l.items) return -2;
  ensure_layout(l);
  place_cursor(l);
  for (;;) {
    KeyCode k = key_peek();
    if (k != 0) {
      key_get();
      return handle_key(l, k);
    }
    MouseState m = g_mouse;
    if (!m.left_down) {
      input_idle();
      continue;
    }
    int col = m.left_press_col, row = m.left_press_row;
    // The right border column and the bottom row count as inside, because the bar lies on the
    // bottom row; the top and left borders do not.
    bool inside = l.left < col && col <= l.right && l.top < row && row <= l.bottom;
    if (!inside) {
      if (hit_test(l) != 15) return 2;  // the press stays for the caller
      input_idle();                      // on the top or left border: ignored
      continue;
    }
    int result = press_inside(l, col, row);
    if (result != 0) return result;
  }
}

}  // namespace

int scroll_list(int message, ScrollList& l, int arg1, int arg2) {
  switch (message) {
    case kScrollListDefaults: {
      ScreenInfo& screen = screen_init();
      // Clears the whole record, items, marks and title included, so the caller fills those in
      // after this message.
      l = ScrollList{};
      l.normal_attr = l.title_attr = g_toolkit_colours.label;
      l.highlight_attr = l.marked_attr = l.bar_attr = g_toolkit_colours.field;
      l.bottom = static_cast<int16_t>(screen.rows - 1);
      l.right = static_cast<int16_t>(screen.columns - 1);
      l.frame_type = 1;
      l.scroll_bars = 1;
      l.exit_keys = kScrollListExitKeys;
      return 0;
    }
    case kScrollListDraw:
      if (!l.items) return -2;
      layout(l);
      draw_frame_bar_title(l);
      draw_items(l);
      place_cursor(l);
      return 0;
    case kScrollListDrawItems:
      if (!l.items) return -2;
      ensure_layout(l);
      draw_items(l);
      place_cursor(l);
      return 0;
    case kScrollListRun:
      return run(l);
    case kScrollListDrawFrame:
      if (!l.items) return -2;
      layout(l);
      draw_frame_bar_title(l);
      return 0;
    case kScrollListFirst:
    case kScrollListLast:
    case kScrollListPrevious:
    case kScrollListNext:
    case kScrollListSetCurrent: {
      if (!l.items) return -2;
      ensure_layout(l);
      if (message == kScrollListFirst) return go_first(l);
      if (message == kScrollListLast) return go_last(l);
      if (message == kScrollListPrevious) return go_previous(l);
      if (message == kScrollListNext) return go_next(l);
      // This check keeps move_to within the items, since it does not test the index itself.
      if (arg1 < 0 || arg1 >= l.count) return 7;
      return move_to(l, arg1);
    }
    case kScrollListBlank:
      if (inner_width(l) > 0 && inner_height(l) > 0)
        fill_rect(static_cast<Attribute>(l.normal_attr), l.top + 1, l.left + 1, l.bottom - 1,
                  l.right - 1);
      return 0;
    case kScrollListHitTest:
      return hit_test(l);
    case kScrollListReset:
      // Resets only the position, key and thumb; the items, marks, box and computed layout stay,
      // and nothing is redrawn.
      l.first_shown = l.current = 0;
      l.last_key = 0;
      l.thumb = -1;
      if (!l.exit_keys) l.exit_keys = kScrollListExitKeys;
      return 0;
    case kScrollListBarChars:
      // Only stored here; the screen shows them when the bar is next drawn.
      l.track_char = static_cast<uint8_t>(arg1);
      l.thumb_char = static_cast<uint8_t>(arg2);
      return 0;
    default:
      return 0;
  }
}

}  // namespace kelmor
