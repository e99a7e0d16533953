// KELMOR's days of a schedule, the RRULE of each rule and the way back; see
// event_rules.h. Every day list here comes from month_shadows, month by month, exactly
// as the month view gets its days.
#include "exchange/event_rules.h"

#include <algorithm>

#include "calendar/event_record.h"
#include "calendar/month_expansion.h"
#include "storage/client_array.h"

namespace kelmor {

namespace {

// Turns a schedule into its list of days or into an iCalendar rule, and finds a schedule that
// gives a listed set of days. The forward questions go through walk_months, which clamps the
// range, expands one month at a time and hands the sorted days to a callback. The way back tries
// one rule after another and accepts a candidate only if kelmor_days_are finds that its days equal
// the list.
constexpr const char* kIcalWeekdays[7] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

struct MonthCursor {
  int month = 1;
  int year = kFirstYear;
  void next() {
    if (++month > 12) {
      month = 1;
      ++year;
    }
  }
  // Strictly later, so the walk still visits the last month itself.
  bool after(int m, int y) const { return year > y || (year == y && month > m); }
};

MonthCursor month_of(DayNumber d) {
  int month, day, year, weekday;
  day_number_to_date(d, month, day, year, weekday);
  return MonthCursor{month, year};
}

// The last day the schedule can have: its end, and never past 31 December 2077.
DayNumber last_possible_day(const Schedule& s) {
  return s.end_day < kLastDayNumber ? s.end_day : kLastDayNumber;
}

// Calls `month_days(days, count)` with the accepted days of each month from `from` to
// `to` (ascending within the month, repeats kept) until it returns false.
template <typename MonthDays>
void walk_months(const Schedule& s, DayNumber from, DayNumber to, MonthDays month_days) {
  if (s.start_day == 0 || s.start_day > kLastDayNumber) return;
  const DayNumber low = std::max(from, s.start_day);
  const DayNumber high = std::min(to, last_possible_day(s));
  if (low == 0 || low > high) return;
  const ClientEntry entry = client_entry_of(s);
  const MonthCursor last = month_of(high);
  for (MonthCursor m = month_of(low); !m.after(last.month, last.year); m.next()) {
    DayNumber shadows[kCandidateCount];
    const int n = month_shadows(entry, m.month, m.year, shadows);
    const DayNumber first = date_to_day_number(m.month, 1, m.year);
    // The month's true last day, not cut to the range: a 31-day month starting at day number 1000
    // ends at 1030.
    const DayNumber month_last = static_cast<DayNumber>(first + days_in_month(m.year, m.month) - 1);
    DayNumber accepted[kCandidateCount];
    int count = 0;
    for (int k = 0; k < n; ++k)
      if (shadows[k] >= from && shadows[k] <= to) accepted[count++] = shadows[k];
    std::sort(accepted, accepted + count);  // Multi interval days come in interval order
    // The callback can stop the walk here, which spares expanding the remaining months once the
    // answer is known.
    if (!month_days(accepted, count, month_last)) return;
  }
}

}  // namespace

ClientEntry client_entry_of(const Schedule& s) {
  ClientEntry e;
  e.start_day = s.start_day;
  for (int k = 0; k < 4; ++k) e.intervals[k] = s.intervals[k];
  e.frequency = s.frequency;
  e.end_day = s.end_day;
  e.start_weekday = s.start_weekday;
  return e;
}

std::vector<DayNumber> kelmor_days(const Schedule& s, DayNumber from, DayNumber to) {
  std::vector<DayNumber> out;
  walk_months(s, from, to, [&](const DayNumber* days, int count, DayNumber) {
    out.insert(out.end(), days, days + count);
    return true;
  });
  return out;
}

DayNumber first_kelmor_day(const Schedule& s) {
  DayNumber first = 0;
  walk_months(s, 1, kLastDayNumber, [&](const DayNumber* days, int count, DayNumber) {
    if (count > 0) first = days[0];
    // Goes on through empty months and stops at the first one with a day. If none has one, first
    // stays 0, which callers read as no occurrence.
    return count == 0;
  });
  return first;
}

// Walks the list and the schedule's days in step, with `at` as the next unmatched entry. The list
// must be ascending and free of repeats, since each entry is matched once.
bool kelmor_days_are(const Schedule& s, const std::vector<DayNumber>& days, DayNumber from, DayNumber to) {
  size_t at = 0;
  // Days listed before the walk's first month can never be matched.
  const DayNumber low = std::max(from, s.start_day);
  if (!days.empty() && days.front() < low) return false;
  bool same = true;
  walk_months(s, from, to, [&](const DayNumber* month, int count, DayNumber month_last) {
    for (int k = 0; k < count; ++k) {
      // Two intervals can land on the same day; the list names it once, so the repeat is skipped.
      if (k > 0 && month[k] == month[k - 1]) continue;
      if (at >= days.size() || days[at] != month[k]) {
        same = false;
        return false;
      }
      ++at;
    }
    // With days {1005, 1009} and a month ending at 1030 that gives only 1005, entry 1009 is still
    // unmatched here and the lists differ.
    if (at < days.size() && days[at] <= month_last) {
      same = false;  // a listed day that KELMOR does not give
      return false;
    }
    return true;
  });
  // Entries left over lie after the last month walked, so the schedule never reaches them.
  return same && at == days.size();
}

IcalRecurrence ical_recurrence(const Schedule& s) {
  IcalRecurrence r;
  r.dtstart = first_kelmor_day(s);
  if (r.dtstart == 0) return r;
  const DayNumber start = s.start_day;
  int month, day, year, weekday;
  day_number_to_date(start, month, day, year, weekday);
  // Day numbers divisible by 7 are Sundays, which is why the weekday table begins with SU.
  const std::string w = kIcalWeekdays[start % 7];
  r.until = last_possible_day(s);
  switch (s.frequency) {
    case kSameDateEachYear: r.rrule = "FREQ=YEARLY"; break;
    case kSameDayEachMonth:
      // The ordinal of the weekday within the month: day 10 gives (10 - 1) / 7 + 1 = 2, so a
      // Tuesday becomes 2TU. Days 29 to 31 give 5.
      r.rrule = "FREQ=MONTHLY;BYDAY=" + std::to_string(day <= 28 ? (day - 1) / 7 + 1 : 5) + w;
      break;
    case kSameDateEachMonth: r.rrule = "FREQ=MONTHLY"; break;
    case kLastDayOfMonth: r.rrule = "FREQ=MONTHLY;BYDAY=-1" + w; break;
    case kSameDayEachWeek: r.rrule = "FREQ=WEEKLY"; break;
    case kBiWeekly: r.rrule = "FREQ=WEEKLY;INTERVAL=2"; break;
    case kQuarterly: r.rrule = "FREQ=MONTHLY;INTERVAL=3;BYMONTHDAY=" + std::to_string(day); break;
    case kFixedInterval:
      r.rrule = "FREQ=DAILY;INTERVAL=" + std::to_string(s.intervals[0]);
      r.until = static_cast<DayNumber>(s.end_day - 1);  // the end itself is never a day
      if (r.until > kLastDayNumber) r.until = kLastDayNumber;
      break;
    case kMultiInterval:
      for (uint16_t interval : s.intervals) {
        // The sum is taken in 32 bits because 16 would wrap: 60000 + 10000 must stay 70000 and
        // fail the end test, not become 4464. An interval of 0 is an empty slot.
        const uint32_t d = uint32_t{start} + interval;
        if (interval != 0 && d <= s.end_day && d <= kLastDayNumber) r.extra_days.push_back(static_cast<DayNumber>(d));
      }
      break;
    default: break;  // Once
  }
  return r;
}

std::string no_occurrence_reason(const Schedule& s) {
  // Any occurrence settles it with an empty text. The tests below then run from the specific
  // causes to the last message, which is reached by elimination.
  if (first_kelmor_day(s) != 0) return "";
  if (s.frequency < kOnce || s.frequency > kMultiInterval) return "rule code " + std::to_string(s.frequency) + " has no days";
  if (s.frequency == kFixedInterval && s.intervals[0] == 0) return "an interval of 0 days";
  if (s.start_day == 0 || s.start_day > kLastDayNumber) return "no start date";
  return "the end comes before the first occurrence";
}

// The days must be ascending, as the first becomes the start. The first rule that fits wins, so
// the order of the attempts decides when a short list suits several. `out` is written only on
// success.
bool schedule_for_days(const std::vector<DayNumber>& days, bool open_ended, Schedule& out) {
  if (days.empty()) return false;
  Schedule s;
  s.start_day = days.front();
  s.start_weekday = static_cast<uint8_t>(s.start_day % 7);
  // An open-ended list gets the last shown day as its end, so it fits only if it holds each day
  // the rule gives up to there.
  const DayNumber last = open_ended ? kLastShownDay : days.back();
  auto fits = [&](uint16_t code, DayNumber end) {
    s.frequency = code;
    s.end_day = end;
    if (!kelmor_days_are(s, days, kFirstShownDay, kLastShownDay)) return false;
    out = s;
    return true;
  };
  if (days.size() == 1 && !open_ended && fits(kOnce, s.start_day)) return true;
  for (uint16_t code = kSameDateEachYear; code <= kQuarterly; ++code)
    if (fits(code, last)) return true;
  if (days.size() >= 2) {
    s.intervals[0] = static_cast<uint16_t>(days[1] - days[0]);
    // The end of a fixed interval is exclusive, hence the extra day: {100, 103, 106} gives
    // interval 3 and end 107, and ical_recurrence takes the 1 off again.
    if (fits(kFixedInterval, static_cast<DayNumber>(last + 1))) return true;
    s.intervals[0] = 0;
  }
  if (days.size() <= 5) {
    // Intervals count from the start, not from the day before: {100, 102, 109} gives 2 and 9. The
    // start and four intervals explain the limit of five days.
    for (size_t k = 1; k < days.size(); ++k) s.intervals[k - 1] = static_cast<uint16_t>(days[k] - days[0]);
    if (fits(kMultiInterval, kDefaultEndDay)) return true;
  }
  return false;
}

}  // namespace kelmor
