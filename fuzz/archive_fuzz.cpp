// libFuzzer target for the archive walk and the engine on hostile archive files.
// Input: the archive image itself, put as a file into the file layer's in-memory folder
// (memory_files.h) before each run, so that the engine runs as on disk without a single
// system call.
//
// Read-only commands first, each against a plain model of the format:
//  - the walk with a small read buffer: the same members and bodies;
//  - inspect: the members, the gaps and the damaged tail are exactly what stepping
//    header by header (31 bytes when bytes 2-3 are "b7", else 50) from 0 finds, where a
//    header in sequence needs "(" at 0, ")" at 4, a zero at 26 and a body inside the file,
//    and after one that fails the step goes on at the next well-formed header (method
//    exactly "(a15)" or "(ab7)", a letter and five digits, zeros at 26 and 27, blanks at
//    36-49 in the long form, body inside the file), or else ends in the tail;
//  - L: the client array holds the members the listing mode takes, in file order, with
//    the named gaps (well-formed headers whose sizes run past the end) among them;
//  - X of every member name, with no hint, with the member's own offset, with offsets of
//    other members and with offsets at or past the end: the newest live match comes
//    back, decoded exactly as the codec decodes its body, or the status says why not
//    (a named gap as the newest match: its header is damaged),
//    and then the buffer is untouched; nothing is ever written past the capacity;
//  - check: the damage found is exactly the gaps, the bodies that do not decode, the
//    second live members of one name and the tail, in file order.
// Then the changing commands on the same file:
//  - A on a file with a gap is refused and changes nothing;
//  - A of a new member: the tail goes to the side file byte for byte, the old bytes stay
//    as they were except the deleted marks of the replaced and the stale copies, the new
//    member comes last and extracts, and every other name extracts as before;
//  - D of it, and D of a name from the image: only deleted marks change;
//  - the same A again on the original file with one read or write failing (the image
//    picks which): it answers kArchiveWriteFailed with the file as before the add, or it
//    stops with the file as before the add or as after it with some deleted marks not yet
//    written (the tail, if cut off, is whole in the side file either way), and no
//    temporary file is left.
// Without an injected failure a stop (ExitRequest) is itself a fault, whatever the bytes:
// the only stop a file may cause here is the full client array.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/files.h"
#include "platform/memory_files.h"
#include "storage/archive.h"
#include "storage/archive_header.h"
#include "storage/archive_walk.h"
#include "storage/client_array.h"
#include "storage/codec.h"
#include "storage/storage_state.h"

using namespace kelmor;

namespace {

// Bounds that keep one run short; the engine itself has none of them. A member's header
// may claim any size and its body make it cheaply (blocks of one symbol cost next to no
// input), so what one run decodes is capped: an X takes at most a window and a bit (the
// engine's members are 1848 bytes at most), check runs only on archives whose members
// claim little in all. The new member's content is a short piece of the image: encoding
// is the round-trip target's to explore.
constexpr uint32_t kExtractCapacity = fuzz::kWindow + 64;  // per X
constexpr uint64_t kCheckBudget = 16 * 1024;              // total content decoded by check
constexpr size_t kNewContent = 256;                       // bytes of the added member
constexpr size_t kNamesTried = 12;
constexpr size_t kHintsTried = 6;
const char kNewName[] = "Q54321";

std::string g_archive;
std::string g_side;
int g_notices = 0;  // notices the last add returned (0 or 1)

uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t get32(const uint8_t* p) {
  return p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

using Bytes = std::vector<uint8_t>;

// The archive and its side file live in the file layer's in-memory folder: no disk, no
// system calls, nothing left behind.
Bytes read_file(const std::string& name) {
  Bytes out;
  memory_folder_get(name, out);
  return out;
}

void write_file(const std::string& name, const uint8_t* data, size_t size) {
  memory_folder_put(name, Bytes(data, data + size));
}

bool file_there(const std::string& name) {
  Bytes ignored;
  return memory_folder_get(name, ignored);
}

// --- The model: whole members as a plain header-by-header step finds them.

struct Member {
  uint64_t offset = 0;
  size_t header_length = 0;
  uint32_t compressed = 0, uncompressed = 0;
  uint16_t frequency = 0;  // as stored
  char name[kMemberNameLength + 1] = {};
  bool older() const { return header_length == kOlderHeaderSize; }
  bool deleted() const { return name[0] == kDeletedMark; }
  uint64_t end() const { return offset + header_length + compressed; }
};

// Bytes between members that hold none; `named` when they start with a well-formed
// header whose body runs past the end (then `header` holds its name and frequency).
struct Gap {
  uint64_t offset = 0, length = 0;
  bool named = false;
  Member header;
};

struct Model {
  std::vector<Member> members;
  std::vector<Gap> gaps;
  uint64_t members_end = 0;  // the tail starts here when it is not the file size
};

Member member_at(const Bytes& image, uint64_t pos) {
  const uint8_t* h = image.data() + pos;
  Member e;
  e.offset = pos;
  e.header_length = (h[2] == 'b' && h[3] == '7') ? kOlderHeaderSize : kHeaderSize;
  if (image.size() - pos < e.header_length) return e;
  e.compressed = get32(h + 5);
  e.uncompressed = get32(h + 9);
  e.frequency = get16(h + 15);
  std::memcpy(e.name, h + 20, kMemberNameLength);
  return e;
}

bool body_fits(const Bytes& image, const Member& e) {
  const uint64_t left = image.size() - e.offset;
  return left >= e.header_length && e.compressed <= left - e.header_length;
}

bool well_formed_at(const Bytes& image, uint64_t pos) {
  const uint64_t left = image.size() - pos;
  if (left < kOlderHeaderSize) return false;
  const uint8_t* h = image.data() + pos;
  const bool older = std::memcmp(h, "(ab7)", 5) == 0;
  if (!older && std::memcmp(h, "(a15)", 5) != 0) return false;
  if (left < (older ? kOlderHeaderSize : kHeaderSize)) return false;
  if (h[20] < 'A' || h[20] > 'Z' || h[26] != 0 || h[27] != 0) return false;
  for (int i = 21; i < 26; ++i)
    if (h[i] < '0' || h[i] > '9') return false;
  for (size_t i = 36; !older && i < kHeaderSize; ++i)
    if (h[i] != ' ') return false;
  return body_fits(image, member_at(image, pos));
}

Model model_of(const Bytes& image) {
  Model m;
  uint64_t pos = 0;
  const uint64_t size = image.size();
  while (size - pos >= kOlderHeaderSize) {
    const uint8_t* h = image.data() + pos;
    const Member e = member_at(image, pos);
    const bool readable = size - pos >= e.header_length && h[0] == '(' && h[4] == ')' && h[26] == 0;
    if (readable && body_fits(image, e)) {
      m.members.push_back(e);
      pos = e.end();
      continue;
    }
    uint64_t next = pos + 1;
    while (next < size && !well_formed_at(image, next)) ++next;
    if (next >= size) break;
    Gap g;
    g.offset = pos;
    g.length = next - pos;
    // Named: well-formed but for the body, i.e. the same test on the header alone with
    // a zero compressed size.
    if (readable) {
      Bytes alone(image.begin() + long(pos), image.begin() + long(pos + e.header_length));
      alone[5] = alone[6] = alone[7] = alone[8] = 0;
      g.named = well_formed_at(alone, 0);
    }
    if (g.named) g.header = e;
    m.gaps.push_back(g);
    pos = next;
  }
  m.members_end = pos;
  return m;
}

fuzz::Decoded model_decode(const Bytes& image, const Member& e) {
  return fuzz::decode_all(image.data() + e.offset + e.header_length, e.compressed, e.uncompressed,
                          fuzz::kWindow);
}

bool is_blank(const std::string& pattern) { return pattern.find_first_not_of(' ') == std::string::npos; }

// Whether the newest live match of `pattern` is a named gap, which X reports as a damaged
// header (unless a whole, live match is hinted).
bool newest_match_is_gap(const Model& m, const std::string& pattern) {
  if (is_blank(pattern)) return false;
  uint64_t member_at = 0, gap_at = 0;
  bool member = false, gap = false;
  for (const Member& e : m.members)
    if (!e.deleted() && member_name_matches(pattern.c_str(), e.name)) member = true, member_at = e.offset;
  for (const Gap& g : m.gaps)
    if (g.named && !g.header.deleted() && member_name_matches(pattern.c_str(), g.header.name))
      gap = true, gap_at = g.offset;
  return gap && (!member || gap_at > member_at);
}

// The member X should return for `pattern`: the hinted one when it is a whole, live
// match, else the last live match; -1 for none.
long expected_member(const Model& m, const std::string& pattern, uint32_t hint) {
  if (is_blank(pattern)) return -1;
  if (hint != 0) {
    for (size_t i = 0; i < m.members.size(); ++i) {
      const Member& e = m.members[i];
      if (e.offset == hint && !e.deleted() && member_name_matches(pattern.c_str(), e.name)) return long(i);
    }
  }
  long found = -1;
  for (size_t i = 0; i < m.members.size(); ++i) {
    const Member& e = m.members[i];
    if (!e.deleted() && member_name_matches(pattern.c_str(), e.name)) found = long(i);
  }
  return found;
}

void reset_state() {
  g_storage = StorageState{};
  g_schedule = Schedule{};
  g_client_array.count = 0;
  g_archive_lock_wait_ms = 0;
  g_notices = 0;
  reset_file_faults();
}

void expect_no_stop(int stop, const char* what) {
  if (stop != -1) fuzz::fail("%s stopped the program with exit code %d", what, stop);
}

struct Extracted {
  int status = -1;
  Bytes content;
};

// One X with a fresh buffer of exactly `capacity` bytes, filled with a marker.
Extracted extract(const std::string& pattern, uint32_t hint, uint32_t capacity, uint32_t body_size) {
  Bytes buffer(capacity, 0x5A);
  Extracted out;
  ArchiveExtract x;
  expect_no_stop(fuzz::guarded([&] { x = archive_extract(g_archive, pattern, hint, buffer, body_size, g_schedule); }),
                 "X");
  out.status = x.status;
  const size_t written = x.size;
  if (out.status != kArchiveOk) {
    if (written != 0) fuzz::fail("a failed X moved the buffer");
    if (buffer != Bytes(capacity, 0x5A)) fuzz::fail("a failed X (status %d) changed the buffer", out.status);
    return out;
  }
  if (written > capacity || written != x.header.uncompressed_size) fuzz::fail("X moved the buffer wrongly");
  out.content.assign(buffer.begin(), buffer.begin() + static_cast<long>(written));
  return out;
}

// Room for what X of `pattern` should return, at most kExtractCapacity.
uint32_t capacity_for(const Model& m, const std::string& pattern) {
  const long want = expected_member(m, pattern, 0);
  return want < 0 ? 16 : std::min(m.members[size_t(want)].uncompressed, kExtractCapacity);
}

// Checks one X against the model; returns what X gave.
Extracted check_extract(const Bytes& image, const Model& m, const std::string& pattern, uint32_t hint) {
  long want = expected_member(m, pattern, hint);
  const bool hinted = want >= 0 && hint != 0 && m.members[size_t(want)].offset == hint;
  const bool damaged_header = !hinted && newest_match_is_gap(m, pattern);
  const uint32_t capacity =
      want < 0 ? 16 : std::min(m.members[size_t(want)].uncompressed, kExtractCapacity);
  Extracted got = extract(pattern, hint, capacity, 0);
  if (damaged_header) {
    if (got.status != kArchiveHeaderDamaged) fuzz::fail("X of a damaged header gave %d", got.status);
    return got;
  }
  if (want < 0) {
    if (got.status != kArchiveNotFound) fuzz::fail("X of a missing member gave %d", got.status);
    return got;
  }
  const Member& e = m.members[size_t(want)];
  if (e.uncompressed > capacity) {
    if (got.status != kArchiveDamaged) fuzz::fail("X of a member larger than the buffer gave %d", got.status);
    return got;
  }
  fuzz::Decoded d = model_decode(image, e);
  if (!d.ok) {
    if (got.status != kArchiveDamaged) fuzz::fail("X of a member that does not decode gave %d", got.status);
    return got;
  }
  if (got.status != kArchiveOk) fuzz::fail("X of a sound member at %llu gave %d", (unsigned long long)e.offset, got.status);
  if (got.content != d.content) fuzz::fail("X of the member at %llu gave other bytes", (unsigned long long)e.offset);
  return got;
}

void check_inspection(const Bytes& image, const Model& m) {
  ArchiveInspection in;
  int status = -1;
  expect_no_stop(fuzz::guarded([&] { status = archive_inspect(g_archive.c_str(), in); }), "inspect");
  if (status != kArchiveOk) fuzz::fail("inspect gave %d", status);
  if (in.members.size() != m.members.size())
    fuzz::fail("inspect found %zu members, the model %zu", in.members.size(), m.members.size());
  for (size_t i = 0; i < m.members.size(); ++i) {
    const ArchiveHeader& h = in.members[i];
    const Member& e = m.members[i];
    if (h.offset != e.offset || h.older != e.older() || h.compressed_size != e.compressed ||
        h.uncompressed_size != e.uncompressed || std::memcmp(h.name, e.name, kMemberNameLength) != 0)
      fuzz::fail("member %zu differs from the model", i);
  }
  if (in.gaps.size() != m.gaps.size()) fuzz::fail("inspect found %zu gaps, the model %zu", in.gaps.size(), m.gaps.size());
  for (size_t i = 0; i < m.gaps.size(); ++i) {
    const ArchiveGap& g = in.gaps[i];
    if (g.offset != m.gaps[i].offset || g.length != m.gaps[i].length || g.named != m.gaps[i].named ||
        (g.named && std::memcmp(g.header.name, m.gaps[i].header.name, kMemberNameLength) != 0))
      fuzz::fail("gap %zu differs from the model", i);
  }
  const bool tail = m.members_end != image.size();
  if (in.has_tail != tail) fuzz::fail("inspect: tail %d, model %d", in.has_tail, tail);
  if (tail && (in.tail_offset != m.members_end || in.tail_length != image.size() - m.members_end))
    fuzz::fail("inspect: the tail is in the wrong place");
}

// The walk itself with a small buffer, so that headers and bodies straddle its refills
// as they do past 64 KiB in real archives: every member and body as the model has them.
void check_walk(const Bytes& image, const Model& m, size_t chunk) {
  File f;
  if (file_open_read(g_archive.c_str(), f) != kFileOk) fuzz::fail("cannot open the archive");
  ArchiveWalk w;
  walk_start(w, f, 0);
  w.chunk_size = chunk;
  ArchiveHeader h;
  std::vector<uint8_t> body;
  size_t gap = 0;
  for (const Member& e : m.members) {
    for (; gap < m.gaps.size() && m.gaps[gap].offset < e.offset; ++gap)
      if (walk_next(w, h) != WalkStep::kDamage || w.damage.offset != m.gaps[gap].offset ||
          w.next != m.gaps[gap].offset + m.gaps[gap].length)
        fuzz::fail("the walk with %zu-byte reads missed the gap at %llu", chunk,
                   (unsigned long long)m.gaps[gap].offset);
    if (walk_next(w, h) != WalkStep::kMember || h.offset != e.offset || h.compressed_size != e.compressed)
      fuzz::fail("the walk with %zu-byte reads lost the member at %llu", chunk, (unsigned long long)e.offset);
    if (walk_read_body(w, h, body) != kFileOk ||
        !std::equal(body.begin(), body.end(), image.begin() + long(e.offset + e.header_length),
                    image.begin() + long(e.end())))
      fuzz::fail("the walk with %zu-byte reads gave another body at %llu", chunk, (unsigned long long)e.offset);
  }
  for (; gap < m.gaps.size(); ++gap)
    if (walk_next(w, h) != WalkStep::kDamage || w.damage.offset != m.gaps[gap].offset)
      fuzz::fail("the walk with %zu-byte reads missed a last gap", chunk);
  const WalkStep last = walk_next(w, h);
  if (last != (m.members_end == image.size() ? WalkStep::kEnd : WalkStep::kTail) || w.next != m.members_end)
    fuzz::fail("the walk with %zu-byte reads ends wrongly", chunk);
  file_close(f);
}

void check_list(const Model& m, uint16_t mode) {
  std::vector<uint64_t> want;
  // Members and named gaps, in file order: the listing takes both.
  std::vector<Member> listed = m.members;
  for (const Gap& g : m.gaps)
    if (g.named) listed.push_back(g.header);
  std::sort(listed.begin(), listed.end(), [](const Member& a, const Member& b) { return a.offset < b.offset; });
  for (const Member& e : listed) {
    // Older members never carry the address code: their frequency becomes 1 or 2.
    const bool address = !e.older() && e.frequency == kAddressFrequency;
    if (mode == kAddressListing ? (e.name[0] == 'G' && address)
                                : !(e.deleted() || e.name[0] == 'A' || e.name[0] == 'G' || address))
      want.push_back(e.offset);
  }
  int status = -1;
  expect_no_stop(fuzz::guarded([&] { status = archive_list(g_archive, mode, g_client_array, g_schedule).status; }),
                 "L");
  // Every header counts towards the 5000 entries, matching or not, once the array is full.
  if (status == kArchiveClientArrayFull) {
    if (want.size() >= kClientArrayCapacity) return;
    fuzz::fail("L found the Client array full after %u entries", g_client_array.count);
  }
  if (status != kArchiveOk) fuzz::fail("L gave %d", status);
  if (g_client_array.count != want.size())
    fuzz::fail("L (mode %u) listed %u entries, the model %zu", mode, g_client_array.count, want.size());
  for (size_t i = 0; i < want.size(); ++i)
    if (g_client_array.entries[i + 1].offset != want[i]) fuzz::fail("L entry %zu has the wrong offset", i + 1);
}

void check_check(const Bytes& image, const Model& m) {
  uint64_t total = 0;
  for (const Member& e : m.members) total += e.uncompressed;
  if (total > kCheckBudget) return;
  std::vector<uint64_t> want;  // offsets of the findings, in the engine's order
  std::vector<std::string> live;
  for (const Member& e : m.members) {
    if (!model_decode(image, e).ok) want.push_back(e.offset);
    if (e.deleted()) continue;
    std::string name(e.name, kMemberNameLength);
    if (std::find(live.begin(), live.end(), name) != live.end())
      want.push_back(e.offset);
    else
      live.push_back(name);
  }
  for (const Gap& g : m.gaps) want.push_back(g.offset);
  if (m.members_end != image.size()) want.push_back(m.members_end);
  std::stable_sort(want.begin(), want.end());
  ArchiveInspection in;
  int status = -1;
  expect_no_stop(fuzz::guarded([&] { status = archive_check(g_archive.c_str(), in); }), "check");
  if (status != (want.empty() ? kArchiveOk : kArchiveDamaged)) fuzz::fail("check gave %d", status);
  if (in.damage.size() != want.size())
    fuzz::fail("check found %zu faults, the model %zu", in.damage.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i)
    if (in.damage[i].offset != want[i]) fuzz::fail("check finding %zu is at the wrong offset", i);
}

// Names to try X and D with: the first kNamesTried distinct ones of the image.
std::vector<std::string> names_of(const Model& m) {
  std::vector<std::string> out;
  std::vector<Member> named = m.members;
  for (const Gap& g : m.gaps)
    if (g.named) named.push_back(g.header);
  for (const Member& e : named) {
    std::string name(e.name, kMemberNameLength);
    if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(name);
    if (out.size() == kNamesTried) break;
  }
  return out;
}

// Hints: none, at and past the end, and the offsets of a few members spread over the file.
std::vector<uint32_t> hints_of(const Bytes& image, const Model& m) {
  std::vector<uint32_t> out = {0, static_cast<uint32_t>(image.size()), static_cast<uint32_t>(image.size() + 7)};
  const size_t n = m.members.size();
  for (size_t k = 0; k < kHintsTried && k < n; ++k) {
    uint64_t offset = m.members[k * n / std::min(n, kHintsTried)].offset;
    if (offset != 0) out.push_back(static_cast<uint32_t>(offset));
  }
  return out;
}

void clear_folder() { memory_folder_clear(); }

std::vector<std::string> folder_names() { return memory_folder_names(); }

// The new member's content and schedule come from the image, so that they vary.
Bytes new_content(const Bytes& image) {
  return Bytes(image.begin(), image.begin() + static_cast<long>(std::min(image.size(), kNewContent)));
}

// A of kNewName; returns what guarded() returns.
int add_new_member(const Bytes& content, int& status) {
  Bytes buffer = content;
  g_schedule = Schedule{};
  g_schedule.start_day = static_cast<uint16_t>(content.size() * 37);
  g_schedule.frequency = static_cast<uint16_t>(1 + content.size() % 10);
  return fuzz::guarded([&] {
    const ArchiveChange a = archive_add(g_archive, kNewName, buffer, g_schedule);
    status = a.status;
    g_notices = a.notice.empty() ? 0 : 1;
  });
}

// What a clean add did: the file after it, the reads and writes it made, and where it
// put deleted marks.
struct CleanAdd {
  int status = kArchiveOk;
  Bytes after;
  int reads = 0, writes = 0;
  std::vector<uint64_t> marks;
};

CleanAdd run_add(const Bytes& image, const Model& m, const std::vector<std::string>& names) {
  // What every other name extracts to now.
  std::vector<std::pair<std::string, Extracted>> before;
  for (const std::string& p : names) {
    if (!is_blank(p) && member_name_matches(p.c_str(), kNewName)) continue;
    before.emplace_back(p, extract(p, 0, capacity_for(m, p), 0));
  }

  const Bytes content = new_content(image);
  int status = -1;
  g_notices = 0;
  reset_file_faults();
  expect_no_stop(add_new_member(content, status), "A");
  CleanAdd out;
  out.reads = g_file_faults.reads;
  out.writes = g_file_faults.writes;
  out.status = status;
  if (!m.gaps.empty()) {
    // Damage before the end: refused, with the notice, and nothing written.
    if (status != kArchiveDamaged || g_notices != 1) fuzz::fail("A on a damaged file gave %d", status);
    out.after = read_file(g_archive);
    if (out.after != image) fuzz::fail("a refused A changed the archive");
    for (const std::string& leftover : folder_names())
      if (leftover != g_archive) fuzz::fail("a refused A left %s behind", leftover.c_str());
    return out;
  }
  if (status != kArchiveOk) fuzz::fail("A gave %d", status);

  // The tail went aside byte for byte, with one notice.
  const bool tail = m.members_end != image.size();
  const Bytes side = read_file(g_side);
  if (tail) {
    if (!std::equal(side.begin(), side.end(), image.begin() + static_cast<long>(m.members_end), image.end()) ||
        side.size() != image.size() - m.members_end)
      fuzz::fail("the side file does not hold the tail");
    if (g_notices != 1) fuzz::fail("%d notices for one tail", g_notices);
  } else {
    if (file_there(g_side)) fuzz::fail("a side file without a tail");
    if (g_notices != 0) fuzz::fail("a notice without a tail");
  }

  // Old bytes: unchanged but for the marks of the replaced and the stale copies.
  const Bytes after = read_file(g_archive);
  if (after.size() < m.members_end) fuzz::fail("A lost bytes of whole members");
  Bytes want(image.begin(), image.begin() + static_cast<long>(m.members_end));
  for (size_t i = 0; i < m.members.size(); ++i) {
    const Member& e = m.members[i];
    if (e.deleted()) continue;
    bool replaced = std::memcmp(e.name, kNewName, kMemberNameLength) == 0;
    bool stale = false;
    for (size_t j = i + 1; j < m.members.size() && !stale; ++j)
      stale = !m.members[j].deleted() && std::memcmp(m.members[j].name, e.name, kMemberNameLength) == 0;
    if (replaced || stale) {
      want[e.offset + 20] = static_cast<uint8_t>(kDeletedMark);
      out.marks.push_back(e.offset + 20);
    }
  }
  if (!std::equal(want.begin(), want.end(), after.begin())) fuzz::fail("A changed old bytes other than marks");

  // The new member is last, whole and alone in its name.
  const Model now = model_of(after);
  if (now.members_end != after.size()) fuzz::fail("a tail after A");
  if (now.members.empty() || now.members.back().offset != m.members_end ||
      std::memcmp(now.members.back().name, kNewName, kMemberNameLength) != 0 ||
      now.members.back().uncompressed != content.size())
    fuzz::fail("the new member is not the last one");
  Extracted mine = extract(kNewName, 0, static_cast<uint32_t>(content.size()), static_cast<uint32_t>(content.size()));
  if (mine.status != kArchiveOk || mine.content != content) fuzz::fail("the new member does not extract");
  for (const auto& [p, was] : before) {
    Extracted is = extract(p, 0, capacity_for(m, p), 0);
    if (is.status != was.status || is.content != was.content) fuzz::fail("A changed what another name extracts");
  }
  for (const std::string& leftover : folder_names())
    if (leftover != g_archive && leftover != g_side) fuzz::fail("A left %s behind", leftover.c_str());
  out.after = after;
  return out;
}

// The same add on the original image with one read or write failing (`pick` says which
// and how). The add must answer kArchiveWriteFailed or stop, and the archive must be as
// before it (with or without the tail, which is then whole in the side file), or, after
// a stop, as after the clean add with some of the deleted marks not yet written: no
// member is ever lost.
void run_faulty_add(const Bytes& image, const Model& m, const CleanAdd& clean, uint32_t pick) {
  const int kind = static_cast<int>(pick % 3);
  const int count = kind == 2 ? clean.reads : clean.writes;
  if (count == 0) return;
  const int nth = 1 + static_cast<int>((pick / 3) % static_cast<uint32_t>(count));
  clear_folder();
  reset_state();
  write_file(g_archive, image.data(), image.size());
  if (kind == 0) g_file_faults.short_write_at = nth;
  if (kind == 1) g_file_faults.no_space_at = nth;
  if (kind == 2) g_file_faults.read_error_at = nth;
  int status = -1;
  const int stop = add_new_member(new_content(image), status);
  reset_file_faults();
  const char* what = kind == 0 ? "a short write" : kind == 1 ? "a full disk" : "a read error";
  const Bytes now = read_file(g_archive);
  const Bytes whole(image.begin(), image.begin() + static_cast<long>(m.members_end));
  if (stop == -1 && status == kArchiveWriteFailed) {
    // The add's answer to a failed write: the archive as it was (its tail perhaps moved
    // to the side file), so that the same add can be tried again.
    if (now != image && now != whole)
      fuzz::fail("A answered a failed write after %s at call %d but changed the archive", what, nth);
  } else if (stop == -1) {
    if (status != clean.status || now != clean.after) fuzz::fail("A went on after %s at call %d", what, nth);
    return;
  } else if (stop != 1) {
    fuzz::fail("%s at call %d stopped A with exit code %d", what, nth, stop);
  }
  bool partial_marks = now.size() == clean.after.size();
  for (size_t i = 0; i < now.size() && partial_marks; ++i) {
    if (now[i] == clean.after[i]) continue;
    partial_marks = i < image.size() && now[i] == image[i] &&
                    std::find(clean.marks.begin(), clean.marks.end(), i) != clean.marks.end();
  }
  if (now != image && now != whole && !partial_marks)
    fuzz::fail("after %s at call %d the archive is neither as before nor as after the add", what, nth);
  const Bytes tail(image.begin() + static_cast<long>(m.members_end), image.end());
  const Bytes side = read_file(g_side);
  if (now != image && m.members_end != image.size() && side != tail)
    fuzz::fail("after %s at call %d the tail is cut off but not in the side file", what, nth);
  if (!m.gaps.empty() && (now != image || !side.empty()))
    fuzz::fail("after %s at call %d a refused A changed the archive", what, nth);
  if (!std::equal(side.begin(), side.end(), tail.begin(), tail.begin() + static_cast<long>(std::min(side.size(), tail.size()))) ||
      side.size() > tail.size())
    fuzz::fail("after %s at call %d the side file holds other bytes", what, nth);
  for (const std::string& leftover : folder_names())
    if (leftover != g_archive && leftover != g_side) fuzz::fail("A left %s behind after %s", leftover.c_str(), what);
}

// D of `pattern`: status by the model, and only the marks of live matches change.
void check_delete(const std::string& pattern) {
  const Bytes image = read_file(g_archive);
  const Model m = model_of(image);
  Bytes want = image;
  bool any = false;
  for (const Member& e : m.members) {
    if (e.deleted() || is_blank(pattern) || !member_name_matches(pattern.c_str(), e.name)) continue;
    want[e.offset + 20] = static_cast<uint8_t>(kDeletedMark);
    any = true;
  }
  int status = -1;
  expect_no_stop(fuzz::guarded([&] { status = archive_delete(g_archive, pattern, g_schedule).status; }), "D");
  if (status != (any ? kArchiveOk : kArchiveNotFound)) fuzz::fail("D gave %d", status);
  if (read_file(g_archive) != want) fuzz::fail("D changed more than the marks of its matches");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  memory_folder_use(true);
  g_archive = "CFUZZ001.CDB";
  g_side = damaged_tail_name(g_archive);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 256 * 1024) return 0;
  clear_folder();
  reset_state();
  const Bytes image(data, data + size);
  write_file(g_archive, data, size);
  const Model m = model_of(image);

  check_inspection(image, m);
  check_walk(image, m, kOlderHeaderSize + size % 97);
  check_list(m, 0);
  check_list(m, kAddressListing);
  const std::vector<std::string> names = names_of(m);
  const std::vector<uint32_t> hints = hints_of(image, m);
  for (const std::string& p : names) {
    Extracted plain = check_extract(image, m, p, 0);
    for (uint32_t hint : hints) check_extract(image, m, p, hint);
    // A member whose size is not the one asked for is refused.
    const long want = expected_member(m, p, 0);
    if (plain.status == kArchiveOk && want >= 0) {
      const uint32_t size_asked = m.members[size_t(want)].uncompressed + 1;
      if (extract(p, 0, size_asked, size_asked).status != kArchiveDamaged)
        fuzz::fail("X took a member of the wrong size");
    }
  }
  check_check(image, m);
  if (read_file(g_archive) != image) fuzz::fail("a read-only command changed the archive");
  if (file_there(g_side)) fuzz::fail("a read-only command made a side file");

  const CleanAdd clean = run_add(image, m, names);
  check_delete(kNewName);
  if (extract(kNewName, 0, 4096, 0).status != kArchiveNotFound) fuzz::fail("X found a deleted member");
  check_delete(kNewName);
  if (!names.empty()) check_delete(names[size % names.size()]);

  uint32_t pick = 2166136261u;  // FNV-1a of the image picks the failing call
  for (uint8_t b : image) pick = (pick ^ b) * 16777619u;
  run_faulty_add(image, m, clean, pick);
  // Nothing of this run stays allocated: libFuzzer takes memory kept between runs for a
  // leak and runs the input again to look for it.
  clear_folder();
  return 0;
}
