// Events in from iCalendar, through libical: every incoming event is expanded over the
// days KELMOR can show (1980 to 2066) and becomes a KELMOR rule only where KELMOR's own
// expansion gives exactly the same days; otherwise up to five days become Multi interval
// days, a weekly rule on several weekdays one event per weekday, and anything else is
// refused with its reason. Times in a zone or in UTC come to the local zone, whose name
// the caller passes (nothing here reads the environment or the clock).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "calendar/event_record.h"
#include "exchange/import_item.h"
#include "storage/archive_header.h"

namespace kelmor {

struct ImportOptions {
  bool strict = false;      // refuse text that does not fit instead of wrapping and cutting
  std::string time_zone;    // the local zone, e.g. "Europe/Berlin"; empty = UTC
};

struct ImportedEvent {
  EventRecord record;  // the template's bytes with the mapped fields written over them
  Schedule schedule;
};

struct EventImportItem {
  ImportItemInfo info;
  std::vector<ImportedEvent> events;  // empty when refused; several for a split weekly rule
};

struct EventImport {
  std::string error;  // the input as a whole could not be read; then there are no items
  std::vector<EventImportItem> items;
};

// `text` is one .ics file with any number of VEVENTs (a VEVENT with RECURRENCE-ID
// belongs to the item of its UID, the VEVENTs of one X-KELMOR-SERIES are one item).
// Account digits are the template's, or the KELMOR UID's number; the command sets the
// number it finally gives.
EventImport import_events(std::string_view text, const EventRecord& templ, const ImportOptions& options);

}  // namespace kelmor
