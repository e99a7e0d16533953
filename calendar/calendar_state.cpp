// reset_calendar_state; see calendar_state.h.
#include "calendar/calendar_state.h"

#include "calendar/day_browser.h"
#include "calendar/event_entry.h"
#include "calendar/event_record.h"
#include "calendar/event_store.h"
#include "calendar/find.h"
#include "calendar/month_expansion.h"
#include "calendar/month_view.h"
#include "calendar/repetition_dialogs.h"
#include "find/search_pattern.h"
#include "print/printing.h"
#include "storage/storage_state.h"

namespace kelmor {

// Starts with the storage, printing and find layers below, then resets the calendar's own state on
// top of them.
void reset_calendar_state() {
  reset_storage_state();
  reset_print_state();
  reset_find_state();
  // These four are assigned fresh values here; the modules that keep private state are reset
  // through their own functions further down.
  g_event_record = EventRecord{};
  g_event_source = EventSource{};
  g_expansion = ExpansionState{};
  g_month_view = MonthViewState{};
  reset_event_entry();
  reset_day_browser();
  reset_event_find();
  reset_repetition_dialogs();
}

}  // namespace kelmor
