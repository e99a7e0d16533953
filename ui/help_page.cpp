// Help pages: the line layout, the letter jump and the help loop.
#include "ui/help_page.h"

#include <algorithm>
#include <cstring>

#include "ui/control.h"
#include "ui/input.h"
#include "ui/screen.h"
#include "ui/settings.h"

namespace kelmor {

// Lays out help lines of fixed width and shows them in a pick list until an exit key or a click on
// the legend. help_page fills the list from the settings, then acts on each run result: unused
// keys go to help_letter_jump, and outside presses are taken. On the way out it blanks the rows
// and returns the list's last key.
const char kHelpLegend[] = " F3/ESC=Return  \x12=To scroll ";
const KeyCode kHelpExitKeys[] = {kKeyF3, kKeyEsc, 0};

namespace {

// The legend's "F3/ESC=Return" lies strictly between these columns.
constexpr int kLegendReturnFrom = 26, kLegendReturnTo = 40;
constexpr uint8_t kBlankAttr = 0x07;

// Folds a to z only; other bytes must match exactly.
uint8_t upper(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c; }

// A null or empty line gives 0, which help_letter_jump never searches for.
uint8_t first_char(const PickList& list, int index) {
  const char* line = list.lines[index];
  return line ? upper(static_cast<uint8_t>(line[0])) : 0;
}

// Fills exactly width bytes and adds no NUL: "ab" in width 5 becomes "ab" and three blanks.
// Newlines turn into blanks because a newline ends the drawn line.
void copy_into(char* out, int width, const char* text) {
  const int len = std::min(control_text_length(text), width);
  for (int i = 0; i < width; ++i) {
    const char c = i < len ? text[i] : ' ';
    out[i] = c == '\n' || c == '\0' ? ' ' : c;
  }
}

}  // namespace

// The newline and NUL follow the kHelpLineWidth cells, so text needs two bytes more than that.
void help_line(HelpLine& out, const char* topic, const char* explanation) {
  copy_into(out.text, kHelpTopicWidth, topic);
  out.text[kHelpTopicWidth] = '|';
  copy_into(out.text + kHelpTopicWidth + 1, kHelpLineWidth - kHelpTopicWidth - 1, explanation);
  out.text[kHelpLineWidth] = '\n';
  out.text[kHelpLineWidth + 1] = '\0';
}

void help_blank_line(HelpLine& out) {
  std::memset(out.text, ' ', kHelpLineWidth);
  out.text[kHelpLineWidth] = '\n';
  out.text[kHelpLineWidth + 1] = '\0';
}

int help_letter_jump(PickList& list) {
  const uint8_t c = upper(static_cast<uint8_t>(list.last_key & 0xFF));
  // A key without a character would match an empty line.
  if (c == 0 || !list.lines || list.count <= 0) return -1;
  const int current = std::clamp<int>(list.current, 0, list.count - 1);
  // Repeating a letter walks through neighbouring lines and stops at the last. In lines A, B, B,
  // C, typing B from A goes to index 1, then 2, then answers -1.
  if (first_char(list, current) == c) {
    if (current + 1 < list.count && first_char(list, current + 1) == c) {
      pick_list(kPickNext, list);
      return 0;
    }
    return -1;
  }
  for (int i = 0; i < list.count; ++i) {
    if (first_char(list, i) == c) {
      pick_list(kPickSetIndex, list, i);
      return 0;
    }
  }
  return -1;
}

KeyCode help_page(PickList& list, const HelpSettings& s) {
  // Comes first, or the defaults would overwrite the settings below.
  pick_list(kPickDefaults, list);
  list.top = static_cast<int16_t>(s.top);
  list.left = static_cast<int16_t>(s.left);
  list.bottom = static_cast<int16_t>(s.bottom);
  list.right = static_cast<int16_t>(s.right);
  list.normal_attr = g_display.normal;
  list.highlight_attr = g_display.reverse;
  list.frame_type = static_cast<int16_t>(g_display.frame_type);
  list.title = s.title;
  // A negative value keeps the colour kPickDefaults gave.
  if (s.title_attr >= 0) list.title_attr = static_cast<uint16_t>(s.title_attr);
  list.lines = s.lines;
  list.exit_keys = s.exit_keys ? s.exit_keys : kHelpExitKeys;

  pick_list(kPickDraw, list);
  pick_list(kPickDrawLines, list);
  put_centred(static_cast<Attribute>(g_display.highlight), kHelpLegendRow, 40, kHelpLegend);

  for (;;) {
    const int result = pick_list(kPickRun, list);
    if (result == kPickExitKey || result == kPickNoLines) break;
    if (result == kPickUnusedKey) {
      help_letter_jump(list);
    } else if (result == kPickPressOutside) {
      // Every press outside the list is used up here, or the list would hand it back
      // at once, again and again.
      const int col = g_mouse.left_press_col, row = g_mouse.left_press_row;
      take_left_press();
      // Accepts columns 27 to 39, one for each of the 13 characters.
      if (row == kHelpLegendRow && kLegendReturnFrom < col && col < kLegendReturnTo) {
        // The caller sees F3 even if its own exit keys lack it.
        list.last_key = kKeyF3;
        break;
      }
    }
  }
  // Full rows are blanked, not restored, so the caller must redraw what was there.
  const int blank_top = s.blank_top >= 0 ? s.blank_top : s.top;
  fill_rect(kBlankAttr, blank_top, 0, kHelpLegendRow, control_screen_cols() - 1);
  return list.last_key;
}

KeyCode help_page_at(PickList& list, HelpPage lines, int top, int left, int bottom, int right,
                     const char* title, int blank_top) {
  HelpSettings s;
  s.lines = lines;
  s.top = top;
  s.left = left;
  s.bottom = bottom;
  s.right = right;
  s.title = title;
  s.blank_top = blank_top;
  return help_page(list, s);
}

}  // namespace kelmor
