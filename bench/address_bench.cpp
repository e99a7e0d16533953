// refresh_addresses over 5000 addresses: the directory sort alone on a ClientArray in
// shuffled account order, and a real 5000-address file listed and sorted, as the address
// keeper does on entry and after every add, replace and delete. Goal: under 5 ms.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "address/address_book.h"
#include "address/address_record.h"
#include "platform/headless_console.h"
#include "storage/archive.h"
#include "storage/archive_header.h"
#include "storage/client_array.h"
#include "storage/storage_state.h"

namespace kelmor {
namespace {

// Times the address directory sort in memory and the full refresh from a file. The first benchmark
// keeps a shuffled ClientArray and copies it over g_client_array before each sort; the second
// builds an AddressFile, which moves the process into its own folder, and calls refresh_addresses
// there. Both leave their result in the global g_client_array, from which the counters are read
// after the loop. Accounts and entries are used from slot 1, so slot count is the last one in use.
constexpr uint32_t kAddresses = 5000;

// Account numbers 1..5000 in the order years of adds, replaces and deletes leave them.
std::vector<uint32_t> shuffled_accounts() {
  std::vector<uint32_t> accounts(kAddresses);
  std::iota(accounts.begin(), accounts.end(), 1u);
  // The seed is fixed, so each call gives the same order; both benchmarks and repeated runs of one
  // build work on equal input.
  std::mt19937 random(1994);
  std::shuffle(accounts.begin(), accounts.end(), random);
  return accounts;
}

void BM_SortAddressDirectory5000(benchmark::State& state) {
  static ClientArray shuffled;
  shuffled.count = kAddresses;
  const std::vector<uint32_t> accounts = shuffled_accounts();
  for (uint32_t k = 1; k <= kAddresses; ++k) {
    shuffled.accounts[k] = accounts[k - 1];
    shuffled.entries[k] = ClientEntry{};
    // Offsets rise with the slot and stay distinct: slot 1 gets 450, slot 5000 gets 2000050.
    shuffled.entries[k].offset = 50 + 400 * k;
    shuffled.entries[k].frequency = kAddressFrequency;
  }
  for (auto _ : state) {
    state.PauseTiming();
    // The sort works in place, so without this copy the second iteration would be handed an
    // already sorted directory. The copy stays outside the timed part.
    g_client_array = shuffled;
    state.ResumeTiming();
    sort_address_directory();
    benchmark::DoNotOptimize(g_client_array.accounts[1]);
  }
  // The accounts are 1 to 5000 without gaps, so an ascending sort shows 1 here and 5000 in the
  // next counter.
  state.counters["first"] = g_client_array.accounts[1];
  state.counters["last"] = g_client_array.accounts[kAddresses];
}
BENCHMARK(BM_SortAddressDirectory5000)->Unit(benchmark::kMicrosecond);

// A real 5000-address CADDRESS.ADB: one address compressed by the engine, its body
// repeated behind 5000 headers in shuffled account order, the template first.
class AddressFile {
 public:
  AddressFile() {
    char pattern[] = "/tmp/kelmor-address-bench-XXXXXX";
    dir_ = ::mkdtemp(pattern) ? pattern : "/tmp";
    // The file is opened by its bare name, so the move into the folder must come before the first
    // write. A failure here leaves ok_ false, and the benchmark is skipped.
    if (!::getcwd(old_cwd_, sizeof old_cwd_) || ::chdir(dir_.c_str()) != 0) return;

    AddressRecord r;
    // Blanks bytes 28 to 534, 507 in all. It has to precede the slot writes, or it would erase any
    // text lying in that range.
    std::memset(r.bytes + 28, ' ', 535 - 28);
    write_address_slot(r, kCompanySlot, "Harbour Lane Chandlery");
    write_address_slot(r, kNameSlot, "Morgan Tidewick");
    write_address_slot(r, kCitySlot, "Portland");
    write_address_slot(r, kStateSlot, "OR");
    write_address_slot(r, kZipSlot, "97201");
    g_schedule = Schedule{};
    g_storage.new_archive = 1;
    archive_add(kAddressFileName, "A0000094.MNU", std::span<const uint8_t>(r.bytes, kAddressBodySize), g_schedule);
    g_storage.new_archive = 0;

    std::vector<uint8_t> file = read_all();
    ArchiveHeader templ;
    if (parse_header(file.data(), file.size(), templ) == 0) return;
    // The body needs a vector of its own: the loop below grows file, which may move its storage,
    // and a vector's range insert must not read from the vector itself.
    const std::vector<uint8_t> body(file.begin() + kHeaderSize,
                                    file.begin() + kHeaderSize + templ.compressed_size);
    Schedule address;
    address.frequency = kAddressFrequency;
    for (uint32_t account : shuffled_accounts()) {
      char name[7];
      name[0] = 'G';
      // Account 42 gives "G00042": the letter, five digits and the terminator fill the seven
      // bytes.
      format_account_number(account, name + 1);
      ArchiveHeader h = make_header(name, address, templ.compressed_size, templ.uncompressed_size);
      uint8_t bytes[kHeaderSize];
      encode_header(h, bytes);
      file.insert(file.end(), bytes, bytes + kHeaderSize);
      file.insert(file.end(), body.begin(), body.end());
    }
    write_all(file);
    ok_ = true;
  }
  ~AddressFile() {
    if (old_cwd_[0] && ::chdir(old_cwd_) != 0) return;
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  bool ok() const { return ok_; }

 private:
  std::vector<uint8_t> read_all() const {
    std::vector<uint8_t> out;
    FILE* f = std::fopen(kAddressFileName, "rb");
    if (!f) return out;
    uint8_t buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
    return out;
  }
  void write_all(const std::vector<uint8_t>& bytes) const {
    FILE* f = std::fopen(kAddressFileName, "wb");
    if (!f) return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }

  std::string dir_;
  char old_cwd_[4096] = {};
  bool ok_ = false;
};

void BM_RefreshAddresses5000FromFile(benchmark::State& state) {
  HeadlessConsole con;
  // The console is a local object behind a global pointer, so every way out of this function sets
  // the pointer back to null.
  set_console(&con);
  g_storage = StorageState{};
  enter_address_book();
  AddressFile file;
  if (!file.ok()) {
    state.SkipWithError("could not build the address file");
    set_console(nullptr);
    return;
  }
  int status = 0;
  for (auto _ : state) {
    // Raised before every call, so no pass depends on what the previous refresh left in the flag.
    g_storage.relist_flag = 1;
    status = refresh_addresses();
    benchmark::DoNotOptimize(g_client_array.count);
  }
  state.counters["addresses"] = g_client_array.count;
  state.counters["status"] = status;
  // The range is half open: with a count of 5000 it covers slots 1 to 5000. The counter shows 1
  // for ascending accounts and 0 otherwise.
  state.counters["sorted"] = std::is_sorted(g_client_array.accounts + 1,
                                            g_client_array.accounts + 1 + g_client_array.count);
  leave_address_book();
  set_console(nullptr);
}
BENCHMARK(BM_RefreshAddresses5000FromFile)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kelmor
