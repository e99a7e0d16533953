// The month pass over the ClientArray; see month_expansion.h.
// Day sums (start + k x interval) are done in 32 bits: in 16 bits a start late in the
// range plus a large interval wraps round to a small day and shows a false shadow.
#include "calendar/month_expansion.h"

#include <cstring>

#include "calendar/event_record.h"
#include "storage/archive.h"
#include "storage/storage_state.h"

namespace kelmor {

ExpansionState g_expansion;

const char kEventArrayFullText[] =
    " Event array is full. All events for   \n"
    " the month will not be displayed.      \n"
    " Please READ the *WARNING: message in  \n"
    " the F1=Help file.                     \n"
    "                           Touch a key.\n";
const char kIncompleteDisplayWarning[] = "* WARNING: Incomplete EventAppt Display *";

namespace {

// The month being laid out, with what the rules need of it.
struct MonthFrame {
  int month;
  DayNumber first;
  DayNumber last;
  int days;
  int first_weekday;

  int weekday_of_day(int day) const { return (first_weekday + day - 1) % 7; }
  // Day `day` of the month as a DayNumber, 0 when the month has no such day.
  DayNumber day(int day) const {
    return day >= 1 && day <= days ? static_cast<DayNumber>(first + day - 1) : 0;
  }
  // The day among day_from .. day_from + 6 that falls on `weekday` (may exceed `days`).
  int day_on_weekday_from(int day_from, int weekday) const {
    return day_from + ((weekday - weekday_of_day(day_from)) % 7 + 7) % 7;
  }
};

struct Candidates {
  DayNumber* out;
  int count = 0;
  void add(uint32_t d) {
    // Nothing past the last representable day: such a sum cannot be a date.
    if (count < kCandidateCount && d <= kLastDayNumber) out[count++] = static_cast<DayNumber>(d);
  }
};

void insertion_sort_by_account(ClientArray& a) {
  // Stable and quick on the nearly sorted order a listing gives; allocates nothing.
  for (uint32_t i = 2; i <= a.count && i <= kClientArrayCapacity; ++i) {
    const ClientEntry entry = a.entries[i];
    const uint32_t account = a.accounts[i];
    uint32_t j = i;
    for (; j > 1 && a.accounts[j - 1] > account; --j) {
      a.entries[j] = a.entries[j - 1];
      a.accounts[j] = a.accounts[j - 1];
    }
    a.entries[j] = entry;
    a.accounts[j] = account;
  }
}

int relist_archive() {
  const std::string archive(g_storage.archive_name, strnlen(g_storage.archive_name, sizeof g_storage.archive_name));
  const int status = archive_list(archive, g_expansion.pass_mode, g_client_array, g_schedule).status;
  if (status == 0) g_storage.relist_flag = 0;
  return status;
}

void update_next_account() {
  g_expansion.accounts_exhausted = account_numbers_exhausted(g_client_array);
  g_expansion.next_account = next_account_number(g_client_array);
  format_account_number(g_expansion.next_account, g_expansion.next_account_digits);
  g_expansion.next_account_digits[5] = '\0';
}

int propose(const ClientEntry& e, const MonthFrame& m, DayNumber out[kCandidateCount]) {
  Candidates c{out};
  const uint32_t start = e.start_day;
  const int weekday = e.start_day % 7;
  // Month and day of the start, only for the rules that use them.
  int start_month = 0, start_day = 0;
  if (e.frequency == kSameDateEachYear || e.frequency == kSameDayEachMonth ||
      e.frequency == kSameDateEachMonth || e.frequency == kQuarterly) {
    int year, wd;
    day_number_to_date(e.start_day, start_month, start_day, year, wd);
  }
  switch (e.frequency) {
    case kOnce:
      c.add(start);
      break;
    case kSameDateEachYear:
      if (m.month == start_month) c.add(m.day(start_day));
      break;
    case kSameDayEachMonth:
      if (start_day <= 28) {
        const int band = (start_day - 1) / 7 * 7 + 1;
        c.add(m.day(m.day_on_weekday_from(band, weekday)));
      } else {
        c.add(m.day(m.day_on_weekday_from(29, weekday)));
      }
      break;
    case kSameDateEachMonth:
      c.add(m.day(start_day));
      break;
    case kLastDayOfMonth: {
      const int back = ((m.weekday_of_day(m.days) - weekday) % 7 + 7) % 7;
      c.add(m.day(m.days - back));
      break;
    }
    case kSameDayEachWeek:
      for (int from = 1; from <= 29; from += 7) c.add(m.day(m.day_on_weekday_from(from, weekday)));
      break;
    case kBiWeekly: {
      uint32_t s = start;
      if (s < m.first) s += 14 * ((m.first - s + 13) / 14);
      for (; s <= m.last; s += 14) c.add(s);
      break;
    }
    case kQuarterly:
      if (((m.month - start_month) % 3 + 3) % 3 == 0) c.add(m.day(start_day));
      break;
    case kFixedInterval: {
      const uint32_t interval = e.intervals[0];
      const uint32_t end = e.end_day;
      if (interval == 0 || start >= end) break;
      // The first k with start + k x interval on or after the month's first day.
      uint32_t d = start;
      if (d < m.first) d += interval * ((m.first - d + interval - 1) / interval);
      for (; d < end && d <= m.last; d += interval) c.add(d);
      break;
    }
    case kMultiInterval:
      if (start >= m.first && start <= m.last) c.add(start);
      for (uint16_t interval : e.intervals) {
        if (interval == 0) continue;
        const uint32_t d = start + interval;
        if (d >= m.first && d <= m.last) c.add(d);
      }
      break;
    default:
      break;  // addresses (16) and codes from other tools propose nothing
  }
  return c.count;
}

// What the pass takes of one entry for the month: see month_shadows.
int shadows(const ClientEntry& e, const MonthFrame& m, DayNumber out[kCandidateCount]) {
  // A start of 0 or past 2077 is no date (records from other tools); and an event that
  // starts after the month or ends before it cannot have a shadow in it.
  if (e.start_day == 0 || e.start_day > kLastDayNumber) return 0;
  if (e.start_day > m.last || e.end_day < m.first) return 0;
  DayNumber candidates[kCandidateCount];
  const int n = propose(e, m, candidates);
  int count = 0;
  for (int i = 0; i < n; ++i)
    if (accept_candidate(candidates[i], e.start_day, e.end_day, m.first, m.last)) out[count++] = candidates[i];
  return count;
}

bool make_month(int month, int year, MonthFrame& m) {
  if (month < 1 || month > 12) return false;
  m.month = month;
  m.first = date_to_day_number(month, 1, year);
  if (m.first == 0) return false;
  m.days = days_in_month(year, month);
  m.last = static_cast<DayNumber>(m.first + m.days - 1);
  m.first_weekday = m.first % 7;
  return true;
}

}  // namespace

bool accept_candidate(DayNumber d, DayNumber start, DayNumber end, DayNumber first, DayNumber last) {
  return d != 0 && start <= d && first <= d && d <= last && d <= end;
}

int propose_candidates(const ClientEntry& entry, int month, int year, DayNumber out[kCandidateCount]) {
  MonthFrame m;
  if (!make_month(month, year, m)) return 0;
  return propose(entry, m, out);
}

int month_shadows(const ClientEntry& entry, int month, int year, DayNumber out[kCandidateCount]) {
  MonthFrame m;
  if (!make_month(month, year, m)) return 0;
  return shadows(entry, m, out);
}

void number_event_days(EventArray& events, DayNumber first, int days) {
  if (days < 1 || days > 31) return;
  uint16_t next_ordinal[32] = {};
  for (uint16_t i = 0; i < events.count && i < kEventArrayCapacity; ++i) {
    EventEntry& e = events.entries[i];
    if (e.day < first || e.day >= first + days) continue;
    const int day = e.day - first + 1;
    e.day_of_month = static_cast<uint16_t>(day);
    e.ordinal = ++next_ordinal[day];
  }
}

int load_month_occurrences() {
  ExpansionState& x = g_expansion;
  const bool month_mode = x.pass_mode == kMonthMode;
  int status = 0;
  if (g_storage.relist_flag) status = relist_archive();
  x.list_status = status;
  if (x.pass_mode == kAddressMode) insertion_sort_by_account(g_client_array);

  x.events = EventArray{};
  x.overflow = false;

  const ClientArray& a = g_client_array;
  MonthFrame m;
  if (month_mode && a.count > 0 && make_month(x.displayed_month, x.displayed_year, m)) {
    DayNumber days[kCandidateCount];
    const uint32_t count = a.count < kClientArrayCapacity ? a.count : kClientArrayCapacity;
    for (uint32_t k = 1; k <= count && !x.overflow; ++k) {
      const ClientEntry& e = a.entries[k];
      const int n = shadows(e, m, days);
      for (int i = 0; i < n; ++i) {
        const DayNumber d = days[i];
        if (x.events.count == kEventArrayCapacity) {
          // Only a shadow that does not fit is an overflow; exactly 500 is a full month.
          x.overflow = true;
          break;
        }
        x.events.entries[x.events.count++] = EventEntry{e.offset, a.accounts[k], d, 0, 0};
      }
    }
  }

  update_next_account();
  return status;
}

}  // namespace kelmor
