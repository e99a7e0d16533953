// The address file and the address-book state: switching the archive engine to
// CADDRESS.ADB and back, the directory of addresses in ascending account number, and
// the store operations the address screens call (read, add, replace, delete). Every
// operation works on the one record buffer (g_address_record) and g_address_book;
// nothing here draws the address form.
#pragma once

#include <cstdint>

#include "address/address_record.h"
#include "storage/storage_state.h"

namespace kelmor {

constexpr const char* kAddressFileName = "CADDRESS.ADB";

// Results of add_address and replace_address besides 0 (stored). A write that fails
// without changing the file (a full disk, a read-only file) shows its message and returns
// kAddressNotWritten, so that the form keeps what was typed; any other failed write ends
// the program with exit code 23.
constexpr int kAddressRefused = 1002;  // add: 5000 addresses, or no account number left
constexpr int kAddressNotHeld = 1;     // replace: no record held, nothing stored
// add or replace: the address file is damaged before its end, so nothing was stored; the
// reason (" 0715 - ...") was shown on row 24 and the program goes on.
constexpr int kAddressNotSaved = 3;
constexpr int kAddressNotWritten = 1003;
// replace: another copy of KELMOR changed or deleted the address since it was read; the
// message was shown and nothing written. The form should show the address as it is now.
constexpr int kAddressChanged = 1004;

// Kept while the address keeper runs; reset (g_address_book = AddressBookState{}) when
// it starts. Invariant after every refresh: current_index <= g_client_array.count.
struct AddressBookState {
  uint16_t current_index = 0;   // 1-based directory position of the record shown; 0 none
  // Header offset of the record last read (or last stored); 0 none. A replace writes only
  // while the member there is still the live one.
  uint32_t held_position = 0;
  char last_read[6] = "";       // five digits of the record last read; replace stores here
  char next_number[6] = "00001";  // one above the highest account, recomputed at every refresh
  bool next_exhausted = false;  // the highest account is 65535: no new number exists
  // The address find's state (F4/F5). find_position counts the prompt attempts before a
  // search and holds the directory index to examine next during and after one.
  bool find_on = false;
  uint16_t find_position = 0;
  char search_text[9] = {};
};
extern AddressBookState g_address_book;
// The book's state, the shared address record and the event file name kept while the
// keeper runs, as at the program's start.
void reset_address_book();

// Saves ArchiveName (the EventApptFile) and sets "CADDRESS.ADB", BodySize 620 and
// RelistFlag. leave_address_book sets BodySize 1848, always puts the saved name back and
// sets RelistFlag, so that the calendar re-reads its own file.
void enter_address_book();
void leave_address_book();

// Lists the address file when RelistFlag is set, sorts the directory into ascending
// account number and recomputes the next number, with the busy notice on row 13.
// Returns the listing's status (0 when nothing needed listing); a failed listing
// leaves RelistFlag set and the directory holding what was read.
int refresh_addresses();
// The directory sort alone: the accounts with their entries' member positions, start
// days and repetition codes, ascending; the other words of the entries stay in place.
void sort_address_directory();

// "G" + five digits + "KA.MNU" into `out` (13 bytes).
void format_address_member_name(uint32_t account, char out[13]);
// The account number of the current directory entry; 0 when none is current.
uint32_t current_address_account();

// Extracts directory entry k (1-based) into `out` by its stored position, with the
// member name set and nothing else of the address-book state changed. Returns the
// engine's status (2 when k is outside the directory); `out` is untouched on failure.
// `read_at`, when given, receives the header offset of the member read.
int extract_address(uint32_t k, AddressRecord& out, uint32_t* read_at = nullptr);
// Makes entry k the record being read: member name, last-read number and held position,
// then extracts into g_address_record. No message. On failure the held position and the
// current index are 0, so that a replace cannot store over the member; the caller
// empties the form.
int load_address(uint32_t k);
// load_address, showing " - Error reading/File not found=..." at row 24 for 4 seconds
// on failure.
int read_address(uint32_t k);
// The read error line of read_address, for a read made elsewhere (print all).
void show_address_read_error(int status);

// Stores g_address_record as a new member (layout "A") under the number the engine
// gives it from the file as it is when it writes (another copy may have added since the
// last refresh), refreshes the directory and makes the added member the held record: its
// number, position and index. Refuses with the 1002/1001 texts when the directory is
// full, no number is left or the file could not be listed whole.
int add_address();
// Stores g_address_record under the last-read number, refreshes and shows
// " ** Address Updated ** ". With no record held shows the "Update not permitted"
// notice instead and stores nothing. The held member is replaced only while it is still
// the live one (else kAddressChanged after the 0714 message).
int replace_address();
// Marks the member of directory entry k deleted. Returns 0 or the engine's status.
int delete_address(uint32_t k);

// Texts shown centred on row 13, exactly.
extern const char kAddressBusyText[];
extern const char kAddressNotPermittedText[];
extern const char kAddressUpdatedText[];
extern const char kAddressChangedText[];  // the 0714 message of kAddressChanged

}  // namespace kelmor
