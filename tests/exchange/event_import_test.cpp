// Import of what other programs wrote: a hand-made .ics with every refusal and every
// note, and the calendars that calcurse and khal themselves export (made here by running
// them; a missing program skips its test). The report lines are checked word for word.
#include <gtest/gtest.h>

#include <filesystem>

#include "calendar/day_number.h"
#include "exchange/ical_import.h"
#include "tests/exchange/exchange_support.h"

namespace kelmor {
namespace {

DayNumber day(int month, int d, int year) { return date_to_day_number(month, d, year); }

// Wraps components in a minimal VCALENDAR. The tests write their lines with a bare \n; here each
// one gets the CRLF that iCalendar asks for.
std::string calendar(const std::string& body) {
  std::string out = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n";
  for (const std::string& line : test::lines_of(body)) out += line + "\r\n";
  return out + "END:VCALENDAR\r\n";
}

// The zone is given explicitly, UTC unless a test names another, so the expected times do not
// depend on the machine's own zone.
EventImport import(const std::string& body, const std::string& zone = "UTC", bool strict = false) {
  ImportOptions options;
  options.time_zone = zone;
  options.strict = strict;
  return import_events(calendar(body), test::template_record(), options);
}

// The line a user would read: the refusal with its reason, or "added" with the notes in brackets.
std::string report(const EventImportItem& item) {
  return import_report_line(item.info.refused() ? refused_outcome(item.info) : "added", item.info);
}

// One expected schedule. A rule without an end has kDefaultEndDay as `end`; intervals left out are
// expected to be 0.
struct Expected {
  uint16_t code;
  DayNumber start, end;
  std::vector<uint16_t> intervals;
};

// Checks each event twice, in its Schedule and in the fields of its record, as both must tell the
// same rule. The ASSERT on the size protects the indexing below, but it leaves only this helper:
// the calling test goes on.
void expect_schedules(const EventImportItem& item, const std::vector<Expected>& want, const std::string& what) {
  ASSERT_EQ(item.events.size(), want.size()) << what << ": " << report(item);
  for (size_t k = 0; k < want.size(); ++k) {
    const Schedule& s = item.events[k].schedule;
    EXPECT_EQ(s.frequency, want[k].code) << what << " #" << k;
    EXPECT_EQ(s.start_day, want[k].start) << what << " #" << k;
    // A day number modulo 7 is its weekday, so the expected weekday needs no field of its own.
    EXPECT_EQ(s.start_weekday, want[k].start % 7) << what << " #" << k;
    EXPECT_EQ(s.end_day, want[k].end) << what << " #" << k;
    // All four slots are compared: {5, 56} stands for 5, 56, 0, 0, so a leftover value in an
    // unused slot fails.
    for (size_t j = 0; j < 4; ++j)
      EXPECT_EQ(s.intervals[j], j < want[k].intervals.size() ? want[k].intervals[j] : 0) << what << " #" << k;
    EXPECT_EQ(event_frequency_char(item.events[k].record), static_cast<uint8_t>(frequency_character(want[k].code)));
    EXPECT_EQ(event_date(item.events[k].record), want[k].start) << what;
    EXPECT_EQ(event_end(item.events[k].record), want[k].end) << what;
  }
}

// Fourteen components give twelve report lines: the two "moved-once" components count as one item,
// and so do the two "dup" ones. The weekly event less one date still has nine dates, and "Rent"
// has eight, both more than the five that a start day and four intervals can hold.
TEST(EventImport, RefusesWhatKelmorCannotHoldWithItsReason) {
  const EventImport in = import(
      "BEGIN:VEVENT\nUID:exdate\nSUMMARY:Weekly but one\nDTSTART:20240103T100000\n"
      "RRULE:FREQ=WEEKLY;COUNT=10\nEXDATE:20240117T100000\nEND:VEVENT\n"
      "BEGIN:VEVENT\nUID:twice-a-month\nSUMMARY:Rent\nDTSTART;VALUE=DATE:20240101\n"
      "RRULE:FREQ=MONTHLY;BYMONTHDAY=1,15;COUNT=8\nEND:VEVENT\n"
      "BEGIN:VEVENT\nUID:old\nSUMMARY:Old\nDTSTART:19791231T100000\nEND:VEVENT\n"
      "BEGIN:VEVENT\nUID:late\nSUMMARY:Late\nDTSTART;VALUE=DATE:20670101\nEND:VEVENT\n"
      "BEGIN:VEVENT\nUID:nostart\nSUMMARY:No start\nEND:VEVENT\n"
      "BEGIN:VTODO\nUID:todo\nSUMMARY:Buy milk\nEND:VTODO\n"
      "BEGIN:VEVENT\nUID:moved-once\nSUMMARY:Moved once\nDTSTART:20240103T100000\n"
      "RRULE:FREQ=WEEKLY;COUNT=10\nEND:VEVENT\n"
      "BEGIN:VEVENT\nUID:moved-once\nRECURRENCE-ID:20240110T100000\nDTSTART:20240111T100000\nEND:VEVENT\n"
      "BEGIN:VEVENT\nUID:hourly\nSUMMARY:Hourly\nDTSTART:20240103T100000\nRRULE:FREQ=HOURLY;COUNT=3\nEND:VEVENT\n"
      "BEGIN:VEVENT\nUID:mars\nSUMMARY:Mars\nDTSTART;TZID=Mars/Olympus:20240103T100000\nEND:VEVENT\n"
      "BEGIN:VEVENT\nUID:exrule\nSUMMARY:Exrule\nDTSTART:20240103T100000\nRRULE:FREQ=DAILY;COUNT=20\n"
      "EXRULE:FREQ=WEEKLY;COUNT=2\nEND:VEVENT\n"
      "BEGIN:VEVENT\nUID:dup\nSUMMARY:Dup A\nDTSTART:20240103T100000\nEND:VEVENT\n"
      "BEGIN:VEVENT\nUID:dup\nSUMMARY:Dup B\nDTSTART:20240104T100000\nEND:VEVENT\n"
      "BEGIN:VEVENT\nUID:all-gone\nSUMMARY:All gone\nDTSTART;VALUE=DATE:20240101\nEXDATE;VALUE=DATE:20240101\nEND:VEVENT\n");
  // A refusal belongs to its item; `error` is for a calendar that cannot be read at all.
  ASSERT_EQ(in.error, "");
  std::vector<std::string> lines;
  for (const EventImportItem& item : in.items) {
    lines.push_back(report(item));
    EXPECT_TRUE(item.events.empty()) << item.info.uid;
  }
  // The lines keep the order of the file, and the doubled UID is reported under the label of its
  // first component.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "refused: EXDATE not representable \"Weekly but one\"",
                       "refused: more than 5 dates without a matching rule \"Rent\"",
                       "refused: starts before 1980 \"Old\"",
                       "refused: starts after 2066 \"Late\"",
                       "refused: no DTSTART \"No start\"",
                       "refused: not an event (VTODO) \"Buy milk\"",
                       "refused: a changed single occurrence (RECURRENCE-ID) not representable \"Moved once\"",
                       "refused: more than one occurrence a day \"Hourly\"",
                       "refused: unknown time zone Mars/Olympus \"Mars\"",
                       "refused: EXRULE not representable \"Exrule\"",
                       "refused: the UID comes twice \"Dup A\"",
                       "refused: no occurrence between 1980 and 2066 \"All gone\"",
                   }));
}

// Each item takes the form that gives exactly its dates: a KELMOR rule where one fits, a Multi
// interval event for up to five loose dates, or one event per weekday. None may leave a note, as
// nothing is lost.
TEST(EventImport, FindsTheKelmorRuleOrMultiIntervalDaysOrOneWeeklyEventPerWeekday) {
  const EventImport in = import(
      "BEGIN:VEVENT\nUID:a\nSUMMARY:Monthly, a year\nDTSTART:20240131T090000\nRRULE:FREQ=MONTHLY;COUNT=12\nEND:VEVENT\n"
      "BEGIN:VEVENT\nUID:b\nSUMMARY:Yearly\nDTSTART;VALUE=DATE:19940916\nRRULE:FREQ=YEARLY\nEND:VEVENT\n"
      "BEGIN:VEVENT\nUID:c\nSUMMARY:Three days\nDTSTART:20240105T080000\n"
      "RDATE:20240110T080000,20240301T080000\nEND:VEVENT\n"
      "BEGIN:VEVENT\nUID:d\nSUMMARY:Weekly less one\nDTSTART:20240103T100000\nRRULE:FREQ=WEEKLY;COUNT=5\n"
      "EXDATE:20240117T100000\nEND:VEVENT\n"
      "BEGIN:VEVENT\nUID:e\nSUMMARY:Mon and Wed\nDTSTART:20240101T181500\n"
      "RRULE:FREQ=WEEKLY;BYDAY=MO,WE;UNTIL=20240228T235959\nEND:VEVENT\n"
      "BEGIN:VEVENT\nUID:f\nSUMMARY:Every other Tue and Thu\nDTSTART:20240102T070000\n"
      "RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=TU,TH\nEND:VEVENT\n"
      "BEGIN:VEVENT\nUID:g\nSUMMARY:Second Sunday\nDTSTART:20240114T120000\nRRULE:FREQ=MONTHLY;BYDAY=2SU\nEND:VEVENT\n"
      "BEGIN:VEVENT\nUID:h\nSUMMARY:Last Friday\nDTSTART:20240126T120000\nRRULE:FREQ=MONTHLY;BYDAY=-1FR;COUNT=4\nEND:VEVENT\n"
      "BEGIN:VEVENT\nUID:i\nSUMMARY:Every 10 days\nDTSTART:20240101T120000\nRRULE:FREQ=DAILY;INTERVAL=10;COUNT=9\nEND:VEVENT\n"
      "BEGIN:VEVENT\nUID:j\nSUMMARY:Quarterly\nDTSTART:20240115T120000\nRRULE:FREQ=MONTHLY;INTERVAL=3\nEND:VEVENT\n");
  ASSERT_EQ(in.items.size(), 10u);
  // Twelve occurrences of the 31st run into August 2025: short months have none.
  expect_schedules(in.items[0], {{kSameDateEachMonth, day(1, 31, 2024), day(8, 31, 2025), {}}}, "monthly");
  expect_schedules(in.items[1], {{kSameDateEachYear, day(9, 16, 1994), kDefaultEndDay, {}}}, "yearly");
  // Intervals count from the start day, not from the date before: 5 January to 10 January is 5
  // days, and to 1 March 26 + 29 + 1 = 56.
  expect_schedules(in.items[2], {{kMultiInterval, day(1, 5, 2024), kDefaultEndDay, {5, 56}}}, "rdate");
  // The dates are 3, 10, 17, 24 and 31 January. Without the 17th, four remain, so the weekly rule
  // becomes a start day and the distances 7, 21 and 28.
  expect_schedules(in.items[3], {{kMultiInterval, day(1, 3, 2024), kDefaultEndDay, {7, 21, 28}}}, "exdate");
  // The item is split by weekday, and each half ends on its own last occurrence: Monday 26
  // February and Wednesday 28 February, both within the UNTIL.
  expect_schedules(in.items[4],
                   {{kSameDayEachWeek, day(1, 1, 2024), day(2, 26, 2024), {}},
                    {kSameDayEachWeek, day(1, 3, 2024), day(2, 28, 2024), {}}},
                   "two weekdays");
  // Both halves start in the same week, 2 and 4 January, so the two biweekly events stay in step.
  expect_schedules(in.items[5],
                   {{kBiWeekly, day(1, 2, 2024), kDefaultEndDay, {}}, {kBiWeekly, day(1, 4, 2024), kDefaultEndDay, {}}},
                   "two weekdays every other week");
  expect_schedules(in.items[6], {{kSameDayEachMonth, day(1, 14, 2024), kDefaultEndDay, {}}}, "second sunday");
  // COUNT=4 gives 26 January, 23 February, 29 March and 26 April; the last of them becomes the end
  // day.
  expect_schedules(in.items[7], {{kLastDayOfMonth, day(1, 26, 2024), day(4, 26, 2024), {}}}, "last friday");
  // The end of Fixed interval days is never a day itself: the day after the last.
  expect_schedules(in.items[8], {{kFixedInterval, day(1, 1, 2024), day(3, 22, 2024), {10}}}, "every 10 days");
  expect_schedules(in.items[9], {{kQuarterly, day(1, 15, 2024), kDefaultEndDay, {}}}, "quarterly");
  // The second event of a split item carries the time of day too; "HR" marks the 24-hour clock.
  EXPECT_EQ(event_time(in.items[4].events[1].record), "18:15");
  EXPECT_EQ(event_clock(in.items[4].events[1].record), "HR");
  for (const EventImportItem& item : in.items) EXPECT_TRUE(item.info.notes.empty()) << report(item);
}

TEST(EventImport, TimesComeToTheLocalZoneAndTheReportSaysWhatMoved) {
  const std::string body =
      "BEGIN:VEVENT\nUID:utc\nSUMMARY:In UTC\nDTSTART:20240115T090000Z\nEND:VEVENT\n"
      "BEGIN:VEVENT\nUID:ny\nSUMMARY:New York weekly\nDTSTART;TZID=America/New_York:20240301T100000\n"
      "RRULE:FREQ=WEEKLY;COUNT=6\nEND:VEVENT\n"
      "BEGIN:VEVENT\nUID:holiday\nSUMMARY:Holiday\nDTSTART;VALUE=DATE:20240510\nDTEND;VALUE=DATE:20240513\nEND:VEVENT\n"
      "BEGIN:VEVENT\nUID:night\nSUMMARY:Night shift\nDTSTART:20240510T220000\nDTEND:20240511T060000\nEND:VEVENT\n"
      "BEGIN:VEVENT\nUID:to-midnight\nSUMMARY:Till midnight\nDTSTART:20240510T220000\nDURATION:PT2H\nEND:VEVENT\n"
      "BEGIN:VEVENT\nUID:late-utc\nSUMMARY:Late in UTC\nDTSTART:20240110T233000Z\nRRULE:FREQ=WEEKLY;COUNT=3\nEND:VEVENT\n";
  // Times with a zone are converted to Berlin; times without one, like those of the night shift,
  // stay as written.
  const EventImport in = import(body, "Europe/Berlin");
  ASSERT_EQ(in.items.size(), 6u);
  // Berlin is one hour ahead of UTC in January.
  EXPECT_EQ(event_time(in.items[0].events.at(0).record), "10:00");
  // 10:00 in New York is 16:00 in Berlin until the US changes its clocks on 10 March;
  // Berlin changes on 31 March. The first occurrence's local time stays.
  expect_schedules(in.items[1], {{kSameDayEachWeek, day(3, 1, 2024), day(4, 5, 2024), {}}}, "new york");
  // On 1 March 10:00 in New York is 15:00 UTC, so 16:00 in Berlin. On 15, 22 and 29 March it is
  // 15:00 there, and on 5 April 16:00 again. One event holds one time, hence the note.
  EXPECT_EQ(event_time(in.items[1].events.at(0).record), "16:00");
  EXPECT_EQ(report(in.items[1]),
            "added \"New York weekly\" (local time moves with daylight saving: kept the first occurrence's)");
  // An all-day DTEND is exclusive: 13 May means the 10th to the 12th. Only the first day is kept,
  // and the note says so.
  expect_schedules(in.items[2], {{kOnce, day(5, 10, 2024), day(5, 10, 2024), {}}}, "holiday");
  EXPECT_EQ(event_time(in.items[2].events.at(0).record), "     ");  // a whole day: blank EventTime
  EXPECT_EQ(event_clock(in.items[2].events.at(0).record), "  ");
  EXPECT_EQ(report(in.items[2]), "added \"Holiday\" (several days: kept the first)");
  // Ending at 06:00 the next morning is enough to count as several days.
  EXPECT_EQ(report(in.items[3]), "added \"Night shift\" (several days: kept the first)");
  // 22:00 plus two hours ends exactly at midnight, which still belongs to 10 May, so no note
  // appears.
  EXPECT_EQ(report(in.items[4]), "added \"Till midnight\"");
  // 23:30 UTC is 00:30 the next day in Berlin: the days move with it.
  expect_schedules(in.items[5], {{kSameDayEachWeek, day(1, 11, 2024), day(1, 25, 2024), {}}}, "late utc");
  // The three weekly dates move from 10, 17 and 24 January to the 11th, 18th and 25th.
  EXPECT_EQ(event_time(in.items[5].events.at(0).record), "00:30");

  // An unknown local zone fails the whole import, whereas an unknown TZID inside an event refuses
  // just that item.
  const EventImport unknown = import(body, "Nowhere/Land");
  EXPECT_EQ(unknown.error, "unknown time zone Nowhere/Land");
  EXPECT_TRUE(unknown.items.empty());
  EXPECT_EQ(import_events("no calendar here", test::template_record(), {}).error, "not an iCalendar file");
}

TEST(EventImport, TextIsWrappedCutAndCountedOrRefusedWhenStrict) {
  // Twenty lines joined by the escaped \n of iCalendar text. With the SUMMARY above them they make
  // 21 lines, seven more than an event holds.
  std::string long_description;
  for (int k = 0; k < 20; ++k) long_description += (k ? "\\n" : "") + std::string("line ") + std::to_string(k);
  // Longer than both an event line of 77 characters and the note of 72, so it shows wrapping in
  // the SUMMARY and cutting in the COMMENT.
  const std::string words = "word word word word word word word word word word word word word word word word word";
  const std::string body =
      "BEGIN:VEVENT\nUID:long\nSUMMARY:Long\nDTSTART:20240110T100000\nDESCRIPTION:" + long_description +
      "\nEND:VEVENT\n"
      "BEGIN:VEVENT\nUID:wide\nSUMMARY:" + words + "\nDTSTART:20240110T100000\nEND:VEVENT\n"
      "BEGIN:VEVENT\nUID:euro\nSUMMARY:Price 5 € or 5 ¥\nDESCRIPTION:Price 5 € or 5 ¥\\nsecond line 中\n"
      "COMMENT:room 12\\, floor 3\nDTSTART:20240110T100000\nEND:VEVENT\n"
      "BEGIN:VEVENT\nUID:note\nSUMMARY:Note\nCOMMENT:" + words + "\nDTSTART:20240110T100000\nEND:VEVENT\n";
  const EventImport in = import(body);
  ASSERT_EQ(in.items.size(), 4u);
  EXPECT_EQ(report(in.items[0]), "added \"Long\" (cut)");
  EXPECT_EQ(event_line(in.items[0].events.at(0).record, 0).substr(0, 5), "Long ");
  EXPECT_EQ(event_line(in.items[0].events.at(0).record, 13).substr(0, 8), "line 12 ");
  EXPECT_EQ(report(in.items[1]), "added \"" + words + "\" (wrapped)");
  // find_first_not_of takes a set of characters: the second line may hold only the letters of
  // "word" and blanks.
  EXPECT_EQ(std::string(event_line(in.items[1].events.at(0).record, 1)).find_first_not_of("word "), std::string::npos);
  // ¥ is in CP437, € and 中 are not; the DESCRIPTION does not repeat the SUMMARY.
  EXPECT_EQ(report(in.items[2]), "added \"Price 5 € or 5 ¥\" (3 characters not in CP437 became ?)");
  // The three replaced characters are the € of the SUMMARY, the € of the DESCRIPTION's first line
  // and 中. The repeated line is counted although it is not stored.
  const EventRecord& r = in.items[2].events.at(0).record;
  EXPECT_EQ(std::string(event_line(r, 0)).substr(0, 15), "Price 5 ? or 5 ");
  EXPECT_EQ(static_cast<uint8_t>(event_line(r, 0)[15]), 0x9D);  // ¥
  // The DESCRIPTION's second line follows the SUMMARY directly, which shows that its repeated
  // first line was left out.
  EXPECT_EQ(std::string(event_line(r, 1)).substr(0, 14), "second line ? ");
  // Unused lines are filled with blanks to the full 77 characters.
  EXPECT_EQ(std::string(event_line(r, 2)), std::string(77, ' '));
  // COMMENT goes to the note, with its escaped comma decoded.
  EXPECT_EQ(std::string(event_note(r)).substr(0, 17), "room 12, floor 3 ");
  EXPECT_EQ(report(in.items[3]), "added \"Note\" (cut)");
  // The cut falls between words: 14 words take 14 * 4 + 13 = 69 characters, a fifteenth would need
  // 74, and three blanks fill the note to 72.
  EXPECT_EQ(std::string(event_note(in.items[3].events.at(0).record)),
            "word word word word word word word word word word word word word word   ");

  // Strict mode refuses what would be wrapped as well as what would be cut. Characters that become
  // ? do not count as text that does not fit, so item 2 is still added.
  const EventImport strict = import(body, "UTC", true);
  ASSERT_EQ(strict.items.size(), 4u);
  for (size_t k : {0, 1, 3})
    EXPECT_EQ(refused_outcome(strict.items[k].info),
              "refused: text does not fit in 14 lines of 77 characters and a note of 72");
  EXPECT_FALSE(strict.items[2].info.refused());
}

// Without a UID the key is a hash of the content, so the same event can be recognised when it is
// imported again. `a` and `b` differ only in DTSTAMP, the time of writing, while `c` is on another
// day.
TEST(EventImport, AnItemWithoutUidIsKnownByItsContent) {
  const std::string a = "BEGIN:VEVENT\nSUMMARY:No uid\nDTSTART:20240110T100000\nDTSTAMP:20240101T000000Z\nEND:VEVENT\n";
  const std::string b = "BEGIN:VEVENT\nSUMMARY:No uid\nDTSTART:20240110T100000\nDTSTAMP:20250606T000000Z\nEND:VEVENT\n";
  const std::string c = "BEGIN:VEVENT\nSUMMARY:No uid\nDTSTART:20240111T100000\nEND:VEVENT\n";
  const EventImport in = import(a + b + c);
  // Equal hash keys do not merge items or refuse them, unlike a UID that comes twice.
  ASSERT_EQ(in.items.size(), 3u);
  EXPECT_EQ(in.items[0].info.key.substr(0, 5), "hash:");
  EXPECT_EQ(in.items[0].info.key, in.items[1].info.key);  // a new DTSTAMP is not a new item
  EXPECT_NE(in.items[0].info.key, in.items[2].info.key);
  // A UID in KELMOR's own form is taken apart into the archive's stem and the account number:
  // CEVENT02 and 31.
  const EventImport with_uid = import("BEGIN:VEVENT\nUID:KELMOR-CEVENT02-00031\nDTSTART:20240110T100000\nEND:VEVENT\n");
  const ImportItemInfo& info = with_uid.items.at(0).info;
  EXPECT_EQ(info.key, "uid:KELMOR-CEVENT02-00031");
  EXPECT_TRUE(info.kelmor);
  EXPECT_EQ(info.kelmor_uid.stem, "CEVENT02");
  EXPECT_EQ(info.kelmor_uid.account, 31u);
  uint32_t account = 0;
  // The account from the UID is written into the record too, not only into the item's info.
  EXPECT_TRUE(event_account(with_uid.items[0].events.at(0).record, account));
  EXPECT_EQ(account, 31u);
}

// calcurse's own export of appointments typed in its data format. calcurse writes no
// UID, a DURATION, and UNTIL on the event's own clock.
TEST(EventImport, ReadsWhatCalcurseExports) {
  if (!test::have_program("calcurse")) GTEST_SKIP() << "calcurse is not installed";
  test::TempFolder folder;
  int status = 0;
  // In calcurse's format [1] marks an all-day entry and braces hold the repetition: 1W is weekly,
  // the date after the arrow is the last day allowed, and ! names a skipped day.
  const std::string ics = test::calcurse_export(folder.path,
                   "09/15/1994 @ 14:30 -> 09/15/1994 @ 15:30 {1W -> 12/28/1995} |Weekly meeting\n"
                   "09/16/1994 [1] Birthday\n"
                   "09/16/1994 [1] {1Y} Yearly birthday\n"
                   "10/03/1994 @ 09:00 -> 10/03/1994 @ 09:00 {2W -> 12/31/1995 !10/17/1994} |Biweekly but one\n"
                   "10/04/1994 @ 08:00 -> 10/04/1994 @ 08:30 {1M} |Monthly\n"
                   "10/05/1994 @ 08:00 -> 10/05/1994 @ 08:30 {3D -> 10/14/1994} |Every three days\n", &status);
  ASSERT_EQ(status, 0);
  // Makes sure the text really is calcurse's export before its contents are judged.
  ASSERT_NE(ics.find("PRODID:-//calcurse"), std::string::npos) << ics;
  const EventImport in = import_events(ics, test::template_record(), ImportOptions{});
  ASSERT_EQ(in.error, "");
  // The items have no UID to look them up by, so their labels serve as keys. The pointers lead
  // into `in`, which must stay unchanged while they are used.
  std::map<std::string, const EventImportItem*> by_label;
  for (const EventImportItem& item : in.items) by_label[item.info.label] = &item;
  // Six different labels: a lost entry or two entries under one label would give fewer.
  ASSERT_EQ(by_label.size(), 6u) << ics;
  expect_schedules(*by_label.at("Weekly meeting"), {{kSameDayEachWeek, day(9, 15, 1994), day(12, 28, 1995), {}}}, "weekly");
  EXPECT_EQ(event_time(by_label.at("Weekly meeting")->events.at(0).record), "14:30");
  expect_schedules(*by_label.at("Birthday"), {{kOnce, day(9, 16, 1994), day(9, 16, 1994), {}}}, "birthday");
  expect_schedules(*by_label.at("Yearly birthday"), {{kSameDateEachYear, day(9, 16, 1994), kDefaultEndDay, {}}}, "yearly");
  expect_schedules(*by_label.at("Monthly"), {{kSameDateEachMonth, day(10, 4, 1994), kDefaultEndDay, {}}}, "monthly");
  // The days are 5, 8, 11 and 14 October; the end of a Fixed interval event is the day after the
  // last, the 15th.
  expect_schedules(*by_label.at("Every three days"), {{kFixedInterval, day(10, 5, 1994), day(10, 15, 1994), {3}}},
                   "three days");
  // Every two weeks until the end of 1995 leaves far more than five dates, so the skipped day
  // cannot be turned into a Multi interval event.
  EXPECT_EQ(report(*by_label.at("Biweekly but one")), "refused: EXDATE not representable \"Biweekly but one\"");
  for (const EventImportItem& item : in.items) {
    EXPECT_EQ(item.info.uid, "");
    EXPECT_EQ(item.info.key.substr(0, 5), "hash:");
  }
}

// khal's own events, made with `khal new`: a zone with its VTIMEZONE, a UTC UNTIL, DTEND.
TEST(EventImport, ReadsWhatKhalWrites) {
  if (!test::have_program("khal")) GTEST_SKIP() << "khal is not installed";
  test::TempFolder folder;
  const std::string root = folder.path;
  const std::string khal = test::khal_new_command(root);
  int status = 0;
  // The text after :: becomes the description. The -u date, 30 June, is a Sunday, so it is not
  // itself an occurrence of this Wednesday event.
  test::run(khal + "-r weekly -u 2024-06-30 2024-03-06 14:30 15:30 Weekly khal :: the description", &status);
  ASSERT_EQ(status, 0);
  test::run(khal + "2024-05-10 2024-05-12 Holiday", &status);
  ASSERT_EQ(status, 0);
  test::run(khal + "-r monthly 2024-01-31 09:00 10:00 Monthly", &status);
  ASSERT_EQ(status, 0);
  std::string all;
  for (const auto& entry : std::filesystem::directory_iterator(root + "/calendar")) all += test::read_text(entry.path());
  // Part of the PRODID khal writes, so the files are known to come from khal.
  ASSERT_NE(all.find("PIMUTILS.ORG"), std::string::npos);

  // The same files are read under both zones: the dates stay the same, while the times and the
  // notes differ.
  for (const std::string zone : {"Europe/Berlin", "UTC"}) {
    std::map<std::string, const EventImportItem*> by_label;
    std::vector<EventImport> imports;
    // by_label keeps pointers into these imports. Room for all three, one per event made above,
    // means push_back never has to relocate them.
    imports.reserve(3);
    for (const auto& entry : std::filesystem::directory_iterator(root + "/calendar")) {
      imports.push_back(import_events(test::read_text(entry.path()), test::template_record(), ImportOptions{.strict = false, .time_zone = zone}));
      // khal keeps each event in a file of its own, so each import must hold exactly one item.
      ASSERT_EQ(imports.back().items.size(), 1u);
      by_label[imports.back().items[0].info.label] = &imports.back().items[0];
    }
    ASSERT_EQ(by_label.size(), 3u);
    const EventImportItem& weekly = *by_label.at("Weekly khal");
    // The end is the last Wednesday up to 30 June, the 26th, not the UNTIL date itself.
    expect_schedules(weekly, {{kSameDayEachWeek, day(3, 6, 2024), day(6, 26, 2024), {}}}, "khal weekly " + zone);
    EXPECT_EQ(event_line(weekly.events.at(0).record, 1).substr(0, 15), "the description");
    const EventImportItem& holiday = *by_label.at("Holiday");
    expect_schedules(holiday, {{kOnce, day(5, 10, 2024), day(5, 10, 2024), {}}}, "khal holiday");
    EXPECT_EQ(report(holiday), "added \"Holiday\" (several days: kept the first)");
    const EventImportItem& monthly = *by_label.at("Monthly");
    expect_schedules(monthly, {{kSameDateEachMonth, day(1, 31, 2024), kDefaultEndDay, {}}}, "khal monthly");
    // A UID of another program is used whole as the key and is not taken for one of KELMOR's.
    EXPECT_FALSE(weekly.info.kelmor);
    EXPECT_EQ(weekly.info.key, "uid:" + weekly.info.uid);
    if (zone == "UTC") {
      // 14:30 in Berlin is 13:30 UTC until 31 March, then 12:30.
      EXPECT_EQ(event_time(weekly.events.at(0).record), "13:30");
      EXPECT_EQ(report(weekly), "added \"Weekly khal\" (local time moves with daylight saving: kept the first occurrence's)");
      // 31 January is in winter time, so 09:00 in Berlin is 08:00 UTC.
      EXPECT_EQ(event_time(monthly.events.at(0).record), "08:00");
    } else {
      EXPECT_EQ(event_time(weekly.events.at(0).record), "14:30");
      // Read in the zone it was made in, the event keeps one clock time all year, so there is no
      // note.
      EXPECT_EQ(report(weekly), "added \"Weekly khal\"");
    }
  }
}

}  // namespace
}  // namespace kelmor
