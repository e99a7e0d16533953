// The frame setup and the effects menu; see frames_effects.h.
#include "setup/frames_effects.h"

#include <cstring>
#include <string>

#include "setup/setup_help.h"
#include "setup/setup_record.h"
#include "ui/input.h"
#include "ui/legend.h"
#include "ui/popup_menu.h"
#include "ui/radio_group.h"
#include "ui/screen.h"
#include "ui/settings.h"

namespace kelmor {

// Draws twelve numbered frame samples and lets a radio group choose among them, with the setup
// window's own frame as the preview. frame_setup works on two copies of the settings: g_display,
// which changes at once, and the setup record, which takes the frame type only on F3. On leaving,
// the display's type is read back from the record, so F3 must store before that point and Esc
// falls back to the old type. frame_effects changes only g_display, and frame_setup copies both
// flags to the record when the menu closes.
const KeyCode kFrameExitKeys[] = {kKeyEnter, kKeyPadEnter, kKeyF1, kKeyF3, kKeyF4, kKeyEsc, 0};

namespace {

constexpr const char* kTitle = "* Select Frame *";
constexpr const char* kLegend =
    "F1=Help  F3=Accept  F4=FrameEffects  Arrow Keys=SelectFrameType  ESC=Return";
constexpr int kLegendRow = 17;
constexpr int kSamples = 12;
// The columns of the radio marks are set by hand, as they do not keep one distance from the
// samples, which start at columns 2, 22, 42 and 62.
constexpr int kOptionCols[4] = {3, 23, 44, 65};

const HelpTopic kFrameHelp[] = {
    {"F1=Help", {"The file you are reading."}},
    {"F3=Accept", {"Make your new frame selection active."}},
    {"F4=FrameEffect",
     {"Allows you to alter the menu special effects.", "i.e., Menu shadowing and growing effects."}},
    {"Arrow keys=select",
     {"Moves the cursor checkmark to each frame type, after",
      "you have made your selection, press enter the select",
      "frame will change to the new frame type."}},
    {"ESC=Return", {"return to previous menu."}},
};

const HelpTopic kEffectsHelp[] = {
    {"Shadow on", {"Adds a shadow effect to the frame."}},
    {"Shadow off", {"remove the shadow effect from the frame."}},
    {"Growing on", {"Draw the menu with a growing effect."}},
    {"Growing off", {"Draw the menu with a popping effect. (original)"}},
    {"Help", {"The file you are reading."}},
    {"Return", {"Return to previous menu."}},
};

// One line of the effects menu as data: choosing it stores value through flag and shows message.
struct EffectItem {
  uint16_t* flag;
  uint16_t value;
  const char* message;
};

Attribute normal() { return static_cast<Attribute>(g_display.normal); }
Attribute highlight() { return static_cast<Attribute>(g_display.highlight); }

// "  Key                    Function" and the like, padded with blanks to 79.
std::string padded_title(const char* title) {
  std::string s = title;
  // resize pads a short title and cuts a long one, so the result is 79 characters either way.
  s.resize(79, ' ');
  return s;
}

void write_legend() { put_centred(highlight(), kLegendRow, 39, kLegend); }

// The Arrow Keys text, between the zones of F4 and ESC, has no zone because it stands for no
// single key.
KeyCode legend_key(int col) {
  static constexpr LegendZone kZones[] = {{1, 9, kKeyF1}, {10, 20, kKeyF3}, {21, 37, kKeyF4}, {66, 77, kKeyEsc}};
  return legend_key_at(kZones, col);
}

void draw_samples() {
  const Attribute attr = screen_init().colour ? 0x17 : 0x70;
  for (int k = 0; k < kSamples; ++k) {
    // Three rows of four samples. Type 6 has k / 4 = 1 and k % 4 = 2, so it starts at row 7,
    // column 42 and ends at row 10, column 57.
    int top = 2 + 5 * (k / 4), left = 2 + 20 * (k % 4);
    fill_rect(attr, top, left, top + 3, left + 15);
    // k is itself the frame type, so the sample and the number written into it always agree.
    draw_frame(attr, k, top, left, top + 3, left + 15);
    put_text(attr, top + 2, left + 2, "     Type");
    // The number starts one column after the word; for types 10 and 11 it ends at left + 13, still
    // inside the right border.
    put_text(attr, top + 2, left + 12, std::to_string(k).c_str());
  }
}

void frame_help() {
  static SetupHelp help;
  static HelpPage page = build_help(help, kFrameHelp, sizeof kFrameHelp / sizeof kFrameHelp[0], false);
  static const std::string title = padded_title("  Key                    Function");
  show_setup_help(page, 19, 1, 23, 79, title.c_str(), 19);
}

void effects_help() {
  static SetupHelp help;
  static HelpPage page =
      build_help(help, kEffectsHelp, sizeof kEffectsHelp / sizeof kEffectsHelp[0], false);
  static const std::string title = padded_title("  Selecting              Function");
  show_setup_help(page, 19, 0, 23, 78, title.c_str(), 19);
}

// Runs `what` with the cursor hidden and the legend row cleared, then writes it again.
void around_legend(void (*what)()) {
  cursor_push();
  cursor_hide();
  // Columns 1 to 77 leave the window's side borders at 0 and 78 standing.
  fill_rect(normal(), kLegendRow, 1, kLegendRow, 77);
  what();
  write_legend();
  cursor_pop();
}

}  // namespace

// Menu choices 1 to 4 index the effects table as choice - 1, so both tables must keep the same
// order.
void frame_effects() {
  static PopupItem items[6] = {
      {2, 5, "Shadow on  ", 'o'}, {3, 5, "Shadow off ", 'f'}, {4, 5, "Growing on ", 'G'},
      {5, 5, "Growing off", 'r'}, {6, 5, "Help       ", 'H'}, {7, 5, "Return     ", 'R'},
  };
  const EffectItem effects[4] = {
      {&g_display.shadow, 1, "* Shadowing  effect on   *"},
      {&g_display.shadow, 0, "* Shadowing effect off * "},
      {&g_display.grow, 1, "* Growing effect on * "},
      {&g_display.grow, 0, "* Growing effect off *"},
  };
  // The menu covers rows 1 to 8 and columns 4 to 17: 8 by 14 cells at two bytes each, 224 in all.
  // A larger menu needs a larger buffer.
  static uint8_t save[8 * 14 * 2];
  PopupMenu menu{1, 4, 8, 17, 6, save, items};
  for (;;) {
    int choice = popup_menu(normal(), static_cast<uint8_t>(g_display.reverse), highlight(), menu);
    if (choice >= 1 && choice <= 4) {
      const EffectItem& e = effects[choice - 1];
      *e.flag = e.value;
      put_centred(normal(), 21, 39, e.message);
      delay(150);
      // As many blanks as the message has characters, centred on the same column, cover it
      // exactly.
      std::string blanks(std::strlen(e.message), ' ');
      put_centred(0x07, 21, 39, blanks.c_str());
    } else if (choice == 5) {
      effects_help();
    } else {
      // Return is choice 6; any other value outside 1 to 5 also ends the menu.
      return;
    }
  }
}

void frame_setup() {
  fill_rect(0x07, 0, 0, 24, 79);
  fill_rect(normal(), 1, 0, 18, 79);
  put_centred(normal(), 1, 40, kTitle);
  write_legend();
  draw_samples();

  RadioOption options[kSamples + 1];
  for (int k = 0; k < kSamples; ++k)
    options[k] = RadioOption{static_cast<int16_t>(2 + 5 * (k / 4) + 2),
                             static_cast<int16_t>(kOptionCols[k % 4]), ""};
  // An empty option ends the array, hence its thirteenth place.
  options[kSamples] = RadioOption{};
  RadioGroup group;
  radio_group(kRadioDefaults, options, group);
  group.attr = normal();
  group.exit_keys = kFrameExitKeys;
  // Type 12 is not offered; a record holding it starts on type 0.
  group.chosen = static_cast<int16_t>(g_display.frame_type < kSamples ? g_display.frame_type : 0);

  SetupRecord& r = g_setup.record;
  for (;;) {
    // Each round redraws the outer frame in the current type, so after Enter the window shows the
    // new choice. The title shares row 1 with the frame and must be written after it.
    draw_frame(normal(), g_display.frame_type, 1, 0, 18, 78);
    put_centred(normal(), 1, 40, kTitle);
    delay(100);
    g_display.frame_type = static_cast<uint16_t>(group.chosen);
    group.last_key = 0;
    radio_group(kRadioReset, options, group);
    radio_group(kRadioDraw, options, group);
    for (;;) {
      int result = radio_group(kRadioRun, options, group);
      if (result == kRadioExitKey) break;
      if (result == kRadioPressOutside) {
        // A press off the legend row, or between the zones, gives 0 and the group simply runs on.
        KeyCode key = g_mouse.left_press_row == kLegendRow ? legend_key(g_mouse.left_press_col) : KeyCode{};
        // Forgotten in every case: the group hands a held press back at once.
        take_left_press();
        if (key != 0) {
          group.last_key = key;
          break;
        }
      }
    }
    // Enter has no branch of its own: it falls through to the assignment below, and the next round
    // draws the frame in the chosen type.
    const KeyCode key = group.last_key;
    if (key == kKeyF1) {
      around_legend(frame_help);
      group.last_key = 0;
    } else if (key == kKeyF4) {
      around_legend(frame_effects);
      // The menu has changed only the display flags, so both are copied whether or not they
      // changed. Leaving with Esc later does not undo them.
      r.shadow.set(g_display.shadow);
      r.grow.set(g_display.grow);
      group.last_key = 0;
    } else if (key == kKeyF3) {
      r.frame_type.set(static_cast<uint16_t>(group.chosen));
    }
    g_display.frame_type = static_cast<uint16_t>(group.chosen);
    if (key == kKeyEsc || key == kKeyF3) break;
  }
  // With 2 in the record and 5 chosen, F3 has stored 5 and the display keeps it, while Esc brings
  // back 2.
  g_display.frame_type = r.frame_type.get();
}

}  // namespace kelmor
