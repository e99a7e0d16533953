// Calendar actions that do nothing, for screen tests of the month view and the day
// browser that must not run the forms, the find or the prints behind them.
#pragma once

#include "calendar/calendar_actions.h"

namespace kelmor::testing {

inline int nothing_saved() { return 0; }
inline uint16_t nothing_found() { return 0; }
inline void nothing_printed() {}
inline void name_unchanged(int, const char*, int) {}
inline void batch_unchanged(uint16_t, uint16_t) {}

inline constexpr CalendarActions kNoCalendarActions = {nothing_saved,  nothing_saved,   nothing_saved,
                                                       nothing_found,  nothing_printed, name_unchanged,
                                                       batch_unchanged};

}  // namespace kelmor::testing
