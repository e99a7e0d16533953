// kelmor-arc agenda: every occurrence of an event file's events from a day on, one line
// each, by date and then EventTime (events without a time first), in file order after
// that. The days are the month view's own: month_shadows month by month over the
// ClientArray of a listing, with no 500-a-month limit. Only the events that occur are
// read, through one read session.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "arc/exchange_archive.h"
#include "arc/exchange_commands.h"
#include "arc/report.h"
#include "calendar/day_number.h"
#include "calendar/event_record.h"
#include "calendar/month_expansion.h"
#include "exchange/event_time.h"
#include "exchange/text_values.h"
#include "platform/wall_clock.h"
#include "storage/archive.h"
#include "storage/client_array.h"
#include "storage/storage_state.h"

namespace kelmor::arc {

namespace {

struct Occurrence {
  DayNumber day;
  uint32_t entry;  // into the ClientArray
};

// The first description line that is not blank, as UTF-8.
std::string first_line(const EventRecord& r) {
  for (size_t n = 0; n < kLineCount; ++n) {
    const std::string_view line = trim_right(event_line(r, n));
    const size_t lead = line.find_first_not_of(' ');
    if (lead != std::string_view::npos) return record_text_to_utf8(line.substr(lead));
  }
  return "";
}

std::string rule_text(uint16_t code) {
  const RepetitionRule* rule = rule_for_code(code);
  return rule ? rule->menu_item : std::string(21, ' ');
}

// A line is the date and then what the event shows on every one of its days, each made
// once: "Wed 06 Mar 2024" + "  02:30 PM  Same Day each week     Team meeting", or with
// --tsv "2024-03-06<TAB>Wed" + "<TAB>02:30<TAB>PM<TAB>Same Day each week<TAB>C00012<TAB>Team meeting".
std::string date_text(DayNumber d, bool tsv) {
  int month, day, year, weekday;
  day_number_to_date(d, month, day, year, weekday);
  char text[32];
  if (tsv) std::snprintf(text, sizeof text, "%04d-%02d-%02d\t%.3s", year, month, day, weekday_name(weekday));
  else std::snprintf(text, sizeof text, "%.3s %02d %.3s %04d", weekday_name(weekday), day, month_name(month), year);
  return text;
}

std::string event_text(const EventRecord& r, uint16_t code, uint32_t account, bool tsv) {
  const std::string time = record_text_to_utf8(event_time(r)), clock = record_text_to_utf8(event_clock(r));
  if (tsv) {
    char name[7];
    std::snprintf(name, sizeof name, "C%05u", static_cast<unsigned>(account % 100000));
    return "\t" + std::string(trim_right(time)) + "\t" + std::string(trim_right(clock)) + "\t" +
           std::string(trim_right(rule_text(code))) + "\t" + name + "\t" + first_line(r);
  }
  return std::string(trim_right("  " + time + " " + clock + "  " + rule_text(code) + " " + first_line(r)));
}

// What an event that occurs shows, read once.
struct Shown {
  bool read = false;
  int minutes = kNoTimeOfDay;  // kNoTimeOfDay sorts first
  std::string text;
};

bool agenda_range(const CommandLine& line, DayNumber& from, DayNumber& to, std::string& why) {
  if (const std::string* v = line.value("--from")) {
    int year = 0, month = 0, day = 0;
    from = parse_iso_date(*v, year, month, day) ? date_to_day_number(month, day, year) : 0;
  } else {
    const CalendarDate today = arc_today();
    from = date_to_day_number(today.month, today.day, today.year);
  }
  if (from == 0) {
    why = line.has("--from") ? "bad value for --from: " + printable(*line.value("--from")) + " (YYYY-MM-DD, 1900 to 2077)"
                             : "today lies outside 1900 to 2077: give --from";
    return false;
  }
  uint64_t days = 7;
  if (!number_option(line, "--days", kLastDayNumber, days, why)) return false;
  if (days == 0) {
    why = "bad value for --days: 0";
    return false;
  }
  to = static_cast<DayNumber>(std::min<uint64_t>(uint64_t{from} + days - 1, kLastDayNumber));
  return true;
}

}  // namespace

int cmd_agenda(const CommandLine& line) {
  const std::string& file = line.words[0];
  std::string why;
  ItemKind kind;
  if (!item_kind_of(file, kind, why)) return usage_error(why);
  if (kind != ItemKind::kEvents) return usage_error("agenda reads an event file (C???????.CDB)");
  DayNumber from = 0, to = 0;
  if (!agenda_range(line, from, to, why)) return usage_error(why);
  const bool tsv = line.has("--tsv");

  auto clients = std::make_unique<ClientArray>();
  Schedule current;
  const ArchiveListing listing = archive_list(file, kMonthMode, *clients, current);
  if (listing.status != kArchiveOk) return report_status(file, listing.status, listing.reason);
  const ClientArray& a = *clients;

  std::vector<Occurrence> found;
  found.reserve(a.count * 4);
  int month, day, year, weekday;
  day_number_to_date(from, month, day, year, weekday);
  for (DayNumber first = date_to_day_number(month, 1, year); first != 0 && first <= to;) {
    for (uint32_t k = 1; k <= a.count; ++k) {
      DayNumber shadows[kCandidateCount];
      const int n = month_shadows(a.entries[k], month, year, shadows);
      for (int i = 0; i < n; ++i)
        if (shadows[i] >= from && shadows[i] <= to) found.push_back({shadows[i], k});
    }
    first = static_cast<DayNumber>(first + days_in_month(year, month));
    if (++month > 12) month = 1, ++year;
    if (year > kLastYear) break;
  }

  // The events that occur, each read once.
  std::vector<Shown> shown(a.count + 1);
  {
    ArchiveSessionScope session(file);
    for (const Occurrence& o : found) {
      Shown& e = shown[o.entry];
      if (e.read) continue;
      EventRecord r;
      char name[13];
      make_event_member_name(a.accounts[o.entry], name);
      const ArchiveExtract x = archive_extract(file, name, a.entries[o.entry].offset, r.bytes, kEventRecordSize, current);
      if (x.status != kArchiveOk)
        return report_status(file, x.status,
                             std::string(name, 6) + ": " + (x.reason.empty() ? "cannot be read" : x.reason));
      e = Shown{true, event_time_of_day(r), event_text(r, a.entries[o.entry].frequency, a.accounts[o.entry], tsv)};
    }
  }
  // By day (counted into place: a year has a few hundred days and tens of thousands of
  // occurrences), then by time within the day, the order found kept otherwise.
  std::vector<uint32_t> start_of_day(to - from + 2, 0);
  for (const Occurrence& o : found) ++start_of_day[o.day - from + 1];
  for (size_t d = 1; d < start_of_day.size(); ++d) start_of_day[d] += start_of_day[d - 1];
  std::vector<Occurrence> sorted(found.size());
  for (const Occurrence& o : found) sorted[start_of_day[o.day - from]++] = o;
  size_t size = 0;
  for (size_t at = 0, end = 0; at < sorted.size(); at = end) {
    for (end = at; end < sorted.size() && sorted[end].day == sorted[at].day;) size += shown[sorted[end++].entry].text.size();
    std::stable_sort(sorted.begin() + static_cast<long>(at), sorted.begin() + static_cast<long>(end),
                     [&](const Occurrence& x, const Occurrence& y) { return shown[x.entry].minutes < shown[y.entry].minutes; });
  }
  std::string out, date;
  out.reserve(size + sorted.size() * 17);
  DayNumber dated = 0;
  for (const Occurrence& o : sorted) {
    if (o.day != dated) date = date_text(dated = o.day, tsv);
    out += date;
    out += shown[o.entry].text;
    out += '\n';
  }
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
    say("cannot write to standard output");
    return 1;
  }
  return 0;
}

}  // namespace kelmor::arc
