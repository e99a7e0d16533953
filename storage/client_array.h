// The ClientArray: the in-memory directory of one archive, one entry per live event (or
// address) with its schedule and the offset of its header, and the parallel table of
// account numbers. Filled by the list command from headers alone.
#pragma once

#include <cstdint>

#include "storage/archive_header.h"

namespace kelmor {

constexpr uint32_t kClientArrayCapacity = 5000;
constexpr uint32_t kLargestAccountNumber = 65535;
constexpr uint16_t kAddressListing = 2;

struct ClientEntry {
  uint32_t offset = 0;       // 0, 4: the member's header in the archive
  uint16_t start_day = 0;    // 4, 2
  uint16_t intervals[4] = {0, 0, 0, 0};  // 6, 2 x 4
  uint16_t frequency = 0;    // 14, 2 (16 = address)
  uint16_t end_day = 0;      // 16, 2
  uint8_t start_weekday = 0;  // 18, 1
  uint8_t reserved = 0;       // 19, 1
};
static_assert(sizeof(ClientEntry) == 20);

// Entries 1..count are in use, in the order of the members in the file; entry 0 is never
// filled. Account numbers are kept in 32 bits so that a name such as "C99999" from
// another tool is seen as the large number it is, not wrapped into a small one.
struct ClientArray {
  ClientEntry entries[kClientArrayCapacity + 1];
  uint32_t accounts[kClientArrayCapacity + 1];
  uint32_t count = 0;
};

extern ClientArray g_client_array;

// Called by the list command for each matching header. With 5000 entries in use, any
// further header (even a deleted one) is refused: false, and the listing stops with
// kArchiveClientArrayFull, after which the program must end with exit code 12.
bool client_array_list_header(ClientArray& clients, const ArchiveHeader& header, uint16_t listing_mode);

// What the program shows before that end, in a message box.
extern const char kClientArrayFullText[];
constexpr int kClientArrayFullExitCode = 12;

// Five decimal digits with leading zeros; larger numbers keep their last five digits.
void format_account_number(uint32_t number, char out[5]);
// The five characters after the kind letter of a member name. False when one of them is
// not a digit; `number` is then 0.
bool parse_account_number(const char* five, uint32_t& number);

// The largest account number in use plus 1 (1 when the array is empty). When the largest
// is 65535 or more, no further number exists: returns 0 and account_numbers_exhausted()
// is true, so a caller can never reuse the name of a member that is in use.
uint32_t next_account_number(const ClientArray& clients);
bool account_numbers_exhausted(const ClientArray& clients);
// True when an add that needs a new number must be refused: 5000 entries in use, or no
// account number left.
bool client_array_is_full(const ClientArray& clients);

}  // namespace kelmor
