// The month pass over 5000 events: the expansion alone on a ClientArray in memory, the
// rule arithmetic with every event active, and listing a 5000-event file plus the
// expansion, as the month view does after every change.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/mixed_schedules.h"
#include "calendar/event_record.h"
#include "calendar/month_expansion.h"
#include "platform/exit.h"
#include "platform/headless_console.h"
#include "storage/archive.h"
#include "storage/archive_header.h"
#include "storage/storage_state.h"

namespace kelmor {

// Expands recurring events into the days of a month, from schedules that mixed_schedules
// generates. They go either through fill_client_array straight into g_client_array, or through
// EventFile into the headers of a real archive, which load_month_occurrences lists when
// relist_flag is raised. The benchmarks that call it first reset g_storage and g_expansion, then
// set the month, year and pass mode it works from. mixed_schedules stays outside the unnamed
// namespace because bench/arc_commands_bench.cpp calls it as well.
std::vector<Schedule> mixed_schedules(bool all_active, DayNumber month_first) {
  // The fixed seed makes every call with the same arguments return the same list. All values come
  // from this one sequence, so adding or removing a draw changes the events after it and makes
  // timings hard to compare with earlier ones.
  std::mt19937 random(1994);
  const DayNumber from = date_to_day_number(1, 1, 1994), to = date_to_day_number(12, 31, 2024);
  // Weights per rule code 1..10.
  const int weights[10] = {40, 15, 5, 5, 5, 5, 5, 5, 10, 5};
  // The weights add up to 100, so they read as percentages: about 40 events in 100 get code 1. The
  // distribution yields 0 to 9, hence the + 1 below.
  std::discrete_distribution<int> rule(std::begin(weights), std::end(weights));
  std::vector<Schedule> out;
  for (uint32_t i = 0; i < kMixedEvents; ++i) {
    Schedule s;
    s.frequency = static_cast<uint16_t>(rule(random) + 1);
    if (all_active) {
      // Starts 1 to 8000 days before the month's first day. month_first must be at least 8000, or
      // the subtraction goes below zero; the other branch does not use it.
      s.start_day = static_cast<DayNumber>(month_first - 1 - random() % 8000);
      s.end_day = kDefaultEndDay;
    } else {
      s.start_day = static_cast<DayNumber>(from + random() % (to - from));
      // A one-time event ends on the day it starts; the others run for one to five times 365 days,
      // so 365 to 1825.
      s.end_day = s.frequency == kOnce ? s.start_day
                                       : static_cast<DayNumber>(s.start_day + 365 * (1 + random() % 5));
    }
    if (s.frequency == kMultiInterval) s.end_day = kDefaultEndDay;  // it has no end dialog
    // Taken from the day number, so it has to follow the choice of start_day.
    s.start_weekday = static_cast<uint8_t>(s.start_day % 7);
    // Every schedule gets four intervals from 0 to 399, whatever its rule, so zero intervals occur
    // as well.
    for (int j = 0; j < 4; ++j) s.intervals[j] = static_cast<uint16_t>(random() % 400);
    out.push_back(s);
  }
  return out;
}

namespace {

constexpr uint32_t kEvents = kMixedEvents;

void fill_client_array(const std::vector<Schedule>& schedules) {
  ClientArray& a = g_client_array;
  a.count = 0;
  for (uint32_t i = 0; i < schedules.size(); ++i) {
    const Schedule& s = schedules[i];
    // The count is raised first, so the first schedule lands in slot 1 and slot 0 stays unused.
    // For i = 0 the offset is 100 and the account 1.
    ClientEntry& e = a.entries[++a.count];
    e.offset = 100 * (i + 1);
    e.start_day = s.start_day;
    for (int j = 0; j < 4; ++j) e.intervals[j] = s.intervals[j];
    e.frequency = s.frequency;
    e.end_day = s.end_day;
    e.start_weekday = s.start_weekday;
    a.accounts[a.count] = i + 1;
  }
}

void BM_ExpandMonth5000Events(benchmark::State& state) {
  HeadlessConsole con;
  set_console(&con);
  g_storage = StorageState{};
  g_expansion = ExpansionState{};
  // The array is filled once, before the timing, and every pass expands the same entries.
  fill_client_array(mixed_schedules(false, 0));
  g_expansion.displayed_month = 8;
  g_expansion.displayed_year = 2010;
  g_expansion.pass_mode = kMonthMode;
  for (auto _ : state) {
    load_month_occurrences();
    benchmark::DoNotOptimize(g_expansion.events.count);
  }
  state.counters["shadows"] = g_expansion.events.count;
  state.counters["overflow"] = g_expansion.overflow;
  set_console(nullptr);
}
BENCHMARK(BM_ExpandMonth5000Events)->Unit(benchmark::kMicrosecond);

// Paging through a year: twelve passes.
void BM_ExpandTwelveMonths5000Events(benchmark::State& state) {
  HeadlessConsole con;
  set_console(&con);
  g_storage = StorageState{};
  g_expansion = ExpansionState{};
  fill_client_array(mixed_schedules(false, 0));
  g_expansion.displayed_year = 2010;
  g_expansion.pass_mode = kMonthMode;
  long shadows = 0;
  for (auto _ : state) {
    // Cleared for each iteration, so the counter gives the total of one year however many
    // iterations ran. The reported time also covers twelve months; divide it by twelve to compare
    // it with the single month.
    shadows = 0;
    for (int month = 1; month <= 12; ++month) {
      g_expansion.displayed_month = month;
      load_month_occurrences();
      shadows += g_expansion.events.count;
    }
    benchmark::DoNotOptimize(shadows);
  }
  state.counters["shadows"] = static_cast<double>(shadows);
  set_console(nullptr);
}
BENCHMARK(BM_ExpandTwelveMonths5000Events)->Unit(benchmark::kMicrosecond);

// Every event started before the month and ends after it, so none is passed over early;
// the rules alone, without the 500-entry limit cutting the walk short.
void BM_ProposeMonth5000ActiveEvents(benchmark::State& state) {
  const DayNumber first = date_to_day_number(8, 1, 2010), last = date_to_day_number(8, 31, 2010);
  // The schedules are built around the same first day that the loop tests against, so all of them
  // start before August 2010.
  fill_client_array(mixed_schedules(true, first));
  DayNumber out[kCandidateCount];
  long accepted = 0;
  for (auto _ : state) {
    accepted = 0;
    for (uint32_t k = 1; k <= g_client_array.count; ++k) {
      const ClientEntry& e = g_client_array.entries[k];
      const int n = propose_candidates(e, 8, 2010, out);
      // Each proposed day is checked against both the event's own start and end and the month's
      // first and last day; an accepted one adds 1.
      for (int i = 0; i < n; ++i) accepted += accept_candidate(out[i], e.start_day, e.end_day, first, last);
    }
    benchmark::DoNotOptimize(accepted);
  }
  state.counters["shadows"] = static_cast<double>(accepted);
}
BENCHMARK(BM_ProposeMonth5000ActiveEvents)->Unit(benchmark::kMicrosecond);

// A real 5000-event file: one event compressed by the engine, its body repeated behind
// 5000 headers with the mixed schedules, the template first.
class EventFile {
 public:
  EventFile() {
    char pattern[] = "/tmp/kelmor-calendar-bench-XXXXXX";
    dir_ = ::mkdtemp(pattern) ? pattern : "/tmp";
    if (!::getcwd(old_cwd_, sizeof old_cwd_) || ::chdir(dir_.c_str()) != 0) return;
    // The caller must reset g_storage before it builds an EventFile, since a later reset would
    // lose this name. read_all, write_all and size spell the name out themselves, so a new name
    // has to be changed in all of them.
    std::strcpy(g_storage.archive_name, "CBENCH01.CDB");

    EventRecord r;
    std::memset(r.bytes, ' ', sizeof r.bytes);
    set_event_line(r, 0, "Dentist at the corner of the High Street, bring the forms");
    g_schedule = Schedule{};
    g_storage.new_archive = 1;
    archive_add(g_storage.archive_name, "A0000094.MNU", std::span<const uint8_t>(r.bytes, kEventRecordSize), g_schedule);
    g_storage.new_archive = 0;

    // The template's member: header then body.
    std::vector<uint8_t> file = read_all();
    ArchiveHeader templ;
    if (parse_header(file.data(), file.size(), templ) == 0) return;
    // Copied out because file grows in the loop below, and inserting a vector's own range into
    // itself is not allowed.
    const std::vector<uint8_t> body(file.begin() + kHeaderSize, file.begin() + kHeaderSize + templ.compressed_size);
    const std::vector<Schedule> schedules = mixed_schedules(false, 0);
    for (uint32_t i = 0; i < kEvents; ++i) {
      char name[7];
      name[0] = 'C';
      format_account_number(i + 1, name + 1);
      // The members differ only in name and schedule; both sizes come from the template because
      // the body behind each header is the same. The first event is "C00001".
      ArchiveHeader h = make_header(name, schedules[i], templ.compressed_size, templ.uncompressed_size);
      uint8_t bytes[kHeaderSize];
      encode_header(h, bytes);
      file.insert(file.end(), bytes, bytes + kHeaderSize);
      file.insert(file.end(), body.begin(), body.end());
    }
    write_all(file);
    ok_ = true;
  }
  ~EventFile() {
    if (old_cwd_[0] && ::chdir(old_cwd_) != 0) return;
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  bool ok() const { return ok_; }
  // Uses the full path, unlike the reads and writes, so it does not depend on the working
  // directory. file_size throws if the file is missing, so call it only when ok() is true.
  size_t size() const { return std::filesystem::file_size(dir_ + "/CBENCH01.CDB"); }

 private:
  std::vector<uint8_t> read_all() const {
    std::vector<uint8_t> out;
    FILE* f = std::fopen("CBENCH01.CDB", "rb");
    if (!f) return out;
    uint8_t buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
    return out;
  }
  void write_all(const std::vector<uint8_t>& bytes) const {
    FILE* f = std::fopen("CBENCH01.CDB", "wb");
    if (!f) return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }

  std::string dir_;
  char old_cwd_[4096] = {};
  bool ok_ = false;
};

void BM_ListAndExpand5000EventFile(benchmark::State& state) {
  HeadlessConsole con;
  set_console(&con);
  g_storage = StorageState{};
  g_expansion = ExpansionState{};
  clear_exit_handlers();
  // Built after the resets above, because its constructor stores the archive name in g_storage. It
  // lives to the end of the function, so the file still exists when its size is reported.
  EventFile file;
  if (!file.ok()) {
    state.SkipWithError("could not build the event file");
    set_console(nullptr);
    return;
  }
  g_expansion.displayed_month = 8;
  g_expansion.displayed_year = 2010;
  g_expansion.pass_mode = kMonthMode;
  for (auto _ : state) {
    // Raised in every pass so that each one lists the file again; otherwise later passes could
    // time the expansion alone.
    g_storage.relist_flag = 1;
    load_month_occurrences();
    benchmark::DoNotOptimize(g_expansion.events.count);
  }
  state.counters["entries"] = g_client_array.count;
  state.counters["shadows"] = g_expansion.events.count;
  state.counters["file_kB"] = static_cast<double>(file.size()) / 1024.0;
  clear_exit_handlers();
  set_console(nullptr);
}
BENCHMARK(BM_ListAndExpand5000EventFile)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kelmor
