// The calendar commands of kelmor-arc on a 5000-event file, as a user runs them (through
// arc_tool_main, output to a file or to /dev/null): export to a file, import into a new
// file, the same import again (nothing changes), a sync with nothing to do, and the
// agenda of a year and of a week. The events are the exchange benchmarks' (most
// recurring to 2066), so nearly all of them fall in the year: the agenda's worst case.
// The agenda also runs over the calendar benchmarks' file of mixed rules, as years of
// use leave one.
#if KELMOR_HAVE_EXCHANGE

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "arc/arc_tool.h"
#include "bench/exchange_events.h"
#include "bench/mixed_schedules.h"
#include "storage/archive.h"
#include "storage/archive_template.h"
#include "storage/storage_state.h"

namespace kelmor {
namespace {

// Runs kelmor-arc with its standard output thrown away; its exit status.
int arc(std::vector<std::string> args) {
  args.insert(args.begin(), "kelmor-arc");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  std::fflush(stdout);
  const int saved = ::dup(1), null = ::open("/dev/null", O_WRONLY);
  ::dup2(null, 1);
  const int status = arc_tool_main(static_cast<int>(argv.size()), argv.data());
  std::fflush(stdout);
  ::dup2(saved, 1);
  ::close(saved);
  ::close(null);
  return status;
}

struct BenchFiles {
  std::string folder, archive, calendar, mixed;
};

// The archive and its export, made once for every benchmark here.
const BenchFiles& files() {
  static const BenchFiles made = [] {
    char pattern[] = "/tmp/kelmor-arc-bench-XXXXXX";
    BenchFiles f;
    f.folder = ::mkdtemp(pattern);
    f.archive = f.folder + "/CBENCH01.CDB";
    f.calendar = f.folder + "/CBENCH01.ics";
    Schedule current;
    create_template_archive(f.archive, kEventBodySize, current);
    for (ExportEvent& e : exchange_events()) {
      set_event_account(e.record, e.account);
      char name[13];
      make_event_member_name(e.account, name);
      current = e.schedule;
      archive_add(f.archive, name, e.record.bytes, current);
    }
    arc({"export", f.archive, "-o", f.calendar});
    f.mixed = f.folder + "/CMIXED01.CDB";
    create_template_archive(f.mixed, kEventBodySize, current);
    const std::vector<Schedule> schedules = mixed_schedules(false, 0);
    EventRecord r;
    fill_event_template(r.bytes);
    set_event_time(r, "09:30");
    set_event_clock(r, "AM");
    set_event_line(r, 0, "Dentist at the corner of the High Street, bring the forms");
    for (uint32_t k = 0; k < schedules.size(); ++k) {
      set_event_account(r, k + 1);
      set_event_date(r, schedules[k].start_day);
      char name[13];
      make_event_member_name(k + 1, name);
      current = schedules[k];
      archive_add(f.mixed, name, r.bytes, current);
    }
    return f;
  }();
  return made;
}

void BM_ExportCommand5000(benchmark::State& state) {
  const BenchFiles& f = files();
  const std::string out = f.folder + "/out.ics";
  for (auto _ : state)
    if (arc({"export", f.archive, "-o", out}) != 0) state.SkipWithError("export failed");
  state.SetItemsProcessed(state.iterations() * kExchangeEvents);
}
BENCHMARK(BM_ExportCommand5000)->Unit(benchmark::kMillisecond);

// Every add of the engine flushes the file to the disk (three times): on a real disk
// that, not the mapping, is most of the time.
void BM_ImportCommand5000IntoANewFile(benchmark::State& state) {
  const BenchFiles& f = files();
  static int round = 0;  // a new file every time, across repetitions too
  for (auto _ : state) {
    state.PauseTiming();
    const std::string target = f.folder + "/CNEW" + std::to_string(1000 + round++) + ".CDB";
    state.ResumeTiming();
    if (arc({"import", target, f.calendar}) != 0) state.SkipWithError("import failed");
  }
  state.SetItemsProcessed(state.iterations() * kExchangeEvents);
}
BENCHMARK(BM_ImportCommand5000IntoANewFile)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ImportCommand5000Unchanged(benchmark::State& state) {
  const BenchFiles& f = files();
  const std::string target = f.folder + "/CSAME001.CDB";
  if (!std::filesystem::exists(target)) arc({"import", target, f.calendar});
  for (auto _ : state)
    if (arc({"import", target, f.calendar}) != 0) state.SkipWithError("import failed");
  state.SetItemsProcessed(state.iterations() * kExchangeEvents);
}
BENCHMARK(BM_ImportCommand5000Unchanged)->Unit(benchmark::kMillisecond);

void BM_SyncCommand5000NothingToDo(benchmark::State& state) {
  const BenchFiles& f = files();
  const std::string vdir = f.folder + "/vdir";
  if (!std::filesystem::exists(vdir)) arc({"sync", f.archive, "--vdir", vdir});
  for (auto _ : state)
    if (arc({"sync", f.archive, "--vdir", vdir}) != 0) state.SkipWithError("sync failed");
  state.SetItemsProcessed(state.iterations() * kExchangeEvents);
}
BENCHMARK(BM_SyncCommand5000NothingToDo)->Unit(benchmark::kMillisecond);

void BM_AgendaCommand5000OfAYear(benchmark::State& state) {
  const BenchFiles& f = files();
  for (auto _ : state)
    if (arc({"agenda", f.archive, "--from", "2024-01-01", "--days", "366"}) != 0) state.SkipWithError("agenda failed");
}
BENCHMARK(BM_AgendaCommand5000OfAYear)->Unit(benchmark::kMillisecond);

void BM_AgendaCommand5000OfAWeek(benchmark::State& state) {
  const BenchFiles& f = files();
  for (auto _ : state)
    if (arc({"agenda", f.archive, "--from", "2024-03-04"}) != 0) state.SkipWithError("agenda failed");
}
BENCHMARK(BM_AgendaCommand5000OfAWeek)->Unit(benchmark::kMillisecond);

void BM_AgendaCommandMixed5000OfAYear(benchmark::State& state) {
  const BenchFiles& f = files();
  for (auto _ : state)
    if (arc({"agenda", f.mixed, "--from", "2010-01-01", "--days", "365"}) != 0) state.SkipWithError("agenda failed");
}
BENCHMARK(BM_AgendaCommandMixed5000OfAYear)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelmor

#endif  // KELMOR_HAVE_EXCHANGE
