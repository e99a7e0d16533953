// The spine of KELMOR: start-up in its fixed order, the title screen, the main menu
// loop and the way out. The screens behind the menu come in a ShellScreens, the real
// ones unless a test of the menu or the start-up passes stand-ins.
#pragma once

#include "shell/bar_menu.h"

namespace kelmor {

constexpr const char* kVersionTag = "V1.5S ";

// The screens the main menu starts, and the setup form that a first run opens.
struct ShellScreens {
  void (*month_view)();
  void (*setup_form)();
  void (*address_keeper)();  // between enter_address_book and leave_address_book
  void (*first_run_setup_form)();
};
// The real ones.
extern const ShellScreens kProgramScreens;

extern const MenuItem kMainMenu[5];

// Start-up, title screen and main menu; ends only by throwing ExitRequest. `screens`
// must outlive the call.
[[noreturn]] void run_kelmor(const ShellScreens& screens = kProgramScreens);

// Steps 1 to 8: handlers, colours, mouse, setup load (a first run opens `first_run_form`).
void start_up(void (*first_run_form)() = kProgramScreens.first_run_setup_form);
void show_title_screen();  // draws it and waits for a key
void draw_main_menu();     // the window, header lines and notes, without the items
[[noreturn]] void main_menu_loop(const ShellScreens& screens);

}  // namespace kelmor
