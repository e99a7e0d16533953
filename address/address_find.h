// Find text in addresses: F4 (the first address holding a piece of 2 to 8 characters)
// and F5 (the next one) of the address keeper, over the directory in ascending account
// number, with the text matcher of the event find. The find keeps its state in
// g_address_book (find_on, find_position, search_text); it draws only rows 19 to 24.
#pragma once

#include "address/address_record.h"

namespace kelmor {

// Addresses beyond which the scan moves its progress bar.
constexpr uint32_t kAddressFindProgressThreshold = 25;

// True when one field of `r` holds g_search_pattern. The fields are searched in find
// order (Company Name, Name, Address, State/Prov, City, older state, Zip, Phone, FAX,
// note lines 1 to 4), each from its offset up to its first zero byte and never past its
// slot, so a match never spans two fields.
bool address_holds_pattern(const AddressRecord& r);

// F4. Prompts for the text (the attempt count is g_address_book.find_position, which
// the keeper resets), refreshes the directory and scans from the first address. A hit
// becomes the current record in every respect: the record buffer, the held position,
// the last-read number and the current index.
void find_address();
// F5: goes on from g_address_book.find_position; "Please use F4=Find" while the find
// state is off.
void find_next_address();

// The scan reads each address into a work buffer of its own: an address that is
// examined but does not match, or cannot be read, leaves the record buffer and the
// held record as they were, so F2 after a find without a hit still stores under the
// address the form shows. Exposed for tests.
extern AddressRecord g_address_find_work;
// The work record and the progress bar as at the program's start.
void reset_address_find();

// Texts, exactly.
extern const char kAddressFindUseF4Text[];
extern const char kAddressFindNotFoundFormat[];


}  // namespace kelmor
