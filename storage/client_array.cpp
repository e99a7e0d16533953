// ClientArray filling and account numbers; see client_array.h.
#include "storage/client_array.h"

#include "platform/exit.h"
#include "platform/stops.h"

namespace kelmor {

ClientArray g_client_array;
FullArrayStop g_client_array_full_stop = default_full_array_stop;

namespace {

uint32_t largest_account() {
  uint32_t largest = 0;
  for (uint32_t i = 1; i <= g_client_array.count && i <= kClientArrayCapacity; ++i)
    if (g_client_array.accounts[i] > largest) largest = g_client_array.accounts[i];
  return largest;
}

}  // namespace

void default_full_array_stop() {
  write_at_cursor("\n Client array is full. Please backup   \n your database now.                    \n");
  remember_stop_text(" Client array is full. Please backup your database now.");
}

void client_array_list_header(const ArchiveHeader& h, uint16_t listing_mode) {
  ClientArray& a = g_client_array;
  if (a.count >= kClientArrayCapacity) {
    // Checked before the header is looked at: even a deleted member stops a full listing.
    if (g_client_array_full_stop) g_client_array_full_stop();
    program_exit(12);
  }
  uint32_t account = 0;
  parse_account_number(h.name + 1, account);
  if (listing_mode == kAddressListing) {
    if (h.name[0] != 'G' || h.schedule.frequency != kAddressFrequency) return;
    ClientEntry& e = a.entries[++a.count];
    // The other fields keep what they held; address readers ignore them.
    e.offset = static_cast<uint32_t>(h.offset);
    e.start_day = h.schedule.start_day;
    e.frequency = h.schedule.frequency;
    a.accounts[a.count] = account;
    return;
  }
  const char kind = h.name[0];
  if (kind == kDeletedMark || kind == 'A' || kind == 'G' || h.schedule.frequency == kAddressFrequency)
    return;
  ClientEntry& e = a.entries[++a.count];
  e.offset = static_cast<uint32_t>(h.offset);
  e.start_day = h.schedule.start_day;
  for (int i = 0; i < 4; ++i) e.intervals[i] = h.schedule.intervals[i];
  e.frequency = h.schedule.frequency;
  e.end_day = h.schedule.end_day;
  e.start_weekday = h.schedule.start_weekday;
  e.reserved = 0;
  a.accounts[a.count] = account;
}

void format_account_number(uint32_t number, char out[5]) {
  for (int i = 4; i >= 0; --i) {
    out[i] = static_cast<char>('0' + number % 10);
    number /= 10;
  }
}

bool parse_account_number(const char* five, uint32_t& number) {
  uint32_t n = 0;
  for (int i = 0; i < 5; ++i) {
    if (five[i] < '0' || five[i] > '9') {
      number = 0;
      return false;
    }
    n = n * 10 + static_cast<uint32_t>(five[i] - '0');
  }
  number = n;
  return true;
}

uint32_t next_account_number() {
  uint32_t largest = largest_account();
  if (largest >= kLargestAccountNumber) return 0;
  return largest + 1;
}

bool account_numbers_exhausted() { return largest_account() >= kLargestAccountNumber; }

bool client_array_is_full() {
  return g_client_array.count >= kClientArrayCapacity || account_numbers_exhausted();
}

}  // namespace kelmor
