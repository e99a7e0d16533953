// About box and BackupReminder; see shell_boxes.h.
#include "shell/shell_boxes.h"

#include "platform/exit.h"
#include "setup/setup_record.h"
#include "shell/shell.h"
#include "ui/input.h"
#include "ui/message_box.h"
#include "ui/screen.h"
#include "ui/settings.h"

namespace kelmor {
namespace {

// Every line of the shell's boxes is 39 characters, so they all start on one column.
std::string centred_39(const std::string& text) {
  std::string s = text.substr(0, 39);
  size_t left = (39 - s.size()) / 2;
  return std::string(left, ' ') + s + std::string(39 - s.size() - left, ' ');
}

}  // namespace

void about_box() {
  cursor_push();
  cursor_hide();
  std::string text = centred_39(std::string("KELMOR(TM) ") + kVersionTag + "(C) 1994-2026") + "\n" +
                     centred_39("Appointment calendar and address keeper") + "\n" +
                     centred_39("Kelmor Software Works") + "\n" +
                     centred_39("All rights reserved.") + "\n" + centred_39("Touch a key..");
  message_box(0x70, text.c_str());
  key_get();
  message_box_close();
  cursor_pop();
}

std::string backup_reminder_text() {
  std::string files = std::string("C") + g_setup.event_name + ".CDB  CADDRESS.ADB  CSETUP.IDB ";
  return std::string("Please make frequent BACKUP of Files:  \n") +
         "Name     Ext  Name     Ext  Name   Ext \n" + files + "\n" + std::string(39, ' ') + "\n" +
         std::string(10, ' ') + "\xF0" + " T h a n k  y o u " + "\xF0" + std::string(9, ' ');
}

void show_backup_reminder() {
  // A box left open by a stop would otherwise come back over the cleared screen on close.
  if (message_box_is_open()) message_box_close();
  fill_rect(0x07, 0, 0, 24, 79);
  cursor_normal();
  message_box(static_cast<uint8_t>(g_display.normal), backup_reminder_text().c_str());
}

void backup_reminder() {
  if (terminal_hung_up()) return;
  show_backup_reminder();
  delay(200);
  message_box_close();
}

}  // namespace kelmor
