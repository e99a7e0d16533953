// The member walk; see archive_walk.h. Listing 5000 members must not cost 5000 system
// calls, so headers are served from 64 KiB reads; the semantics are those of reading
// one header at a time.
#include "storage/archive_walk.h"

#include <algorithm>
#include <cstring>

namespace kelmor {
namespace {

// Copies file bytes [offset, offset + n) to `out`, refilling the buffer when needed.
// The caller has checked that the range lies inside the file.
int fetch(ArchiveWalk& w, uint64_t offset, size_t n, uint8_t* out) {
  if (offset >= w.buffer_offset && offset + n <= w.buffer_offset + w.buffer_length) {
    std::memcpy(out, w.buffer.data() + (offset - w.buffer_offset), n);
    return kFileOk;
  }
  if (n > w.chunk_size) {
    // A body larger than the buffer is read straight into place.
    size_t got = 0;
    int rc = file_seek(*w.file, offset);
    if (rc == kFileOk) rc = file_read(*w.file, out, n, got);
    return rc;
  }
  size_t want = static_cast<size_t>(std::min<uint64_t>(w.chunk_size, w.file_size - offset));
  if (w.buffer.size() < want) w.buffer.resize(want);
  w.buffer_length = 0;
  size_t got = 0;
  int rc = file_seek(*w.file, offset);
  if (rc == kFileOk) rc = file_read(*w.file, w.buffer.data(), want, got);
  if (rc != kFileOk) return rc;
  w.buffer_offset = offset;
  w.buffer_length = got;
  std::memcpy(out, w.buffer.data(), n);
  return kFileOk;
}

}  // namespace

void walk_start(ArchiveWalk& walk, File& file, uint64_t from) {
  walk.file = &file;
  walk.file_size = file_size(file);
  walk.next = from;
  walk.buffer_offset = 0;
  walk.buffer_length = 0;
  walk.error = kFileOk;
}

WalkStep walk_next(ArchiveWalk& w, ArchiveHeader& h) {
  if (w.next >= w.file_size) return w.next == w.file_size ? WalkStep::kEnd : WalkStep::kTail;
  const uint64_t left = w.file_size - w.next;
  uint8_t bytes[kHeaderSize];
  if (left < kOlderHeaderSize) return WalkStep::kTail;
  // Decide by the first 31 bytes before asking for the other 19.
  if (int rc = fetch(w, w.next, kOlderHeaderSize, bytes); rc != kFileOk) {
    w.error = rc;
    return WalkStep::kReadError;
  }
  size_t need = is_older_method(bytes) ? kOlderHeaderSize : kHeaderSize;
  if (left < need) return WalkStep::kTail;
  if (need > kOlderHeaderSize) {
    if (int rc = fetch(w, w.next + kOlderHeaderSize, need - kOlderHeaderSize, bytes + kOlderHeaderSize);
        rc != kFileOk) {
      w.error = rc;
      return WalkStep::kReadError;
    }
  }
  ArchiveHeader parsed;
  parse_header(bytes, need, parsed);
  parsed.offset = w.next;
  if (parsed.compressed_size > left - need) return WalkStep::kTail;
  h = parsed;
  if (w.current) *w.current = h.schedule;
  w.next = h.end();
  return WalkStep::kMember;
}

int walk_read_body(ArchiveWalk& w, const ArchiveHeader& h, std::vector<uint8_t>& body) {
  body.resize(h.compressed_size);
  if (h.compressed_size == 0) return kFileOk;
  if (h.end() > w.file_size) return kFileShortRead;
  return fetch(w, h.offset + h.length(), h.compressed_size, body.data());
}

}  // namespace kelmor
