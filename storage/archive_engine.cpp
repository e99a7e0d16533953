// The archive command engine; see archive_engine.h.
//
// An add runs in this order, so that a full disk, a kill or a hang-up never loses a member:
// the CurrentSchedule is kept before any walk overwrites it; the archive is opened and
// locked exclusively; a new member takes its account number from the archive as it is
// now (so that another program's add can never get the same one), and only then is it
// compressed into the temporary file and flushed; the walk finds the live members of
// that name and the end of the last whole member (a change of a member read earlier
// stops here, writing nothing, when that member is no longer live); a damaged tail is
// saved to the side file and cut off; the member is appended and flushed; only then are
// the old members marked "Z" and the archive flushed again. Every failed write up to the
// first mark leaves the archive as it was (a failed append is cut back) and is the add's
// kArchiveWriteFailed, not a stop. A crash between the append and the marks leaves two
// live members of one name, so A and D mark every live match, and an add also marks the
// older live copies of any other name: the next save heals what a crash left.
// A read session runs each X exactly as a single one, but on a descriptor it keeps open
// and share-locked between them, with the walk's buffered bytes read under that lock.
#include "storage/archive_engine.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>

#include "platform/exit.h"
#include "platform/exit_signals.h"
#include "platform/file_durability.h"
#include "platform/files.h"
#include "platform/stops.h"
#include "storage/client_array.h"
#include "storage/codec.h"
#include "storage/storage_state.h"

namespace kelmor {

ArchiveRequest g_archive_request;
int g_archive_lock_wait_ms = 2000;

namespace {

constexpr size_t kAppendPiece = 2048;
constexpr size_t kWindowSize = 2048;

// Engine state for the duration of one run; TempCleanup reads it after a stop.
struct EngineRun {
  ArchiveRequest* request = nullptr;  // of the command running; its results go here
  char command = 0;
  std::string archive_name;
  File archive;
  File temp;
  std::string temp_name;
  bool appending = false;
  uint64_t append_from = 0;  // archive length before the append
};

// Scratch space that an extract keeps between members: the content decoded aside and
// the compressed body.
struct ExtractScratch {
  std::vector<uint8_t> content;
  std::vector<uint8_t> body;
};

// The read session: one descriptor, opened and share-locked at the first extract after
// archive_session_begin, kept until the session ends, an engine command runs or a stop.
struct ReadSession {
  bool active = false;
  std::string archive_name;
  File archive;
  ArchiveWalk walk;  // its buffer holds bytes read under the current lock only
  ExtractScratch scratch;
};

// Everything the engine keeps, during a run and between runs; reset_archive_engine puts
// it back as at the program's start.
struct EngineState {
  EngineRun run;
  // Where the reason of a failure goes when no request runs (the inspections).
  std::string inspect_reason;
  ReadSession session;
};

EngineState g_engine;

std::string& reason() { return g_engine.run.request ? g_engine.run.request->reason : g_engine.inspect_reason; }

// "<file>: <the system's reason>", for the row under a message and a stop's stderr copy.
std::string because(const std::string& file) { return file + ": " + last_file_error_reason(); }

// A name still holding wildcards names no file; every other reason is the system's.
[[noreturn]] void stop_cant_open(const std::string& name) {
  const bool no_name = name.find_first_of("?*") != std::string::npos;
  timedStopBecause(no_name ? name + ": no file can have this name" : because(name), 23, 1, 400, 44,
                   " ** Can't open EventApptFile  '%s'                               ", name.c_str());
}

// The numbered texts of the write failures. An add returns them with kArchiveWriteFailed
// and the archive as it was; where a change cannot be taken back they are stops.
const char kCantWriteText[] = " 0712 - Can't write, Disk space available? ";
const char kUnableToWriteText[] = "1601 - Unable to write: the disk may be full ";
const char kCantOpenTempText[] = " 0711 - Can't open temporary file";

[[noreturn]] void stop_cant_read() { fatalStopBecause(because(g_engine.run.archive_name), " 0702 - Can't read"); }
[[noreturn]] void stop_header_write() {
  fatalStopBecause(because(g_engine.run.archive_name), "%s", kUnableToWriteText);
}

int finish(int status) {
  file_close(g_engine.run.temp);
  if (!g_engine.run.temp_name.empty()) {
    file_remove(g_engine.run.temp_name.c_str());
    g_engine.run.temp_name.clear();
  }
  file_close(g_engine.run.archive);
  g_engine.run.appending = false;
  g_storage.engine_busy = 0;
  return status;
}

// Cuts a failed append back off, so the archive is as it was before the command.
void cut_back() {
  if (g_engine.run.appending && g_engine.run.archive.is_open) {
    file_truncate(g_engine.run.archive, g_engine.run.append_from);
    file_sync(g_engine.run.archive);
  }
  g_engine.run.appending = false;
}

// An add that could not write: `text` for the screen and the system's reason (after
// `about`, when the file that failed is not the archive itself) for the row beside it;
// the screens name the archive. Taken before anything is cut back, which would overwrite
// the reason.
int write_failed(const char* text, const std::string& about = "") {
  const std::string why = last_file_error_reason();
  reason() = about.empty() ? why : about + ": " + why;
  if (g_engine.run.request) g_engine.run.request->notice = text;
  return kArchiveWriteFailed;
}

// Requested names cut to six characters; blank names count as none.
std::vector<std::string> request_patterns(const ArchiveRequest& r) {
  std::vector<std::string> out;
  for (const std::string& name : r.member_names) {
    std::string cut = name.substr(0, kMemberNameLength);
    if (cut.find_first_not_of(' ') == std::string::npos) continue;
    out.push_back(cut);
  }
  return out;
}

bool header_matches(const ArchiveHeader& h, const std::vector<std::string>& patterns) {
  if (patterns.empty()) return true;
  char name[kMemberNameLength + 1] = {};
  std::memcpy(name, h.name, kMemberNameLength);
  for (const std::string& p : patterns)
    if (member_name_matches(p.c_str(), name)) return true;
  return false;
}

// Locks the file that has the archive's name when the lock is granted: one that kelmor-arc
// compact or salvage replaced while we waited is opened again, so nothing is read from,
// or written into, the copy they left as FILE.BAK.
int lock_archive(File& archive, bool exclusive, const std::string& name) {
  int rc = file_lock_named(archive, name.c_str(), exclusive, g_archive_lock_wait_ms);
  if (rc == kFileNotFound) stop_cant_open(name);
  if (rc == kFileOk) return kArchiveOk;
  reason() = rc == kFileLocked ? "the archive is in use by another program"
                               : "the archive cannot be locked";
  return kArchiveLocked;
}

int open_for_reading(const std::string& name) {
  int rc = file_open_read(name.c_str(), g_engine.run.archive);
  if (rc != kFileOk) stop_cant_open(name);
  return lock_archive(g_engine.run.archive, false, name);
}

// Live matches and where the whole members end. A read failure stops the program: a
// change made on a partial walk could miss a member or take good bytes for a tail.
struct ChangeWalk {
  std::vector<uint64_t> live_matches;
  // Older live copies of other names, left by a crash between an append and its marks:
  // all but the last (newest) live member of each such name.
  std::vector<uint64_t> stale_copies;
  uint64_t members_end = 0;
  bool has_tail = false;
  uint64_t file_size = 0;
  // Where the first damage before the end lies; an add must then cut nothing.
  bool has_damage = false;
  uint64_t damage_offset = 0;
};

ChangeWalk walk_for_change(const std::vector<std::string>& patterns, Schedule* current) {
  ChangeWalk out;
  ArchiveWalk w;
  walk_start(w, g_engine.run.archive, 0);
  w.current = current;
  out.file_size = w.file_size;
  ArchiveHeader h;
  std::map<std::string, uint64_t> newest;
  for (;;) {
    WalkStep step = walk_next(w, h);
    if (step == WalkStep::kReadError) stop_cant_read();
    if (step == WalkStep::kDamage) {
      if (!out.has_damage) out.damage_offset = w.damage.offset;
      out.has_damage = true;
      continue;
    }
    if (step != WalkStep::kMember) {
      out.has_tail = step == WalkStep::kTail;
      out.members_end = w.next;
      return out;
    }
    if (h.deleted()) continue;
    if (header_matches(h, patterns)) {
      out.live_matches.push_back(h.offset);
      continue;
    }
    auto [it, first] = newest.try_emplace(std::string(h.name, kMemberNameLength), h.offset);
    if (!first) {
      out.stale_copies.push_back(it->second);
      it->second = h.offset;
    }
  }
}

// Marks each member deleted by overwriting the first letter of its name: the rest of
// the header, its own length whether 31 or 50 bytes, stays as it was.
// For an add, a failure before the first mark also cuts the appended member back off, so
// the archive is exactly as before; after a mark the new member must stay.
// That first failure is the add's kArchiveWriteFailed; any later one is a stop.
[[nodiscard]] int mark_deleted(const std::vector<uint64_t>& offsets, bool cut_back_on_first) {
  const char mark = kDeletedMark;
  bool first = true;
  for (uint64_t offset : offsets) {
    if (file_seek(g_engine.run.archive, offset + 20) != kFileOk ||
        file_write(g_engine.run.archive, &mark, 1) != kFileOk) {
      if (first && cut_back_on_first) {
        const int status = write_failed(kUnableToWriteText);
        g_engine.run.appending = true;
        cut_back();
        return status;
      }
      stop_header_write();
    }
    first = false;
  }
  if (!offsets.empty() && file_sync(g_engine.run.archive) != kFileOk) stop_header_write();
  return kArchiveOk;
}

// Copies archive bytes [from, to) to the end of `side`.
bool copy_range(File& from_file, uint64_t from, uint64_t to, File& side) {
  uint8_t piece[kAppendPiece];
  if (file_seek_end(side) != kFileOk) return false;
  for (uint64_t pos = from; pos < to;) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(kAppendPiece, to - pos));
    size_t got = 0;
    if (file_seek(from_file, pos) != kFileOk) return false;
    if (file_read(from_file, piece, n, got) != kFileOk) return false;
    if (file_write(side, piece, n) != kFileOk) return false;
    pos += n;
  }
  return file_sync(side) == kFileOk;
}

// Saves a damaged tail to the side file, says so, and cuts it off. The archive is not
// touched until the tail is safely in the side file; a failure leaves it whole.
[[nodiscard]] int move_tail_aside(uint64_t tail_offset, uint64_t file_size) {
  const std::string side_name = damaged_tail_name(g_engine.run.archive_name);
  File side;
  bool created = false;
  int rc = file_open(side_name.c_str(), side);
  if (rc == kFileNotFound) {
    rc = file_create(side_name.c_str(), side);
    created = true;
  }
  bool ok = rc == kFileOk && copy_range(g_engine.run.archive, tail_offset, file_size, side);
  if (file_close(side) != kFileOk) ok = false;
  if (ok && created) folder_sync(side_name.c_str());
  if (!ok) return write_failed(kCantWriteText, "the side file " + side_name);
  if (file_truncate(g_engine.run.archive, tail_offset) != kFileOk || file_sync(g_engine.run.archive) != kFileOk)
    return write_failed(kCantWriteText);
  if (g_engine.run.request) g_engine.run.request->notice = " 0713 - Damaged end of archive saved in " + side_name + " ";
  return kArchiveOk;
}

// An add on an archive damaged before its end: the tail rule would cut whole members
// away, so nothing is written and the user is sent to kelmor-arc salvage.
int refuse_damaged(const ChangeWalk& walk) {
  reason() = "the archive is damaged at offset " + std::to_string(walk.damage_offset) +
             ", before its end; nothing was saved: run kelmor-arc salvage first";
  if (g_engine.run.request) g_engine.run.request->notice = damaged_archive_notice(g_engine.run.archive_name);
  return finish(kArchiveDamaged);
}

// Writes the new member into the temporary file and flushes it. The archive is not
// touched yet, so a failure is the add's kArchiveWriteFailed.
[[nodiscard]] int write_member_to_temp(const ArchiveHeader& header, const CompressResult& body) {
  uint8_t bytes[kHeaderSize];
  encode_header(header, bytes);
  if (file_write(g_engine.run.temp, bytes, kHeaderSize) != kFileOk)
    return write_failed(kUnableToWriteText);
  if (!body.body.empty() && file_write(g_engine.run.temp, body.body.data(), body.body.size()) != kFileOk)
    return write_failed(kCantWriteText);
  if (file_sync(g_engine.run.temp) != kFileOk) return write_failed(kCantWriteText);
  return kArchiveOk;
}

// Appends the temporary file at `at` in 2048-byte pieces and flushes; any failure cuts
// the archive back to `at`, so that it is as before the add.
[[nodiscard]] int append_temp(uint64_t at) {
  g_engine.run.append_from = at;
  g_engine.run.appending = true;
  uint8_t piece[kAppendPiece];
  uint64_t total = file_size(g_engine.run.temp);
  const auto fail = [] {
    const int status = write_failed(kCantWriteText);
    cut_back();
    return status;
  };
  if (file_seek(g_engine.run.archive, at) != kFileOk || file_seek(g_engine.run.temp, 0) != kFileOk) return fail();
  for (uint64_t done = 0; done < total;) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(kAppendPiece, total - done));
    size_t got = 0;
    if (file_read(g_engine.run.temp, piece, n, got) != kFileOk || file_write(g_engine.run.archive, piece, n) != kFileOk)
      return fail();
    done += n;
  }
  if (file_sync(g_engine.run.archive) != kFileOk) return fail();
  g_engine.run.appending = false;
  return kArchiveOk;
}

// The account number for a new member of the request's kind, from the archive as it is
// now: the caller holds the exclusive lock, so no other program can add meanwhile. The
// headers go through the same listing rule as the month's or the address keeper's
// ClientArray, so the number is the one a fresh listing would give.
int next_free_account(const ArchiveRequest& r, uint32_t& account) {
  static ClientArray listed;  // 120 KB: kept off the stack, like the shared one
  listed.count = 0;
  const uint16_t mode = r.new_member_kind == 'G' ? kAddressListing : 0;
  ArchiveWalk w;
  walk_start(w, g_engine.run.archive, 0);
  w.current = r.current_schedule;
  ArchiveHeader h;
  for (;;) {
    const WalkStep step = walk_next(w, h);
    if (step == WalkStep::kReadError) {
      reason() = last_file_error_reason();
      return kArchiveReadError;
    }
    if (step != WalkStep::kMember) break;
    if (!client_array_list_header(listed, h, mode)) break;  // 5000 in use: full below
  }
  if (client_array_is_full(listed)) {
    reason() = listed.count >= kClientArrayCapacity ? "5000 members are in use" : "no account number is left";
    return kArchiveNoAccount;
  }
  account = next_account_number(listed);
  return kArchiveOk;
}

// The name and content of the member an add writes: as requested, or for a new member
// with the account number taken now (1 in an archive that does not exist yet) in the
// name and at the request's offset in the content.
int member_to_add(ArchiveRequest& r, const std::vector<std::string>& patterns, bool missing,
                  char name6[kMemberNameLength], std::vector<uint8_t>& content) {
  content.assign(r.buffer, r.buffer + r.body_size);
  std::memset(name6, 0, kMemberNameLength);
  if (r.new_member_kind == 0) {
    std::memcpy(name6, patterns[0].data(), patterns[0].size());
    return kArchiveOk;
  }
  uint32_t account = 1;
  if (!missing) {
    if (int status = next_free_account(r, account); status != kArchiveOk) return status;
  }
  name6[0] = r.new_member_kind;
  format_account_number(account, name6 + 1);
  if (r.account_offset + 5 <= content.size()) format_account_number(account, reinterpret_cast<char*>(content.data()) + r.account_offset);
  r.account = account;
  return kArchiveOk;
}

// The add's own answer to an archive it cannot open for writing (read-only, not a
// regular file): nothing is written, and the user may try again.
int cant_open_for_add(const std::string& name) {
  char text[128];
  std::snprintf(text, sizeof text, " ** Can't open EventApptFile  '%s'", name.c_str());
  reason() = last_file_error_reason();
  if (g_engine.run.request) g_engine.run.request->notice = text;
  return kArchiveWriteFailed;
}

int run_add(ArchiveRequest& r, const std::vector<std::string>& patterns) {
  const bool new_member = r.new_member_kind != 0;
  if (patterns.empty() && !new_member) {
    reason() = "no member name";
    return finish(kArchiveNotFound);
  }
  // The header comes from the CurrentSchedule before any walk overwrites it.
  const Schedule schedule = *r.current_schedule;

  int rc = file_open(r.archive_name.c_str(), g_engine.run.archive);
  bool missing = rc == kFileNotFound;
  if (rc != kFileOk && !missing) return finish(cant_open_for_add(r.archive_name));
  if (missing && r.replaces_read) {
    reason() = "the archive read from is gone";
    return finish(kArchiveChanged);
  }
  if (!missing) {
    if (int lock = lock_archive(g_engine.run.archive, true, r.archive_name); lock != kArchiveOk) return finish(lock);
  }

  // A new member's number is taken under the lock, so its content is compressed only
  // then: the lock is held a little longer, and no other program can add in between.
  char name6[kMemberNameLength];
  std::vector<uint8_t> content;
  for (;;) {
    if (int status = member_to_add(r, patterns, missing, name6, content); status != kArchiveOk)
      return finish(status);
    CompressResult body = compress_body(content.data(), r.body_size);
    const ArchiveHeader header =
        make_header(name6, schedule, static_cast<uint32_t>(body.body.size()), r.body_size);
    if (file_create_temp(r.archive_name.c_str(), g_engine.run.temp_name, g_engine.run.temp) != kFileOk) {
      g_engine.run.temp_name.clear();
      reason() = "no temporary file beside it: " + last_file_error_reason();
      r.notice = kCantOpenTempText;
      return finish(kArchiveWriteFailed);
    }
    if (int status = write_member_to_temp(header, body); status != kArchiveOk) return finish(status);
    if (!missing) break;

    // A new archive is the temporary file under the archive's name; never replace a
    // file that appeared meanwhile, add to it instead.
    int published = file_publish_new(g_engine.run.temp_name.c_str(), r.archive_name.c_str());
    if (published == kFileOk) {
      g_engine.run.temp_name.clear();
      return finish(kArchiveOk);
    }
    if (published != kFileExists) return finish(write_failed(kCantWriteText));
    if (file_open(r.archive_name.c_str(), g_engine.run.archive) != kFileOk)
      return finish(cant_open_for_add(r.archive_name));
    if (int lock = lock_archive(g_engine.run.archive, true, r.archive_name); lock != kArchiveOk) return finish(lock);
    missing = false;
    if (!new_member) break;
    // The new member's number must come from the archive that appeared: build it again.
    file_close(g_engine.run.temp);
    file_remove(g_engine.run.temp_name.c_str());
    g_engine.run.temp_name.clear();
  }

  const std::vector<std::string> names =
      new_member ? std::vector<std::string>{std::string(name6, kMemberNameLength)} : patterns;
  ChangeWalk walk = walk_for_change(names, r.current_schedule);
  if (walk.has_damage) return refuse_damaged(walk);
  if (r.absent_only && !walk.live_matches.empty()) {
    reason() = "another program added a member of that name meanwhile";
    return finish(kArchiveChanged);
  }
  if (r.replaces_read &&
      std::find(walk.live_matches.begin(), walk.live_matches.end(), r.read_offset) == walk.live_matches.end()) {
    reason() = "the member read is no longer the live one: another program changed or deleted it";
    return finish(kArchiveChanged);
  }
  if (walk.has_tail) {
    if (int status = move_tail_aside(walk.members_end, walk.file_size); status != kArchiveOk)
      return finish(status);
  }
  // An exit signal between the append and the marks would leave two live members of one
  // name until the next add; where the exit signals run the exit handlers (kelmor-arc)
  // they wait until the marks are written.
  ExitSignalsHeld held;
  if (int status = append_temp(walk.members_end); status != kArchiveOk) return finish(status);
  r.written_at = walk.members_end;
  if (int status = mark_deleted(walk.live_matches, true); status != kArchiveOk) return finish(status);
  // Heals what an earlier crash left behind; the newest copy of each name stays live.
  (void)mark_deleted(walk.stale_copies, false);  // healing only: the add itself is done
  return finish(kArchiveOk);
}

int run_delete(const ArchiveRequest& r, const std::vector<std::string>& patterns) {
  if (patterns.empty()) {
    reason() = "no member name";
    return finish(kArchiveNotFound);
  }
  if (file_open(r.archive_name.c_str(), g_engine.run.archive) != kFileOk) stop_cant_open(r.archive_name);
  if (int lock = lock_archive(g_engine.run.archive, true, r.archive_name); lock != kArchiveOk) return finish(lock);
  ChangeWalk walk = walk_for_change(patterns, r.current_schedule);
  if (walk.live_matches.empty()) {
    reason() = "no live member of that name";
    return finish(kArchiveNotFound);
  }
  (void)mark_deleted(walk.live_matches, false);  // a mark that fails here stops the program
  return finish(kArchiveOk);
}

// Decodes one member into `dest` (uncompressed-size bytes), or only checks that it
// decodes when `dest` is null. A member that does not decode leaves the bad-table text in
// `notice` when one is given. `body` is scratch space for the compressed bytes, kept by
// callers that decode many members.
int decode_member(ArchiveWalk& w, const ArchiveHeader& h, uint8_t* dest, std::string* notice,
                  std::vector<uint8_t>& body) {
  if (walk_read_body(w, h, body) != kFileOk) return kArchiveReadError;
  BodyDecoderPtr decoder = decoder_start(body.data(), h.compressed_size);
  uint8_t window[kWindowSize];
  for (uint32_t done = 0; done < h.uncompressed_size;) {
    unsigned n = static_cast<unsigned>(std::min<uint32_t>(kWindowSize, h.uncompressed_size - done));
    if (decoder_decode(*decoder, n, window) != DecodeStatus::kOk) {
      if (notice) *notice = "1701 - Filen=" + std::string(h.name, kMemberNameLength) + " ";
      return kArchiveDamaged;
    }
    if (dest) std::memcpy(dest + done, window, n);
    done += n;
  }
  return kArchiveOk;
}

int decode_member(ArchiveWalk& w, const ArchiveHeader& h, uint8_t* dest, std::string* notice) {
  std::vector<uint8_t> body;
  return decode_member(w, h, dest, notice, body);
}

// The hinted header counts only when it is whole, live and of the requested name.
// `w.next` must be the hint; reads go through the walk's buffer as it stands.
bool hinted_member(ArchiveWalk& w, uint32_t hint, const std::vector<std::string>& patterns,
                   ArchiveHeader& found) {
  ArchiveHeader h;
  if (hint >= w.file_size || walk_next(w, h) != WalkStep::kMember || h.deleted() ||
      !header_matches(h, patterns))
    return false;
  found = h;
  return true;
}

// X on `archive`, open and share-locked. With `warm`, the walk still holds bytes read
// under the same lock, and the hinted header is looked for in them first; any miss is
// looked up again from fresh reads (size taken anew, buffer dropped), exactly as a
// single X does, so a stale hint never rests on bytes read earlier.
int extract_locked(File& archive, ArchiveWalk& w, bool warm, ArchiveRequest& r,
                   const std::vector<std::string>& patterns, ExtractScratch& scratch) {
  if (patterns.empty()) {
    r.reason = "no member name";
    return kArchiveNotFound;
  }
  w.current = r.current_schedule;
  ArchiveHeader h, found;
  bool have = false;
  const uint32_t hint = r.extract_hint;
  if (warm && hint != 0) {
    w.next = hint;
    have = hinted_member(w, hint, patterns, found);
  }
  if (!have && hint != 0) {
    walk_start(w, archive, hint);
    w.current = r.current_schedule;
    if (!warm) w.chunk_size = 4096;
    have = hinted_member(w, hint, patterns, found);
  }
  if (!have) {
    // The last live match is the newest: after a crash between an append and its mark
    // it is the one the user saved last.
    walk_start(w, archive, 0);
    w.current = r.current_schedule;
    bool newest_damaged = false;
    for (;;) {
      WalkStep step = walk_next(w, h);
      if (step == WalkStep::kReadError) {
        r.reason = "read error";
        return kArchiveReadError;
      }
      if (step == WalkStep::kDamage) {
        if (w.damage.named && !h.deleted() && header_matches(h, patterns)) newest_damaged = true;
        continue;
      }
      if (step != WalkStep::kMember) break;
      if (!h.deleted() && header_matches(h, patterns)) {
        found = h;
        have = true;
        newest_damaged = false;
      }
    }
    if (newest_damaged) {
      r.reason = "the member's header is damaged";
      return kArchiveHeaderDamaged;
    }
  }
  if (!have) {
    r.reason = "no live member of that name";
    return kArchiveNotFound;
  }
  *r.current_schedule = found.schedule;
  r.found = found;
  const bool size_ok = (r.body_size == 0 || found.uncompressed_size == r.body_size) &&
                       found.uncompressed_size <= r.capacity;
  if (!size_ok) {
    r.reason = "the member has the wrong size";
    return kArchiveDamaged;
  }
  // Decoded aside first, so that a member found damaged halfway leaves the buffer as it was.
  std::vector<uint8_t>& content = scratch.content;
  content.resize(found.uncompressed_size);
  int status = decode_member(w, found, content.data(), &r.notice, scratch.body);
  if (status != kArchiveOk) {
    r.reason = status == kArchiveDamaged ? "the member does not decode" : "read error";
    return status;
  }
  if (!content.empty()) std::memcpy(r.buffer, content.data(), content.size());
  r.buffer += content.size();
  r.capacity -= static_cast<uint32_t>(content.size());
  return kArchiveOk;
}

int run_extract(ArchiveRequest& r, const std::vector<std::string>& patterns) {
  if (patterns.empty()) {
    reason() = "no member name";
    return finish(kArchiveNotFound);
  }
  if (int lock = open_for_reading(r.archive_name); lock != kArchiveOk) return finish(lock);
  ArchiveWalk w;
  ExtractScratch scratch;
  return finish(extract_locked(g_engine.run.archive, w, false, r, patterns, scratch));
}

int run_list(const ArchiveRequest& r, const std::vector<std::string>& patterns) {
  if (int lock = open_for_reading(r.archive_name); lock != kArchiveOk) return finish(lock);
  ArchiveWalk w;
  walk_start(w, g_engine.run.archive, 0);
  w.current = r.current_schedule;
  ArchiveHeader h;
  size_t matches = 0;
  for (;;) {
    WalkStep step = walk_next(w, h);
    if (step == WalkStep::kReadError) {
      reason() = "read error";
      return finish(kArchiveReadError);
    }
    // A damaged header whose name and schedule are readable is listed, so that its event
    // keeps its days and its number; reading it then fails.
    if (step == WalkStep::kDamage && !w.damage.named) continue;
    if (step != WalkStep::kMember && step != WalkStep::kDamage) break;
    if (!header_matches(h, patterns)) continue;
    if (matches == 0) r.clients->count = 0;
    if (!client_array_list_header(*r.clients, h, r.listing_mode)) {
      reason() = "the Client array is full";
      return finish(kArchiveClientArrayFull);
    }
    ++matches;
    if (!patterns.empty() && matches >= patterns.size()) break;
  }
  return finish(kArchiveOk);
}

// Lets go of the descriptor, its lock and the bytes read under it; the session stays.
void release_session_file() {
  file_close(g_engine.session.archive);
  g_engine.session.walk = ArchiveWalk{};
}

// The start of every run: the engine state set for `request`, TempCleanup registered.
void start_run(ArchiveRequest& request) {
  // Our own shared lock would hold off an add or a delete, and bytes read before a
  // change must not be served after it.
  release_session_file();
  if (g_storage.engine_busy) TempCleanup();  // a run abandoned by a caught stop
  g_storage.engine_busy = 1;
  // Every command holds the archive open and locked; a stop must let go of it too.
  add_exit_handler(TempCleanup);
  g_engine.run.request = &request;
  request.notice.clear();
  request.reason.clear();
  request.found = ArchiveHeader{};
  request.account = 0;
  request.written_at = 0;
  g_engine.run.command = static_cast<char>(std::toupper(static_cast<unsigned char>(
      request.command.empty() ? ' ' : request.command[0])));
  g_engine.run.archive_name = request.archive_name;
  g_engine.run.appending = false;
  // A name still holding wildcards ("C???????.CDB" when no usable event file is set)
  // names no file: never open or create it, whatever happens to exist on disk.
  if (request.archive_name.find_first_of("?*") != std::string::npos)
    stop_cant_open(request.archive_name);
}

}  // namespace

bool member_name_matches(const char* pattern, const char* name) {
  const size_t length = strnlen(name, kMemberNameLength);
  size_t i = 0;
  for (const char* p = pattern; *p; ++p) {
    if (*p == '?') {
      if (i >= length) return false;
      ++i;
    } else if (*p == '*') {
      // No backtracking: skip to the first occurrence of the next pattern character.
      // A "?" after the "*" takes its one character itself.
      const char next = p[1];
      if (next == '\0') {
        i = length;
      } else if (next != '?' && next != '*') {
        while (i < length && name[i] != next) ++i;
      }
    } else {
      if (i >= length || name[i] != *p) return false;
      ++i;
    }
  }
  return i == length;
}

int archive_run(ArchiveRequest& request) {
  start_run(request);
  const std::vector<std::string> patterns = request_patterns(request);
  switch (g_engine.run.command) {
    case 'A':
      g_storage.relist_flag = 1;
      return run_add(request, patterns);
    case 'D':
      g_storage.relist_flag = 1;
      return run_delete(request, patterns);
    case 'X':
      return run_extract(request, patterns);
    case 'L':
      return run_list(request, patterns);
    default:
      reason() = "unknown command";
      return finish(kArchiveNotFound);
  }
}

void TempCleanup() {
  release_session_file();
  if (!g_storage.engine_busy) return;
  cut_back();
  finish(kArchiveOk);
}

void archive_session_begin(const std::string& archive_name) {
  archive_session_end();
  g_engine.session.active = true;
  g_engine.session.archive_name = archive_name;
}

int archive_session_extract(ArchiveRequest& request) {
  ReadSession& s = g_engine.session;
  const char command = request.command.empty() ? ' ' : request.command[0];
  if (!s.active || request.archive_name != s.archive_name || (command != 'X' && command != 'x'))
    return archive_run(request);
  // From here on as run_extract, in the same order of checks.
  if (g_storage.engine_busy) TempCleanup();
  request.notice.clear();
  request.reason.clear();
  request.found = ArchiveHeader{};
  const std::vector<std::string> patterns = request_patterns(request);
  if (request.archive_name.find_first_of("?*") != std::string::npos)
    stop_cant_open(request.archive_name);
  if (patterns.empty()) {
    request.reason = "no member name";
    return kArchiveNotFound;
  }
  if (!s.archive.is_open) {
    add_exit_handler(TempCleanup);
    if (file_open_read(s.archive_name.c_str(), s.archive) != kFileOk) stop_cant_open(s.archive_name);
    g_engine.run.request = &request;
    if (int lock = lock_archive(s.archive, false, s.archive_name); lock != kArchiveOk) {
      release_session_file();
      return lock;
    }
    walk_start(s.walk, s.archive, 0);
  }
  return extract_locked(s.archive, s.walk, true, request, patterns, s.scratch);
}

void archive_session_release() { release_session_file(); }

void archive_session_end() {
  release_session_file();
  g_engine.session = ReadSession{};
}

std::string damaged_tail_name(const std::string& archive_name) {
  size_t slash = archive_name.rfind('/');
  size_t base = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = archive_name.rfind('.');
  if (dot == std::string::npos || dot < base) return archive_name + ".BAD";
  return archive_name.substr(0, dot) + ".BAD";
}

int archive_inspect(const char* archive_name, ArchiveInspection& out) {
  out = ArchiveInspection{};
  release_session_file();
  if (g_storage.engine_busy) TempCleanup();
  g_storage.engine_busy = 1;
  add_exit_handler(TempCleanup);
  g_engine.run.request = nullptr;
  g_engine.inspect_reason.clear();
  g_engine.run.command = 'L';
  g_engine.run.archive_name = archive_name;
  if (int lock = open_for_reading(archive_name); lock != kArchiveOk) {
    out.reason = g_engine.inspect_reason;
    return finish(lock);
  }
  return finish(archive_inspect_open(g_engine.run.archive, out));
}

int archive_inspect_open(File& archive, ArchiveInspection& out) {
  out = ArchiveInspection{};
  ArchiveWalk w;
  walk_start(w, archive, 0);
  ArchiveHeader h;
  for (;;) {
    WalkStep step = walk_next(w, h);
    if (step == WalkStep::kMember) {
      out.members.push_back(h);
      continue;
    }
    if (step == WalkStep::kDamage) {
      ArchiveGap gap;
      gap.offset = w.damage.offset;
      gap.length = w.next - w.damage.offset;
      gap.named = w.damage.named;
      if (gap.named) gap.header = h;
      gap.why = w.damage.why;
      out.gaps.push_back(gap);
      continue;
    }
    if (step == WalkStep::kReadError) {
      out.reason = "read error";
      return kArchiveReadError;
    }
    if (step == WalkStep::kTail) {
      out.has_tail = true;
      out.tail_offset = w.next;
      out.tail_length = w.file_size - w.next;
    }
    return kArchiveOk;
  }
}

std::string archive_gap_text(const ArchiveGap& gap) {
  std::string text = std::to_string(gap.length) + " bytes that are no member (" + gap.why + ")";
  if (gap.named) text = "header of " + std::string(gap.header.name, kMemberNameLength) + " damaged: " + text;
  return text + ", up to offset " + std::to_string(gap.offset + gap.length);
}

std::string damaged_archive_notice(const std::string& archive_name) {
  const size_t slash = archive_name.rfind('/');
  const std::string base = slash == std::string::npos ? archive_name : archive_name.substr(slash + 1);
  return " 0715 - Damaged archive, not saved. Run: kelmor-arc salvage " + base.substr(0, 12) + " ";
}

int archive_check(const char* archive_name, ArchiveInspection& out) {
  int status = archive_inspect(archive_name, out);  // lets go of a session's descriptor too
  if (status != kArchiveOk) return status;
  g_storage.engine_busy = 1;
  g_engine.run.archive_name = archive_name;
  g_engine.run.request = nullptr;
  if (int lock = open_for_reading(archive_name); lock != kArchiveOk) {
    out.reason = g_engine.inspect_reason;
    return finish(lock);
  }
  ArchiveWalk w;
  walk_start(w, g_engine.run.archive, 0);
  std::vector<std::string> live_names;
  for (const ArchiveHeader& h : out.members) {
    const std::string name(h.name, kMemberNameLength);
    int rc = decode_member(w, h, nullptr, nullptr);
    if (rc != kArchiveOk)
      out.damage.push_back({h.offset, "member " + name + (rc == kArchiveDamaged ? " does not decode"
                                                                                : " cannot be read")});
    if (!h.deleted()) {
      if (std::find(live_names.begin(), live_names.end(), name) != live_names.end())
        out.damage.push_back({h.offset, "second live member named " + name});
      else
        live_names.push_back(name);
    }
  }
  for (const ArchiveGap& gap : out.gaps)
    out.damage.push_back({gap.offset, archive_gap_text(gap)});
  if (out.has_tail)
    out.damage.push_back({out.tail_offset, std::to_string(out.tail_length) +
                                               " bytes after the last whole member"});
  std::stable_sort(out.damage.begin(), out.damage.end(),
                   [](const ArchiveFinding& a, const ArchiveFinding& b) { return a.offset < b.offset; });
  finish(kArchiveOk);
  return out.damage.empty() ? kArchiveOk : kArchiveDamaged;
}

int archive_run_prepared_add(ArchiveRequest& request, const PrepareMember& prepare) {
  // As archive_run starts an add, but the archive must exist.
  request.command = "A";
  start_run(request);
  if (file_open(request.archive_name.c_str(), g_engine.run.archive) != kFileOk) stop_cant_open(request.archive_name);
  if (int lock = lock_archive(g_engine.run.archive, true, request.archive_name); lock != kArchiveOk) return finish(lock);

  PreparedMember m;
  if (int status = prepare(g_engine.run.archive, m, request.reason); status != kArchiveOk) return finish(status);
  g_storage.relist_flag = 1;
  const uint32_t size = static_cast<uint32_t>(m.content.size());
  CompressResult body = compress_body(m.content.data(), size);
  ArchiveHeader header = make_header(m.name, m.schedule, static_cast<uint32_t>(body.body.size()), size);
  if (file_create_temp(request.archive_name.c_str(), g_engine.run.temp_name, g_engine.run.temp) != kFileOk) {
    g_engine.run.temp_name.clear();
    reason() = "no temporary file beside it: " + last_file_error_reason();
    request.notice = kCantOpenTempText;
    return finish(kArchiveWriteFailed);
  }
  if (int status = write_member_to_temp(header, body); status != kArchiveOk) return finish(status);
  const std::vector<std::string> patterns = {std::string(m.name, kMemberNameLength)};
  ChangeWalk walk = walk_for_change(patterns, request.current_schedule);
  if (walk.has_damage) return refuse_damaged(walk);
  if (walk.has_tail) {
    if (int status = move_tail_aside(walk.members_end, walk.file_size); status != kArchiveOk)
      return finish(status);
  }
  ExitSignalsHeld held;
  if (int status = append_temp(walk.members_end); status != kArchiveOk) return finish(status);
  if (int status = mark_deleted(walk.live_matches, true); status != kArchiveOk) return finish(status);
  (void)mark_deleted(walk.stale_copies, false);  // healing only: the add itself is done
  header.offset = walk.members_end;
  request.found = header;
  return finish(kArchiveOk);
}

int archive_decode_member(ArchiveWalk& walk, const ArchiveHeader& header, uint8_t* dest,
                          std::vector<uint8_t>& body) {
  return decode_member(walk, header, dest, nullptr, body);
}

void archive_stop_cant_open(const std::string& archive_name) { stop_cant_open(archive_name); }

void reset_archive_engine() {
  TempCleanup();
  archive_session_end();
  g_engine = EngineState{};
  g_archive_request = ArchiveRequest{};
  g_archive_lock_wait_ms = 2000;
}

}  // namespace kelmor
