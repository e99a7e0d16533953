// The archive command engine behind the typed calls of archive.h: add (A), extract (X),
// delete (D) and list (L) on one archive file, run from start to finish through the one
// request record. The only code that changes archives. Changes are append-only and
// ordered so that no failure loses a member: the new member is built, appended and
// flushed before any old one is marked deleted. Only storage/ (and its tests) uses the
// request record; everyone else calls archive.h.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "storage/archive.h"
#include "storage/archive_header.h"
#include "storage/archive_walk.h"

namespace kelmor {

// The one request record. The typed calls fill it, run it and copy out the results.
struct ArchiveRequest {
  std::string command;       // first character, either case: A, X, D or L
  std::string archive_name;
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
  uint32_t extract_hint = 0;  // X: header offset to try first; 0 walks from the start
  // The CurrentSchedule: A writes it into the new header first; every header read
  // overwrites it.
  Schedule* current_schedule = &g_schedule;
  ClientArray* clients = &g_client_array;  // L: where the entries go
  // A of a new member: its kind letter ('C' event, 'G' address; 0 for a named add). The
  // engine then picks the account number under the lock and writes its five digits into
  // the content at `account_offset` and into the name.
  char new_member_kind = 0;
  uint32_t account_offset = 0;
  // A with `replaces_read`: the header offset of the member the caller read; the add
  // replaces it only while it is still the newest live member of the name (else
  // kArchiveChanged, nothing written).
  bool replaces_read = false;
  uint64_t read_offset = 0;
  // A with `absent_only`: the add goes on only while no member of the name is live.
  bool absent_only = false;

  // Results of the last run.
  ArchiveHeader found;  // X: the header of the member read
  uint32_t account = 0;    // A of a new member: the account number it got
  uint64_t written_at = 0;  // A: the header offset of the member written
  std::string notice;   // text for the user's screen (row 24), empty for none
  std::string reason;   // text of a non-fatal failure, for tools that explain a status
};

extern ArchiveRequest g_archive_request;

// Runs one command. See the kArchive* results.
int archive_run(ArchiveRequest& request);

// An X through the read session when one is going on for the request's archive;
// otherwise archive_run.
int archive_session_extract(ArchiveRequest& request);

// --- For the recovery commands (archive_recovery.cpp), which work through the same walk,
// decoder and add.

// The member an add is to append, when it comes from the archive itself.
struct PreparedMember {
  char name[kMemberNameLength] = {};
  std::vector<uint8_t> content;
  Schedule schedule;
};
// Runs `prepare`, then an add of what it prepared, all under one exclusive lock: the
// archive is opened and locked, `prepare` reads it (through its own walk on `archive`)
// and fills the member, or returns a status other than kArchiveOk (with a reason) to
// stop with the file unchanged. The add then goes on as every add: temporary file,
// walk, refusal on damage, tail aside, append, flush, marks of the live members of that
// name. request.found gets the new header with the offset it was appended at.
using PrepareMember = std::function<int(File& archive, PreparedMember& out, std::string& reason)>;
int archive_run_prepared_add(ArchiveRequest& request, const PrepareMember& prepare);

// The decode of X: `dest` gets the uncompressed-size bytes (nullptr only checks).
// kArchiveOk, kArchiveDamaged or kArchiveReadError. `body` is scratch space.
int archive_decode_member(ArchiveWalk& walk, const ArchiveHeader& header, uint8_t* dest,
                          std::vector<uint8_t>& body);

// archive_inspect's walk on a file the caller opened and locked.
int archive_inspect_open(File& archive, ArchiveInspection& out);

// The stop of a command whose archive cannot be opened (exit code 44).
[[noreturn]] void archive_stop_cant_open(const std::string& archive_name);

}  // namespace kelmor
