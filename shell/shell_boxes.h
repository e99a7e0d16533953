// The shell's two message-box screens: the about box of the main menu and the
// BackupReminder that the exit handlers show last on every way out.
#pragma once

#include <string>

namespace kelmor {

void about_box();
// The reminder's five lines; the event file's seven characters fill "C???????.CDB".
std::string backup_reminder_text();
// Clears the screen and shows the reminder box (no pause, box left open).
void show_backup_reminder();
// The exit handler: shows the reminder for two seconds and closes it. Skipped once
// the terminal has hung up, since nobody could see it.
void backup_reminder();

}  // namespace kelmor
