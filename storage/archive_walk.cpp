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

namespace {

// A header that could start a member `left` bytes before the end, with both sizes inside.
bool whole_member_fits(const ArchiveHeader& h, uint64_t left) {
  return h.length() <= left && h.compressed_size <= left - h.length();
}

// The first offset after `from` where a well-formed header with a body inside the file
// starts, or the file size. Reads whole chunks and tests only at '(' bytes.
int find_next_header(ArchiveWalk& w, uint64_t from, uint64_t& found) {
  std::vector<uint8_t> chunk;
  const size_t step = std::max<size_t>(w.chunk_size, 4096);
  for (uint64_t at = from; at + kOlderHeaderSize <= w.file_size;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(step + kHeaderSize, w.file_size - at));
    chunk.resize(n);
    size_t got = 0;
    int rc = file_seek(*w.file, at);
    if (rc == kFileOk) rc = file_read(*w.file, chunk.data(), n, got);
    if (rc != kFileOk) return rc;
    // Offsets up to `scan` are tested here; each has its whole header in the chunk or
    // runs into the end of the file.
    const size_t scan = n > step ? step : n;
    for (size_t i = 0; i < scan; ++i) {
      const uint8_t* p = static_cast<const uint8_t*>(std::memchr(chunk.data() + i, '(', scan - i));
      if (!p) break;
      i = static_cast<size_t>(p - chunk.data());
      if (n - i < kOlderHeaderSize) break;  // the end of the file: no header fits
      ArchiveHeader h;
      if (!header_well_formed(p, n - i) || parse_header(p, n - i, h) == 0) continue;
      if (whole_member_fits(h, w.file_size - (at + i))) {
        found = at + i;
        return kFileOk;
      }
    }
    at += scan;
  }
  found = w.file_size;
  return kFileOk;
}

}  // namespace

WalkStep walk_next(ArchiveWalk& w, ArchiveHeader& h) {
  if (w.next >= w.file_size) return w.next == w.file_size ? WalkStep::kEnd : WalkStep::kTail;
  const uint64_t left = w.file_size - w.next;
  if (left < kOlderHeaderSize) return WalkStep::kTail;
  uint8_t bytes[kHeaderSize];
  // Decide by the first 31 bytes before asking for the other 19.
  if (int rc = fetch(w, w.next, kOlderHeaderSize, bytes); rc != kFileOk) {
    w.error = rc;
    return WalkStep::kReadError;
  }
  const size_t need = is_older_method(bytes) ? kOlderHeaderSize : kHeaderSize;
  const bool whole = left >= need;
  if (whole && need > kOlderHeaderSize) {
    if (int rc = fetch(w, w.next + kOlderHeaderSize, need - kOlderHeaderSize, bytes + kOlderHeaderSize);
        rc != kFileOk) {
      w.error = rc;
      return WalkStep::kReadError;
    }
  }
  ArchiveHeader parsed;
  const bool readable = whole && header_plausible(bytes) && parse_header(bytes, need, parsed) != 0;
  parsed.offset = w.next;
  if (readable && whole_member_fits(parsed, left)) {
    h = parsed;
    if (w.current) *w.current = h.schedule;
    w.next = h.end();
    return WalkStep::kMember;
  }
  // Damage; only a torn tail when no well-formed member follows it.
  uint64_t resume = 0;
  if (int rc = find_next_header(w, w.next + 1, resume); rc != kFileOk) {
    w.error = rc;
    return WalkStep::kReadError;
  }
  if (resume >= w.file_size) return WalkStep::kTail;
  w.damage = WalkDamage{};
  w.damage.offset = w.next;
  w.damage.named = readable && header_well_formed(bytes, need);
  w.damage.why = !readable ? "no member header here" : "the header's sizes run past the end of the file";
  if (w.damage.named) {
    h = parsed;
    if (w.current) *w.current = h.schedule;
  }
  w.next = resume;
  return WalkStep::kDamage;
}

int walk_read_body(ArchiveWalk& w, const ArchiveHeader& h, std::vector<uint8_t>& body) {
  body.resize(h.compressed_size);
  if (h.compressed_size == 0) return kFileOk;
  if (h.end() > w.file_size) return kFileShortRead;
  return fetch(w, h.offset + h.length(), h.compressed_size, body.data());
}

}  // namespace kelmor
