// The archive engine's typed calls: what every caller above storage/ uses to list, read,
// add and delete members. Each call takes what it needs and returns a status with what it
// produced; the request record and the command letters stay inside the engine.
// The fatal stops (exit codes 1 and 44) never return. Nothing here touches the screen:
// a call that has something to tell the user returns its text in `notice`, and the
// screens show it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "storage/archive_header.h"
#include "storage/client_array.h"

namespace kelmor {

// Statuses of the calls.
constexpr int kArchiveOk = 0;
constexpr int kArchiveNotFound = 2;   // X or D: no live member of that name
constexpr int kArchiveDamaged = 3;    // X: the member does not decode, or its size is wrong
constexpr int kArchiveReadError = 4;  // L or X: the file layer failed while reading
constexpr int kArchiveLocked = 5;     // another copy of KELMOR kept the archive locked
// X: the newest member of that name has a damaged header (its name and schedule are
// readable, its sizes are not), so its body cannot be found. The finds pass over it.
constexpr int kArchiveHeaderDamaged = 6;
// A: a write failed (no space, a read-only file or folder, ...). The archive is exactly
// as it was; `notice` holds the numbered text and `reason` the system's reason ("no
// space left on the device"; prefixed with the file that failed when it is not the
// archive itself), and the same add may be tried again.
constexpr int kArchiveWriteFailed = 7;
// A with a read offset: the member read there is no longer the live one of its name
// (another copy changed or deleted it). Nothing was written.
constexpr int kArchiveChanged = 8;
// A of a new member: no account number is left, or 5000 members of that kind are live.
// Nothing was written.
constexpr int kArchiveNoAccount = 9;
// L: a header came after the 5000th entry of the ClientArray. The program cannot go on:
// the caller shows the full-array box and ends with exit code 12.
constexpr int kArchiveClientArrayFull = 12;

// Every call names one member by its name ("C00012KA.MNU"; only the first six characters
// count, "?" and "*" are wildcards). `current` is the CurrentSchedule: an add writes it
// into the new header first; then every header the call reads overwrites it.

struct ArchiveListing {
  int status = kArchiveOk;
  std::string reason;  // of a failure, for tools that explain it
  // The largest account number listed plus 1 (1 for none); 0 and `accounts_exhausted`
  // when the largest is already 65535, so that no name in use is given out again.
  uint32_t next_account = 1;
  bool accounts_exhausted = false;
};
// L: empties `clients`, then fills it from the event headers, or the address headers
// for `listing_mode` kAddressListing, in file order.
ArchiveListing archive_list(const std::string& archive, uint16_t listing_mode, ClientArray& clients,
                            Schedule& current);

struct ArchiveExtract {
  int status = kArchiveOk;
  std::string reason;
  std::string notice;        // "1701 - Filen=..." when the member does not decode
  ArchiveHeader header;      // of the member read: its schedule, offset and sizes
  uint32_t size = 0;         // content bytes written into `into`
};
// X: the newest live member of that name, its header looked for at `hint` first (0 =
// walk from the start). With `expected_size` non-zero the member must have exactly that
// size; it must fit `into` in any case. On any failure `into` is left as it was.
// Inside a read session of the same archive the session's descriptor is used.
ArchiveExtract archive_extract(const std::string& archive, std::string_view name, uint32_t hint,
                               std::span<uint8_t> into, uint32_t expected_size, Schedule& current);

struct ArchiveChange {
  int status = kArchiveOk;
  std::string reason;
  // A: " 0713 - Damaged end of archive saved in ... " when a tail was moved; the numbered
  // text of a kArchiveWriteFailed.
  std::string notice;
  uint32_t account = 0;  // archive_add_new: the account number the new member got
  uint64_t offset = 0;   // A: the header offset of the member written
};
// An add refused because the archive is damaged before its end (not a torn tail): status
// kArchiveDamaged, nothing written, and this notice for the screen's message row.
std::string damaged_archive_notice(const std::string& archive_name);
// A: compresses `body` into a new member with the schedule `current`, appends it (making
// the archive when it does not exist) and marks older members of that name deleted.
// Sets RelistFlag. A failed write is kArchiveWriteFailed with the archive as it was.
ArchiveChange archive_add(const std::string& archive, std::string_view name,
                          std::span<const uint8_t> body, Schedule& current);
// A of a new event ('C') or address ('G'): the account number is taken under the
// archive's exclusive lock from the archive as it is then (the largest live account of
// that kind's listing plus 1, with the limits of next_account_number), written as five
// digits into the body at `account_offset` and into the name, and returned. Another
// program's add can therefore never be given the same number. kArchiveNoAccount when no
// number is left.
ArchiveChange archive_add_new(const std::string& archive, char kind, std::span<const uint8_t> body,
                              size_t account_offset, Schedule& current);
// A that replaces the member read at `read_offset` (ArchiveExtract.header.offset): only
// while that member is still live under `name`, checked under the exclusive lock;
// otherwise (another program replaced or deleted it) kArchiveChanged, nothing written.
ArchiveChange archive_replace(const std::string& archive, std::string_view name, uint64_t read_offset,
                              std::span<const uint8_t> body, Schedule& current);
// A of a member under a name chosen beforehand: only while no member of that name is
// live, checked under the exclusive lock; otherwise (another program took the name
// meanwhile) kArchiveChanged, nothing written. Makes the archive when it is missing.
ArchiveChange archive_add_absent(const std::string& archive, std::string_view name, std::span<const uint8_t> body,
                                 Schedule& current);
// D: marks the live members of that name deleted. Sets RelistFlag.
ArchiveChange archive_delete(const std::string& archive, std::string_view name, Schedule& current);

// The exit handler registered by the engine: an interrupted command leaves no temporary
// file and no half-appended member behind, and no read session keeps its lock. Safe to
// call any number of times.
void TempCleanup();

// --- Read sessions: many extracts from one archive over one descriptor (the finds' scans).
// Each extract gives what a single one gives for the same name and hint: the same
// content, statuses, schedule, stale-hint walk and notice. Only the open, the shared lock
// and the close are shared, and the bytes read under that lock are reused.
//
// The descriptor is opened read-only and share-locked at the first extract after
// archive_session_begin, so a missing archive stops and a busy lock is reported exactly as
// by a single extract. It is closed again by archive_session_release/_end, by every other
// call (an add or delete of our own would otherwise wait on our lock, and nothing read
// before a change is served after it) and by TempCleanup on every stop; the next extract
// of a session still going then opens again. Other programs cannot change the archive
// while the lock is held, so release it before waiting for the user. One session at a time.
void archive_session_begin(const std::string& archive_name);
// Closes the descriptor and lets go of the lock; the session goes on.
void archive_session_release();
// Closes the descriptor and ends the session. Harmless without one.
void archive_session_end();

// A session for the lifetime of the scope; it ends on every way out, ExitRequest included.
class ArchiveSessionScope {
 public:
  explicit ArchiveSessionScope(const std::string& archive_name) { archive_session_begin(archive_name); }
  ~ArchiveSessionScope() { archive_session_end(); }
  ArchiveSessionScope(const ArchiveSessionScope&) = delete;
  ArchiveSessionScope& operator=(const ArchiveSessionScope&) = delete;
};

// Six-character member names against patterns: "?" takes one character (not past the
// end), "*" skips to the first occurrence of the next pattern character, no backtracking.
bool member_name_matches(const char* pattern, const char* name6);

// How long every call waits for a lock held by another program, in milliseconds.
extern int g_archive_lock_wait_ms;

// Lets go of every file and lock the engine holds and puts its state back as at the
// program's start, the lock wait included.
void reset_archive_engine();

// --- Read-only inspection for kelmor-arc, through the same walk and decoder.

struct ArchiveFinding {
  uint64_t offset = 0;
  std::string text;
};

// Bytes between whole members that hold none: a damaged header, or the rest of a body
// that a damaged size cut into. The walk went on at offset + length.
struct ArchiveGap {
  uint64_t offset = 0, length = 0;
  bool named = false;     // starts with a header of the right shape whose sizes are wrong
  ArchiveHeader header;   // that header, when named
  std::string why;
};

// "header of C00003 damaged: 2210 bytes that are no member (...), up to offset 2390".
std::string archive_gap_text(const ArchiveGap& gap);

struct ArchiveInspection {
  std::vector<ArchiveHeader> members;  // every whole member, deleted ones too, in file order
  std::vector<ArchiveGap> gaps;        // in file order
  bool has_tail = false;
  uint64_t tail_offset = 0, tail_length = 0;
  std::vector<ArchiveFinding> damage;  // filled by archive_check
  std::string reason;                  // of a failure
};

// Opens read-only with a shared lock and walks every header. Returns a kArchive* status;
// a missing archive stops with exit code 44 as every other read does.
int archive_inspect(const char* archive_name, ArchiveInspection& out);
// Also decodes every member and reports what is damaged and where, in file order: gaps,
// bodies that do not decode, a damaged tail and two live members of one name.
int archive_check(const char* archive_name, ArchiveInspection& out);

// The side file that receives a damaged tail: the archive name with ".BAD" for its extension.
std::string damaged_tail_name(const std::string& archive_name);

}  // namespace kelmor
