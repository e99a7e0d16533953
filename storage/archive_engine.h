// The archive command engine: add (A), extract (X), delete (D) and list (L) on one
// archive file, run from start to finish. The only code that changes archives.
// Changes are append-only and ordered so that no failure loses a member: the new member
// is built, appended and flushed before any old one is marked deleted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "storage/archive_header.h"
#include "storage/archive_walk.h"

namespace kelmor {

// Results of archive_run. The fatal stops (exit codes 1 and 44) never return.
constexpr int kArchiveOk = 0;
constexpr int kArchiveNotFound = 2;   // X or D: no live member of that name
constexpr int kArchiveDamaged = 3;    // X: the member does not decode, or its size is wrong
constexpr int kArchiveReadError = 4;  // L or X: the file layer failed while reading
constexpr int kArchiveLocked = 5;     // another copy of KELMOR kept the archive locked

// The one request record. Callers fill it before each run; the extract position hint
// and the new-archive flag are g_storage.extract_hint and g_storage.new_archive.
struct ArchiveRequest {
  std::string command;       // first character, either case: A, X, D or L
  std::string archive_name;  // normally g_storage.archive_name
  // None (L of every member) or one; only the first six characters take part, "?" and
  // "*" are wildcards. A blank name counts as no name.
  std::vector<std::string> member_names;
  // A: the content to compress. X: where the content goes; advanced by every byte written.
  uint8_t* buffer = nullptr;
  // A: content bytes to compress. X: the size the member must have (0 takes any size
  // that fits `capacity`).
  uint32_t body_size = 0;
  uint32_t capacity = 0;      // X: bytes available behind `buffer`; nothing goes past it
  uint16_t listing_mode = 0;  // L: 2 lists addresses, anything else events
};

extern ArchiveRequest g_archive_request;

// Runs one command. See the kArchive* results.
int archive_run(ArchiveRequest& request);

// The exit handler registered by the engine: an interrupted command leaves no temporary
// file and no half-appended member behind, and no read session keeps its lock. Safe to
// call any number of times.
void TempCleanup();

// --- Read sessions: many extracts from one archive over one descriptor (the find's scan).
// Each extract gives what archive_run gives for the same X request and hint: the same
// content, statuses, CurrentSchedule, stale-hint walk and row-24 text. Only the open, the
// shared lock and the close are shared, and the bytes read under that lock are reused.
//
// The descriptor is opened read-only and share-locked at the first extract after
// archive_session_begin, so a missing archive stops and a busy lock is reported exactly as
// by a single X. It is closed again by archive_session_release/_end, by every archive_run
// (an add or delete of our own would otherwise wait on our lock, and nothing read before
// a change is served after it) and by TempCleanup on every stop; the next extract of a
// session still going then opens again. Other programs cannot change the archive while
// the lock is held, so release it before waiting for the user. One session at a time.
void archive_session_begin(const std::string& archive_name);
// An X through the session. A request for another archive or command, or with no session
// begun, runs through archive_run instead.
int archive_session_extract(ArchiveRequest& request);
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

// The shared member-name buffer: the twelve-character name of the member that the
// calendar or the address keeper is about to read or write ("C00012KA.MNU").
extern char g_member_name[13];

// Shown when an add moved a damaged tail to the side file. Default: row 24, column 1.
using NoticeHook = void (*)(const char* text);
extern NoticeHook g_archive_notice;

// How long A, D, L and X wait for a lock held by another program, in milliseconds.
extern int g_archive_lock_wait_ms;

// Text of the last non-fatal failure, for tools that explain a status.
extern std::string g_archive_last_error;

// --- Read-only inspection for kelmor-arc, through the same walk and decoder.

struct ArchiveFinding {
  uint64_t offset = 0;
  std::string text;
};

struct ArchiveInspection {
  std::vector<ArchiveHeader> members;  // every whole member, deleted ones too, in file order
  bool has_tail = false;
  uint64_t tail_offset = 0, tail_length = 0;
  std::vector<ArchiveFinding> damage;  // filled by archive_check
};

// Opens read-only with a shared lock and walks every header. Returns a kArchive* status;
// a missing archive stops with exit code 44 as every other read does.
int archive_inspect(const char* archive_name, ArchiveInspection& out);
// Also decodes every member and reports what is damaged and where: bodies that do not
// decode, a damaged tail and two live members of one name.
int archive_check(const char* archive_name, ArchiveInspection& out);

// The side file that receives a damaged tail: the archive name with ".BAD" for its extension.
std::string damaged_tail_name(const std::string& archive_name);

}  // namespace kelmor
