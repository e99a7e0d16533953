// history, restore, salvage and compact; see archive_recovery.h.
//
// A rebuild runs in this order, so that a kill or a full disk at any point leaves the
// archive's name on the old file or on the new one, never on neither: walk and decode
// under the exclusive lock; write the kept members to a temporary file beside the
// archive and flush it; walk and decode that file and compare it with what was kept;
// keep the old file as FILE.BAK (a hard link or a flushed copy); rename the new one onto
// the archive's name and flush the folder. A running KELMOR opens the archive by name
// for every command and locks the file the name has (file_lock_named), so after the
// rename it walks the new file, whatever offsets it held.
#include "storage/archive_recovery.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/exit.h"
#include "platform/file_durability.h"
#include "platform/files.h"
#include "storage/archive_engine.h"
#include "storage/archive_walk.h"
#include "storage/client_array.h"

namespace kelmor {
namespace {

// The archive opened read-only for one command; closed on every way out.
struct OpenArchive {
  File file;
  ~OpenArchive() { file_close(file); }
};

int open_locked(const std::string& name, bool exclusive, OpenArchive& open, std::string& reason) {
  if (name.find_first_of("?*") != std::string::npos || file_open_read(name.c_str(), open.file) != kFileOk)
    archive_stop_cant_open(name);
  const int rc = file_lock_named(open.file, name.c_str(), exclusive, g_archive_lock_wait_ms);
  if (rc == kFileNotFound) archive_stop_cant_open(name);
  if (rc == kFileOk) return kArchiveOk;
  reason = rc == kFileLocked ? "the archive is in use by another program" : "the archive cannot be locked";
  return kArchiveLocked;
}

int walk_all(File& file, ArchiveInspection& out, std::string& reason) {
  const int rc = archive_inspect_open(file, out);
  reason = out.reason;
  return rc;
}

// Decodes one member of `file`; `content` gets it when kArchiveOk.
int decode(File& file, const ArchiveHeader& h, std::vector<uint8_t>& content, std::vector<uint8_t>& body) {
  ArchiveWalk w;
  walk_start(w, file, h.offset);
  w.chunk_size = 4096;
  content.resize(h.uncompressed_size);
  return archive_decode_member(w, h, content.data(), body);
}

void format_digits(uint32_t number, char* out) { format_account_number(number, out); }

}  // namespace

bool parse_account_name(std::string_view text, AccountName& out) {
  if (text.size() != 6 && text.size() != 12) return false;
  if (text[0] != 'C' && text[0] != 'G') return false;
  uint32_t number = 0;
  if (!parse_account_number(text.data() + 1, number)) return false;
  out.kind = text[0];
  out.number = number;
  return true;
}

char account_kind(const ArchiveHeader& h) {
  if (h.name[0] != kDeletedMark) return h.name[0];
  return h.schedule.frequency == kAddressFrequency ? 'G' : 'C';
}

bool member_of_account(const ArchiveHeader& h, const AccountName& account) {
  uint32_t number = 0;
  return account_kind(h) == account.kind && parse_account_number(h.name + 1, number) &&
         number == account.number;
}

ArchiveHistory archive_history(const std::string& archive, const AccountName& account) {
  ArchiveHistory out;
  OpenArchive open;
  if (int rc = open_locked(archive, false, open, out.reason); rc != kArchiveOk) {
    out.status = rc;
    return out;
  }
  if (int rc = walk_all(open.file, out.inspection, out.reason); rc != kArchiveOk) {
    out.status = rc;
    return out;
  }
  const ArchiveInspection& in = out.inspection;
  // Members and named gaps of the account, in file order.
  std::vector<uint8_t> body;
  size_t gap = 0;
  bool damaged = !in.gaps.empty() || in.has_tail;
  for (const ArchiveHeader& h : in.members) {
    for (; gap < in.gaps.size() && in.gaps[gap].offset < h.offset; ++gap)
      if (in.gaps[gap].named && member_of_account(in.gaps[gap].header, account))
        out.versions.push_back({in.gaps[gap].header, kArchiveHeaderDamaged, {}});
    if (!member_of_account(h, account)) continue;
    MemberVersion v;
    v.header = h;
    v.status = decode(open.file, h, v.content, body);
    if (v.status != kArchiveOk) {
      v.content.clear();
      damaged = true;
    }
    out.versions.push_back(std::move(v));
  }
  for (; gap < in.gaps.size(); ++gap)
    if (in.gaps[gap].named && member_of_account(in.gaps[gap].header, account))
      out.versions.push_back({in.gaps[gap].header, kArchiveHeaderDamaged, {}});
  if (out.versions.empty()) {
    out.status = damaged ? kArchiveDamaged : kArchiveNotFound;
    out.reason = "no member of that account" + std::string(damaged ? " in what can be read" : "");
    return out;
  }
  out.status = damaged ? kArchiveDamaged : kArchiveOk;
  return out;
}

ArchiveRestore archive_restore(const std::string& archive, const RestoreRequest& want) {
  ArchiveRestore out;
  char live_name[kMemberNameLength + 1] = {};
  live_name[0] = want.account.kind;
  format_digits(want.account.number, live_name + 1);
  const bool addresses = want.account.kind == 'G';

  const PrepareMember prepare = [&](File& file, PreparedMember& m, std::string& reason) {
    ArchiveInspection in;
    if (int rc = walk_all(file, in, reason); rc != kArchiveOk) return rc;
    // The listing the screens would make, for the live count and the next number.
    auto clients = std::make_unique<ClientArray>();
    const ArchiveHeader* chosen = nullptr;
    bool live = false, existed = false;
    for (const ArchiveHeader& h : in.members) {
      client_array_list_header(*clients, h, addresses ? kAddressListing : 0);
      if (!member_of_account(h, want.account)) continue;
      existed = true;
      if (!h.deleted()) live = true;
      if (want.at_offset ? h.offset == want.offset : h.deleted()) chosen = &h;
    }
    for (const ArchiveGap& g : in.gaps)
      if (g.named) {
        client_array_list_header(*clients, g.header, addresses ? kAddressListing : 0);
        existed = existed || member_of_account(g.header, want.account);
      }
    if (!existed) {
      reason = std::string("account ") + live_name + " never existed in this file";
      return kArchiveNotFound;
    }
    if (!chosen) {
      reason = want.at_offset ? "offset " + std::to_string(want.offset) + " is not a member of " + live_name
                              : std::string("no deleted version of ") + live_name;
      return kArchiveRefused;
    }
    if (!chosen->deleted() && want.mode != RestoreMode::kNewNumber) {
      reason = "the member at offset " + std::to_string(chosen->offset) + " is the live version already";
      return kArchiveRefused;
    }
    if (live && want.mode == RestoreMode::kOnlyIfNoLive) {
      reason = std::string("a live ") + live_name +
               " exists: --replace marks it deleted, --new adds the old version under a new number";
      return kArchiveRefused;
    }
    const bool adds_entry = want.mode == RestoreMode::kNewNumber || !live;
    if (adds_entry && clients->count >= kClientArrayCapacity) {
      reason = "the Client array is full (5000 live members)";
      return kArchiveRefused;
    }
    std::vector<uint8_t> body;
    if (int rc = decode(file, *chosen, m.content, body); rc != kArchiveOk) {
      reason = "the version at offset " + std::to_string(chosen->offset) + " does not decode";
      return rc == kArchiveReadError ? rc : kArchiveDamaged;
    }
    std::memcpy(m.name, live_name, kMemberNameLength);
    if (want.mode == RestoreMode::kNewNumber) {
      const uint32_t next = next_account_number(*clients);
      if (next == 0 || account_numbers_exhausted(*clients)) {
        reason = "no account number is left";
        return kArchiveRefused;
      }
      format_digits(next, m.name + 1);
      const size_t at = want.account_digits_at;
      if (at + 5 <= m.content.size() && std::memcmp(m.content.data() + at, live_name + 1, 5) == 0)
        std::memcpy(m.content.data() + at, m.name + 1, 5);
    }
    m.schedule = chosen->schedule;
    out.from_offset = chosen->offset;
    out.replaced = live && want.mode == RestoreMode::kReplace;
    return kArchiveOk;
  };

  ArchiveRequest request;
  request.command = "A";
  request.archive_name = archive;
  Schedule current;
  request.current_schedule = &current;
  out.status = archive_run_prepared_add(request, prepare);
  out.reason = request.reason;
  out.notice = request.notice;
  out.restored = request.found;
  if (out.status != kArchiveOk) out.replaced = false;
  return out;
}

// --- salvage and compact

namespace {

// Where the temporary file of a rebuild is, for the exit handler.
std::string g_rebuild_temp;

void RebuildCleanup() {
  if (g_rebuild_temp.empty()) return;
  file_remove(g_rebuild_temp.c_str());
  g_rebuild_temp.clear();
}

// A member to write into the new file: its bytes in the old one, and its header as
// it will stand (the old header, or the same with a mended size).
struct Kept {
  ArchiveHeader header;
  uint64_t from = 0;  // first byte in the old file
  bool mended = false;
};

// Writes in 64 KiB pieces; the first failure is kept.
struct Writer {
  File* file = nullptr;
  std::vector<uint8_t> pending;
  int rc = kFileOk;
  void put(const uint8_t* bytes, size_t n) {
    pending.insert(pending.end(), bytes, bytes + n);
    if (pending.size() >= 64 * 1024) flush();
  }
  void flush() {
    if (rc == kFileOk && !pending.empty()) rc = file_write(*file, pending.data(), pending.size());
    pending.clear();
  }
};

std::string backup_name_for(const std::string& archive, int n) {
  return archive + ".BAK" + (n == 0 ? "" : "." + std::to_string(n));
}

// Reads [from, from + n) of `file` into `out`.
int read_range(File& file, uint64_t from, size_t n, std::vector<uint8_t>& out) {
  out.resize(n);
  size_t got = 0;
  int rc = file_seek(file, from);
  if (rc == kFileOk && n) rc = file_read(file, out.data(), n, got);
  return rc;
}

ArchiveRebuild fail(ArchiveRebuild& out, std::string reason) {
  out.status = kArchiveRefused;
  out.reason = std::move(reason);
  RebuildCleanup();
  return out;
}

// The new file holds exactly `kept`, each member decoding.
bool new_file_checks(File& file, const std::vector<Kept>& kept) {
  ArchiveInspection in;
  std::string reason;
  if (walk_all(file, in, reason) != kArchiveOk || !in.gaps.empty() || in.has_tail ||
      in.members.size() != kept.size())
    return false;
  std::vector<uint8_t> content, body;
  for (size_t i = 0; i < kept.size(); ++i) {
    const ArchiveHeader& h = in.members[i];
    const ArchiveHeader& k = kept[i].header;
    if (std::memcmp(h.name, k.name, kMemberNameLength) != 0 || h.compressed_size != k.compressed_size ||
        h.uncompressed_size != k.uncompressed_size || !(h.schedule == k.schedule) || h.older != k.older)
      return false;
    if (decode(file, h, content, body) != kArchiveOk) return false;
  }
  return true;
}

}  // namespace

ArchiveRebuild archive_rebuild(const std::string& archive, bool keep_deleted) {
  ArchiveRebuild out;
  OpenArchive open;
  if (int rc = open_locked(archive, true, open, out.reason); rc != kArchiveOk) {
    out.status = rc;
    return out;
  }
  add_exit_handler(RebuildCleanup);
  out.size_before = file_size(open.file);
  ArchiveInspection in;
  if (int rc = walk_all(open.file, in, out.reason); rc != kArchiveOk) {
    out.status = rc;
    return out;
  }

  // What stays, in file order; what goes, and why.
  std::vector<Kept> kept;
  std::vector<uint8_t> content, body;
  size_t gap = 0;
  bool read_failed = false;
  const auto take_gaps_before = [&](uint64_t offset) {
    for (; gap < in.gaps.size() && in.gaps[gap].offset < offset; ++gap) {
      const ArchiveGap& g = in.gaps[gap];
      // A sound header whose size alone is wrong: its body may be all of the gap.
      if (g.named && g.length > g.header.length()) {
        ArchiveHeader mended = g.header;
        mended.compressed_size = static_cast<uint32_t>(g.length - g.header.length());
        const int decoded = decode(open.file, mended, content, body);
        if (decoded == kArchiveReadError) read_failed = true;
        if (decoded == kArchiveOk) {
          if (!mended.deleted() || keep_deleted) kept.push_back({mended, g.offset, true});
          out.mended.push_back("offset " + std::to_string(g.offset) + ": " +
                               std::string(g.header.name, kMemberNameLength) + " kept, its compressed size mended from " +
                               std::to_string(g.header.compressed_size) + " to " +
                               std::to_string(mended.compressed_size));
          continue;
        }
      }
      out.left_out.push_back({g.offset, g.length, archive_gap_text(g)});
    }
  };
  for (const ArchiveHeader& h : in.members) {
    take_gaps_before(h.offset);
    const int decoded = decode(open.file, h, content, body);
    // A failed read says nothing about the member: the rebuild must not go on without it.
    if (decoded == kArchiveReadError) {
      read_failed = true;
      break;
    }
    if (decoded != kArchiveOk) {
      out.left_out.push_back({h.offset, h.end() - h.offset,
                              "member " + std::string(h.name, kMemberNameLength) + " does not decode"});
      continue;
    }
    if (h.deleted() && !keep_deleted) {
      ++out.dropped_deleted;
      continue;
    }
    kept.push_back({h, h.offset, false});
  }
  if (!read_failed) take_gaps_before(UINT64_MAX);
  if (read_failed) return fail(out, "read error; the file is left as it is");
  if (in.has_tail)
    out.left_out.push_back({in.tail_offset, in.tail_length, "a torn end: no whole member"});
  if (kept.empty()) return fail(out, "no sound member was found; the file is left as it is");
  // The template member first: a new event starts from it.
  const auto first_template = std::find_if(kept.begin(), kept.end(), [](const Kept& k) {
    return k.header.name[0] == 'A' && !k.header.deleted();
  });
  if (first_template != kept.end()) std::rotate(kept.begin(), first_template, first_template + 1);

  // The new file, beside the old one.
  File temp;
  std::string temp_name;
  if (file_create_temp(archive.c_str(), temp_name, temp) != kFileOk)
    return fail(out, "cannot create a temporary file beside the archive");
  g_rebuild_temp = temp_name;
  file_take_mode(temp, archive.c_str());
  Writer writer;
  writer.file = &temp;
  std::vector<uint8_t> bytes;
  for (const Kept& k : kept) {
    const size_t length = k.header.length();
    if (int rc = read_range(open.file, k.from, length + k.header.compressed_size, bytes); rc != kFileOk) {
      file_close(temp);
      return fail(out, "read error at offset " + std::to_string(k.from));
    }
    if (k.mended) {
      for (int i = 0; i < 4; ++i) bytes[5 + static_cast<size_t>(i)] = static_cast<uint8_t>(k.header.compressed_size >> (8 * i));
    }
    writer.put(bytes.data(), bytes.size());
    if (k.header.deleted()) ++out.kept_deleted;
  }
  writer.flush();
  out.kept = kept.size();
  if (writer.rc != kFileOk || file_sync(temp) != kFileOk) {
    file_close(temp);
    return fail(out, writer.rc == kFileNoSpace ? "cannot write the new archive: the disk is full"
                                               : "cannot write the new archive");
  }
  if (!new_file_checks(temp, kept)) {
    file_close(temp);
    return fail(out, "the new archive did not read back as written; the file is left as it is");
  }
  out.size_after = file_size(temp);
  if (file_close(temp) != kFileOk) return fail(out, "cannot write the new archive");

  // The old file stays as FILE.BAK (or .BAK.1, ...); then the new one takes its name.
  int rc = kFileExists;
  for (int n = 0; rc == kFileExists && n < 1000; ++n) {
    out.backup_name = backup_name_for(archive, n);
    rc = file_keep_copy(archive.c_str(), out.backup_name.c_str());
  }
  if (rc != kFileOk) {
    out.backup_name.clear();
    return fail(out, "cannot keep the old file as a .BAK file");
  }
  if (file_rename(temp_name.c_str(), archive.c_str()) != kFileOk)
    return fail(out, "cannot put the new archive in place; the old one is still there");
  g_rebuild_temp.clear();
  if (folder_sync(archive.c_str()) != kFileOk) {
    out.status = kArchiveRefused;
    out.reason = "the new archive is in place, but the folder could not be flushed";
  }
  return out;
}

}  // namespace kelmor
