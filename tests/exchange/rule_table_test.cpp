// The ten rules with their edge cases, exported and expanded by the other programs:
// python3-icalendar with recurring-ical-events, python-dateutil on the RRULE itself,
// calcurse and khal. Over 24 months around each case every program must give exactly
// KELMOR's own days (the month expansion the screens use) at KELMOR's own times. Each
// program runs with a HOME, configuration and data folder of its own, in UTC; a program
// that is not installed skips its test with the reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "calendar/day_number.h"
#include "exchange/event_rules.h"
#include "exchange/event_time.h"
#include "exchange/ical_export.h"
#include "tests/exchange/exchange_support.h"

namespace kelmor {
namespace {

using test::EventFields;

// The suite compares the days other programs find in KELMOR's exported calendars with the days
// KELMOR computes itself. SetUpTestSuite runs once, turns the rule cases into two calendar files
// and works out the span of dates they need. Each test then feeds the files to one program and
// brings its output to lines of name, date and time, which by_case sorts into the cases' windows.
// expect_kelmor_days compares the result with kelmor_occurrences. The case name ties it all
// together: it goes out as the event's first line and comes back in the listing.
DayNumber day(int month, int d, int year) { return date_to_day_number(month, d, year); }

// Names must be unique and free of tabs, since by_case uses them as map keys and splits lines at
// tabs.
struct RuleCase {
  std::string name;  // the SUMMARY, by which each program's output is told apart
  EventFields fields;
  int window_month, window_year;  // the first of the 24 months compared
  bool rdate = false;             // Multi interval days as one VEVENT with RDATE
};

// Some events appear twice with different windows, because 24 months cannot show both ends of a
// long rule. The interval of 9364 days from 1 January 1990 leads to 22 August 2015, so one case
// looks from 1990 and the other from 2015. The last case repeats the Multi intervals of an earlier
// one to compare the RDATE form with the default export.
std::vector<RuleCase> rule_cases() {
  const auto fields = test::event_fields;
  return {
      {"once", fields(1, day(9, 15, 1994), 0, {}, "02:30", "PM"), 1, 1994},
      {"yearly-29feb-first-years", fields(2, day(2, 29, 2000), 0, {}, "09:00", "AM"), 1, 2000},
      {"yearly-29feb-common-then-leap", fields(2, day(2, 29, 2000), 0, {}, "09:00", "AM"), 1, 2003},
      {"yearly-all-day-end-on-occurrence", fields(2, day(9, 16, 1994), day(9, 16, 1996), {}, "", ""), 1, 1995},
      {"day-month-third-thursday", fields(3, day(9, 15, 1994), 0, {}, "12:15", "AM"), 9, 1994},
      {"day-month-fifth-monday", fields(3, day(1, 30, 1995), 0, {}, "12:00", "PM"), 1, 1995},
      {"day-month-fifth-weekday-of-the-31st", fields(3, day(8, 31, 1995), 0, {}, "18:45", "HR"), 8, 1995},
      {"date-month-31st", fields(4, day(1, 31, 1995), 0, {}, "07:05", "AM"), 1, 1995},
      {"date-month-29th-through-february", fields(4, day(1, 29, 1999), 0, {}, "23:59", "HR"), 1, 1999},
      {"last-day-start-not-on-one", fields(5, day(10, 4, 1994), 0, {}, "08:00", "HR"), 10, 1994},
      {"last-day-end-on-occurrence", fields(5, day(10, 25, 1994), day(12, 27, 1994), {}, "08:00", "HR"), 9, 1994},
      {"weekly-from-the-10th-end-on-occurrence", fields(6, day(8, 10, 1994), day(9, 21, 1994), {}, "10:00", "AM"), 8, 1994},
      {"weekly-past-2037", fields(6, day(1, 6, 2035), 0, {}, "10:00", "AM"), 1, 2037},
      {"weekly-to-the-end-of-2066", fields(6, day(1, 6, 2035), 0, {}, "10:00", "AM"), 1, 2066},
      {"weekly-whole-day-for-a-time-the-form-refuses", fields(6, day(3, 1, 1996), 0, {}, "25:00", "HR"), 3, 1996},
      {"biweekly-pta", fields(7, day(8, 3, 1994), 0, {}, "19:30", "HR"), 8, 1994},
      {"biweekly-end-on-occurrence", fields(7, day(8, 3, 1994), day(9, 14, 1994), {}, "19:30", "HR"), 7, 1994},
      {"quarterly-31st", fields(8, day(1, 31, 1995), 0, {}, "09:00", "AM"), 1, 1995},
      {"quarterly-30th-of-november", fields(8, day(11, 30, 1995), 0, {}, "09:00", "AM"), 11, 1995},
      {"fixed-90-end-excluded", fields(9, day(1, 15, 1995), day(4, 15, 1995), {90}, "11:11", "AM"), 1, 1995},
      {"fixed-7-end-on-the-29th", fields(9, day(3, 1, 1995), day(3, 29, 1995), {7}, "11:11", "AM"), 3, 1995},
      {"fixed-9364-start", fields(9, day(1, 1, 1990), 0, {9364}, "06:00", "HR"), 1, 1990},
      {"fixed-9364-second", fields(9, day(1, 1, 1990), 0, {9364}, "06:00", "HR"), 1, 2015},
      {"fixed-1-end-on-a-day", fields(9, day(2, 20, 2000), day(3, 2, 2000), {1}, "06:00", "HR"), 2, 2000},
      {"multi-15-30-45-123", fields(10, day(8, 1, 1994), 0, {15, 30, 45, 123}, "09:00", "AM"), 7, 1994},
      {"multi-out-of-order-and-equal", fields(10, day(8, 1, 1994), 0, {45, 10, 10, 0}, "", ""), 7, 1994},
      {"multi-15-30-45-123-rdate", fields(10, day(8, 1, 1994), 0, {15, 30, 45, 123}, "09:00", "AM"), 7, 1994, true},
  };
}

// "YYYY-MM-DD HH:MM", or the date alone for a whole-day event.
using Occurrences = std::multiset<std::string>;

// Both days belong to the window.
struct Window {
  DayNumber first, last;
};

Window window_of(const RuleCase& c) {
  // Month 9 of 1994 becomes 32; the year grows by 31 / 12 = 2 and the month becomes 31 % 12 + 1 =
  // 8, so the window ends on 31 August 1996. The year must be adjusted first, while the month
  // still holds the full count.
  int month = c.window_month + 23, year = c.window_year;
  year += (month - 1) / 12;
  month = (month - 1) % 12 + 1;
  return {day(c.window_month, 1, c.window_year), day(month, days_in_month(year, month), year)};
}

Occurrences kelmor_occurrences(const RuleCase& c) {
  EventRecord r;
  Schedule s;
  // The record supplies the time and the schedule supplies the days, both made from the same
  // fields as the exported event.
  test::make_event(c.fields, r, s);
  const int minutes = event_time_of_day(r);
  char hm[16] = "";
  // 870 minutes gives " 14:30". The leading space makes the joined text equal to what by_case
  // builds; without a time of day the text stays empty and the date stands alone.
  if (minutes != kNoTimeOfDay) std::snprintf(hm, sizeof hm, " %02d:%02d", minutes / 60, minutes % 60);
  const Window w = window_of(c);
  Occurrences out;
  for (DayNumber d : kelmor_days(s, w.first, w.last)) out.insert(test::iso_date(d) + hm);
  return out;
}

// What one program printed, as "SUMMARY\tYYYY-MM-DD\tHH:MM" lines, kept per case inside
// the case's window.
std::map<std::string, Occurrences> by_case(const std::string& output, const std::vector<RuleCase>& cases) {
  // The windows are looked up by name for each output line, so they are worked out once here.
  std::map<std::string, Window> windows;
  for (const RuleCase& c : cases) windows[c.name] = window_of(c);
  std::map<std::string, Occurrences> out;
  for (const std::string& line : test::lines_of(output)) {
    // With no tab at all, a + 1 wraps round to 0 and the second search fails too, so the check
    // below covers lines with none or only one.
    const size_t a = line.find('\t'), b = line.find('\t', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    const std::string name = line.substr(0, a), date = line.substr(a + 1, b - a - 1), time = line.substr(b + 1);
    const auto w = windows.find(name);
    const DayNumber d = test::parse_iso_date(date);
    // Names that belong to no case are skipped, which also disposes of other text a program
    // prints. Days outside the case's own window go too, since the programs are asked for wider
    // ranges than one case needs.
    if (w == windows.end() || d < w->second.first || d > w->second.last) continue;
    // The multiset keeps a day that is printed twice as two entries, so a duplicated occurrence
    // fails the comparison instead of vanishing.
    out[name].insert(time.empty() ? date : date + " " + time);
  }
  return out;
}

// Both python readers in one script: recurring-ical-events over the calendar, and
// dateutil on each VEVENT's own DTSTART, RRULE, RDATE and EXDATE.
constexpr const char kPythonScript[] = R"(
import sys, datetime, icalendar, recurring_ical_events
from dateutil import rrule
mode, path, a, b = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
cal = icalendar.Calendar.from_ical(open(path, 'rb').read())
a = datetime.date.fromisoformat(a); b = datetime.date.fromisoformat(b)
def show(summary, s):
    if isinstance(s, datetime.datetime):
        print('%s\t%s\t%s' % (summary, s.date().isoformat(), s.strftime('%H:%M')))
    else:
        print('%s\t%s\t' % (summary, s.isoformat()))
if mode == 'rie':
    for e in recurring_ical_events.of(cal).between(a, b + datetime.timedelta(days=1)):
        show(str(e.get('SUMMARY')), e['DTSTART'].dt)
else:
    for e in cal.walk('VEVENT'):
        start = e['DTSTART'].dt
        whole = not isinstance(start, datetime.datetime)
        begin = datetime.datetime.combine(start, datetime.time()) if whole else start
        rs = rrule.rruleset()
        rs.rdate(begin)
        if 'RRULE' in e:
            rs.rrule(rrule.rrulestr(e['RRULE'].to_ical().decode(), dtstart=begin))
        rdates = e.get('RDATE', [])
        for group in (rdates if isinstance(rdates, list) else [rdates]):
            for d in group.dts:
                v = d.dt
                rs.rdate(datetime.datetime.combine(v, datetime.time()) if not isinstance(v, datetime.datetime) else v)
        lo = datetime.datetime.combine(a, datetime.time())
        hi = datetime.datetime.combine(b, datetime.time(23, 59, 59))
        for s in rs.between(lo, hi, inc=True):
            show(str(e.get('SUMMARY')), s.date() if whole else s)
)";

// The state is static because googletest makes a new fixture object for each test, while the
// exported files are made once for all of them. The tests only read the cases and the span, so
// they can run in any order or alone.
class RuleTable : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The folder must come first, since file() and env() build their paths from it.
    folder_ = std::make_unique<test::TempFolder>();
    cases_ = rule_cases();
    uint32_t account = 0;  // one numbering for both files: khal keeps one event per UID
    // RDATE is an option of a whole export, not of one event, so the cases are split over two
    // calendars: rdate.ics for those that ask for it and kelmor.ics for the rest.
    for (bool rdate : {false, true}) {
      std::vector<ExportEvent> events;
      for (const RuleCase& c : cases_) {
        if (c.rdate != rdate) continue;
        ExportEvent e;
        e.account = ++account;
        EventFields fields = c.fields;
        // The case name replaces the default line, so that it becomes the SUMMARY that by_case
        // looks for.
        fields.lines = {c.name};
        test::make_event(fields, e.record, e.schedule);
        events.push_back(e);
      }
      ExportOptions options;
      options.rdate = rdate;
      const EventExport out = export_events(events, "CEVENT01.CDB", "20250101T000000Z", options);
      // An event left out of the export would later look like a program that found no days, so
      // setup stops here instead.
      ASSERT_TRUE(out.left_out.empty());
      test::write_text(file(rdate), calendar_text(out));
    }
    // The whole span the windows cover, for one run of each program.
    span_ = window_of(cases_.front());
    for (const RuleCase& c : cases_) {
      // The span comes to 1 January 1990 through 31 December 2067. It runs a year past the default
      // end in 2066, so occurrences after that end would be seen.
      span_.first = std::min(span_.first, window_of(c).first);
      span_.last = std::max(span_.last, window_of(c).last);
    }
  }
  // Resetting the pointer deletes the folder when the suite ends, rather than at program exit.
  static void TearDownTestSuite() { folder_.reset(); }

  static std::string file(bool rdate) { return folder_->file(rdate ? "rdate.ics" : "kelmor.ics"); }
  static std::string env() {
    // env -i drops the inherited environment, and the XDG folders are set beside HOME so that
    // configuration and data both stay inside the test folder. The trailing space lets a program
    // name follow directly.
    return "env -i PATH=/usr/local/bin:/usr/bin:/bin TZ=UTC LC_ALL=C.UTF-8 HOME=" + test::quote(folder_->path) +
           " XDG_CONFIG_HOME=" + test::quote(folder_->file("config")) +
           " XDG_DATA_HOME=" + test::quote(folder_->file("data")) + " ";
  }

  // The script's output over both files, or empty when python3 or a module is missing.
  static std::string python_occurrences(const std::string& mode, const std::vector<std::string>& modules) {
    const std::string python = test::python_with(modules);
    // The empty result is the callers' signal to skip their test.
    if (python.empty()) return "";
    test::write_text(folder_->file("occurrences.py"), kPythonScript);
    std::string output;
    // The outputs of both files can simply be joined, because no case name occurs in both.
    for (bool rdate : {false, true}) {
      int status = 0;
      output += test::run(env() + python + " " + test::quote(folder_->file("occurrences.py")) + " " + mode + " " +
                              test::quote(file(rdate)) + " " + test::iso_date(span_.first) + " " +
                              test::iso_date(span_.last),
                          &status);
      // EXPECT is needed here: ASSERT returns without a value, which this function's string result
      // does not allow.
      EXPECT_EQ(status, 0) << mode;
    }
    return output;
  }

  // Every case the program read (calcurse drops RDATE, so it reads only one file).
  void expect_kelmor_days(const std::string& program, const std::map<std::string, Occurrences>& got,
                          bool with_rdate = true) {
    // This count guards against a case list that shrinks unnoticed. There are 27 cases, 26 without
    // the RDATE one, so the floor of 25 holds for every program.
    int compared = 0;
    for (const RuleCase& c : cases_) {
      if (c.rdate && !with_rdate) continue;
      const auto it = got.find(c.name);
      // A case the program never printed is compared as an empty set, so it fails with the missing
      // days shown.
      const Occurrences none;
      const Occurrences want = kelmor_occurrences(c);
      EXPECT_EQ(it == got.end() ? none : it->second, want) << program << ", case " << c.name;
      // Without this, a window that holds no occurrences would match a program that prints
      // nothing, and the case would prove nothing.
      EXPECT_FALSE(want.empty()) << "case " << c.name << " shows nothing in its window";
      ++compared;
    }
    EXPECT_GE(compared, 25);
  }

  static std::unique_ptr<test::TempFolder> folder_;
  static std::vector<RuleCase> cases_;
  static Window span_;
};

std::unique_ptr<test::TempFolder> RuleTable::folder_;
std::vector<RuleCase> RuleTable::cases_;
Window RuleTable::span_;


// The library's between() stops before its end, so the script asks for one day more than the last
// day of the span.
TEST_F(RuleTable, RecurringIcalEventsGivesKelmorsDays) {
  const std::string output = python_occurrences("rie", {"icalendar", "recurring_ical_events"});
  if (output.empty()) GTEST_SKIP() << "python3 with icalendar and recurring_ical_events is not installed";
  expect_kelmor_days("recurring-ical-events", by_case(output, cases_));
}

// Here the script expands the rule text itself. It adds DTSTART as a date of its own beside the
// RRULE, and the rule set yields a day once even when both give it. Whole days are handled as
// midnight and printed without a time.
TEST_F(RuleTable, DateutilGivesKelmorsDays) {
  const std::string output = python_occurrences("dateutil", {"icalendar", "dateutil"});
  if (output.empty()) GTEST_SKIP() << "python3 with icalendar and dateutil is not installed";
  expect_kelmor_days("dateutil", by_case(output, cases_));
}

TEST_F(RuleTable, CalcurseGivesKelmorsDays) {
  if (!test::have_program("calcurse")) GTEST_SKIP() << "calcurse is not installed";
  const std::string data = folder_->file("calcurse");
  // run is called without a status, so the echoed "ok" is the proof that the folder was made.
  ASSERT_EQ(test::run("mkdir -p " + test::quote(data) + " && echo ok"), "ok\n");
  // Day headers as ISO dates, so that whole-day events carry their date too.
  test::write_text(data + "/conf", "format.outputdate=%Y-%m-%d\n");
  int status = 0;
  // The import fills the data folder that the listing below reads, so it has to come first and
  // succeed.
  test::run(env() + "calcurse -q -D " + test::quote(data) + " -i " + test::quote(file(false)) + " 2>&1", &status);
  ASSERT_EQ(status, 0);
  // The format strings hold real tabs and line ends, since the compiler has already turned the
  // escapes into characters. Timed entries print the time, a tab and the title; whole-day entries
  // begin with the tab. The bounds are written by iso_date, so the input date format has to match
  // that form.
  const std::string listing =
      test::run(env() + "calcurse -D " + test::quote(data) + " --input-datefmt 4 -Q --from " +
                    test::iso_date(span_.first) + " --to " + test::iso_date(span_.last) +
                    " --format-apt '%(start:%H:%M)\t%m\n' --format-recur-apt '%(start:%H:%M)\t%m\n'"
                    " --format-event '\t%m\n' --format-recur-event '\t%m\n'",
                &status);
  ASSERT_EQ(status, 0);
  std::string output, date;
  for (const std::string& line : test::lines_of(listing)) {
    // A day header such as "1994-09-15:" is ten characters of date and a colon. It applies to all
    // entries up to the next header.
    if (line.size() == 11 && line.back() == ':') {
      date = line.substr(0, 10);
    } else if (const size_t tab = line.find('\t'); tab != std::string::npos && !date.empty()) {
      // Under that header "14:30\tonce" becomes "once\t1994-09-15\t14:30", the order by_case
      // expects. A whole-day line has its tab at position 0, which leaves the time empty.
      output += line.substr(tab + 1) + "\t" + date + "\t" + line.substr(0, tab) + "\n";
    }
  }
  // Only kelmor.ics was imported, so the RDATE case is left out of the comparison.
  expect_kelmor_days("calcurse", by_case(output, cases_), false);
}

TEST_F(RuleTable, KhalGivesKelmorsDays) {
  if (!test::have_program("khal")) GTEST_SKIP() << "khal is not installed";
  const std::string root = folder_->file("khal");
  ASSERT_EQ(test::run("mkdir -p " + test::quote(root + "/calendar") + " " + test::quote(root + "/db") + " && echo ok"),
            "ok\n");
  // Both zones are UTC, like TZ in env(), so no time is shifted on import or in the listing. The
  // date and time formats match the text that kelmor_occurrences builds.
  test::write_text(root + "/config",
                   "[calendars]\n[[kelmor]]\npath = " + root + "/calendar\ntype = calendar\n"
                   "[locale]\nlocal_timezone = UTC\ndefault_timezone = UTC\ntimeformat = %H:%M\n"
                   "dateformat = %Y-%m-%d\nlongdateformat = %Y-%m-%d\ndatetimeformat = %Y-%m-%d %H:%M\n"
                   "longdatetimeformat = %Y-%m-%d %H:%M\n[sqlite]\npath = " + root + "/db/khal.db\n");
  const std::string khal = env() + "khal -c " + test::quote(root + "/config") + " ";
  // Both files go into one khal calendar, which is why the events are numbered across the two.
  for (bool rdate : {false, true}) {
    int status = 0;
    test::run(khal + "import --batch -a kelmor " + test::quote(file(rdate)) + " 2>&1", &status);
    ASSERT_EQ(status, 0);
  }
  // khal walks a listing day by day: list only the windows, merged where they meet.
  std::vector<Window> windows;
  for (const RuleCase& c : cases_) windows.push_back(window_of(c));
  // The merge below compares a window only with the last range made, so the windows must be in
  // order of their first day.
  std::sort(windows.begin(), windows.end(), [](const Window& a, const Window& b) { return a.first < b.first; });
  std::vector<Window> ranges;
  for (const Window& w : windows) {
    // Windows from January 1994 to December 1995 and from July 1994 to June 1996 become one range.
    // Unmerged, their shared days would be listed twice and the multisets would count each
    // occurrence double. The + 1 also joins a window that starts the day after a range ends.
    if (!ranges.empty() && w.first <= ranges.back().last + 1) ranges.back().last = std::max(ranges.back().last, w.last);
    else ranges.push_back(w);
  }
  std::string listing;
  for (const Window& range : ranges) {
    int status = 0;
    // Error text is captured with the listing, so the assertion below can show it.
    listing += test::run(khal + "list --format '{title}\t{start-date}\t{start-time}' --day-format 'DAY\t{date}' " +
                             test::iso_date(range.first) + " " + test::iso_date(range.last) + " 2>&1",
                         &status);
    ASSERT_EQ(status, 0) << listing;
  }
  // khal gives an event without DTEND an hour, so one at 23:59 is listed again on the
  // next day as going on: only the lines under their own start day are occurrences.
  std::string output, day;
  for (const std::string& line : test::lines_of(listing)) {
    // The four characters skipped are the "DAY\t" that the day format puts before each date.
    if (line.rfind("DAY\t", 0) == 0) day = line.substr(4);
    else if (line.find("\t" + day + "\t") != std::string::npos) output += line + "\n";
  }
  expect_kelmor_days("khal", by_case(output, cases_));
}

}  // namespace
}  // namespace kelmor
