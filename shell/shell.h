// The spine of KELMOR: start-up in its fixed order, the title screen, the main menu
// loop and the way out. The screens behind the menu are reached through ShellHooks
// until they exist, so the menu can run (and be tested) on its own.
#pragma once

#include "shell/bar_menu.h"

namespace kelmor {

constexpr const char* kVersionTag = "V1.5S ";

// The screens the main menu starts. Each defaults to a function that returns at once.
struct ShellHooks {
  void (*month_view)();
  void (*setup_form)();
  void (*address_keeper)();
};
extern ShellHooks g_shell_hooks;
// Puts every hook back to its default.
void reset_shell_hooks();

extern const MenuItem kMainMenu[5];

// Start-up, title screen and main menu; ends only by throwing ExitRequest.
[[noreturn]] void run_kelmor();

void start_up();           // steps 1 to 8: handlers, colours, mouse, setup load
void show_title_screen();  // draws it and waits for a key
void draw_main_menu();     // the window, header lines and notes, without the items
[[noreturn]] void main_menu_loop();

}  // namespace kelmor
