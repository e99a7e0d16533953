// Events out as iCalendar (RFC 5545): one VEVENT per live event (one per day for Multi
// interval days, unless RDATE is asked for), floating local times, the rule as an RRULE
// that calcurse, khal, dateutil and recurring-ical-events expand to KELMOR's own days,
// and the exact KELMOR fields in X-KELMOR-RULE and X-KELMOR-TIME so that an event comes
// back unchanged. The text is built here; nothing is written to a file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/event_record.h"
#include "storage/archive_header.h"

namespace kelmor {

constexpr std::string_view kProductId = "-//KELMOR//kelmor-arc//EN";

struct ExportEvent {
  uint32_t account = 0;
  Schedule schedule;
  EventRecord record;
  // The UID to write instead of KELMOR's own (an item that came in with a foreign UID
  // and goes back to the same vdir); empty for KELMOR's.
  std::string uid;
};

struct ExportOptions {
  bool rdate = false;  // Multi interval days as one VEVENT with RDATE
};

// One VEVENT's text (from BEGIN:VEVENT to END:VEVENT, CRLF, folded) and its UID. A
// Multi interval event written one VEVENT per day gives one item per day.
struct ExportedEvent {
  uint32_t account = 0;
  std::string uid;
  std::string file_name;  // for a vdir: the UID + ".ics"
  std::string vevent;
};

struct LeftOutEvent {
  uint32_t account = 0;
  std::string reason;
};

struct EventExport {
  std::vector<ExportedEvent> items;
  std::vector<LeftOutEvent> left_out;
};

// `archive_name` gives the UIDs ("CEVENT01.CDB" -> "KELMOR-CEVENT01-00012"); `dtstamp`
// is the DTSTAMP value, "YYYYMMDDTHHMMSSZ", made by the caller from the clock.
EventExport export_events(const std::vector<ExportEvent>& events, std::string_view archive_name,
                          std::string_view dtstamp, const ExportOptions& options);

// The whole VCALENDAR around some VEVENTs: every item of an export for stdout, or one
// for a vdir file.
std::string calendar_text(const std::vector<const ExportedEvent*>& items);
std::string calendar_text(const EventExport& exported);

// "C00012 left out: an interval of 0 days", one line for stderr.
std::string left_out_line(const LeftOutEvent& e);

// "YYYYMMDDTHHMMSSZ" from UTC parts.
std::string format_dtstamp(int year, int month, int day, int hour, int minute, int second);

}  // namespace kelmor
