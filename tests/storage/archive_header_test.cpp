// Member headers and the walk over them: byte layout, the older form, damaged tails,
// and buffered reads that behave like reading one header at a time.
#include "storage/archive_header.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>

#include "platform/files.h"
#include "storage/archive_walk.h"
#include "tests/storage/archive_fixture.h"

namespace kelmor {
namespace {

using test::Bytes;
using test::RawSchedule;
using test::raw_member;

// The values are picked so that byte order shows: 34591 is 871Fh and must come out as 1F 87, and
// 60996 is EE44h and must come out as 44 EE.
TEST(ArchiveHeader, EncodesEveryFieldAtItsOffset) {
  Schedule s;
  s.start_day = 34591;
  s.frequency = 10;
  s.start_weekday = 4;
  s.end_day = 60996;
  s.intervals[0] = 15;
  s.intervals[1] = 30;
  s.intervals[2] = 45;
  // This is the one interval with a non-zero high byte, so an encoder that wrote just the low byte
  // of each interval would fail here.
  s.intervals[3] = 0x1234;
  ArchiveHeader h = make_header("C00012", s, 0x01020304, 1848);
  uint8_t b[kHeaderSize];
  encode_header(h, b);
  const Bytes expected = {
      '(', 'a', '1', '5', ')',        // method
      0x04, 0x03, 0x02, 0x01,         // compressed size
      0x38, 0x07, 0x00, 0x00,         // uncompressed size 1848
      0x1F, 0x87,                     // start 34591
      0x0A, 0x00,                     // frequency 10
      0x04,                           // weekday
      0x44, 0xEE,                     // end 60996
      'C', '0', '0', '0', '1', '2',   // name
      0x00, 0x00,                     // terminator, reserved
      0x0F, 0x00, 0x1E, 0x00, 0x2D, 0x00, 0x34, 0x12,  // intervals
      ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  // Comparing whole vectors also pins the length: the expected bytes add up to 50, so a different
  // kHeaderSize fails even if the leading bytes agree.
  EXPECT_EQ(Bytes(b, b + kHeaderSize), expected);
}

// Weekday, end day and first interval go in non-zero, so the zeros read back show that they were
// dropped on the way through make_header, encode_header and parse_header. The start day is not
// cleared: 777 survives.
TEST(ArchiveHeader, AddressMembersCarryNoWeekdayEndOrIntervals) {
  Schedule s;
  s.start_day = 777;  // left as the previous header had it
  s.frequency = kAddressFrequency;
  s.start_weekday = 3;
  s.end_day = 999;
  s.intervals[0] = 5;
  uint8_t b[kHeaderSize];
  encode_header(make_header("G00001", s, 10, 620), b);
  ArchiveHeader back;
  ASSERT_EQ(parse_header(b, kHeaderSize, back), kHeaderSize);
  EXPECT_EQ(back.schedule.start_day, 777);
  EXPECT_EQ(back.schedule.frequency, 16);
  EXPECT_EQ(back.schedule.start_weekday, 0);
  EXPECT_EQ(back.schedule.end_day, 0);
  EXPECT_EQ(back.schedule.intervals[0], 0);
}

TEST(ArchiveHeader, ParsesWhatItEncodes) {
  Schedule s;
  s.start_day = 1;
  s.frequency = 9;
  s.start_weekday = 1;
  s.end_day = 65014;
  s.intervals[0] = 90;
  uint8_t b[kHeaderSize];
  encode_header(make_header("C65535", s, 123, 1848), b);
  ArchiveHeader back;
  ASSERT_EQ(parse_header(b, kHeaderSize, back), kHeaderSize);
  EXPECT_FALSE(back.older);
  EXPECT_EQ(back.schedule, s);
  // The name is taken as exactly six bytes, so the check does not lean on a terminator in the
  // parsed field.
  EXPECT_EQ(std::string(back.name, 6), "C65535");
  EXPECT_EQ(back.compressed_size, 123u);
  EXPECT_EQ(back.uncompressed_size, 1848u);
}

// One row: the frequency stored in an older header, then the frequency and end day that parsing
// must give. A stored 0 becomes 1 with the end day equal to the start day; the non-zero values 1
// and 7 both become 2 with kOlderMemberEndDay.
struct OlderCase {
  uint16_t frequency;
  uint16_t expected_frequency, expected_end;
};

TEST(ArchiveHeader, OlderMembersListAsOnceOrYearlyWithoutIntervals) {
  const OlderCase cases[] = {{0, 1, 34591}, {1, 2, kOlderMemberEndDay}, {7, 2, kOlderMemberEndDay}};
  for (const OlderCase& c : cases) {
    RawSchedule rs;
    rs.start = 34591;
    rs.frequency = c.frequency;
    // A stored end day that no row expects, so a parser that passed it through would be caught.
    rs.end = 5;
    Bytes m = raw_member("C00003", rs, {}, 1848, true);
    ArchiveHeader h;
    ASSERT_EQ(parse_header(m.data(), m.size(), h), kOlderHeaderSize);
    EXPECT_TRUE(h.older);
    EXPECT_EQ(h.schedule.frequency, c.expected_frequency) << c.frequency;
    EXPECT_EQ(h.schedule.end_day, c.expected_end) << c.frequency;
    // raw_member leaves 11 22 33 in bytes 28 to 30, where the current form keeps its intervals.
    // Reading them as such would give 2211h for the first one instead of 0.
    for (uint16_t i : h.schedule.intervals) EXPECT_EQ(i, 0);
  }
}

// A return of 0 means that the bytes given do not hold a whole header; otherwise the result is the
// header's length. The current form still gives 0 at 31 bytes, although its method can already be
// read there.
TEST(ArchiveHeader, NeedsThirtyOneBytesToDecideAndFiftyForTheCurrentForm) {
  Bytes current = raw_member("C00001", {}, {}, 0);
  Bytes older = raw_member("C00001", {}, {}, 0, true);
  ArchiveHeader h;
  EXPECT_EQ(parse_header(older.data(), 30, h), 0u);
  EXPECT_EQ(parse_header(older.data(), 31, h), 31u);
  EXPECT_EQ(parse_header(current.data(), 31, h), 0u);
  EXPECT_EQ(parse_header(current.data(), 49, h), 0u);
  EXPECT_EQ(parse_header(current.data(), 50, h), 50u);
}

// Walks a whole file and gives what it saw.
struct WalkResult {
  std::vector<ArchiveHeader> members;
  // The step that ended the loop, which tells a clean end from a torn tail or a failed read.
  WalkStep last = WalkStep::kEnd;
  uint64_t stopped_at = 0;
};

// Reads members until the first step that is not kMember, so damage also stops it; walk_steps is
// the helper that carries on past damage. A failed open is recorded with EXPECT because gtest's
// ASSERT macros cannot be used in a function that returns a value.
WalkResult walk_file(const std::string& path, size_t chunk = 64 * 1024) {
  WalkResult out;
  File f;
  EXPECT_EQ(file_open_read(path.c_str(), f), kFileOk);
  ArchiveWalk w;
  walk_start(w, f, 0);
  w.chunk_size = chunk;
  w.current = &g_schedule;  // as the engine's commands walk
  ArchiveHeader h;
  while ((out.last = walk_next(w, h)) == WalkStep::kMember) out.members.push_back(h);
  // After a tail this is the offset of the first byte that belongs to no complete member, not the
  // end of the file.
  out.stopped_at = w.next;
  file_close(f);
  return out;
}

class ArchiveWalkTest : public ::testing::Test {
 protected:
  // The fault settings are global and outlive a test, so a read error planted by one test would
  // otherwise reach the next.
  void SetUp() override { reset_file_faults(); }
  // Must stay declared before path, whose initializer calls folder.file; members are initialized
  // in declaration order.
  test::TempFolder folder;
  std::string path = folder.file("CEVENT01.CDB");
};

TEST_F(ArchiveWalkTest, EmptyArchiveHasNoMembers) {
  test::write_file(path, {});
  WalkResult r = walk_file(path);
  EXPECT_TRUE(r.members.empty());
  EXPECT_EQ(r.last, WalkStep::kEnd);
}

TEST_F(ArchiveWalkTest, StrayBytesAfterTheLastMemberAreATailForEveryLengthUpToAHeader) {
  Bytes base = raw_member("C00001", {}, Bytes(20, 0xAA), 1848);
  test::append(base, raw_member("C00002", {}, Bytes(7, 0xBB), 1848));
  // The base is 70 + 57 = 127 bytes, and the walk must stop there each time. From 31 stray bytes
  // on there is enough for an older header, so the method has to be checked as well as the length.
  for (size_t stray = 1; stray <= 49; ++stray) {
    Bytes file = base;
    test::append(file, Bytes(stray, 'x'));
    test::write_file(path, file);
    WalkResult r = walk_file(path);
    ASSERT_EQ(r.members.size(), 2u) << stray;
    EXPECT_EQ(r.last, WalkStep::kTail) << stray;
    EXPECT_EQ(r.stopped_at, base.size()) << stray;
  }
}

TEST_F(ArchiveWalkTest, AMemberWhoseBodyRunsPastTheEndIsATailAtItsHeader) {
  Bytes file = raw_member("C00001", {}, Bytes(20, 1), 1848);
  const size_t second = file.size();
  Bytes cut = raw_member("C00002", {}, Bytes(100, 2), 1848);
  // The second member needs 50 + 100 bytes and has 149. Its header is complete and readable, yet
  // it must not be reported as a member.
  cut.resize(cut.size() - 1);
  test::append(file, cut);
  test::write_file(path, file);
  WalkResult r = walk_file(path);
  ASSERT_EQ(r.members.size(), 1u);
  EXPECT_EQ(r.last, WalkStep::kTail);
  EXPECT_EQ(r.stopped_at, second);
}

TEST_F(ArchiveWalkTest, OlderLastMemberWithAShortBodyIsStillFound) {
  Bytes file = raw_member("C00001", {}, Bytes(3, 9), 1848);
  const uint64_t older_at = file.size();
  // The older member starts at 53 and ends at 89. A walk that insisted on 50 bytes before parsing
  // would call these 36 a tail and lose the member.
  test::append(file, raw_member("C00002", {}, Bytes(5, 7), 1848, true));  // 36 bytes < 50
  test::write_file(path, file);
  WalkResult r = walk_file(path);
  ASSERT_EQ(r.members.size(), 2u);
  EXPECT_EQ(r.last, WalkStep::kEnd);
  EXPECT_TRUE(r.members[1].older);
  EXPECT_EQ(r.members[1].offset, older_at);
  EXPECT_EQ(r.members[1].end(), file.size());
}

// The walk itself does not filter: a name starting with Z is still returned as a member, and the
// caller has to ask deleted().
TEST_F(ArchiveWalkTest, DeletedMembersAreSteppedOverByTheirSizes) {
  Bytes file = raw_member("Z00001", {}, Bytes(33, 1), 1848);
  test::append(file, raw_member("C00002", {}, Bytes(4, 2), 1848));
  test::write_file(path, file);
  WalkResult r = walk_file(path);
  ASSERT_EQ(r.members.size(), 2u);
  EXPECT_TRUE(r.members[0].deleted());
  EXPECT_EQ(r.members[1].offset, 50u + 33u);
  EXPECT_FALSE(r.members[1].deleted());
}

TEST_F(ArchiveWalkTest, EveryHeaderReadOverwritesTheCurrentSchedule) {
  RawSchedule a;
  a.start = 100;
  a.frequency = 6;
  RawSchedule b;
  b.start = 200;
  b.frequency = 4;
  Bytes file = raw_member("C00001", a, {}, 1848);
  // The last header belongs to a deleted member, and its schedule must still replace the one
  // before it.
  test::append(file, raw_member("Z00002", b, {}, 1848));
  test::write_file(path, file);
  // g_schedule is global, so it is cleared first to keep values left by an earlier walk out of the
  // result.
  g_schedule = Schedule{};
  walk_file(path);
  EXPECT_EQ(g_schedule.start_day, 200);
  EXPECT_EQ(g_schedule.frequency, 4);
}

// Body lengths run from 0 to 96 and every eleventh header is the short form, so header positions
// drift against the read boundaries and headers get split at many different places.
TEST_F(ArchiveWalkTest, SmallAndLargeReadsSeeTheSameMembers) {
  Bytes file;
  for (int i = 0; i < 3000; ++i) {
    char name[7];
    std::snprintf(name, sizeof name, "C%05d", i);
    RawSchedule s;
    s.start = static_cast<uint16_t>(i);
    test::append(file, raw_member(name, s, Bytes(static_cast<size_t>(i % 97), 0x5A), 1848, i % 11 == 0));
  }
  test::append(file, Bytes(17, 0));
  test::write_file(path, file);
  WalkResult big = walk_file(path);
  // At 31 bytes one read cannot hold a current header, so the walk has to join reads to get the 50
  // it needs.
  for (size_t chunk : {size_t{31}, size_t{50}, size_t{4096}}) {
    WalkResult small = walk_file(path, chunk);
    ASSERT_EQ(small.members.size(), big.members.size()) << chunk;
    for (size_t i = 0; i < big.members.size(); ++i) {
      ASSERT_EQ(small.members[i].offset, big.members[i].offset);
      ASSERT_EQ(small.members[i].schedule, big.members[i].schedule);
    }
    EXPECT_EQ(small.last, WalkStep::kTail);
    EXPECT_EQ(small.stopped_at, big.stopped_at);
  }
  EXPECT_EQ(big.members.size(), 3000u);
  EXPECT_EQ(big.members[2999].schedule.start_day, 2999);
}

TEST_F(ArchiveWalkTest, AFailedReadIsReportedAndNotTakenForTheEnd) {
  Bytes file = raw_member("C00001", {}, Bytes(10, 1), 1848);
  test::append(file, raw_member("C00002", {}, Bytes(10, 1), 1848));
  test::write_file(path, file);
  File f;
  ASSERT_EQ(file_open_read(path.c_str(), f), kFileOk);
  ArchiveWalk w;
  walk_start(w, f, 0);
  w.chunk_size = 40;  // the second header needs a read of its own
  g_file_faults.read_error_at = 3;
  ArchiveHeader h;
  EXPECT_EQ(walk_next(w, h), WalkStep::kMember);
  EXPECT_EQ(walk_next(w, h), WalkStep::kReadError);
  // Each member is 60 bytes long, so the position still at 60 shows that the failed step did not
  // move past the second header.
  EXPECT_EQ(w.next, 60u);
  file_close(f);
}

TEST_F(ArchiveWalkTest, BodyIsReadExactly) {
  Bytes body = {1, 2, 3, 4, 5, 6, 7};
  Bytes file = raw_member("C00001", {}, body, 1848);
  test::append(file, raw_member("C00002", {}, {9, 9}, 1848));
  test::write_file(path, file);
  File f;
  ASSERT_EQ(file_open_read(path.c_str(), f), kFileOk);
  ArchiveWalk w;
  walk_start(w, f, 0);
  ArchiveHeader h;
  ASSERT_EQ(walk_next(w, h), WalkStep::kMember);
  Bytes got;
  // By now the walk already points at the second member, so the body has to be located from the
  // header h. The seven bytes must stop short of the header that follows them.
  ASSERT_EQ(walk_read_body(w, h, got), kFileOk);
  EXPECT_EQ(got, body);
  file_close(f);
}

// --- Damage before the end: the walk goes on at the next well-formed header.

// One walk step as seen: 'M' a member, 'D' damage, 'E' the end, 'T' the tail; with where.
struct Seen {
  // Two more marks are used: '>' gives the offset where the walk goes on after damage, and '!'
  // stands for a last step that is neither the end nor the tail, such as a read error.
  char step;
  uint64_t offset;
  std::string name;  // of a member, or of a named damaged header
  friend bool operator==(const Seen&, const Seen&) = default;
};

// Lets gtest print readable steps when two sequences differ. It sits in the same namespace as Seen
// so that argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& os, const Seen& s) {
  return os << s.step << "@" << s.offset << ":" << s.name;
}

// Turns a walk into a list that can be compared whole. Damage does not stop it and adds two
// entries, where the damage starts and where the walk resumes; a step other than a member or
// damage ends the loop.
std::vector<Seen> walk_steps(const std::string& path, size_t chunk) {
  std::vector<Seen> out;
  File f;
  EXPECT_EQ(file_open_read(path.c_str(), f), kFileOk);
  ArchiveWalk w;
  walk_start(w, f, 0);
  w.chunk_size = chunk;
  ArchiveHeader h;
  for (;;) {
    const WalkStep step = walk_next(w, h);
    if (step == WalkStep::kMember) {
      out.push_back({'M', h.offset, std::string(h.name, 6)});
    } else if (step == WalkStep::kDamage) {
      // After damage, h holds a usable name just when damage.named is set; otherwise it is not
      // read.
      out.push_back({'D', w.damage.offset, w.damage.named ? std::string(h.name, 6) : ""});
      out.push_back({'>', w.next, ""});
    } else {
      out.push_back({step == WalkStep::kEnd ? 'E' : step == WalkStep::kTail ? 'T' : '!', w.next, ""});
      break;
    }
  }
  file_close(f);
  return out;
}

// 24 members "C00001".."C00024" with bodies of different lengths; their offsets.
Bytes twenty_four(std::vector<uint64_t>& at, const Bytes& third_body = {}) {
  Bytes file;
  for (int i = 1; i <= 24; ++i) {
    char name[7];
    std::snprintf(name, sizeof name, "C%05d", i);
    // Offsets are appended and the vector is not cleared, so a caller who wants exactly 24 entries
    // must pass an empty one.
    at.push_back(file.size());
    RawSchedule s;
    s.start = static_cast<uint16_t>(44000 + i);
    // With the default bodies, member i takes 80 + i bytes, which puts the first four at 0, 81,
    // 163 and 246. The fill bytes run from 41h to 58h and never include '(', so a search for a
    // header cannot match inside a body.
    const Bytes body = i == 3 && !third_body.empty() ? third_body : Bytes(static_cast<size_t>(30 + i), uint8_t(0x40 + i));
    test::append(file, raw_member(name, s, body, 1848));
  }
  return file;
}

// What the walk of `twenty_four` should see around damage [from, to): every member but
// those whose header lies inside it.
std::vector<Seen> expected_steps(const std::vector<uint64_t>& at, uint64_t from, uint64_t to,
                                 const std::string& named, uint64_t end) {
  std::vector<Seen> out;
  bool placed = false;
  for (size_t i = 0; i < at.size(); ++i) {
    // The damage pair goes in just before the first member at or after `to`, which keeps the list
    // in file order. If no member starts there, no damage is listed.
    if (!placed && at[i] >= to) {
      out.push_back({'D', from, named});
      out.push_back({'>', to, ""});
      placed = true;
    }
    // With damage [163, 246) the header at 163 is left out. With [236, 246) it lies before the
    // damage, so C00003 stays in the list although its stored size is wrong.
    if (at[i] >= from && at[i] < to) continue;
    char name[16];
    std::snprintf(name, sizeof name, "C%05d", static_cast<int>(i + 1));
    out.push_back({'M', at[i], name});
  }
  out.push_back({'E', end, ""});
  return out;
}

TEST_F(ArchiveWalkTest, ADamagedHeaderInTheMiddleIsPassedAndEveryLaterMemberIsFound) {
  struct Case {
    const char* what;
    std::function<void(Bytes&, const std::vector<uint64_t>&)> damage;
    std::function<uint64_t(const std::vector<uint64_t>&)> from;  // where the damage starts
    bool named;
  };
  // Just the first case leaves enough of the header to name the member. In the second the stored
  // size is 23 instead of 33, so C00003 is reported as a member and the damage starts at 163 + 50
  // + 23 = 236, ten bytes before C00004.
  const Case cases[] = {
      {"the third header's compressed size FFFFFFFFh",
       [](Bytes& f, const std::vector<uint64_t>& at) { test::damage_size(f, at[2]); },
       [](const std::vector<uint64_t>& at) { return at[2]; }, true},
      {"its size 10 too small: the walk lands in its body",
       [](Bytes& f, const std::vector<uint64_t>& at) { test::put32(f, at[2] + 5, 33 - 10); },
       [](const std::vector<uint64_t>& at) { return at[2] + 50 + 23; }, false},
      {"its method's bracket overwritten",
       [](Bytes& f, const std::vector<uint64_t>& at) { f[at[2]] = 'X'; },
       [](const std::vector<uint64_t>& at) { return at[2]; }, false},
      {"its name terminator overwritten",
       [](Bytes& f, const std::vector<uint64_t>& at) { f[at[2] + 26] = '7'; },
       [](const std::vector<uint64_t>& at) { return at[2]; }, false},
  };
  for (const Case& c : cases) {
    // Declared inside the loop because twenty_four appends to it.
    std::vector<uint64_t> at;
    Bytes file = twenty_four(at);
    c.damage(file, at);
    test::write_file(path, file);
    const uint64_t from = c.from(at);
    const std::vector<Seen> want = expected_steps(at, from, at[3], c.named ? "C00003" : "", file.size());
    // The file is 2220 bytes, so the two larger sizes take it in one read, while 31 splits the
    // search for the next header over many reads.
    for (size_t chunk : {size_t{31}, size_t{4096}, size_t{64 * 1024}})
      EXPECT_EQ(walk_steps(path, chunk), want) << c.what << ", reads of " << chunk;
  }
}

TEST_F(ArchiveWalkTest, BodyBytesShapedAlmostLikeAHeaderAreNotTakenForOne) {
  // The damaged member's body holds a header that lacks only the blanks at 36-49 (as a
  // header from another program might): the walk passes it and goes on at C00004.
  Bytes fake = raw_member("C00099", {}, {}, 1848);
  // Byte 40 lies in the blank run at 36-49, and this one change is what disqualifies the header.
  // If it were accepted, the walk would resume at 163 + 50 = 213 instead of at C00004.
  fake[40] = 'x';
  test::append(fake, Bytes(20, 0));
  std::vector<uint64_t> at;
  Bytes file = twenty_four(at, fake);
  // Without this the walk would step over the body by its size and never look at the bytes inside
  // it.
  test::damage_size(file, at[2]);
  test::write_file(path, file);
  const std::vector<Seen> steps = walk_steps(path, 4096);
  ASSERT_GE(steps.size(), 4u);
  EXPECT_EQ(steps[2], (Seen{'D', at[2], "C00003"}));
  EXPECT_EQ(steps[3], (Seen{'>', at[3], ""}));
}

TEST_F(ArchiveWalkTest, DamageWithNothingWellFormedAfterItIsStillATornTail) {
  // The last header's size damaged, and a cut last write: both end in the tail at the
  // first byte that is no member, as before.
  std::vector<uint64_t> at;
  Bytes file = twenty_four(at);
  test::damage_size(file, at[23]);
  test::write_file(path, file);
  std::vector<Seen> steps = walk_steps(path, 4096);
  EXPECT_EQ(steps.back(), (Seen{'T', at[23], ""}));
  // 23 members and the tail: with no later header to resume at, no damage entry appears.
  EXPECT_EQ(steps.size(), 24u);

  // This appends the same 24 offsets to `at` again; the indexes used below stay within the first
  // 24, which still hold.
  file = twenty_four(at);
  test::damage_size(file, at[2]);
  file.resize(file.size() - 5);  // and the last write torn
  test::write_file(path, file);
  steps = walk_steps(path, 4096);
  // The two faults are reported apart: the walk recovers from the damaged third header, then stops
  // at the last one, whose body is now five bytes short.
  EXPECT_EQ(steps[2], (Seen{'D', at[2], "C00003"}));
  EXPECT_EQ(steps.back(), (Seen{'T', at[23], ""}));
}

}  // namespace
}  // namespace kelmor
