// The program's screens as a terminal shows them. One run goes through the title, the
// main menu, the month view with its paging, its help page and its entry form, the
// address keeper and the setup form, a key at a time. Wherever the terminal backend
// would show the screen, the cells are rendered as it renders them, in 16 colours, in 8
// (the Linux console) and in monochrome, and read back through the test-side terminal:
// every picture must be the one the cells and the cursor ask for. Now and then the
// renderer forgets the screen, as after a resize, and must clear and draw it whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "address/address_find.h"
#include "address/address_form.h"
#include "address/address_hooks.h"
#include "address/address_print.h"
#include "calendar/calendar_hooks.h"
#include "calendar/event_entry.h"
#include "calendar/find.h"
#include "calendar/month_view.h"
#include "calendar/printing.h"
#include "platform/screen_renderer.h"
#include "setup/setup_form.h"
#include "setup/setup_record.h"
#include "shell/shell.h"
#include "tests/platform/terminal_interpreter.h"
#include "tests/shell/shell_support.h"
#include "ui/keys.h"

namespace kelmor {
namespace {

struct Lane {
  explicit Lane(RenderStyle s) : style(s), renderer(s) {}
  RenderStyle style;
  ScreenRenderer renderer;
  TerminalScreen terminal;
  size_t bytes = 0;
};

class RenderedScreensTest : public ShellTest {
 protected:
  // The screens themselves, as the program wires them, in place of the stand-ins.
  void SetUp() override {
    ShellTest::SetUp();
    g_shell_hooks = {month_view, setup_form, address_keeper};
    g_setup_hooks.setup_form = setup_form;
    install_event_entry_hooks();
    install_find_hooks();
    install_print_hooks();
    install_address_find_hooks();
    install_address_print_hooks();
  }
  void TearDown() override {
    reset_calendar_hooks();
    reset_address_hooks();
    ShellTest::TearDown();
  }

  void show() {
    ++shows_;
    int row, col;
    console_.cursor(row, col);
    const CursorView cursor{row, col, console_.cursor_shape()};
    for (Lane& lane : lanes_) {
      if (shows_ % 17 == 0) lane.renderer.invalidate();
      std::string out;
      lane.renderer.render(console_.cells(), cursor, out);
      lane.bytes += out.size();
      lane.terminal.feed(out);
      const std::string difference =
          screen_difference(lane.terminal, expected_screen(console_.cells(), cursor, lane.style));
      if (!difference.empty() && first_difference_.empty()) {
        first_difference_ = std::to_string(lane.style.colours) + " colours, show " + std::to_string(shows_) +
                            ": " + difference + "\n" + console_.screen_text();
      }
    }
    const std::string text = console_.screen_text();
    if (screens_.empty() || screens_.back() != text) screens_.push_back(text);
  }

  // Whether some shown screen holds `text`.
  bool shown(const std::string& text) const {
    for (const std::string& s : screens_)
      if (s.find(text) != std::string::npos) return true;
    return false;
  }

  // Each key after a wait, as a person types.
  void press(std::initializer_list<uint16_t> keys) {
    for (uint16_t k : keys) console_.pause().key(k);
  }
  void type(const std::string& text) {
    for (char ch : text) console_.pause().key(static_cast<uint8_t>(ch));
  }

  std::vector<Lane> lanes_{Lane({16, false}), Lane({8, true}), Lane({0, false})};
  int shows_ = 0;
  std::string first_difference_;
  std::vector<std::string> screens_;
};

TEST_F(RenderedScreensTest, EveryScreenOfARunShowsAsItsCellsAskInEveryColourMode) {
  console_.set_show_observer([this] { show(); });
  press({kKeyEsc});                                          // the first run's setup form
  press({kKeyEnter, kKeyDown, kKeyUp, kKeyEnter});           // title, menu, month view
  press({kKeyPgDn, kKeyPgDn, kKeyRight, kKeyDown, kKeyLeft, kKeyPgUp, kKeyPadPlus});
  press({kKeyF1, kKeyPgDn, kKeyEsc});                        // its help page
  press({kKeyF6, kKeyEnter, kKeyEnter});                     // the entry form
  type("Dentist at noon");
  press({kKeyF3, 'c', kKeyF3});                              // leave without saving, menu
  press({kKeyDown, kKeyDown, kKeyEnter});                    // the address keeper
  type("Acme Anvils");
  press({kKeyTab});
  type("Wile E.");
  press({kKeyF3, kKeyDown, kKeyEnter, kKeyTab, kKeyF3});     // the setup form
  press({kKeyEsc});                                          // the reminder on the way out
  console_.pause();
  run_headless(console_, [] { run_kelmor(); });

  EXPECT_EQ(first_difference_, "");
  for (const Lane& lane : lanes_) EXPECT_GT(lane.bytes, 0u);
  // The run reached every screen it meant to.
  EXPECT_GT(shows_, 60);
  for (const char* text : {"Setup menu", "Touch a key", "Main Menu", "FEBRUARY            2026", "Key                Function",
                           "Event on Thu 28 Jan 2027", "Company Name:Acme Anvils", "BACKUP"}) {
    EXPECT_TRUE(shown(text)) << text;
  }
}

}  // namespace
}  // namespace kelmor
