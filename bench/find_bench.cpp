// The find's scan over a 5000-event file for a text that no event holds: every event
// read from the archive (decompressed) and all its fields searched, without the screen.
// Also the matcher alone over the fields of one record.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "calendar/event_record.h"
#include "calendar/find.h"
#include "calendar/month_expansion.h"
#include "platform/headless_console.h"
#include "storage/archive.h"
#include "storage/archive_header.h"
#include "storage/client_array.h"
#include "storage/storage_state.h"

namespace kelmor {
namespace {

constexpr uint32_t kFindEvents = 5000;

// An event with every line and the note in use, as a busy user fills them.
EventRecord busy_event() {
  EventRecord r;
  std::memset(r.bytes, ' ', sizeof r.bytes);
  set_event_time(r, "10:30");
  set_event_clock(r, "AM");
  for (size_t i = 0; i < kLineCount; ++i)
    set_event_line(r, i, "Meeting with the committee about the budget, bring the forms " + std::to_string(i));
  set_event_note(r, "Remember the parking ticket and the minutes of the last meeting");
  return r;
}

std::vector<uint8_t> read_file(const char* name) {
  std::vector<uint8_t> out;
  FILE* f = std::fopen(name, "rb");
  if (!f) return out;
  uint8_t buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.insert(out.end(), buf, buf + n);
  std::fclose(f);
  return out;
}

// The template and 5000 events in a private folder: one event compressed by the engine,
// its member repeated under 5000 names.
class FindFile {
 public:
  FindFile() {
    char pattern[] = "/tmp/kelmor-find-bench-XXXXXX";
    dir_ = ::mkdtemp(pattern) ? pattern : "/tmp";
    if (!::getcwd(old_cwd_, sizeof old_cwd_) || ::chdir(dir_.c_str()) != 0) return;
    std::strcpy(g_storage.archive_name, "CFIND001.CDB");
    EventRecord r = busy_event();
    g_schedule = Schedule{};
    g_storage.new_archive = 1;
    if (archive_add(g_storage.archive_name, "A0000094.MNU", std::span<const uint8_t>(r.bytes, kEventRecordSize), g_schedule).status != kArchiveOk)
      return;
    g_storage.new_archive = 0;

    std::vector<uint8_t> file = read_file(g_storage.archive_name);
    ArchiveHeader templ;
    if (parse_header(file.data(), file.size(), templ) == 0) return;
    const std::vector<uint8_t> body(file.begin() + kHeaderSize,
                                    file.begin() + kHeaderSize + templ.compressed_size);
    Schedule s;
    s.frequency = kOnce;
    s.start_day = s.end_day = date_to_day_number(9, 15, 1994);
    s.start_weekday = static_cast<uint8_t>(s.start_day % 7);
    for (uint32_t i = 0; i < kFindEvents; ++i) {
      char name[7];
      name[0] = 'C';
      format_account_number(i + 1, name + 1);
      ArchiveHeader h = make_header(name, s, templ.compressed_size, templ.uncompressed_size);
      uint8_t bytes[kHeaderSize];
      encode_header(h, bytes);
      file.insert(file.end(), bytes, bytes + kHeaderSize);
      file.insert(file.end(), body.begin(), body.end());
    }
    FILE* f = std::fopen(g_storage.archive_name, "wb");
    if (!f) return;
    const bool written = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    ok_ = std::fclose(f) == 0 && written;
  }
  ~FindFile() {
    if (old_cwd_[0] && ::chdir(old_cwd_) != 0) return;
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  bool ok() const { return ok_; }

 private:
  std::string dir_;
  char old_cwd_[4096] = {};
  bool ok_ = false;
};

void BM_FindScan5000EventsNoMatch(benchmark::State& state) {
  HeadlessConsole con;
  set_console(&con);
  g_storage = StorageState{};
  g_expansion = ExpansionState{};
  FindFile file;
  if (!file.ok()) {
    state.SkipWithError("could not build the event file");
    set_console(nullptr);
    return;
  }
  // The Client array, as the find's refresh leaves it.
  g_storage.relist_flag = 1;
  // A month without the events' day, so the 500-shadow box never waits for a key.
  g_expansion.displayed_month = 1;
  g_expansion.displayed_year = 2000;
  g_expansion.pass_mode = kMonthMode;
  load_month_occurrences();
  g_expansion.pass_mode = 0;
  if (g_client_array.count != kFindEvents) {
    state.SkipWithError("the listing did not find every event");
    set_console(nullptr);
    return;
  }
  long found = 0, failed = 0;
  for (auto _ : state) {
    compile_pattern("qzqzx");
    found = failed = 0;
    ArchiveSessionScope session(g_storage.archive_name);  // as the find's scan holds it
    for (uint32_t k = 1; k <= g_client_array.count; ++k) {
      if (read_client_event(k) != kArchiveOk) ++failed;
      found += event_holds_pattern(g_event_record);
    }
    benchmark::DoNotOptimize(found);
  }
  state.counters["events"] = g_client_array.count;
  state.counters["found"] = static_cast<double>(found);
  state.counters["failed"] = static_cast<double>(failed);
  set_console(nullptr);
}
BENCHMARK(BM_FindScan5000EventsNoMatch)->Unit(benchmark::kMillisecond);

// The matcher alone: the fifteen fields of a full record, 5000 times.
void BM_FindPattern5000Records(benchmark::State& state) {
  const EventRecord r = busy_event();
  compile_pattern("qzqzx");
  long found = 0;
  for (auto _ : state) {
    found = 0;
    for (uint32_t k = 0; k < kFindEvents; ++k) found += event_holds_pattern(r);
    benchmark::DoNotOptimize(found);
  }
  state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_FindPattern5000Records)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kelmor
