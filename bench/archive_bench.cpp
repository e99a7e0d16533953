// Archive engine speed on a 5000-event archive: listing from headers alone, and
// extracting every event through the position hint recorded by the listing.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "storage/archive.h"
#include "storage/client_array.h"
#include "storage/storage_state.h"

namespace kelmor {
namespace {

// Measures listing and extraction against one archive that is built on first use and then shared.
// archive_path adds the events one at a time; archive_list fills g_client_array, and the extract
// benchmarks turn its offsets and accounts into hints and member names before their timing starts.
// The timed loops add nothing to the archive, so the benchmarks can run in any order.
constexpr int kEvents = 5000;

std::vector<uint8_t> typical_event(int id) {
  // The body starts as 1848 spaces, and the three texts go in without terminators at offsets 194,
  // 272 and 350, 78 bytes apart. The account text makes each body differ.
  std::vector<uint8_t> b(1848, ' ');
  char account[32];
  std::snprintf(account, sizeof account, "Account %d", id);
  const char* lines[] = {"Dentist, Dr. Hargreaves - bring the insurance card",
                         "Call the office first if the train is late", account};
  for (int i = 0; i < 3; ++i)
    for (size_t k = 0; lines[i][k]; ++k) b[194 + 78 * i + k] = static_cast<uint8_t>(lines[i][k]);
  return b;
}

// Builds the archive once for all benchmarks of this program.
const std::string& archive_path() {
  static std::string path = [] {
    char folder[] = "/tmp/kelmor-bench-XXXXXX";
    std::string p = std::string(::mkdtemp(folder)) + "/CBENCH01.CDB";
    for (int id = 1; id <= kEvents; ++id) {
      std::vector<uint8_t> body = typical_event(id);
      char name[13];
      // Event 42 becomes "C00042KA.MNU", twelve characters that fill the buffer with the
      // terminator. The extract benchmarks rebuild names with the same pattern, so a change here
      // must be made there too.
      std::snprintf(name, sizeof name, "C%05dKA.MNU", id);
      g_schedule = Schedule{};
      g_schedule.start_day = static_cast<uint16_t>(30000 + id);
      // Frequencies run through 1 to 10: event 9 gets 10 and event 10 gets 1.
      g_schedule.frequency = static_cast<uint16_t>(1 + id % 10);
      archive_add(p, name, body, g_schedule);
    }
    return p;
  }();
  return path;
}

void BM_List5000(benchmark::State& state) {
  const std::string& path = archive_path();
  for (auto _ : state) {
    archive_list(path, 0, g_client_array, g_schedule);
    benchmark::DoNotOptimize(g_client_array.count);
  }
  if (g_client_array.count != kEvents) state.SkipWithError("listing lost members");
}
BENCHMARK(BM_List5000)->Unit(benchmark::kMillisecond);

void BM_ExtractAll5000ByHint(benchmark::State& state) {
  const std::string& path = archive_path();
  archive_list(path, 0, g_client_array, g_schedule);
  std::vector<uint32_t> hints(g_client_array.count);
  std::vector<std::string> names(g_client_array.count);
  // The listing counts from 1 and these vectors from 0, hence i + 1 on the listing's side only.
  for (uint32_t i = 0; i < g_client_array.count; ++i) {
    hints[i] = g_client_array.entries[i + 1].offset;
    char name[13];
    std::snprintf(name, sizeof name, "C%05uKA.MNU", g_client_array.accounts[i + 1]);
    names[i] = name;
  }
  std::vector<uint8_t> buffer(1848);
  int failures = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < hints.size(); ++i) {
      // Adds 1 for each extract that fails, so a single failure in any pass marks the whole run as
      // an error after the loop.
      failures += archive_extract(path, names[i], hints[i], buffer, 1848, g_schedule).status != kArchiveOk;
    }
  }
  if (failures) state.SkipWithError("extract failed");
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(hints.size()));
}
BENCHMARK(BM_ExtractAll5000ByHint)->Unit(benchmark::kMillisecond);

// The same extracts through one read session: one open and shared lock for all 5000.
void BM_ExtractAll5000ByHintInSession(benchmark::State& state) {
  const std::string& path = archive_path();
  archive_list(path, 0, g_client_array, g_schedule);
  std::vector<uint32_t> hints(g_client_array.count);
  std::vector<std::string> names(g_client_array.count);
  for (uint32_t i = 0; i < g_client_array.count; ++i) {
    hints[i] = g_client_array.entries[i + 1].offset;
    char name[13];
    std::snprintf(name, sizeof name, "C%05uKA.MNU", g_client_array.accounts[i + 1]);
    names[i] = name;
  }
  std::vector<uint8_t> buffer(1848);
  int failures = 0;
  for (auto _ : state) {
    // The session is opened and closed inside each pass, so its cost is part of the time, spread
    // over all the extracts.
    ArchiveSessionScope session(path);
    for (size_t i = 0; i < hints.size(); ++i) {
      failures += archive_extract(path, names[i], hints[i], buffer, 1848, g_schedule).status != kArchiveOk;
    }
  }
  if (failures) state.SkipWithError("extract failed");
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(hints.size()));
}
BENCHMARK(BM_ExtractAll5000ByHintInSession)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelmor
