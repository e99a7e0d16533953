// The event print; see event_print.h.
#include "calendar/event_print.h"

#include <cstdio>
#include <string_view>

#include "calendar/day_number.h"
#include "calendar/event_record.h"

namespace kelmor {

void lay_out_event_print(PageBuffer& page) {
  const EventRecord& r = g_event_record;
  // Nothing of an earlier print (an address on line 0, 16 or 18) may show on an event page.
  for (int n = 0; n < kEventPrintLines; ++n) blank_page_line(page, n);

  const int month = event_month(r), day = event_day(r), year = event_year(r);
  const DayNumber d = date_to_day_number(month, day, year);
  const int weekday = d == 0 ? -1 : d % 7;
  put_page_field(page, 1, 0, 11, "* EventTime");
  put_page_field(page, 1, 12, 5, event_time(r));
  put_page_field(page, 1, 18, 2, event_clock(r));
  char when[64];
  const int n = std::snprintf(when, sizeof when, "on %3.3s %2.2d %3.3s %4.4d *", weekday_name(weekday),
                              day, month_name(month), year);
  // The formatted field ends with its zero byte, which goes out as a blank.
  put_page_field(page, 1, 21, n + 1, std::string_view(when, static_cast<size_t>(n)));
  for (size_t i = 0; i < kLineCount; ++i)
    put_page_field(page, 2 + static_cast<int>(i), 0, static_cast<int>(kLineWidth), event_line(r, i));
  put_page_field(page, 17, 0, 5, "Note:");
  put_page_field(page, 17, 5, static_cast<int>(kNoteWidth), event_note(r));
}

void print_event() {
  lay_out_event_print(g_page_buffer);
  print_text(kEventPrintBytes, g_page_buffer.bytes());
}

}  // namespace kelmor
