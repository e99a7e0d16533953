// The colour setup; see colours.h.
#include "setup/colours.h"

#include "setup/setup_record.h"
#include "ui/input.h"
#include "ui/pick_list.h"
#include "ui/popup_menu.h"
#include "ui/screen.h"
#include "ui/settings.h"
#include "ui/text_field.h"
#include "ui/text_window.h"

namespace kelmor {

// Lets the user give each of four display colours a named attribute. colour_setup clears the
// screen and runs change_colors_screen, whose menu leads through select_colour_slot to
// pick_colour, or sets the defaults. The colours live twice, in g_display for drawing and in
// g_setup.record, and slots 1 to 4 stand for record entries 0 to 3; each change has to reach both.
// In the table the high digit of an attribute is the background and the low digit the text, with 8
// added for _HL: BLUE_CYAN is 0x31 and BLUE_CYAN_HL 0x39. The null name ends every walk through
// it.
const ColourName kColourNames[kColourNameCount + 1] = {
    {"BLACK_BROWN", 0x60}, {"BLACK_BROWN_HL", 0x68}, {"BLACK_CYAN", 0x30}, {"BLACK_CYAN_HL", 0x38},
    {"BLACK_GREEN", 0x20}, {"BLACK_GREEN_HL", 0x28}, {"BLACK_RED", 0x40}, {"BLACK_RED_HL", 0x48},
    {"BLACK_WHITE", 0x70}, {"BLACK_WHITE_HL", 0x78}, {"BLACK_BLUE", 0x10}, {"BLACK_BLUE_HL", 0x18},
    {"BLACK_MAGENTA", 0x50}, {"BLACK_MAGENTA_HL", 0x58}, {"BLUE_BLACK", 0x01}, {"BLUE_BLACK_HL", 0x09},
    {"BLUE_CYAN", 0x31}, {"BLUE_CYAN_HL", 0x39}, {"BLUE_GREEN", 0x21}, {"BLUE_GREEN_HL", 0x29},
    {"BLUE_WHITE", 0x71}, {"BLUE_WHITE_HL", 0x79}, {"BLUE_BROWN", 0x61}, {"BLUE_BROWN_HL", 0x69},
    {"BLUE_MAGENTA", 0x51}, {"BLUE_MAGENTA_HL", 0x59}, {"BLUE_RED", 0x41}, {"BLUE_RED_HL", 0x49},
    {"BROWN_BLACK", 0x06}, {"BROWN_BLACK_HL", 0x0E}, {"BROWN_WHITE", 0x76}, {"BROWN_WHITE_HL", 0x7E},
    {"BROWN_BLUE", 0x16}, {"BROWN_BLUE_HL", 0x1E}, {"BROWN_CYAN", 0x36}, {"BROWN_CYAN_HL", 0x3E},
    {"BROWN_GREEN", 0x26}, {"BROWN_GREEN_HL", 0x2E}, {"BROWN_MAGENTA", 0x56}, {"BROWN_MAGENTA_HL", 0x5E},
    {"BROWN_RED", 0x46}, {"BROWN_RED_HL", 0x4E}, {"CYAN_BLACK", 0x03}, {"CYAN_BLACK_HL", 0x0B},
    {"CYAN_BLUE", 0x13}, {"CYAN_BLUE_HL", 0x1B}, {"CYAN_BROWN", 0x63}, {"CYAN_BROWN_HL", 0x6B},
    {"CYAN_GREEN", 0x23}, {"CYAN_GREEN_HL", 0x2B}, {"CYAN_MAGENTA", 0x53}, {"CYAN_MAGENTA_HL", 0x5B},
    {"CYAN_RED", 0x43}, {"CYAN_RED_HL", 0x4B}, {"CYAN_WHITE", 0x73}, {"CYAN_WHITE_HL", 0x7B},
    {"GREEN_BLACK", 0x02}, {"GREEN_BLACK_HL", 0x0A}, {"GREEN_BLUE", 0x12}, {"GREEN_BLUE_HL", 0x1A},
    {"GREEN_BROWN", 0x62}, {"GREEN_BROWN_HL", 0x6A}, {"GREEN_CYAN", 0x32}, {"GREEN_CYAN_HL", 0x3A},
    {"GREEN_MAGENTA", 0x52}, {"GREEN_MAGENTA_HL", 0x5A}, {"GREEN_RED", 0x42}, {"GREEN_RED_HL", 0x4A},
    {"GREEN_WHITE", 0x72}, {"GREEN_WHITE_HL", 0x7A}, {"MAGENTA_BLACK", 0x05}, {"MAGENTA_BLACK_HL", 0x0D},
    {"MAGENTA_WHITE", 0x75}, {"MAGENTA_WHITE_HL", 0x7D}, {"MAGENTA_BLUE", 0x15}, {"MAGENTA_BLUE_HL", 0x1D},
    {"MAGENTA_BROWN", 0x65}, {"MAGENTA_BROWN_HL", 0x6D}, {"MAGENTA_CYAN", 0x35}, {"MAGENTA_CYAN_HL", 0x3D},
    {"MAGENTA_GREEN", 0x25}, {"MAGENTA_GREEN_HL", 0x2D}, {"MAGENTA_RED", 0x45}, {"MAGENTA_RED_HL", 0x4D},
    {"RED_BLACK", 0x04}, {"RED_BLACK_HL", 0x0C}, {"RED_CYAN", 0x34}, {"RED_CYAN_HL", 0x3C},
    {"RED_WHITE", 0x74}, {"RED_WHITE_HL", 0x7C}, {"RED_BLUE", 0x14}, {"RED_BLUE_HL", 0x1C},
    {"RED_BROWN", 0x64}, {"RED_BROWN_HL", 0x6C}, {"RED_GREEN", 0x24}, {"RED_GREEN_HL", 0x2C},
    {"RED_MAGENTA", 0x54}, {"RED_MAGENTA_HL", 0x5C}, {"WHITE_BLACK", 0x07}, {"WHITE_BLACK_HL", 0x0F},
    {"WHITE_BLUE", 0x17}, {"WHITE_BLUE_HL", 0x1F}, {"WHITE_BROWN", 0x67}, {"WHITE_BROWN_HL", 0x6F},
    {"WHITE_RED", 0x47}, {"WHITE_RED_HL", 0x4F}, {"WHITE_CYAN", 0x37}, {"WHITE_CYAN_HL", 0x3F},
    {"WHITE_GREEN", 0x27}, {"WHITE_GREEN_HL", 0x2F}, {"WHITE_MAGENTA", 0x57}, {"WHITE_MAGENTA_HL", 0x5F},
    {nullptr, 0},
};

namespace {

// The colour screens draw in colours of their own; only the title and the list use
// the user's.
constexpr uint8_t kWindowAttr = 0x1F;
constexpr uint8_t kMenuHighlight = 0x5E, kMenuHot = 0x74;
constexpr uint8_t kSlotAttr = 0x4F, kSlotHighlight = 0x3F, kSlotHot = 0x1F;
// In slot order: normal, reverse, highlight, scroll bars. Each value is in kColourNames, so
// show_colour_names can name it; 0x1F, for one, is WHITE_BLUE_HL.
constexpr uint16_t kDefaultSet[4] = {0x1F, 0x71, 0x4B, 0x31};

// Indexed by slot, which starts at 1; entry 0 is only a filler.
constexpr const char* kListTitles[5] = {nullptr, "NORMAL", "REVERSE", "HIGHLIGHT", "BarColor"};

// Any number other than 1 to 3 gives the scroll bar colour, so a caller with an unchecked slot
// must test its range first, as pick_colour does.
uint16_t* colour_slot(int slot) {
  switch (slot) {
    case 1:
      return &g_display.normal;
    case 2:
      return &g_display.reverse;
    case 3:
      return &g_display.highlight;
    default:
      return &g_display.scroll_bars;
  }
}

// Overwrites the four colours in g_display, so a change made only there is lost unless
// store_colour_set ran before.
void load_colour_set() {
  for (int slot = 1; slot <= 4; ++slot) *colour_slot(slot) = g_setup.record.colours[slot - 1].get();
}

void store_colour_set() {
  for (int slot = 1; slot <= 4; ++slot) g_setup.record.colours[slot - 1].set(*colour_slot(slot));
}

// Drops waiting keys and a pending left press, so that input meant for the previous screen does
// not choose something in the next one.
void forget_input() {
  key_flush();
  take_left_press();
}

void change_colors_screen() {
  cursor_push();
  cursor_hide();
  forget_input();
  TextWindow window;
  text_window_init(window, kWindowAttr, kWindowSave | kWindowFrame | kWindowShadow, 3, 3, 23, 75, 2,
                   kWindowAttr, nullptr);
  text_window_open(window);
  put_centred(static_cast<Attribute>(g_display.normal), 3, 40, "* Change Colors *");
  put_centred(kMenuHot, 5, 31, "  Menu : COLORS");
  put_text(kMenuHot, 5, 50, "Would you like to");
  // One text of four lines; written line by line, colons on column 31.
  const char* labels[4] = {"                     Normal:", "                    Reverse:",
                           "                  Highlight:", "                Scroll bars:"};
  for (int i = 0; i < 4; ++i) put_text(kWindowAttr, 6 + i, 4, labels[i]);
  // The record is loaded first because show_colour_names reads g_display, not the record.
  load_colour_set();
  show_colour_names();
  static const PopupItem items[3] = {
      {7, 51, " Change Colors ", 'C'},
      {8, 51, " Use default   ", 'U'},
      {9, 51, " Exit          ", 'E'},
  };
  // Only choice 3 leaves the loop; every other result without a branch shows the menu again.
  for (;;) {
    int choice = choice_menu(kWindowAttr, kMenuHighlight, kMenuHot, 3, items, 0, 79, 0, 24, 1);
    if (choice == 1) {
      select_colour_slot();
      // Drawn after the slot window has closed, because that window starts at row 9, column 48 and
      // overlaps the end of the scroll bar name, which runs from column 32 to 51 on row 9.
      show_colour_names();
    } else if (choice == 2) {
      // Here the record changes first and load_colour_set copies it to g_display, the reverse of
      // the way pick_colour goes.
      for (int i = 0; i < 4; ++i) g_setup.record.colours[i].set(kDefaultSet[i]);
      set_default_text_colours(static_cast<uint8_t>(kDefaultSet[0]), static_cast<uint8_t>(kDefaultSet[1]));
      load_colour_set();
      show_colour_names();
    } else if (choice == 3) {
      break;
    }
    // -1 (Esc): this screen is left only by its Exit item.
  }
  text_window_close(window);
  cursor_pop();
}

}  // namespace

// Exact match over the table; null for an attribute it does not hold, such as 0x77, since no entry
// has the same text and background colour.
const char* colour_name(uint16_t attr) {
  for (const ColourName* c = kColourNames; c->name != nullptr; ++c)
    if (c->attr == attr) return c->name;
  return nullptr;
}

// Slot 1 goes to row 6 and slot 4 to row 9, beside the labels of change_colors_screen. A colour
// without a name is skipped, which leaves whatever its field showed before.
void show_colour_names() {
  for (int slot = 1; slot <= 4; ++slot)
    if (const char* name = colour_name(*colour_slot(slot)))
      put_field(kWindowAttr, 5 + slot, 32, 20, name);
}

void colour_setup() {
  cursor_push();
  forget_input();
  // Blanks all 25 rows and 80 columns, here and again at the end. The earlier screen is not kept,
  // so the caller has to draw its own again.
  fill_rect(0x07, 0, 0, 24, 79);
  cursor_normal();
  change_colors_screen();
  cursor_hide();
  cursor_pop();
  fill_rect(0x07, 0, 0, 24, 79);
}

void select_colour_slot() {
  static const PopupItem items[5] = {
      {11, 50, " Normal ", 'N'},      {12, 50, " Reverse ", 'R'}, {13, 50, " Highlight ", 'H'},
      {14, 50, " Scroll bars ", 'S'}, {15, 50, " Exit ", 'x'},
  };
  for (;;) {
    forget_input();
    TextWindow window;
    text_window_init(window, kSlotAttr, kWindowSave | kWindowFrame | kWindowShadow, 9, 48, 23, 73, 1,
                     kSlotAttr, nullptr);
    text_window_open(window);
    text_window_write(window, 0, 1, window.inner_width, kAlignLeft, "Select color to modify:");
    int choice = choice_menu(kSlotAttr, kSlotHighlight, kSlotHot, 5, items, 49, 73, 10, 23, 1);
    // Closed before the result is looked at, so both the return and the colour list start without
    // this window; the next round builds it afresh.
    text_window_close(window);
    // Exit (5) and Esc (-1) both end here. After a pick the loop offers the slots again, so
    // several can be changed in one visit.
    if (choice < 1 || choice > 4) return;
    pick_colour(choice);
  }
}

void pick_colour(int slot) {
  if (slot < 1 || slot > 4) return;
  forget_input();
  static const char* lines[128];
  // Lines go in table order, so a line's index in the list is also its index in kColourNames. The
  // table's 112 names and the closing null fit the 128 places; a longer table needs a larger
  // array.
  int n = 0;
  for (; kColourNames[n].name != nullptr; ++n) lines[n] = kColourNames[n].name;
  lines[n] = nullptr;

  TextWindow window;
  text_window_init(window, kSlotAttr, kWindowSave | kWindowShadow, 11, 50, 22, 73, 0, kSlotAttr,
                   nullptr);
  text_window_open(window);
  PickList list;
  pick_list(kPickDefaults, list);
  list.top = 12;
  list.left = 52;
  list.bottom = 21;
  list.right = 71;
  list.frame_type = static_cast<int16_t>(g_display.frame_type);
  list.scroll_bars = 1;
  list.lines = lines;
  // The list is drawn in the colours set now, so a new choice shows in it only the next time it
  // opens.
  list.normal_attr = g_display.normal;
  list.highlight_attr = g_display.reverse;
  list.title_attr = g_display.highlight;
  list.bar_attr = g_display.scroll_bars;
  list.title = kListTitles[slot];
  pick_list(kPickDraw, list);
  cursor_normal();
  // Results other than these four just run the list again, with its position kept in `list`.
  for (;;) {
    int result = pick_list(kPickRun, list);
    if (result == kPickExitKey || result == kPickDoubleClick || result == kPickPressOutside ||
        result == kPickNoLines)
      break;
  }
  text_window_close(window);
  // Only Esc as the last key rejects the choice, not the way the list ended. The range test keeps
  // an empty or unset position from reading outside the names.
  if (list.last_key != kKeyEsc && list.current >= 0 && list.current < n) {
    *colour_slot(slot) = kColourNames[list.current].attr;
    // The new value is in g_display by now; this copies all four slots to the record.
    store_colour_set();
    set_default_text_colours(static_cast<uint8_t>(g_display.normal),
                             static_cast<uint8_t>(g_display.reverse));
  }
  // Takes the press that may have ended the list, so that it does not act on the menu shown next.
  take_left_press();
  cursor_hide();
}

}  // namespace kelmor
