// The address file and its store operations; see address_book.h.
#include "address/address_book.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ui/message_line.h"
#include "platform/stops.h"
#include "storage/archive.h"
#include "storage/archive_header.h"
#include "storage/client_array.h"
#include "storage/storage_state.h"
#include "ui/input.h"
#include "ui/message_box.h"
#include "ui/screen.h"
#include "ui/settings.h"

namespace kelmor {

AddressBookState g_address_book;

const char kAddressBusyText[] = " ** Busy reading address records, Please wait.. ** ";
const char kAddressNotPermittedText[] = " ** Address Update not permitted for this record ** ";
const char kAddressUpdatedText[] = " ** Address Updated ** ";
const char kAddressChangedText[] = "0714 - Changed by another KELMOR: reread and try again. Touch a key";

namespace {

char g_saved_archive_name[sizeof g_storage.archive_name] = "C???????.CDB";

Attribute normal() { return static_cast<Attribute>(g_display.normal); }

void blank_centred(int row, size_t width) {
  put_centred_field(normal(), row, 40, static_cast<int>(width), "");
}

// A notice centred on the row between the fields and the legends, for `hundredths`, then
// blanked.
void show_timed_notice(const char* text, size_t length, uint16_t hundredths) {
  put_centred(normal(), 13, 40, text);
  delay(hundredths);
  blank_centred(13, length);
}

std::string address_file() {
  return std::string(g_storage.archive_name, strnlen(g_storage.archive_name, sizeof g_storage.archive_name));
}

void show_notice(const std::string& notice) {
  if (!notice.empty()) show_notice_at(24, 1, notice.c_str());
}

int relist_addresses() {
  const int status = archive_list(address_file(), kAddressListing, g_client_array, g_schedule).status;
  if (status == kArchiveOk) g_storage.relist_flag = 0;
  // The 5001st address cannot be listed, and nothing can go on without it.
  if (status == kArchiveClientArrayFull)
    message_box_stop(0x70, kClientArrayFullText, kClientArrayFullExitCode);
  return status;
}

void update_next_number() {
  const uint32_t next = next_account_number(g_client_array);
  g_address_book.next_exhausted = next == 0;
  format_account_number(next, g_address_book.next_number);
  g_address_book.next_number[5] = '\0';
}

// The schedule every address header carries: code 16; the engine writes the weekday,
// end and intervals as 0. The start day keeps what the last header read left there.
void address_schedule() { g_schedule.frequency = kAddressFrequency; }

// The rows of a failed store's message: the form and its legends stay in view above.
constexpr int kFailureRow = 23;

// Stores g_address_record: as a new member (its number from the engine), or as the member
// named by g_member_name, replacing the held one only while it is still live. A write
// that changed nothing, or one refused on a file damaged before its end, is shown and
// returned; any other failure ends the program (exit code 23).
int store_record(bool new_member) {
  address_schedule();
  const std::span<const uint8_t> body(g_address_record.bytes, kAddressBodySize);
  const uint32_t held = g_address_book.held_position;
  const ArchiveChange a =
      new_member ? archive_add_new(address_file(), 'G', body, kAddressAccountOffset, g_schedule)
      : held != 0 ? archive_replace(address_file(), g_member_name, held, body, g_schedule)
                  : archive_add(address_file(), g_member_name, body, g_schedule);
  g_storage.relist_flag = 1;
  switch (a.status) {
    case kArchiveOk:
      show_notice(a.notice);
      if (new_member) {
        format_address_member_name(a.account, g_member_name);
        char digits[6];
        format_account_number(a.account, digits);
        set_address_account(g_address_record, digits);
      }
      return kArchiveOk;
    case kArchiveWriteFailed:
      show_failure_at(kFailureRow, a.notice.c_str(), address_file() + ": " + a.reason + ". Touch a key");
      return kAddressNotWritten;
    case kArchiveChanged:
      show_failure_at(kFailureRow, kAddressChangedText);
      return kAddressChanged;
    case kArchiveNoAccount:
      show_event_file_full();
      return kAddressRefused;
    case kArchiveDamaged:
      // Refused on a file damaged before its end: nothing was written.
      message_line_set(a.notice.c_str());
      message_line_show_row24();
      return kAddressNotSaved;
    default:
      timedStop(24, 3, 200, 23, "       Error Writing verror %d  ", a.status);
  }
}

// Makes the member of `account` the held record after a refresh: number, position and
// index. Leaves the state alone when the directory does not hold it.
void hold_account(uint32_t account) {
  const ClientArray& a = g_client_array;
  const uint32_t count = std::min(a.count, kClientArrayCapacity);
  for (uint32_t k = 1; k <= count; ++k) {
    if (a.accounts[k] != account) continue;
    AddressBookState& b = g_address_book;
    b.current_index = static_cast<uint16_t>(k);
    b.held_position = a.entries[k].offset;
    format_account_number(account, b.last_read);
    b.last_read[5] = '\0';
    return;
  }
}

// Sort keys: the meaningful words of one directory entry.
struct DirectoryKey {
  uint32_t account;
  uint32_t offset;
  uint16_t start_day;
  uint16_t frequency;
  uint32_t order;  // position in the file's order, so that ties keep it
};
DirectoryKey g_sort_keys[kClientArrayCapacity];

}  // namespace

void enter_address_book() {
  std::memcpy(g_saved_archive_name, g_storage.archive_name, sizeof g_saved_archive_name);
  std::memcpy(g_storage.archive_name, kAddressFileName, std::strlen(kAddressFileName) + 1);
  g_storage.body_size = kAddressBodySize;
  g_storage.relist_flag = 1;
}

void leave_address_book() {
  g_storage.body_size = kEventBodySize;
  std::memcpy(g_storage.archive_name, g_saved_archive_name, sizeof g_saved_archive_name);
  g_storage.archive_name[sizeof g_storage.archive_name - 1] = '\0';
  g_storage.relist_flag = 1;
}

void sort_address_directory() {
  // Format note: the exchange sort of the file's first users moves only these four words
  // of an entry; the other words carry no meaning for addresses and stay in place. The
  // accounts of live members are distinct, so any sort gives the exchange sort's order;
  // ties (two live members of one name in a damaged file) keep file order.
  ClientArray& a = g_client_array;
  const uint32_t count = std::min(a.count, kClientArrayCapacity);
  for (uint32_t k = 1; k <= count; ++k) {
    const ClientEntry& e = a.entries[k];
    g_sort_keys[k - 1] = DirectoryKey{a.accounts[k], e.offset, e.start_day, e.frequency, k};
  }
  // std::sort, not std::stable_sort: the latter may allocate, and the directory build
  // allocates nothing.
  std::sort(g_sort_keys, g_sort_keys + count, [](const DirectoryKey& x, const DirectoryKey& y) {
    return x.account != y.account ? x.account < y.account : x.order < y.order;
  });
  for (uint32_t k = 1; k <= count; ++k) {
    const DirectoryKey& key = g_sort_keys[k - 1];
    ClientEntry& e = a.entries[k];
    a.accounts[k] = key.account;
    e.offset = key.offset;
    e.start_day = key.start_day;
    e.frequency = key.frequency;
  }
}

int refresh_addresses() {
  put_centred(normal(), 13, 40, kAddressBusyText);
  int status = 0;
  if (g_storage.relist_flag) status = relist_addresses();
  sort_address_directory();
  update_next_number();
  blank_centred(13, sizeof kAddressBusyText - 1);
  AddressBookState& b = g_address_book;
  if (b.current_index > g_client_array.count) b.current_index = static_cast<uint16_t>(g_client_array.count);
  return status;
}

void format_address_member_name(uint32_t account, char out[13]) {
  out[0] = 'G';
  format_account_number(account, out + 1);
  std::memcpy(out + 6, "KA.MNU", 7);
}

uint32_t current_address_account() {
  const uint32_t k = g_address_book.current_index;
  if (k == 0 || k > g_client_array.count || k > kClientArrayCapacity) return 0;
  return g_client_array.accounts[k];
}

int extract_address(uint32_t k, AddressRecord& out, uint32_t* read_at) {
  const ClientArray& a = g_client_array;
  if (k == 0 || k > a.count || k > kClientArrayCapacity) return kArchiveNotFound;
  format_address_member_name(a.accounts[k], g_member_name);
  // Inside a find's read session this reuses its descriptor.
  const ArchiveExtract x = archive_extract(address_file(), g_member_name, a.entries[k].offset,
                                           std::span<uint8_t>(out.bytes, kAddressBodySize), kAddressBodySize,
                                           g_schedule);
  show_notice(x.notice);
  if (x.status == kArchiveOk && read_at) *read_at = static_cast<uint32_t>(x.header.offset);
  return x.status;
}

int load_address(uint32_t k) {
  AddressBookState& b = g_address_book;
  const ClientArray& a = g_client_array;
  if (k >= 1 && k <= a.count && k <= kClientArrayCapacity) {
    format_account_number(a.accounts[k], b.last_read);
    b.last_read[5] = '\0';
    b.held_position = a.entries[k].offset;
  }
  const int status = extract_address(k, g_address_record, &b.held_position);
  if (status != kArchiveOk) {
    // Nothing is held any more: F2 must not store the form over this member.
    b.held_position = 0;
    b.current_index = 0;
  }
  return status;
}

void show_address_read_error(int status) {
  // Written in place rather than printed with its line feed, which would scroll the
  // whole screen up by a row; blanked after the pause so that the form reads cleanly.
  char text[96];
  std::snprintf(text, sizeof text, " - Error reading/File not found=%6.6s  verror=%i", g_member_name,
                status);
  cursor_goto(24, 1);
  put_text(0x07, 24, 1, text);
  delay(400);
  fill_rect(0x07, 24, 0, 24, 78);
}

int read_address(uint32_t k) {
  const int status = load_address(k);
  if (status != kArchiveOk) show_address_read_error(status);
  return status;
}

int add_address() {
  // The 5001st member would end every later visit with exit code 12, and without a new
  // number the add would replace a member in use.
  // A listing that failed part way (RelistFlag still set) may have missed the highest
  // number: the next number could then name a member in use, which the add would replace.
  if (g_storage.relist_flag) refresh_addresses();
  if (g_storage.relist_flag || client_array_is_full(g_client_array) || g_address_book.next_exhausted) {
    show_event_file_full();
    return kAddressRefused;
  }
  uint32_t account = 0;
  parse_account_number(g_address_book.next_number, account);
  if (account == 0) {
    show_event_file_full();
    return kAddressRefused;
  }
  g_address_record.bytes[kAddressLayoutOffset] = static_cast<uint8_t>(kAddressLayoutA);
  if (const int stored = store_record(true); stored != kArchiveOk) return stored;
  parse_account_number(g_member_name + 1, account);
  refresh_addresses();
  hold_account(account);
  return 0;
}

int replace_address() {
  AddressBookState& b = g_address_book;
  uint32_t account = 0;
  if ((b.held_position == 0 && b.current_index == 0) || !parse_account_number(b.last_read, account)) {
    show_timed_notice(kAddressNotPermittedText, sizeof kAddressNotPermittedText - 1, 250);
    return kAddressNotHeld;
  }
  format_address_member_name(account, g_member_name);
  g_address_record.bytes[kAddressLayoutOffset] = static_cast<uint8_t>(kAddressLayoutA);
  if (const int stored = store_record(false); stored != kArchiveOk) {
    if (stored == kAddressChanged) refresh_addresses();
    return stored;
  }
  refresh_addresses();
  // The replaced member was appended anew: keep holding it at its new position.
  if (b.held_position != 0) hold_account(account);
  show_timed_notice(kAddressUpdatedText, sizeof kAddressUpdatedText - 1, 200);
  return 0;
}

int delete_address(uint32_t k) {
  const ClientArray& a = g_client_array;
  if (k == 0 || k > a.count || k > kClientArrayCapacity) return kArchiveNotFound;
  format_address_member_name(a.accounts[k], g_member_name);
  const int status = archive_delete(kAddressFileName, g_member_name, g_schedule).status;
  g_storage.relist_flag = 1;
  return status;
}

void reset_address_book() {
  g_address_book = AddressBookState{};
  g_address_record = AddressRecord{};
  std::memcpy(g_saved_archive_name, "C???????.CDB", sizeof g_saved_archive_name);
}

}  // namespace kelmor
