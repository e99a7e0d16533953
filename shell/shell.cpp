// Start-up, title screen and main menu; see shell.h.
#include "shell/shell.h"

#include "platform/exit.h"
#include "setup/setup_form.h"
#include "setup/setup_record.h"
#include "address/address_book.h"
#include "address/address_form.h"
#include "calendar/month_view.h"
#include "print/printing.h"
#include "shell/shell_boxes.h"
#include "storage/client_array.h"
#include "storage/storage_state.h"
#include "ui/input.h"
#include "ui/screen.h"
#include "ui/settings.h"

namespace kelmor {
namespace {

Attribute normal() { return static_cast<Attribute>(g_display.normal); }
Attribute highlight() { return static_cast<Attribute>(g_display.highlight); }
Attribute reverse() { return static_cast<Attribute>(g_display.reverse); }

void clear_screen() { fill_rect(0x07, 0, 0, 24, 79); }

// Seven banner lines at column 11, rows 4 to 10 of the title window.
constexpr const char* kBanner[7] = {
    "KELMOR(TM)",
    "Appointment calendar and address keeper for the text screen",
    "(C) 1994-2026  All rights reserved.",
    "Kelmor Software Works",
    "12 Harbour Lane, Tidewick",
    "Phone 555-0142   Fax 555-0143",
    "Support: support@kelmor.example",
};

enum MenuChoice { kCalendar = 1, kSetup, kAddressKeeper, kAbout, kExitToDos };

[[noreturn]] void leave_program() {
  clear_screen();
  cursor_normal();
  program_exit(0);
}

void calendar_screen() { month_view(); }
void address_screen() { address_keeper(); }

}  // namespace

const ShellScreens kProgramScreens = {calendar_screen, setup_form, address_screen, setup_form};


const MenuItem kMainMenu[5] = {
    {6, 31, "Calendar        "},
    {7, 31, "Setup           "},
    {8, 31, "Address keeper  "},
    {9, 31, "About KELMOR    "},
    {10, 31, "Exit to DOS     "},
};

void start_up(void (*first_run_form)()) {
  add_exit_handler(backup_reminder);
  cursor_hide();
  g_storage.new_archive = 0;
  g_storage.engine_busy = 0;
  g_client_array.count = 0;
  g_storage.body_size = 1848;
  clear_screen();
  // The start-up set always comes first: a setup file that exists but cannot be
  // loaded must not leave the colours unset (attribute 00h everywhere).
  set_start_colours();
  mouse_init(true);
  load_setup(first_run_form);
  clear_screen();
}

void show_title_screen() {
  FrameType frame = g_display.frame_type;
  draw_window(normal(), frame, 3, 9, 22, 70, g_display.grow != 0, g_display.shadow != 0);
  for (int i = 0; i < 7; ++i) put_text(normal(), 4 + i, 11, kBanner[i]);
  draw_divider(normal(), frame, 11, 9, 11, 70);
  for (int i = 0; i < kSummaryLines; ++i) put_text(normal(), 12 + i, 11, g_setup.summary.lines[i]);
  put_centred(highlight(), 21, 40, "...Touch a key...");
  key_get();
}

void draw_main_menu() {
  g_storage.body_size = 1848;
  clear_screen();
  cursor_hide();
  draw_window(normal(), g_display.frame_type, 2, 19, 15, 60, g_display.grow != 0,
              g_display.shadow != 0);
  put_text(normal(), 3, 22, g_setup.header_company);
  put_text(normal(), 4, 22, g_setup.header_owner);
  put_centred(normal(), 2, 40, "* Main Menu *");
  put_centred(highlight(), 13, 40, "Use the Mouse or \x12 Arrow key to");
  put_centred(highlight(), 14, 40, "Highlight your choice then press enter");
}

void main_menu_loop(const ShellScreens& screens) {
  for (;;) {
    draw_main_menu();
    int choice = bar_menu(normal(), reverse(), 5, 16, 1, kMainMenu);
    switch (choice) {
      case kCalendar:
        g_storage.relist_flag = 1;
        screens.month_view();
        break;
      case kSetup:
        screens.setup_form();
        load_setup(screens.first_run_setup_form);
        copy_header_lines();
        g_storage.relist_flag = 1;
        break;
      case kAddressKeeper:
        enter_address_book();
        screens.address_keeper();
        leave_address_book();
        break;
      case kAbout:
        about_box();
        break;
      case kExitToDos:
      default:  // Esc
        leave_program();
    }
  }
}

void run_kelmor(const ShellScreens& screens) {
  start_up(screens.first_run_setup_form);
  show_title_screen();
  copy_header_lines();
  // The event text area starts as 60 blank lines with CR LF: a print leaves there what
  // it does not overwrite, so a run must not start with an earlier run's text.
  g_page_buffer = PageBuffer{};
  main_menu_loop(screens);
}

}  // namespace kelmor
