// The event entry form (17 fields over the shared event record) and the saves that
// follow it: add_event, change_event, save_event and save_rescheduled_event. The callers
// prepare the shared event record, the member name and, for a change, the change line;
// the saves ask for the rule through the repetition dialogs and write the member with
// the archive engine. Nothing here reloads the month: the callers do.
#pragma once

#include <cstdint>

namespace kelmor {

// Results besides the dialog results of repetition_dialogs.h (0 saved or menu
// cancelled, 10 a dialog cancelled).
constexpr int kEventRefused = 1002;  // no account number left: nothing was added
// The write failed (a full disk, a read-only file): the message was shown, nothing was
// written. add_event and change_event then run the form again with what was typed.
constexpr int kEventNotWritten = 1003;
// Another copy of KELMOR changed or deleted the event since it was read: the message was
// shown, nothing was written; the caller reloads the month.
constexpr int kEventChangedElsewhere = 1004;

// Shown on the form's message row when kEventChangedElsewhere is the result.
extern const char kChangedElsewhereText[];

struct EventEntryState {
  // Set by a dialog left with F3 or Esc; a set flag stops the save.
  uint16_t cancel = 0;
  // Set by the caller of a save that makes a new event (add, clone): the event then gets
  // its account number from the engine, under the file's lock; the shared member name
  // receives it. Cleared after every save.
  bool new_event = false;
};

// One instance; tests assign EventEntryState{}.
extern EventEntryState g_event_entry;

// The shared event record holds the template member with the date fields of the month
// view's current day. Refuses (kEventRefused, after the 1002/1001 texts) when the file
// can give out no new account number. Result as save_event otherwise.
int add_event();
// The shared event record holds the event with its date fields set to the day being
// changed; the member name holds its own account; format_event_display has built the
// change line (g_event_display.change_line), which is shown beside the time.
int change_event();
// Frequency menu, the rule's dialog, then the add command. 0 when the menu was
// cancelled or the event was saved; the dialog result (10) when a dialog was cancelled
// and nothing was saved; kEventNotWritten or kEventChangedElsewhere after their
// messages; kEventRefused when no account number was left. Any other failed write ends
// the program with exit code 23.
int save_event();
// As save_event, with the rule taken from the record's frequency character.
int save_rescheduled_event();

// Puts the form's and the saves' state back as at the program's start.
void reset_event_entry();

// The time check of the form, by the clock's second letter, on the time's characters
// h1 h2 : m1 m2: "M" (AM, PM) wants hours 01-12 and passes the 24-hour test too; "R"
// (HR) wants 00-23 and m1 0-5; any other letter passes.
bool event_time_is_valid(const char* time, char clock_letter);

}  // namespace kelmor
