// What the month view and the day browser hand on to the event entry, the find and the
// printing. The screens take the real ones unless a screen test passes stand-ins, so
// that a month view can be tested without running every form behind it.
#pragma once

#include <cstdint>

namespace kelmor {

struct CalendarActions {
  // The event entry form on the shared event record (template or read event, date set).
  // Results as save_event: 0 saved or menu cancelled, non-zero when a dialog cancelled.
  int (*add_event)();
  int (*change_event)();
  // Saves the shared event record under the shared member name with its new date,
  // without the form or the Frequency menu.
  int (*save_rescheduled_event)();
  // F4 of the month view: 1 when the user left with a found event, which is then in the
  // shared event record with its date fields set; 0 otherwise.
  uint16_t (*find_in_events)();
  // Lays out and prints the event in the shared event record.
  void (*print_event)();
  // Overwrites `count` characters of the print file name from `offset`.
  void (*set_print_file_name)(int offset, const char* text, int count);
  // The two batch switches of the print: fixed name and reuse destination.
  void (*set_print_batch)(uint16_t fixed_name, uint16_t reuse_destination);
};

// The real ones.
extern const CalendarActions kCalendarActions;

}  // namespace kelmor
