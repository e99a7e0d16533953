// EventTime and clock to minutes and back; see event_time.h.
#include "exchange/event_time.h"

#include <cstring>

#include "calendar/event_entry.h"

namespace kelmor {

namespace {

// The span takes in the blank between the two fields: 5 bytes of time, 1 blank, 2 of clock.
constexpr size_t kTimeBytes = kClockOffset + kClockWidth - kTimeOffset;  // 8

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int time_of_day(std::string_view time, std::string_view clock) {
  if (time.size() != kTimeWidth || clock.size() != kClockWidth) return kNoTimeOfDay;
  if (!is_digit(time[0]) || !is_digit(time[1]) || time[2] != ':' || !is_digit(time[3]) ||
      !is_digit(time[4]))
    return kNoTimeOfDay;
  // The form's own letters: it turns the clock into AM, PM or HR before it checks.
  if (clock != "AM" && clock != "PM" && clock != "HR") return kNoTimeOfDay;
  // A string_view need not end in a zero byte, so the check gets a terminated copy. The second
  // clock letter is enough for it: 'M' means a 12-hour time, 'R' a 24-hour one.
  const char text[kTimeWidth + 1] = {time[0], time[1], time[2], time[3], time[4], '\0'};
  if (!event_time_is_valid(text, clock[1])) return kNoTimeOfDay;
  int hour = (time[0] - '0') * 10 + (time[1] - '0');
  const int minute = (time[3] - '0') * 10 + (time[4] - '0');
  // Only hour 12 breaks the plain rule: 12:30 AM gives 30, 12:30 PM stays 750, and 01:05 PM gives
  // 13 * 60 + 5 = 785.
  if (clock == "AM" && hour == 12) hour = 0;
  if (clock == "PM" && hour != 12) hour += 12;
  return hour * 60 + minute;
}

int event_time_of_day(const EventRecord& r) { return time_of_day(event_time(r), event_clock(r)); }

void set_event_time_of_day(EventRecord& r, int minutes) {
  // kNoTimeOfDay is -1, so it lands here with the other values outside one day.
  if (minutes < 0 || minutes >= 24 * 60) {
    set_event_time(r, "");
    set_event_clock(r, "");
  } else {
    // 785 gives the digits 1, 3, 0 and 5, so "13:05".
    const char text[kTimeWidth + 1] = {static_cast<char>('0' + minutes / 600),
                                       static_cast<char>('0' + minutes / 60 % 10), ':',
                                       static_cast<char>('0' + minutes % 60 / 10),
                                       static_cast<char>('0' + minutes % 10), '\0'};
    set_event_time(r, text);
    set_event_clock(r, "HR");
  }
  r.bytes[kTimeBlankOffset] = ' ';
}

std::string event_time_bytes(const EventRecord& r) {
  return std::string(reinterpret_cast<const char*>(r.bytes + kTimeOffset), kTimeBytes);
}

void set_event_time_bytes(EventRecord& r, std::string_view eight) {
  // Blanks go in first, so a short value leaves no old bytes behind it; a long one is cut at
  // eight.
  std::memset(r.bytes + kTimeOffset, ' ', kTimeBytes);
  std::memcpy(r.bytes + kTimeOffset, eight.data(), eight.size() < kTimeBytes ? eight.size() : kTimeBytes);
}

}  // namespace kelmor
