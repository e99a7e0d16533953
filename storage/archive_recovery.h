// What the archives' append-only format makes possible besides the program's own calls:
// every earlier version of an event or address is still in the file, so it can be shown
// (history) and made live again (restore); and a file can be written anew without its
// damaged bytes (salvage) or without its deleted versions (compact). For kelmor-arc only.
// Everything goes through the engine's walk, decoder and add, with the archive's lock
// held for the whole command; nothing here touches the screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "storage/archive.h"
#include "storage/archive_header.h"

namespace kelmor {

// restore, salvage and compact: refused or failed with the file as it was (its reason
// says why). Also kelmor-arc's exit status for it.
constexpr int kArchiveRefused = 1;

// An account as a user names it: "C00012", "G00003" or the member name "C00012KA.MNU".
struct AccountName {
  char kind = 'C';  // C events, G addresses
  uint32_t number = 0;
};
bool parse_account_name(std::string_view text, AccountName& out);
// The kind letter a member's account has: its first letter, or for a deleted "Z" member
// the one it had (G when it carries the address code 16, else C).
char account_kind(const ArchiveHeader& header);
bool member_of_account(const ArchiveHeader& header, const AccountName& account);

// --- history

struct MemberVersion {
  ArchiveHeader header;
  int status = kArchiveOk;        // of its decode; kArchiveHeaderDamaged for a damaged header
  std::vector<uint8_t> content;   // when status is kArchiveOk
};

struct ArchiveHistory {
  int status = kArchiveOk;  // kArchiveNotFound: the account never existed; kArchiveDamaged:
                            // the file or a version of it is damaged (the rest is listed)
  std::string reason;
  std::vector<MemberVersion> versions;  // every member of the account, in file order
  ArchiveInspection inspection;         // gaps and tail of the file, for the report
};
// Read-only, under a shared lock.
ArchiveHistory archive_history(const std::string& archive, const AccountName& account);

// --- restore

enum class RestoreMode {
  kOnlyIfNoLive,  // refused while a live member of that name exists
  kReplace,       // that live member is marked deleted (another restore undoes it)
  kNewNumber,     // added under the next free account number instead
};

struct RestoreRequest {
  AccountName account;
  bool at_offset = false;  // restore the version whose header is at `offset`
  uint64_t offset = 0;
  RestoreMode mode = RestoreMode::kOnlyIfNoLive;
  // Where the body keeps the five account digits (both records keep them at byte 2);
  // kNewNumber writes the new number there when the old one stands there.
  size_t account_digits_at = 2;
};

struct ArchiveRestore {
  int status = kArchiveOk;  // kArchiveNotFound: no such account; kArchiveRefused; kArchiveLocked;
                            // kArchiveDamaged: refused on a damaged file (see notice)
  std::string reason;
  std::string notice;       // of the add: the damaged tail moved aside, or the refusal
  uint64_t from_offset = 0; // the version restored
  ArchiveHeader restored;   // the new live member, its offset where it was appended
  bool replaced = false;    // a live member was marked deleted
};
// The newest deleted version of the account (or the one at the offset) appended again as
// a new member in the add's order: append, flush, then mark.
ArchiveRestore archive_restore(const std::string& archive, const RestoreRequest& request);

// --- salvage and compact

struct LeftOut {
  uint64_t offset = 0, length = 0;
  std::string why;
};

struct ArchiveRebuild {
  int status = kArchiveOk;  // kArchiveRefused (file unchanged), kArchiveLocked
  std::string reason;
  std::string backup_name;  // where the old file is kept
  uint64_t size_before = 0, size_after = 0;
  size_t kept = 0, kept_deleted = 0, dropped_deleted = 0;
  std::vector<LeftOut> left_out;   // damaged bytes, in file order
  std::vector<std::string> mended; // members kept with a mended size field, as text
};
// Writes the archive anew from its sound members, in their order with the template
// first: all of them (salvage, or compact --keep-history) or the live ones only
// (compact). The new file is written beside the old one, flushed, checked by decoding
// every member, and renamed into place after the old one was kept as FILE.BAK (then
// FILE.BAK.1, ... , never replacing one); the folder is flushed. The exclusive lock is
// held for the whole run. At any stop the file is the old one or the new one.
ArchiveRebuild archive_rebuild(const std::string& archive, bool keep_deleted);

}  // namespace kelmor
