// Test scaffolding for the screen and input toolkit: a fixture that gives each test a
// fresh headless console and fresh toolkit state, and a console that forwards to a
// headless one while recording pointer visibility changes and the screen at each sleep.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/exit.h"
#include "platform/headless_console.h"
#include "ui/input.h"
#include "ui/screen.h"
#include "ui/ui_state.h"

namespace kelmor::testing {

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_toolkit();
    set_console(&con);
  }
  void TearDown() override {
    set_console(nullptr);
    reset_toolkit();
  }
  static void reset_toolkit() { reset_ui_state(); }
  // Fills the whole screen with a recognisable pattern of letters in attribute 07h.
  void fill_pattern() {
    for (int i = 0; i < kScreenCells; ++i)
      con.cells()[i] = Cell{static_cast<uint8_t>('a' + i % 26), 0x07};
  }
  std::vector<Cell> cells_copy() const {
    std::vector<Cell> out;
    for (int r = 0; r < kScreenRows; ++r)
      for (int c = 0; c < kScreenCols; ++c) out.push_back(con.at(r, c));
    return out;
  }
  // Moves the virtual clock forward to the first hundredth of timer tick `tick`.
  void clock_to_tick(uint32_t tick) {
    uint64_t at = (static_cast<uint64_t>(tick) * 1000 + 181) / 182;
    if (at > con.now()) con.sleep(static_cast<uint32_t>(at - con.now()));
  }

  HeadlessConsole con;
};

// Forwards everything to a HeadlessConsole; records each mouse_show call and a text
// snapshot of the whole screen whenever the program sleeps (wait_tick, delay) and
// the screen changed since the last one.
class RecordingConsole final : public ForwardingConsole {
 public:
  explicit RecordingConsole(HeadlessConsole& inner) : ForwardingConsole(inner) {}

  std::vector<bool> pointer_calls;
  std::vector<std::string> sleep_snapshots;

  void sleep(uint32_t hundredths) override {
    std::string now = inner_.screen_text();
    if (sleep_snapshots.empty() || sleep_snapshots.back() != now) sleep_snapshots.push_back(now);
    inner_.sleep(hundredths);
  }
  void mouse_show(bool visible) override {
    pointer_calls.push_back(visible);
    inner_.mouse_show(visible);
  }
  void mouse_move(int x, int y) override {
    moved_to.push_back({x, y});
    inner_.mouse_move(x, y);
  }

  std::vector<std::pair<int, int>> moved_to;
};

}  // namespace kelmor::testing
