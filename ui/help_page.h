// Help pages: two-column help lines shown in a pick list across the lower part of
// the screen, with a key legend under it, letter jumps to topics and the legend click.
// The texts, titles and box rows belong to each screen; this is only the mechanism.
#pragma once

#include "ui/keys.h"
#include "ui/pick_list.h"

namespace kelmor {

// An array of text references ended by a null reference.
using HelpPage = const char* const*;

// A help line is 77 characters and a newline: the pick list's scroll width is one less
// than the longest line, so a box 79 columns wide (77 inside) shows each line whole
// without a horizontal scroll bar.
constexpr int kHelpLineWidth = 77;
constexpr int kHelpTopicWidth = 22;  // then "|" and the explanation

struct HelpLine {
  char text[kHelpLineWidth + 2];  // 77 characters, newline, NUL
};

// Lays out one line: the topic in 22 cells (blanks for a continuation line or a null
// topic), "|", the explanation, cut or padded to 77 characters, then the newline.
void help_line(HelpLine& out, const char* topic, const char* explanation);
// A blank separator line: 77 blanks and the newline.
void help_blank_line(HelpLine& out);

// " F3/ESC=Return  \x12=To scroll ", 28 characters, centred on column 40 of row 24.
extern const char kHelpLegend[];
constexpr int kHelpLegendRow = 24;
// F3 and Esc.
extern const KeyCode kHelpExitKeys[];

// What each screen chooses for its help.
struct HelpSettings {
  HelpPage lines = nullptr;
  int top = 14, left = 0, bottom = 22, right = 78;
  const char* title = nullptr;  // the header line naming the columns
  int title_attr = -1;          // -1 keeps the list's default
  const KeyCode* exit_keys = kHelpExitKeys;
  int blank_top = -1;  // first row blanked on leaving; -1: the box top
};

// Moves to the topic that starts with the letter of the list's last key: 0 when the
// current line moved, -1 otherwise.
int help_letter_jump(PickList& list);

// Runs a help page on `list` (the screen's record) until an exit key or a click on the
// "F3/ESC=Return" part of the legend, then blanks the help area (attribute 07h) for the
// screen to redraw. Returns the key that left: an exit key, or F3 for the legend click.
KeyCode help_page(PickList& list, const HelpSettings& settings);
// The same with the default keys and title colour, in the box top..bottom, left..right.
KeyCode help_page_at(PickList& list, HelpPage lines, int top, int left, int bottom, int right,
                     const char* title, int blank_top);

}  // namespace kelmor
