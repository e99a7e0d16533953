// The schedules of a 5000-event file as years of use leave it (bench/calendar_bench.cpp):
// events spread over 1994..2024, most of them once, the recurring ones running for one
// to five years. With `all_active` every event runs through the month of `month_first`
// and on to 2066. Starts and ends only, so they can go into memory or into headers.
#pragma once

#include <cstdint>
#include <vector>

#include "calendar/day_number.h"
#include "storage/archive_header.h"

namespace kelmor {

constexpr uint32_t kMixedEvents = 5000;
std::vector<Schedule> mixed_schedules(bool all_active, DayNumber month_first);

}  // namespace kelmor
