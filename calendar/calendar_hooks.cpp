// Defaults of the calendar hooks; see calendar_hooks.h.
#include "calendar/calendar_hooks.h"

namespace kelmor {
namespace {

// 0 is also what the real saves answer for an event that was saved, so a caller goes on without an
// error.
int nothing_saved() { return 0; }
uint16_t nothing_found() { return 0; }
void nothing_printed() {}
void name_unchanged(int, const char*, int) {}
void batch_unchanged(uint16_t, uint16_t) {}

constexpr CalendarHooks kDefaultHooks = {nothing_saved,   nothing_saved,  nothing_saved,
                                         nothing_found,   nothing_printed, name_unchanged,
                                         batch_unchanged};

}  // namespace

CalendarHooks g_calendar_hooks = kDefaultHooks;

// Copies the whole table back, so hooks that were replaced one by one are undone together.
void reset_calendar_hooks() { g_calendar_hooks = kDefaultHooks; }

}  // namespace kelmor
