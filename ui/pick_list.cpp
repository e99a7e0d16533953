// The pick list: drawing, the movements, the run loop with keys and the mouse.
// Every write goes through clipped primitives, every line index is checked against
// the count and every division by a track length is guarded, so no key or click can
// make the list read past its lines or marks or write off the screen.
#include "ui/pick_list.h"

#include <algorithm>
#include <cstring>

#include "ui/control.h"
#include "ui/input.h"
#include "ui/screen.h"
#include "ui/text_field.h"

namespace kelmor {

// Shows an array of lines in a framed box and lets keys and the mouse move through it, all by
// messages to pick_list on a record the caller owns. Drawing counts the lines and decides which
// scroll bars exist, so it comes before running. The movement functions change only the current
// line, the first shown line and the horizontal offset; moved() wraps them and redraws the
// difference. A run handles one key or one effective press and returns its result, so the caller
// loops. Mouse code reads the shared g_mouse record.
const KeyCode kPickListExitKeys[] = {kKeyShiftTab, kKeyTab, kKeyPadEnter, kKeyEnter, kKeyEsc, 0};

namespace {

constexpr uint8_t kArrowUp = 0x18, kArrowDown = 0x19, kArrowLeft = 0x1B, kArrowRight = 0x1A;
// The line count and the scroll width are stored in 16-bit signed fields, so both stop at this
// limit.
constexpr int kMaxLines = 32767;
constexpr int kPressWait = 15;  // hundredths, before acting on a press and between repeats
// A press handler that did nothing worth a result: the run keeps polling.
constexpr int kKeepPolling = -100;

// The list ends at key 0, and a null list holds nothing. Codes must match exactly, unlike is_key,
// so a grey key or keypad Enter needs its own entry.
bool in_list(const KeyCode* keys, KeyCode key) {
  for (const KeyCode* k = keys; k && *k; ++k)
    if (*k == key) return true;
  return false;
}

bool is_space(KeyCode key) { return (key & 0xFF) == ' '; }

// ---- Layout ----

void count_lines(PickList& l) {
  // Derives all sizes the other functions rely on; it must run again whenever the lines or the box
  // change.
  int n = 0, longest = 0;
  if (l.lines) {
    while (n < kMaxLines && l.lines[n]) {
      longest = std::max(longest, control_text_length(l.lines[n]));
      ++n;
    }
  }
  l.count = static_cast<int16_t>(n);
  l.scroll_width = static_cast<int16_t>(std::min(std::max(longest - 1, 0), kMaxLines));
  // The frame takes a row and a column on each side: top 14 and bottom 22 leave 7 rows. A box
  // without an inside gets 0, not a negative size.
  l.visible_rows = static_cast<int16_t>(std::max(l.bottom - l.top - 1, 0));
  l.visible_cols = static_cast<int16_t>(std::max(l.right - l.left - 1, 0));
  // A list that shrank pulls the current line back: with 5 lines left, current 9 becomes 4. An
  // empty list ends at 0.
  if (l.current >= l.count) l.current = static_cast<int16_t>(std::max(l.count - 1, 0));
  if (l.current < 0) l.current = 0;
  // After the lines changed, the view keeps its rows filled and the current line in it.
  const int last_first = std::max(l.count - std::max<int>(l.visible_rows, 1), 0);
  // With 20 lines in 7 rows the view may start at 13 at the latest, so a start of 15 becomes 13.
  if (l.first_shown > last_first) l.first_shown = static_cast<int16_t>(last_first);
  if (l.first_shown > l.current) l.first_shown = l.current;
  if (l.first_shown < 0) l.first_shown = 0;
  if (l.offset < 0) l.offset = 0;
}

// Rows and columns used as the page size: a box without inside still moves by one.
int page_rows(const PickList& l) { return std::max<int>(l.visible_rows, 1); }

// The thumbs sit on the tracks only, which need a bar and at least one track cell;
// the divisions happen only then.
int vertical_thumb_row(const PickList& l) {
  int track = l.visible_rows - 2;
  if (!l.vertical_bar || track <= 0 || l.count <= 0) return -1;
  int row = track * l.current / l.count + l.top + 2;
  return std::min(row, l.bottom - 2);
}

int horizontal_thumb_col(const PickList& l) {
  int track = l.visible_cols - 2;
  // The range is the largest useful offset: width 100 in 77 columns gives 23.
  int range = l.scroll_width - l.visible_cols;
  if (!l.horizontal_bar || track <= 0 || range <= 0) return -1;
  int col = track * l.offset / range + l.left + 2;
  // At the full offset the quotient equals the track length, one cell too far. With left 0, right
  // 78, range 23 and offset 23 it gives column 77, the right arrow, so it is held at 76.
  return std::min(col, l.right - 2);
}

// Moves a thumb when its place changed (or always, right after the track was drawn);
// the old place gets the track character back.
void update_thumbs(PickList& l, bool track_fresh) {
  int row = vertical_thumb_row(l);
  if (track_fresh || row != l.vertical_thumb) {
    // The range test keeps a stored -1, or a place outside the present track, from being written
    // to the screen.
    if (!track_fresh && l.vertical_thumb >= l.top + 2 && l.vertical_thumb <= l.bottom - 2)
      put_cell(static_cast<Attribute>(l.bar_attr), l.vertical_thumb, l.right, l.track_char);
    if (row >= 0) put_cell(static_cast<Attribute>(l.bar_attr), row, l.right, l.thumb_char);
    l.vertical_thumb = static_cast<int16_t>(row);
  }
  int col = horizontal_thumb_col(l);
  if (track_fresh || col != l.horizontal_thumb) {
    if (!track_fresh && l.horizontal_thumb >= l.left + 2 && l.horizontal_thumb <= l.right - 2)
      put_cell(static_cast<Attribute>(l.bar_attr), l.bottom, l.horizontal_thumb, l.track_char);
    if (col >= 0) put_cell(static_cast<Attribute>(l.bar_attr), l.bottom, col, l.thumb_char);
    l.horizontal_thumb = static_cast<int16_t>(col);
  }
}

// The order matters: the counts decide the bars, and the bars and title are written over the
// frame's own cells.
void draw_frame_bars_title(PickList& l) {
  count_lines(l);
  const Attribute bar = static_cast<Attribute>(l.bar_attr);
  // A negative frame type leaves the border cells as they are.
  if (l.frame_type >= 0)
    draw_frame(static_cast<Attribute>(l.normal_attr), l.frame_type, l.top, l.left, l.bottom,
               l.right);
  l.vertical_bar = l.scroll_bars == 1 && l.visible_rows < l.count;
  l.horizontal_bar = l.scroll_bars == 1 && l.visible_cols < l.scroll_width;
  if (l.vertical_bar) {
    for (int r = l.top + 2; r <= l.bottom - 2; ++r) put_cell(bar, r, l.right, l.track_char);
    // In a box with one inside row both arrows fall on the same cell. The down arrow is drawn last
    // and stays visible, which agrees with how press_vertical_bar reads that cell.
    put_cell(bar, l.top + 1, l.right, kArrowUp);
    put_cell(bar, l.bottom - 1, l.right, kArrowDown);
  }
  if (l.horizontal_bar) {
    for (int c = l.left + 2; c <= l.right - 2; ++c) put_cell(bar, l.bottom, c, l.track_char);
    put_cell(bar, l.bottom, l.left + 1, kArrowLeft);
    put_cell(bar, l.bottom, l.right - 1, kArrowRight);
  }
  update_thumbs(l, true);
  if (l.title) {
    // The title is cut to the inside width and centred on the top border: 20 characters between
    // left 0 and right 78 start at column 29.
    int len = std::min(control_text_length(l.title), std::max<int>(l.visible_cols, 0));
    int start = l.left + 1 + (l.right - l.left - len - 1) / 2;
    start = std::max(start, l.left + 1);
    put_clipped(static_cast<Attribute>(l.title_attr), l.top, start, len, l.title, 0);
  }
}

// ---- Lines ----

bool marked(const PickList& l, int index) {
  // Only the value 1 counts as a mark; a list without a marks array has none.
  return l.marks && index >= 0 && index < l.count && l.marks[index] == 1;
}

void draw_row(const PickList& l, int index) {
  int r = index - l.first_shown;
  if (r < 0 || r >= l.visible_rows) return;
  int row = l.top + 1 + r;
  // Rows below the last line are still written, without text, so that what an earlier, longer view
  // left there disappears.
  if (!l.lines || index < 0 || index >= l.count) {
    put_clipped(static_cast<Attribute>(l.normal_attr), row, l.left + 1, l.visible_cols, nullptr, 0);
    return;
  }
  // A mark wins over the highlight, so a marked current line is told apart only by the cursor
  // standing on it.
  uint16_t attr = marked(l, index)     ? l.marked_attr
                  : index == l.current ? l.highlight_attr
                                       : l.normal_attr;
  const char* text = l.lines[index];
  // A line shorter than the offset is skipped only up to its end: offset 10 on a 4-character line
  // skips 4, so the read never starts past the terminator.
  int skip = std::min<int>(l.offset, control_text_length(text));
  put_clipped(static_cast<Attribute>(attr), row, l.left + 1, l.visible_cols, text, skip);
}

void draw_lines(const PickList& l) {
  for (int r = 0; r < l.visible_rows; ++r) draw_row(l, l.first_shown + r);
}

void cursor_to_current(const PickList& l) {
  int r = l.current - l.first_shown;
  if (r >= 0 && r < l.visible_rows) cursor_goto(l.top + 1 + r, l.left + 1);
}

// ---- Movements ----

struct Place {
  // The position before a movement, kept so that refresh can see what changed.
  int current, first_shown, offset;
};

Place place_of(const PickList& l) { return {l.current, l.first_shown, l.offset}; }

// Redraws what a movement changed: every line when the view scrolled, else only the
// old and the new current line.
void refresh(PickList& l, Place before) {
  if (l.first_shown != before.first_shown || l.offset != before.offset) {
    draw_lines(l);
  } else if (l.current != before.current) {
    draw_row(l, before.current);
    draw_row(l, l.current);
  }
  update_thumbs(l, false);
  cursor_to_current(l);
}

void set_current(PickList& l, int current) { l.current = static_cast<int16_t>(current); }
void set_first(PickList& l, int first) { l.first_shown = static_cast<int16_t>(std::max(first, 0)); }

// Like the other movements, this changes the record without drawing and tells by its result
// whether there was anywhere to go. An empty list answers as if at its edge.
int move_first(PickList& l) {
  if (l.count <= 0 || (l.current == 0 && l.first_shown == 0)) return kPickAtFirst;
  set_current(l, 0);
  set_first(l, 0);
  return kPickMoved;
}

int move_last(PickList& l) {
  if (l.count <= 0 || l.current == l.count - 1) return kPickAtLast;
  set_current(l, l.count - 1);
  set_first(l, l.count > page_rows(l) ? l.count - page_rows(l) : 0);
  return kPickMoved;
}

int move_previous(PickList& l) {
  if (l.current <= 0) return kPickAtFirst;
  set_current(l, l.current - 1);
  if (l.current < l.first_shown) set_first(l, l.current);
  return kPickMoved;
}

int move_next(PickList& l) {
  if (l.current >= l.count - 1) return kPickAtLast;
  set_current(l, l.current + 1);
  if (l.current >= l.first_shown + page_rows(l)) set_first(l, l.current - page_rows(l) + 1);
  return kPickMoved;
}

int move_page_up(PickList& l) {
  int page = page_rows(l);
  // With less than a page above the view, the movement goes to the very first line. Otherwise view
  // and line shift together, so the current line keeps its row: first 10 and current 12 become 3
  // and 5 with a page of 7.
  if (l.first_shown < page) return move_first(l);
  set_first(l, l.first_shown - page);
  set_current(l, std::max(l.current - page, 0));
  return kPickMoved;
}

int move_page_down(PickList& l) {
  int page = page_rows(l);
  // A full page must remain below the view. With 20 lines and a page of 7, a view from 6 goes to
  // 13, but one from 7 would end at 21 and goes to the last line instead.
  if (l.first_shown + 2 * page > l.count) return move_last(l);
  set_first(l, l.first_shown + page);
  set_current(l, std::min(l.current + page, l.count - 1));
  return kPickMoved;
}

// An index outside the list changes nothing. A line already in view leaves the view alone; another
// becomes the bottom row, whichever direction it lies in: index 10 with 7 rows starts the view at
// 4, and index 3 is held at a start of 0.
int move_to(PickList& l, int index) {
  if (index < 0 || index >= l.count) return kPickBeyondLast;
  set_current(l, index);
  if (index < l.first_shown || index >= l.first_shown + page_rows(l))
    set_first(l, index - page_rows(l) + 1);
  return kPickMoved;
}

int scroll_right(PickList& l) {
  // Stops when the last column of the widest line is in view, at offset 23 for width 100 in 77
  // columns.
  if (l.visible_cols + l.offset >= l.scroll_width) return kPickAtLast;
  l.offset = static_cast<int16_t>(l.offset + 1);
  return kPickMoved;
}

int scroll_left(PickList& l) {
  if (l.offset <= 0) return kPickAtFirst;
  l.offset = static_cast<int16_t>(l.offset - 1);
  return kPickMoved;
}

int page_left(PickList& l) {
  if (l.offset <= 0) return kPickAtFirst;
  l.offset = static_cast<int16_t>(std::max(l.offset - l.visible_cols, 0));
  return kPickMoved;
}

int page_right(PickList& l) {
  // Moves a whole width only while more than that remains; the last step is shorter. Width 200 in
  // 77 columns goes from offset 0 to 77, then to 123.
  if (l.visible_cols * 2 + l.offset < l.scroll_width) {
    l.offset = static_cast<int16_t>(l.offset + l.visible_cols);
    return kPickMoved;
  }
  int last = std::max(l.scroll_width - l.visible_cols, 0);
  if (l.offset >= last) return kPickAtLast;
  l.offset = static_cast<int16_t>(last);
  return kPickMoved;
}

// Runs one movement and redraws what it changed.
template <typename Move>
int moved(PickList& l, Move move) {
  // The position must be saved before the movement runs. Movements that fall back on another, such
  // as move_page_up on move_first, call it bare, so one redraw covers both.
  Place before = place_of(l);
  int result = move(l);
  refresh(l, before);
  return result;
}

void toggle_mark(PickList& l, int index) {
  if (!l.marks || index < 0 || index >= l.count) return;
  // Values other than 1 count as unmarked and become 1.
  l.marks[index] = l.marks[index] == 1 ? 0 : 1;
  draw_row(l, index);
}

// ---- Keys ----

int run_key(PickList& l, KeyCode key) {
  // Stored before any test, so the caller can see which key ended the run or went unused.
  l.last_key = key;
  // Exit keys come first, so a screen may list a movement key here and take it over.
  if (in_list(l.exit_keys, key)) return kPickExitKey;
  if (is_key(key, kKeyHome) || is_key(key, kKeyCtrlHome)) return moved(l, move_first);
  if (is_key(key, kKeyEnd) || is_key(key, kKeyCtrlEnd)) return moved(l, move_last);
  if (is_key(key, kKeyUp)) return moved(l, move_previous);
  if (is_key(key, kKeyDown)) return moved(l, move_next);
  if (is_key(key, kKeyPgUp)) return moved(l, move_page_up);
  if (is_key(key, kKeyPgDn)) return moved(l, move_page_down);
  if (is_key(key, kKeyLeft)) return moved(l, scroll_left);
  if (is_key(key, kKeyRight)) return moved(l, scroll_right);
  // Space toggles the mark but is still reported as unused, just like a key the list does not
  // know.
  if (is_space(key) && l.marks) toggle_mark(l, l.current);
  return kPickUnusedKey;
}

// ---- Mouse ----

// Lets pending mouse events reach the shared record and tells whether the left
// button is still held. A key typed meanwhile ends the hold: the events behind it
// (the release among them) arrive only once the key is taken.
bool still_held() {
  if (key_peek() != 0) return false;
  return g_mouse.left_down != 0;
}

bool held_after_wait() {
  // The 0.15 s wait sets the pace at which a held button repeats.
  delay(kPressWait);
  return still_held();
}

// Where the pointer is while the button is held. A press alone does not move the
// shared pointer position, so the press cell stands until a movement is reported;
// each movement is taken once (the flag is cleared here).
struct Pointer {
  int col, row;
  void update() {
    if (g_mouse.moved) {
      col = g_mouse.col;
      row = g_mouse.row;
      g_mouse.moved = 0;
    }
  }
};

int press_vertical_bar(PickList& l, int row) {
  // The thumb's place at the moment of the press chooses between dragging and paging; -1 means
  // there is no track.
  const int thumb = l.vertical_thumb;
  if (thumb >= 0 && row == thumb) {
    // Dragging the thumb: the step divides only by a track that exists.
    int track = l.visible_rows - 2;
    // One step is about one track cell: 100 lines on a track of 5 move 20 lines at a time, and at
    // least 1 on a short list.
    int step = track > 0 ? std::max(1, l.count / track) : 1;
    Pointer p{g_mouse.left_press_col, row};
    bool any = false;
    while (still_held()) {
      p.update();
      int target = l.current;
      if (p.row > l.vertical_thumb) target = std::min(l.current + step, l.count - 1);
      if (p.row < l.vertical_thumb) target = std::max(l.current - step, 0);
      // At either end of the list the target equals the current line, and the loop waits for input
      // instead of spinning.
      if (target != l.current && l.vertical_thumb >= 0) {
        moved(l, [target](PickList& x) { return move_to(x, target); });
        any = true;
      } else {
        input_idle();
      }
    }
    // A press on the thumb that moved nothing is no event for the caller, so the run goes on.
    return any ? kPickMoved : kKeepPolling;
  }
  // Without a track only the arrows are there; the lower one wins a shared cell.
  const bool above = thumb >= 0 ? row < thumb : row != l.bottom - 1;
  const bool on_arrow = above ? row == l.top + 1 : row == l.bottom - 1;
  int result;
  // The first movement happens even when the button is already up again, so a short click counts.
  // Holding it repeats until the thumb reaches the pressed row; the arrows lie outside the track,
  // so there it lasts until release.
  do {
    if (above)
      result = on_arrow ? moved(l, move_previous) : moved(l, move_page_up);
    else
      result = on_arrow ? moved(l, move_next) : moved(l, move_page_down);
    if (!held_after_wait()) break;
  } while (l.vertical_thumb < 0 || (above ? row < l.vertical_thumb : row > l.vertical_thumb));
  return result;
}

int press_horizontal_bar(PickList& l, int col) {
  const int thumb = l.horizontal_thumb;
  if (thumb >= 0 && col == thumb) {
    int track = l.visible_cols - 2;
    int range = l.scroll_width - l.visible_cols;
    // Columns per step: a range of 323 on a track of 75 gives 4.
    int step = track > 0 && range > 0 ? std::max(1, range / track) : 1;
    Pointer p{col, g_mouse.left_press_row};
    bool any = false;
    while (still_held()) {
      p.update();
      int result = kPickAtFirst;
      if (p.col > l.horizontal_thumb) {
        // The columns are scrolled singly, each with its own limit check and redraw, so a step
        // cannot overshoot the edge.
        for (int i = 0; i < step; ++i) result = moved(l, scroll_right);
      } else if (p.col < l.horizontal_thumb) {
        for (int i = 0; i < step; ++i) result = moved(l, scroll_left);
      }
      if (p.col != l.horizontal_thumb && l.horizontal_thumb >= 0) {
        any = any || result == kPickMoved;
        // The pointer goes back onto the thumb; until it moves again, that is where it is.
        mouse_goto(l.horizontal_thumb, l.bottom);
        p.col = l.horizontal_thumb;
      } else {
        input_idle();
      }
    }
    return any ? kPickMoved : kKeepPolling;
  }
  // Without a track, every cell but the right arrow's counts as the left side, so the right arrow
  // wins a cell they share.
  const bool leftwards = thumb >= 0 ? col < thumb : col != l.right - 1;
  const bool on_arrow = leftwards ? col == l.left + 1 : col == l.right - 1;
  int result;
  // Same repeat rule as the vertical bar: act once, then go on while the button is held and the
  // thumb has not reached the pressed column.
  do {
    if (leftwards)
      result = on_arrow ? moved(l, scroll_left) : moved(l, page_left);
    else
      result = on_arrow ? moved(l, scroll_right) : moved(l, page_right);
    if (!held_after_wait()) break;
  } while (l.horizontal_thumb < 0 ||
           (leftwards ? col < l.horizontal_thumb : col > l.horizontal_thumb));
  return result;
}

int line_at_row(const PickList& l, int row) {
  int index = l.first_shown + (row - l.top - 1);
  // A press on an empty row under a short list takes the last line. The list must not be empty,
  // since the upper bound would then fall below the lower one; press_lines checks that first.
  return std::clamp(index, 0, l.count - 1);
}

int press_lines(PickList& l, int row) {
  if (l.count <= 0) return kKeepPolling;
  // Read before the drag loop, whose key peeks can let new events rewrite the mouse record.
  const bool double_click = g_mouse.double_click != 0;
  int index = line_at_row(l, row);
  moved(l, [index](PickList& x) { return move_to(x, index); });
  if (double_click) {
    // Without marks a double click is left to the caller to act on; with marks it toggles the line
    // and counts as an ordinary mouse movement.
    if (!l.marks) return kPickDoubleClick;
    toggle_mark(l, l.current);
    return kPickMouseMoved;
  }
  if (!l.marks) return kPickMouseMoved;
  // Dragging over a list with marks toggles each line the pointer leaves.
  Pointer p{g_mouse.left_press_col, row};
  bool dragged = false;
  while (still_held()) {
    p.update();
    // A pointer dragged out of the box is held at the first or last inside row, so dragging does
    // not scroll the view. The inner maximum keeps the bounds in order for a box without an
    // inside.
    int r = std::clamp(p.row, l.top + 1, std::max(l.bottom - 1, l.top + 1));
    int target = line_at_row(l, r);
    if (target == l.current) {
      input_idle();
      continue;
    }
    while (l.current != target) {
      int next = l.current + (target > l.current ? 1 : -1);
      int leaving = l.current;
      moved(l, [next](PickList& x) { return move_to(x, next); });
      toggle_mark(l, leaving);
    }
    dragged = true;
  }
  return dragged ? kPickMarksDragged : kPickMouseMoved;
}

// Expects a press that is not on the top or left border, which run has sorted out. The right
// column is tested first, so the lower right corner belongs to neither bar and is ignored.
int run_press(PickList& l, int col, int row) {
  if (col == l.right) {
    if (l.vertical_bar && row > l.top && row < l.bottom) return press_vertical_bar(l, row);
    return kKeepPolling;
  }
  if (row == l.bottom) {
    if (l.horizontal_bar && col > l.left && col < l.right) return press_horizontal_bar(l, col);
    return kKeepPolling;
  }
  return press_lines(l, row);
}

bool press_in_box(const PickList& l) {
  int col = g_mouse.left_press_col, row = g_mouse.left_press_row;
  // The frame belongs to the box here, and a press already taken does not count.
  return g_mouse.left_down && l.top <= row && row <= l.bottom && l.left <= col && col <= l.right;
}

int run(PickList& l) {
  if (!l.lines) return kPickNoLines;
  // The lines may have changed since the last run, so they are counted again before any index is
  // used.
  count_lines(l);
  cursor_to_current(l);
  for (;;) {
    // A pending key goes before a mouse press and ends this run even if it moved nothing.
    if (KeyCode key = key_peek()) {
      key_get();
      return run_key(l, key);
    }
    if (!g_mouse.left_down) {
      input_idle();
      continue;
    }
    const int col = g_mouse.left_press_col, row = g_mouse.left_press_row;
    if (!(l.left < col && col <= l.right && l.top < row && row <= l.bottom)) {
      // A press outside is left untaken, so the caller can still find it in the mouse record and
      // act on it.
      if (!press_in_box(l)) return kPickPressOutside;
      take_left_press();  // on the top or left border: ignored
      continue;
    }
    delay(kPressWait);
    int result = run_press(l, col, row);
    // Taken only now because the drag and repeat loops watch this same flag to see whether the
    // button is held. Left set, it would make the next pass handle the press again.
    take_left_press();
    if (result == kKeepPolling) continue;
    // A plain movement is renamed so the caller can tell mouse from keyboard; results such as
    // reaching an edge pass unchanged.
    return result == kPickMoved ? kPickMouseMoved : result;
  }
}

void set_defaults(PickList& l) {
  ScreenInfo& screen = screen_init();
  // Replaces the whole record, so the caller's lines and choices must be filled in afterwards.
  l = PickList{};
  l.normal_attr = l.title_attr = g_toolkit_colours.label;
  l.highlight_attr = l.marked_attr = l.bar_attr = g_toolkit_colours.field;
  // The box covers the screen, but no more than the toolkit's own rows and columns on a larger
  // one.
  l.bottom = static_cast<int16_t>(std::min<int>(screen.rows, kScreenRows) - 1);
  l.right = static_cast<int16_t>(std::min<int>(screen.columns, kScreenCols) - 1);
  l.frame_type = 1;
  l.scroll_bars = 1;
  l.exit_keys = kPickListExitKeys;
}

// Returns to the start of the list but keeps the lines, box and colours. The bars count as absent
// until the next draw decides on them again.
void reset(PickList& l) {
  l.current = l.first_shown = l.offset = 0;
  l.last_key = 0;
  l.vertical_bar = l.horizontal_bar = 0;
  l.vertical_thumb = l.horizontal_thumb = -1;
  if (!l.exit_keys) l.exit_keys = kPickListExitKeys;
}

}  // namespace

// The extra arguments matter only to the messages that set the index and the bar characters; the
// rest ignore them.
int pick_list(int message, PickList& list, int arg1, int arg2) {
  switch (message) {
    case kPickDefaults:
      set_defaults(list);
      return 0;
    case kPickDraw:
      if (!list.lines) return kPickNoLines;
      draw_frame_bars_title(list);
      draw_lines(list);
      return 0;
    // Uses the counts of the last draw, run or recount; after a change of lines, kPickRecount is
    // the message that counts before drawing.
    case kPickDrawLines:
      draw_lines(list);
      return 0;
    case kPickRun:
      return run(list);
    case kPickDrawFrame:
      if (!list.lines) return kPickNoLines;
      draw_frame_bars_title(list);
      return 0;
    case kPickFirst:
      return moved(list, move_first);
    case kPickLast:
      return moved(list, move_last);
    case kPickPrevious:
      return moved(list, move_previous);
    case kPickNext:
      return moved(list, move_next);
    case kPickSetIndex:
      return moved(list, [arg1](PickList& l) { return move_to(l, arg1); });
    // Clears the inside only; the frame, bars and position stay.
    case kPickBlank:
      fill_rect(static_cast<Attribute>(list.normal_attr), list.top + 1, list.left + 1,
                list.bottom - 1, list.right - 1);
      return 0;
    case kPickHitTest:
      return press_in_box(list) ? kPickHitTest : kPickPressOutside;
    // Redraws the lines alone: whether bars are needed is decided again only when the frame is
    // drawn.
    case kPickRecount:
      count_lines(list);
      draw_lines(list);
      return 0;
    case kPickReset:
      reset(list);
      return 0;
    case kPickPageUp:
      return moved(list, move_page_up);
    case kPickPageDown:
      return moved(list, move_page_down);
    // Only stores the characters; a track already on the screen keeps its old ones until the frame
    // is drawn again.
    case kPickBarChars:
      list.track_char = static_cast<uint8_t>(arg1);
      list.thumb_char = static_cast<uint8_t>(arg2);
      return 0;
    default:
      return 0;
  }
}

}  // namespace kelmor
