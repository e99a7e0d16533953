// Scaffolding for the control tests (text field, form, scroll list, prompts): a
// fresh headless console with the mouse installed, fresh toolkit colours, and a way
// to run a modal loop until its script is used up.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless_console.h"
#include "tests/ui/screen_fixture.h"
#include "ui/input.h"
#include "ui/settings.h"
#include "ui/text_field.h"

namespace kelmor::testing {

class ControlTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    g_toolkit_colours = ToolkitColours{};
    g_display = DisplaySettings{};
    mouse_init(false);
  }
  void TearDown() override {
    g_toolkit_colours = ToolkitColours{};
    ScreenTest::TearDown();
  }

  // Runs `body`; false when it was still waiting for input when the script ran out.
  template <typename Body>
  bool finishes(Body body) {
    try {
      body();
      return true;
    } catch (const ScriptExhausted&) {
      return false;
    }
  }

  // A left press at (col, row) without its release.
  void press(int col, int row) { con.mouse(kMouseLeftPress, col, row); }
  void release(int col, int row) { con.mouse(kMouseLeftRelease, col, row); }
  void move_to(int col, int row) { con.mouse(kMouseMoved, col, row); }
};

// One letter per colour role for attribute maps.
inline const std::vector<std::pair<uint8_t, char>> kRoles = {
    {0x07, '.'}, {0x70, 'F'}, {0x1F, 'N'}, {0x71, 'R'}, {0x4B, 'H'}, {0x31, 'S'}, {0x4E, 'M'}};

}  // namespace kelmor::testing
