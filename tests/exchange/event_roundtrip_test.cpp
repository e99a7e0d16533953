// KELMOR -> .ics -> KELMOR at the record level: every rule and its edge cases, odd
// times, CP437 text with glyphs and the characters iCalendar escapes, long lines, and
// Multi interval days both as one VEVENT per day and with RDATE. Each comes back with
// the same fields and the same schedule, its reserved bytes from the target's template.
// Where a phone moved an event, the new day and time win over X-KELMOR.
#include <gtest/gtest.h>

#include <cstring>

#include "calendar/day_number.h"
#include "exchange/content_hash.h"
#include "exchange/event_time.h"
#include "exchange/ical_export.h"
#include "exchange/ical_import.h"
#include "tests/exchange/exchange_support.h"

namespace kelmor {
namespace {

using test::EventFields;

DayNumber day(int month, int d, int year) { return date_to_day_number(month, d, year); }

// A template of another file: its reserved bytes must be what the imported record holds.
EventRecord other_template() {
  EventRecord r;
  for (size_t k = 0; k < kEventRecordSize; ++k) r.bytes[k] = static_cast<uint8_t>(k * 7 + 3);
  return r;
}

bool is_named_byte(size_t k) {
  struct Range {
    size_t from, size;
  };
  static const Range kNamed[] = {{kFrequencyCharOffset, 1},
                                 {kAccountOffset, kAccountWidth},
                                 {kTimeOffset, kClockOffset + kClockWidth - kTimeOffset},
                                 {kDayOffset, 8},
                                 {kEndDayOffset, 2},
                                 {kAddedFlagOffset, 1},
                                 {kLinesOffset, kLineCount * kLineSlot + kNoteSlot}};
  for (const Range& r : kNamed)
    if (k >= r.from && k < r.from + r.size) return true;
  return false;
}

struct RoundTrip {
  EventExport exported;
  std::string text;
  EventImport imported;
};

RoundTrip round_trip(const std::vector<ExportEvent>& events, const ExportOptions& options = {}) {
  RoundTrip t;
  t.exported = export_events(events, "CEVENT01.CDB", "20250101T120000Z", options);
  t.text = calendar_text(t.exported);
  t.imported = import_events(t.text, other_template(), ImportOptions{});
  return t;
}

ExportEvent event(uint32_t account, const EventFields& fields) {
  ExportEvent e;
  e.account = account;
  test::make_event(fields, e.record, e.schedule);
  set_event_account(e.record, account);
  return e;
}

void expect_same_event(const ExportEvent& want, const EventImportItem& got, const std::string& what) {
  ASSERT_FALSE(got.info.refused()) << what << ": " << got.info.refusal;
  ASSERT_EQ(got.events.size(), 1u) << what;
  const ImportedEvent& e = got.events[0];
  EXPECT_EQ(e.schedule, want.schedule) << what;
  EXPECT_TRUE(same_event_content(e.record, e.schedule, want.record, want.schedule)) << what;
  EXPECT_EQ(event_time(e.record), event_time(want.record)) << what;
  EXPECT_EQ(event_clock(e.record), event_clock(want.record)) << what;
  for (size_t n = 0; n < kLineCount; ++n) EXPECT_EQ(event_line(e.record, n), event_line(want.record, n)) << what << " line " << n;
  EXPECT_EQ(event_note(e.record), event_note(want.record)) << what;
  EXPECT_EQ(event_date(e.record), event_date(want.record)) << what;
  uint32_t account = 0;
  EXPECT_TRUE(event_account(e.record, account)) << what;
  uint32_t want_account = 0;
  event_account(want.record, want_account);
  EXPECT_EQ(account, want_account) << what;
  const EventRecord templ = other_template();
  size_t reserved_differ = 0;
  for (size_t k = 0; k < kEventRecordSize; ++k)
    if (!is_named_byte(k) && e.record.bytes[k] != templ.bytes[k]) ++reserved_differ;
  EXPECT_EQ(reserved_differ, 0u) << what;
  EXPECT_TRUE(got.info.notes.empty()) << what << ": " << import_report_line("", got.info);
}

// Each DTSTART given again as an RDATE: the same days, but no longer the text the export
// writes, so the import has to expand the rule to see that X-KELMOR agrees.
std::string with_start_as_rdate(const std::string& text) {
  std::string out;
  for (const std::string& line : test::lines_of(text)) {
    out += line + "\r\n";
    if (line.rfind("DTSTART", 0) == 0) out += "RDATE" + line.substr(7) + "\r\n";
  }
  return out;
}

TEST(EventRoundTrip, EveryRuleComesBackWithItsFieldsAndSchedule) {
  for (bool rdate : {false, true}) {
    std::vector<ExportEvent> events;
    uint32_t account = 10;
    for (const EventFields& fields : test::rule_events()) events.push_back(event(account++, fields));
    // Intervals that only Fixed and Multi interval days read still come back.
    events[3].schedule.intervals[2] = 777;
    ExportOptions options;
    options.rdate = rdate;
    const RoundTrip t = round_trip(events, options);
    ASSERT_EQ(t.imported.error, "");
    EXPECT_TRUE(t.exported.left_out.empty());
    ASSERT_EQ(t.imported.items.size(), events.size()) << t.text;
    for (size_t k = 0; k < events.size(); ++k)
      expect_same_event(events[k], t.imported.items[k], "event " + std::to_string(k) + (rdate ? " with RDATE" : ""));
    const EventImport expanded = import_events(with_start_as_rdate(t.text), other_template(), {});
    ASSERT_EQ(expanded.items.size(), events.size());
    for (size_t k = 0; k < events.size(); ++k)
      expect_same_event(events[k], expanded.items[k], "expanded event " + std::to_string(k) + (rdate ? " with RDATE" : ""));
  }
}

TEST(EventRoundTrip, TextWithGlyphsEscapesAndFullLinesComesBack) {
  EventFields fields;
  fields.code = kSameDayEachWeek;
  fields.start = day(5, 6, 2024);
  std::string full(77, 'x');
  full[0] = '\x01';   // a glyph, never a control
  full[76] = '\xDB';  // a full block
  std::string glyphs;
  for (int b = 1; b < 256; ++b)
    if (glyphs.size() < 77 && b != ' ') glyphs += static_cast<char>(b);
  fields.lines = {"", "  indented, with; commas\\ and backslash", full, glyphs, "", "after a blank line"};
  fields.note = std::string(72, '\x03');
  const ExportEvent e = event(42, fields);
  const RoundTrip t = round_trip({e});
  ASSERT_EQ(t.imported.items.size(), 1u);
  expect_same_event(e, t.imported.items[0], "text");
  // The first non-blank line is the SUMMARY, trimmed; the fourteen lines are the
  // DESCRIPTION; every physical line is at most 75 octets.
  EXPECT_NE(t.text.find("SUMMARY:indented\\, with\\; commas\\\\ and backslash\r\n"), std::string::npos) << t.text;
  for (const std::string& line : test::lines_of(t.text)) EXPECT_LE(line.size(), 75u) << line;
}

TEST(EventRoundTrip, TheContentHashTellsChangedFromUnchanged) {
  const ExportEvent e = event(7, test::rule_events()[6]);
  const RoundTrip t = round_trip({e});
  ASSERT_EQ(t.imported.items.size(), 1u);
  const ImportedEvent& back = t.imported.items[0].events.at(0);
  EXPECT_EQ(event_content_hash(back.record, back.schedule), event_content_hash(e.record, e.schedule));
  EXPECT_TRUE(same_event_content(back.record, back.schedule, e.record, e.schedule));
  ExportEvent changed = e;
  set_event_line(changed.record, 3, "one more line");
  EXPECT_FALSE(same_event_content(back.record, back.schedule, changed.record, changed.schedule));
  EXPECT_NE(event_content_hash(back.record, back.schedule), event_content_hash(changed.record, changed.schedule));
  changed = e;
  changed.schedule.end_day = static_cast<DayNumber>(changed.schedule.end_day - 1);
  EXPECT_FALSE(same_event_content(back.record, back.schedule, changed.record, changed.schedule));
}

// Replaces the first line of `text` that starts with `from` by `to`.
std::string edited(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at == std::string::npos) return text;
  return text.replace(at, text.find("\r\n", at) - at, to);
}

TEST(EventRoundTrip, AnEventMovedElsewhereKeepsItsNewDayAndTime) {
  EventFields fields = test::rule_events()[12];  // BiWeekly from Wednesday 3 August 1994, 19:30 HR
  const ExportEvent e = event(5, fields);
  const RoundTrip t = round_trip({e});
  // Moved two days later and to 08:15 on a phone; X-KELMOR still names the old ones.
  std::string moved = edited(t.text, "DTSTART:", "DTSTART:19940805T081500");
  moved = edited(moved, "RRULE:", "RRULE:FREQ=WEEKLY;INTERVAL=2;UNTIL=20661231T081500");
  const EventImport in = import_events(moved, other_template(), {});
  ASSERT_EQ(in.items.size(), 1u);
  ASSERT_EQ(in.items[0].events.size(), 1u) << in.items[0].info.refusal;
  const ImportedEvent& got = in.items[0].events[0];
  EXPECT_EQ(got.schedule.frequency, kBiWeekly);
  EXPECT_EQ(got.schedule.start_day, day(8, 5, 1994));
  EXPECT_EQ(event_date(got.record), day(8, 5, 1994));
  EXPECT_EQ(event_time(got.record), "08:15");
  EXPECT_EQ(event_clock(got.record), "HR");
  EXPECT_EQ(event_line(got.record, 0).substr(0, 6), "Rule 7");

  // Only the time changed: the day and the exact rule stay, the time is the new one.
  const std::string later = edited(t.text, "DTSTART:", "DTSTART:19940803T203000");
  const EventImport in2 = import_events(edited(later, "RRULE:", "RRULE:FREQ=WEEKLY;INTERVAL=2;UNTIL=20661231T203000"),
                                        other_template(), {});
  ASSERT_EQ(in2.items.at(0).events.size(), 1u);
  EXPECT_EQ(in2.items[0].events[0].schedule, e.schedule);
  EXPECT_EQ(event_time(in2.items[0].events[0].record), "20:30");
}

TEST(EventRoundTrip, AMultiIntervalDayMovedOrDeletedElsewhereMovesItsInterval) {
  const ExportEvent e = event(13, test::rule_events()[18]);  // 1 August 1994 + 15, 30, 45, 123
  const RoundTrip t = round_trip({e});
  ASSERT_EQ(t.exported.items.size(), 5u);
  // The VEVENT of interval 2 (31 August) moved to 2 September, the one of interval 4 deleted.
  std::vector<const ExportedEvent*> kept;
  ExportedEvent moved = t.exported.items[2];
  ASSERT_EQ(moved.uid, "KELMOR-CEVENT01-00013-2");
  moved.vevent = edited(moved.vevent, "DTSTART:", "DTSTART:19940902T090000");
  for (size_t k : {0, 1, 3}) kept.push_back(&t.exported.items[k]);
  kept.push_back(&moved);
  const EventImport in = import_events(calendar_text(kept), other_template(), {});
  ASSERT_EQ(in.items.size(), 1u);
  ASSERT_EQ(in.items[0].events.size(), 1u) << in.items[0].info.refusal;
  const Schedule& s = in.items[0].events[0].schedule;
  EXPECT_EQ(s.frequency, kMultiInterval);
  EXPECT_EQ(s.start_day, e.schedule.start_day);
  EXPECT_EQ(s.intervals[0], 15);
  EXPECT_EQ(s.intervals[1], 32);
  EXPECT_EQ(s.intervals[2], 45);
  EXPECT_EQ(s.intervals[3], 0);
  EXPECT_EQ(in.items[0].info.uid, "KELMOR-CEVENT01-00013");
}

TEST(EventRoundTrip, EventsWithNoOccurrenceAreLeftOutAndReported) {
  EventFields zero = test::rule_events()[15];
  zero.intervals[0] = 0;
  EventFields ends_early = test::rule_events()[12];
  ends_early.end = static_cast<DayNumber>(ends_early.start - 1);
  EventFields last_day = test::rule_events()[7];  // Tuesday 4 October; the first last Tuesday is the 25th
  last_day.end = day(10, 24, 1994);
  EventFields unknown = test::rule_events()[0];
  const ExportEvent e4 = [&] {
    ExportEvent e = event(4, unknown);
    e.schedule.frequency = 12;
    return e;
  }();
  const EventExport out = export_events({event(1, zero), event(2, ends_early), event(3, last_day), e4},
                                        "CEVENT01.CDB", "20250101T120000Z", {});
  EXPECT_TRUE(out.items.empty());
  std::vector<std::string> lines;
  for (const LeftOutEvent& l : out.left_out) lines.push_back(left_out_line(l));
  EXPECT_EQ(lines, (std::vector<std::string>{"C00001 left out: an interval of 0 days",
                                             "C00002 left out: the end comes before the first occurrence",
                                             "C00003 left out: the end comes before the first occurrence",
                                             "C00004 left out: rule code 12 has no days"}));
}

TEST(EventRoundTrip, TheCalendarCarriesVersionProductStampAndUids) {
  const RoundTrip t = round_trip({event(12, test::rule_events()[0]), event(3, test::rule_events()[2])});
  const std::vector<std::string> lines = test::lines_of(t.text);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "BEGIN:VCALENDAR");
  EXPECT_EQ(lines[1], "VERSION:2.0");
  EXPECT_EQ(lines[2], "PRODID:-//KELMOR//kelmor-arc//EN");
  EXPECT_EQ(lines.back(), "END:VCALENDAR");
  EXPECT_EQ(t.exported.items[0].uid, "KELMOR-CEVENT01-00012");
  EXPECT_EQ(t.exported.items[0].file_name, "KELMOR-CEVENT01-00012.ics");
  EXPECT_NE(t.exported.items[0].vevent.find("DTSTART:19940915T143000\r\n"), std::string::npos);
  EXPECT_NE(t.exported.items[1].vevent.find("RRULE:FREQ=YEARLY;UNTIL=20661231T090000\r\n"), std::string::npos);
  size_t stamps = 0;
  for (const std::string& line : lines) stamps += line == "DTSTAMP:20250101T120000Z";
  EXPECT_EQ(stamps, 2u);
  EXPECT_EQ(t.text.find("\n", 0), t.text.find("\r\n") + 1);  // CRLF line ends
  EXPECT_EQ(t.text.find("DTEND"), std::string::npos);
}

}  // namespace
}  // namespace kelmor
