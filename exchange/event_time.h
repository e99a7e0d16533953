// An event's EventTime and clock as a time of day, both ways. A time the event form
// would not accept (and a blank one) has no time of day: such an event goes out as a
// whole day. Times that come in are written on the 24-hour clock ("HR").
#pragma once

#include <string>
#include <string_view>

#include "calendar/event_record.h"

namespace kelmor {

constexpr int kNoTimeOfDay = -1;

// Minutes after midnight of "hh:mm" with "AM", "PM" or "HR" (12 AM is 00:mm, 12 PM
// 12:mm); kNoTimeOfDay when the form would refuse the pair.
int time_of_day(std::string_view time, std::string_view clock);
int event_time_of_day(const EventRecord& r);

// Writes "hh:mm", a blank and "HR"; kNoTimeOfDay blanks time and clock.
void set_event_time_of_day(EventRecord& r, int minutes);

// The eight bytes from the time to the clock ("hh:mm AM"), as the record holds them.
std::string event_time_bytes(const EventRecord& r);
void set_event_time_bytes(EventRecord& r, std::string_view eight);

}  // namespace kelmor
