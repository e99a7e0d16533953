// A full address find over 5000 addresses: every member decompressed once and each of its
// thirteen fields searched, with a text that none holds, so the scan runs to the end.
// F5 alone (no refresh), and F4 with its prompt and the directory refresh.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "address/address_book.h"
#include "address/address_find.h"
#include "address/address_record.h"
#include "calendar/find.h"
#include "platform/exit.h"
#include "platform/headless_console.h"
#include "storage/archive.h"
#include "storage/archive_header.h"
#include "storage/client_array.h"
#include "storage/storage_state.h"

namespace kelmor {
namespace {

constexpr uint32_t kAddresses = 5000;

void fill(AddressRecord& r, const AddressSlot& slot, const char* text) {
  std::memset(r.bytes + slot.offset, ' ', slot.width);
  std::memcpy(r.bytes + slot.offset, text, std::min(std::strlen(text), static_cast<size_t>(slot.width)));
}

// CADDRESS.ADB with the template first and then 5000 address members: one address
// compressed by the engine, its body repeated behind 5000 headers "G00001".."G05000".
class AddressFile {
 public:
  AddressFile() {
    char pattern[] = "/tmp/kelmor-address-bench-XXXXXX";
    dir_ = ::mkdtemp(pattern) ? pattern : "/tmp";
    if (!::getcwd(old_cwd_, sizeof old_cwd_) || ::chdir(dir_.c_str()) != 0) return;

    AddressRecord r;
    fill(r, kCompanySlot, "Harbour Supplies and Chandlery");
    fill(r, kNameSlot, "Ann Lee");
    fill(r, kStreetSlot, "3 Beach Road, Unit 12");
    fill(r, kStateSlot, "Oregon");
    fill(r, kCitySlot, "Pacific City");
    fill(r, kZipSlot, "97135");
    fill(r, kPhoneSlot, "503 555 0100");
    fill(r, kFaxSlot, "503 555 0101");
    for (const AddressSlot& s : kNoteSlots) fill(r, s, "Deliveries by the side door, ask at the counter first");
    r.bytes[kAddressLayoutOffset] = 'A';

    g_schedule = Schedule{};
    g_schedule.frequency = kAddressFrequency;
    g_storage.new_archive = 1;
    if (archive_add(kAddressFileName, "A0000094.MNU", std::span<const uint8_t>(r.bytes, kAddressBodySize), g_schedule).status != kArchiveOk)
      return;
    g_storage.new_archive = 0;

    std::vector<uint8_t> file = read_all();
    ArchiveHeader templ;
    if (parse_header(file.data(), file.size(), templ) == 0) return;
    const std::vector<uint8_t> body(file.begin() + kHeaderSize, file.begin() + kHeaderSize + templ.compressed_size);
    Schedule address;
    address.frequency = kAddressFrequency;
    for (uint32_t i = 0; i < kAddresses; ++i) {
      char name[7];
      name[0] = 'G';
      format_account_number(i + 1, name + 1);
      const ArchiveHeader h = make_header(name, address, templ.compressed_size, templ.uncompressed_size);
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

// The address keeper's switch and a first listing, as the screen starts.
bool open_address_book(HeadlessConsole& con) {
  g_storage = StorageState{};
  std::strcpy(g_storage.archive_name, kAddressFileName);
  g_storage.body_size = kAddressBodySize;
  g_storage.relist_flag = 1;
  g_address_book = AddressBookState{};
  run_headless(con, [] { refresh_addresses(); });
  return g_client_array.count == kAddresses;
}

// Each run ends where the find waits on "Text not found" with no key left: the whole
// scan has been made by then.
void BM_FindNextScansAll5000Addresses(benchmark::State& state) {
  HeadlessConsole con;
  clear_exit_handlers();
  AddressFile file;
  if (!file.ok() || !open_address_book(con)) {
    state.SkipWithError("could not build the address file");
    return;
  }
  std::strcpy(g_address_book.search_text, "zq");
  compile_pattern(g_address_book.search_text);
  for (auto _ : state) {
    g_address_book.find_on = true;
    g_address_book.find_position = 1;
    run_headless(con, [] { find_next_address(); });
    benchmark::DoNotOptimize(g_address_book.find_position);
  }
  state.counters["examined"] = g_address_book.find_position - 1;
  clear_exit_handlers();
}
BENCHMARK(BM_FindNextScansAll5000Addresses)->Unit(benchmark::kMillisecond);

void BM_FindWithPromptAndRefreshOver5000Addresses(benchmark::State& state) {
  HeadlessConsole con;
  clear_exit_handlers();
  AddressFile file;
  if (!file.ok() || !open_address_book(con)) {
    state.SkipWithError("could not build the address file");
    return;
  }
  for (auto _ : state) {
    con.type("zq").key(kKeyEnter);
    g_address_book.find_position = 0;
    run_headless(con, [] { find_address(); });
    benchmark::DoNotOptimize(g_address_book.find_position);
  }
  state.counters["examined"] = g_address_book.find_position - 1;
  clear_exit_handlers();
}
BENCHMARK(BM_FindWithPromptAndRefreshOver5000Addresses)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelmor
