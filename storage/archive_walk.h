// Walking the members of an open archive, header by header, in large buffered reads.
// The walk knows the file's size when it starts. Bytes that are not a whole member where
// one should start (a header whose sizes run past the end, or no header at all) are
// damage: the walk looks for the next well-formed header after them (see
// header_well_formed) and goes on there, and only when none follows are they the
// damaged tail that a torn last write leaves. It never writes.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/files.h"
#include "storage/archive_header.h"

namespace kelmor {

enum class WalkStep {
  kMember,     // `header` holds a whole member (header and body inside the file)
  kEnd,        // no more bytes
  kTail,       // bytes from walk.next to the end are not a whole member
  kReadError,  // the file layer failed; nothing is known past walk.next
  // Bytes from walk.damage.offset up to walk.next hold no whole member, and a
  // well-formed header starts at walk.next: the walk goes on there.
  kDamage,
};

// What kDamage found. When the damaged bytes start with a header of the right shape
// whose sizes cannot be right, `named` is set and walk_next gives that header (its
// name and schedule are probably sound; its body cannot be told apart).
struct WalkDamage {
  uint64_t offset = 0;
  bool named = false;
  const char* why = "";
};

struct ArchiveWalk {
  File* file = nullptr;  // borrowed; open for the whole walk
  uint64_t file_size = 0;
  uint64_t next = 0;  // offset of the next header (the tail's offset after kTail)
  std::vector<uint8_t> buffer;
  uint64_t buffer_offset = 0;
  size_t buffer_length = 0;
  int error = 0;  // file layer result after kReadError
  // Bytes per read: large for walks over many headers, small for one positioned member.
  size_t chunk_size = 64 * 1024;
  // The CurrentSchedule of the command walking, or nullptr: every header read overwrites it.
  Schedule* current = nullptr;
  WalkDamage damage;  // after kDamage
};

// Starts at `from`. The file's size is taken now; callers hold a lock so that it stays.
void walk_start(ArchiveWalk& walk, File& file, uint64_t from = 0);
// Reads the next header and overwrites walk.current (when set) with its schedule, as
// every header read does (a named damaged header's too). After kMember, walk.next is the
// first byte after that member; after kDamage, the next well-formed header.
WalkStep walk_next(ArchiveWalk& walk, ArchiveHeader& header);
// Reads exactly the member's compressed body. Returns a file-layer result.
int walk_read_body(ArchiveWalk& walk, const ArchiveHeader& header, std::vector<uint8_t>& body);

}  // namespace kelmor
