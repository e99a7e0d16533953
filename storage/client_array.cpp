// ClientArray filling and account numbers; see client_array.h.
#include "storage/client_array.h"

namespace kelmor {

// Turns archive headers, handed over one at a time, into rows of a fixed table, and derives the
// next account number from those rows. An accepted header takes the same index in entries and
// accounts; a skipped one changes nothing. The number queries rescan accounts on each call, so
// they reflect only what has been listed so far. Nothing here resets count, so a new listing
// appends unless count is set back first.
ClientArray g_client_array;

const char kClientArrayFullText[] =
    " Client array is full. Please backup   \n"
    " your database now.                    \n"
    "                                       \n"
    "                                       \n"
    "                          Touch a key..";

namespace {

uint32_t largest_account(const ClientArray& a) {
  uint32_t largest = 0;
  for (uint32_t i = 1; i <= a.count && i <= kClientArrayCapacity; ++i)
    if (a.accounts[i] > largest) largest = a.accounts[i];
  return largest;
}

}  // namespace

bool client_array_list_header(ClientArray& a, const ArchiveHeader& h, uint16_t listing_mode) {
  // Checked before the header is looked at: even a deleted member stops a full listing.
  if (a.count >= kClientArrayCapacity) return false;
  uint32_t account = 0;
  // The result is ignored on purpose of the flow: a name without five digits leaves account at 0,
  // which still gets a row but never raises the largest number.
  parse_account_number(h.name + 1, account);
  if (listing_mode == kAddressListing) {
    if (h.name[0] != 'G' || h.schedule.frequency != kAddressFrequency) return true;
    ClientEntry& e = a.entries[++a.count];
    // The other fields keep what they held; address readers ignore them.
    e.offset = static_cast<uint32_t>(h.offset);
    e.start_day = h.schedule.start_day;
    e.frequency = h.schedule.frequency;
    a.accounts[a.count] = account;
    return true;
  }
  const char kind = h.name[0];
  // True here means skipped, not stored; only a full table returns false.
  if (kind == kDeletedMark || kind == 'A' || kind == 'G' || h.schedule.frequency == kAddressFrequency)
    return true;
  ClientEntry& e = a.entries[++a.count];
  e.offset = static_cast<uint32_t>(h.offset);
  e.start_day = h.schedule.start_day;
  for (int i = 0; i < 4; ++i) e.intervals[i] = h.schedule.intervals[i];
  e.frequency = h.schedule.frequency;
  e.end_day = h.schedule.end_day;
  e.start_weekday = h.schedule.start_weekday;
  e.reserved = 0;
  a.accounts[a.count] = account;
  return true;
}

void format_account_number(uint32_t number, char out[5]) {
  // Fills from the last digit back, so 42 gives 00042; no terminating zero is written.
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

uint32_t next_account_number(const ClientArray& clients) {
  uint32_t largest = largest_account(clients);
  if (largest >= kLargestAccountNumber) return 0;
  return largest + 1;
}

bool account_numbers_exhausted(const ClientArray& clients) {
  return largest_account(clients) >= kLargestAccountNumber;
}

bool client_array_is_full(const ClientArray& clients) {
  // Either limit suffices: a single row numbered 65535 makes the array full with count at 1.
  return clients.count >= kClientArrayCapacity || account_numbers_exhausted(clients);
}

}  // namespace kelmor
