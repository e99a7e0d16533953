// The calendar date and the clock for programs without a console (kelmor-arc), and the
// name of the local time zone. The terminal console takes its date from here too. Only
// this file reads the real clock and the zone settings outside the console backends.
#pragma once

#include <string>

#include "platform/console.h"

namespace kelmor {

// Today in the local time zone.
CalendarDate local_date_now();

// Today for kelmor-arc: KELMOR_TODAY ("YYYY-MM-DD") when it is set to a valid date, so
// that a test or a script can pin the day; otherwise local_date_now().
CalendarDate arc_today();

// The time now in UTC (for DTSTAMP).
struct UtcTime {
  int year = 1970, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
};
UtcTime utc_now();

// The local zone's name as the time zone database knows it ("Europe/Berlin"): TZ when it
// names one (a leading ":" dropped), else /etc/timezone, else where /etc/localtime
// points inside a zoneinfo folder. Empty when none of them tells.
std::string local_time_zone_name();

}  // namespace kelmor
