// The program's screens as a terminal shows them. One run goes through the title, the
// main menu, the month view with its paging, its help page and its entry form, the
// address keeper and the setup form, a key at a time. Wherever the terminal backend
// would show the screen, the cells are rendered as it renders them, in 16 colours, in 8
// (the Linux console) and in monochrome, and read back through the test-side terminal:
// every picture must be the one the cells and the cursor ask for. Now and then the
// renderer forgets the screen, as after a resize, and must clear and draw it whole.
#include <gtest/gtest.h>

#include <string>

#include "shell/shell.h"
#include "tests/platform/screen_watch.h"
#include "tests/shell/shell_support.h"
#include "ui/keys.h"

namespace kelmor {
namespace {

class RenderedScreensTest : public ShellTest {
 protected:
  // Each key after a wait, as a person types.
  void press(std::initializer_list<uint16_t> keys) {
    for (uint16_t k : keys) console_.pause().key(k);
  }
  void type(const std::string& text) {
    for (char ch : text) console_.pause().key(static_cast<uint8_t>(ch));
  }
};

TEST_F(RenderedScreensTest, EveryScreenOfARunShowsAsItsCellsAskInEveryColourMode) {
  ScreenWatch watch(console_);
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

  EXPECT_EQ(watch.first_difference(), "");
  for (size_t bytes : watch.bytes()) EXPECT_GT(bytes, 0u);
  // The run reached every screen it meant to.
  EXPECT_GT(watch.shows(), 60);
  for (const char* text : {"Setup menu", "Touch a key", "Main Menu", "FEBRUARY            2026", "Key                Function",
                           "Event on Thu 28 Jan 2027", "Company Name:Acme Anvils", "BACKUP"}) {
    EXPECT_TRUE(watch.shown(text)) << text;
  }
}

}  // namespace
}  // namespace kelmor
