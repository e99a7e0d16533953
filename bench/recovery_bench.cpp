// kelmor-arc's upkeep on a file kept for years: compact of 5000 events of which 2000
// were replaced and 500 deleted (7500 members), and the history of one account in it.
// The file is laid out in memory in the engine's format, so building it costs nothing.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/files.h"
#include "storage/archive_header.h"
#include "storage/archive_recovery.h"
#include "storage/codec.h"

namespace kelmor {
namespace {

// The header records the body's size as compressed and 1848 as uncompressed, so the body must come
// from a record of exactly 1848 bytes.
std::vector<uint8_t> member(const char* name6, const Schedule& s, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> out(kHeaderSize);
  encode_header(make_header(name6, s, static_cast<uint32_t>(body.size()), 1848), out.data());
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// The image of the file, and the account whose history is read (replaced twice).
struct YearsOld {
  std::vector<uint8_t> bytes;
  uint32_t busy_account = 0;
};

const YearsOld& years_old() {
  // Built on the first call and then kept, so both benchmarks read the same image.
  static YearsOld file = [] {
    YearsOld f;
    std::mt19937 random(2026);
    std::vector<std::vector<uint8_t>> bodies;
    // Sixteen bodies are compressed once and shared by all the members, which keeps the setup
    // short; the visit number makes them differ.
    for (int i = 0; i < 16; ++i) {
      std::vector<uint8_t> r(1848, ' ');
      const std::string line = "Dentist, Dr. Hargreaves - bring the insurance card, visit " + std::to_string(i);
      std::memcpy(r.data() + 194, line.data(), line.size());
      bodies.push_back(compress_body(r.data(), 1848).body);
    }
    // Offset of the newest member of each account, indexed by the account number 1 to 5000; entry
    // 0 stays unused.
    std::vector<size_t> at(5001);
    const auto add = [&](uint32_t k) {
      char name[16];
      std::snprintf(name, sizeof name, "C%05u", k);
      Schedule s;
      s.start_day = static_cast<uint16_t>(34000 + random() % 1500);
      s.frequency = static_cast<uint16_t>(1 + random() % 10);
      s.end_day = static_cast<uint16_t>(s.start_day + random() % 400);
      // Taken before the append, while the size of the image is still the offset where the new
      // member will start.
      at[k] = f.bytes.size();
      const std::vector<uint8_t> m = member(name, s, bodies[random() % bodies.size()]);
      f.bytes.insert(f.bytes.end(), m.begin(), m.end());
    };
    // The template member comes first and has no entry in the offset table, so the replacements
    // and deletions below cannot touch it.
    f.bytes = member("A00000", Schedule{}, bodies[0]);
    for (uint32_t k = 1; k <= 5000; ++k) add(k);
    f.busy_account = 2500;
    for (int i = 0; i < 2000; ++i) {
      // The first two rounds take account 2500, which gives it at least three versions. The others
      // are drawn at random and may hit an account more than once, so fewer than 2000 different
      // accounts can be affected.
      const uint32_t k = i < 2 ? f.busy_account : 1 + random() % 5000;
      // The old member is marked in its header and stays in the image. This must come before
      // add(), which points the account's offset at the new member.
      f.bytes[at[k] + 20] = 'Z';
      add(k);
    }
    for (int i = 0; i < 500;) {
      const uint32_t k = 1 + random() % 5000;
      // An account whose newest member is already marked is drawn again without counting, so
      // exactly 500 different accounts are deleted. Of the 7500 event members, 2000 + 500 are then
      // marked and 5000 remain.
      if (f.bytes[at[k] + 20] == 'Z') continue;
      f.bytes[at[k] + 20] = 'Z';
      ++i;
    }
    return f;
  }();
  return file;
}

std::string bench_folder() {
  static std::string folder = [] {
    char pattern[] = "/tmp/kelmor-recovery-bench-XXXXXX";
    return std::string(::mkdtemp(pattern));
  }();
  return folder;
}

void write_image(const std::string& path) {
  File f;
  file_create(path.c_str(), f);
  file_write(f, years_old().bytes.data(), years_old().bytes.size());
  file_close(f);
}

void BM_Compact5000EventsWith2000ReplacedAnd500Deleted(benchmark::State& state) {
  const std::string path = bench_folder() + "/CBENCH02.CDB";
  uint64_t before = 0, after = 0;
  for (auto _ : state) {
    // The rebuild works on the file itself, so each pass needs the original image again and no
    // backup left from the pass before; the pause keeps this preparation out of the time.
    state.PauseTiming();
    std::filesystem::remove(path + ".BAK");
    write_image(path);
    state.ResumeTiming();
    const ArchiveRebuild r = archive_rebuild(path, false);
    if (r.status != kArchiveOk) state.SkipWithError(r.reason.c_str());
    before = r.size_before;
    after = r.size_after;
  }
  state.counters["bytes_before"] = static_cast<double>(before);
  state.counters["bytes_after"] = static_cast<double>(after);
}
BENCHMARK(BM_Compact5000EventsWith2000ReplacedAnd500Deleted)->Unit(benchmark::kMillisecond);

void BM_HistoryOfOneAccountIn7500Members(benchmark::State& state) {
  const std::string path = bench_folder() + "/CBENCH03.CDB";
  // Written once before the loop, since reading the history needs no fresh file for each pass.
  write_image(path);
  AccountName account;
  // Kind and number together name the member C02500, as add() formats it.
  account.kind = 'C';
  account.number = years_old().busy_account;
  size_t versions = 0;
  for (auto _ : state) {
    const ArchiveHistory h = archive_history(path, account);
    versions = h.versions.size();
    benchmark::DoNotOptimize(versions);
  }
  state.counters["versions"] = static_cast<double>(versions);
}
BENCHMARK(BM_HistoryOfOneAccountIn7500Members)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelmor
