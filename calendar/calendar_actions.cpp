// The real calendar actions; see calendar_actions.h.
#include "calendar/calendar_actions.h"

#include "calendar/event_entry.h"
#include "calendar/event_print.h"
#include "calendar/find.h"
#include "print/printing.h"

namespace kelmor {

// Filled by position, so the order must follow CalendarActions; the first three entries share a
// signature, and swapping them would still compile.
const CalendarActions kCalendarActions = {add_event,      change_event, save_rescheduled_event,
                                          find_in_events, print_event,  set_print_file_name,
                                          set_print_batch};

}  // namespace kelmor
