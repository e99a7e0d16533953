// The iCalendar writer; see ical_export.h. Written by hand rather than through libical
// so that the folding (75 octets, never inside a UTF-8 sequence), the property order and
// the floating UNTIL are exactly what the other programs were measured with.
#include "exchange/ical_export.h"

#include <cstdio>

#include "exchange/event_rules.h"
#include "exchange/event_time.h"
#include "exchange/kelmor_properties.h"
#include "exchange/kelmor_uid.h"
#include "exchange/text_values.h"

namespace kelmor {

namespace {

// "YYYYMMDD", or "YYYYMMDDTHHMM00" (floating) when the event has a time of day.
std::string ical_time(DayNumber d, int minutes) {
  // The result has neither a Z nor a zone, which is what makes it floating: day and 785 minutes
  // end in "T130500". Seconds are written as 00, since a record's time has none.
  std::string text = format_day(d);
  if (minutes != kNoTimeOfDay) {
    char hm[16];
    std::snprintf(hm, sizeof hm, "T%02d%02d00", minutes / 60 % 24, minutes % 60);
    text += hm;
  }
  return text;
}

// DTSTART is a DATE-TIME by default in iCalendar, so a whole day has to name its type.
std::string dtstart_line(DayNumber d, int minutes) {
  return std::string(minutes == kNoTimeOfDay ? "DTSTART;VALUE=DATE:" : "DTSTART:") + ical_time(d, minutes);
}

// What every VEVENT of one event shares: its text and its X-KELMOR properties.
struct EventText {
  std::vector<std::string> lines;  // the content lines after DTSTART and the rule
};

// SUMMARY is the first line that is not blank, without its leading blanks. DESCRIPTION still holds
// that line as it stands, because the import compares the two and then takes the text from
// DESCRIPTION alone, indentation included.
EventText event_text(const ExportEvent& e) {
  EventText t;
  const EventRecord& r = e.record;
  std::vector<std::string> description;
  std::string summary;
  for (size_t n = 0; n < kLineCount; ++n) {
    std::string line = record_text_to_utf8(trim_right(event_line(r, n)));
    if (summary.empty()) {
      const size_t lead = line.find_first_not_of(' ');
      if (lead != std::string::npos) summary = line.substr(lead);
    }
    // Blank lines between others are kept, so that the later lines come back in their own places;
    // only those at the end are dropped.
    description.push_back(std::move(line));
  }
  while (!description.empty() && description.back().empty()) description.pop_back();
  if (!summary.empty()) t.lines.push_back("SUMMARY:" + escape_text_value(summary));
  if (!description.empty()) {
    t.lines.push_back("DESCRIPTION:" + escape_text_value(join_texts(description, "\n")));
  }
  const std::string note = record_text_to_utf8(trim_right(event_note(r)));
  if (!note.empty()) t.lines.push_back("COMMENT:" + escape_text_value(note));
  KelmorRule rule;
  // The date fields are copied from the record and not worked out from the schedule, so values
  // that differ from it also survive the round trip.
  rule.schedule = e.schedule;
  rule.frequency_char = event_frequency_char(r);
  rule.date_fields[0] = event_day(r);
  rule.date_fields[1] = event_weekday(r);
  rule.date_fields[2] = event_month(r);
  rule.date_fields[3] = event_year(r);
  rule.added = event_added_flag(r);
  t.lines.push_back(std::string(kRuleProperty) + ":" + format_kelmor_rule(rule));
  // The raw bytes go out even when they make no valid time of day. DTSTART cannot carry such a
  // time, so this property is the one place it is kept.
  t.lines.push_back(std::string(kTimeProperty) + ":" + escape_text_value(record_text_to_utf8(event_time_bytes(r))));
  return t;
}

// `head` holds the DTSTART and recurrence lines of this one VEVENT, while `text` is shared by all
// VEVENTs of the event. An empty `series` means that the item stands alone and gets no series
// property.
ExportedEvent vevent(uint32_t account, const std::string& uid, std::string_view dtstamp,
                     const std::vector<std::string>& head, const EventText& text,
                     const std::string& series) {
  ExportedEvent out;
  out.account = account;
  out.uid = uid;
  out.file_name = vdir_file_name(uid, ".ics");
  std::string& v = out.vevent;
  append_folded_line(v, "BEGIN:VEVENT");
  append_folded_line(v, "UID:" + escape_text_value(uid));
  append_folded_line(v, "DTSTAMP:" + std::string(dtstamp));
  for (const std::string& line : head) append_folded_line(v, line);
  for (const std::string& line : text.lines) append_folded_line(v, line);
  if (!series.empty()) append_folded_line(v, std::string(kSeriesProperty) + ":" + series);
  append_folded_line(v, "END:VEVENT");
  return out;
}

void export_one(const ExportEvent& e, const std::string& stem, std::string_view dtstamp,
                const ExportOptions& options, EventExport& out) {
  // This comes before the recurrence is worked out: a schedule without an occurrence has dtstart
  // 0, which must not reach a DTSTART line.
  const std::string reason = no_occurrence_reason(e.schedule);
  if (!reason.empty()) {
    out.left_out.push_back({e.account, reason});
    return;
  }
  const IcalRecurrence rec = ical_recurrence(e.schedule);
  const int minutes = event_time_of_day(e.record);
  const std::string uid = e.uid.empty() ? kelmor_uid(stem, e.account) : e.uid;
  const EventText text = event_text(e);
  std::vector<std::string> head = {dtstart_line(rec.dtstart, minutes)};
  // UNTIL is made with the same minutes as DTSTART, so both are dates or both are floating times;
  // iCalendar asks for the same value type in the two.
  if (!rec.rrule.empty()) head.push_back("RRULE:" + rec.rrule + ";UNTIL=" + ical_time(rec.until, minutes));
  // One VEVENT is enough for each frequency but Multi interval days, and for that one too when
  // RDATE is asked for. Only Multi interval days fill extra_days, so the other frequencies pass
  // the inner block by.
  if (e.schedule.frequency != kMultiInterval || options.rdate) {
    if (!rec.extra_days.empty()) {
      std::vector<std::string> days;
      for (DayNumber d : rec.extra_days) days.push_back(ical_time(d, minutes));
      head.push_back(std::string(minutes == kNoTimeOfDay ? "RDATE;VALUE=DATE:" : "RDATE:") + join_texts(days, ","));
    }
    out.items.push_back(vevent(e.account, uid, dtstamp, head, text, ""));
    return;
  }
  // Multi interval days, one VEVENT per day: calcurse drops RDATE. The slot is the
  // interval's place, so the import puts each day back under its own interval.
  out.items.push_back(vevent(e.account, uid, dtstamp, head, text, format_kelmor_series(uid, 0)));
  // Slot 0 is the start day and slot j + 1 belongs to intervals[j]. With start day 40000 and
  // intervals 7, 0, 14, 0 the items are `uid` (40000), `uid-1` (40007) and `uid-3` (40014); slot 2
  // stays a gap, so that 14 returns to the third interval.
  for (int j = 0; j < 4; ++j) {
    const uint16_t interval = e.schedule.intervals[j];
    // The sum is made in 32 bits, so that a late start with a long interval is compared with both
    // limits before it is narrowed to a DayNumber.
    const uint32_t d = uint32_t{e.schedule.start_day} + interval;
    if (interval == 0 || d > e.schedule.end_day || d > kLastDayNumber) continue;
    // Programs take VEVENTs with the same UID for one event, so each day needs its own. The series
    // property still carries the base UID, by which the import gathers them again.
    const std::string member = uid + "-" + std::to_string(j + 1);
    out.items.push_back(vevent(e.account, member, dtstamp, {dtstart_line(static_cast<DayNumber>(d), minutes)},
                               text, format_kelmor_series(uid, j + 1)));
  }
}

}  // namespace

EventExport export_events(const std::vector<ExportEvent>& events, std::string_view archive_name,
                          std::string_view dtstamp, const ExportOptions& options) {
  EventExport out;
  const std::string stem = archive_stem(archive_name);
  for (const ExportEvent& e : events) export_one(e, stem, dtstamp, options, out);
  return out;
}

std::string calendar_text(const std::vector<const ExportedEvent*>& items) {
  std::string out;
  append_folded_line(out, "BEGIN:VCALENDAR");
  append_folded_line(out, "VERSION:2.0");
  append_folded_line(out, "PRODID:" + std::string(kProductId));
  // Each item is folded and has its line ends already, so it is appended as it stands.
  for (const ExportedEvent* item : items) out += item->vevent;
  append_folded_line(out, "END:VCALENDAR");
  return out;
}

std::string calendar_text(const EventExport& exported) {
  std::vector<const ExportedEvent*> items;
  items.reserve(exported.items.size());
  // The pointers refer into `exported` and are used only during this call.
  for (const ExportedEvent& item : exported.items) items.push_back(&item);
  return calendar_text(items);
}

std::string left_out_line(const LeftOutEvent& e) {
  // Room for "C", five digits and the closing zero. The remainder keeps the number to five digits:
  // account 12 gives "C00012".
  char name[7];
  std::snprintf(name, sizeof name, "C%05u", static_cast<unsigned>(e.account % 100000));
  return std::string(name) + " left out: " + e.reason;
}

std::string format_dtstamp(int year, int month, int day, int hour, int minute, int second) {
  char text[20];
  std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02dZ", year, month, day, hour, minute, second);
  return text;
}

}  // namespace kelmor
