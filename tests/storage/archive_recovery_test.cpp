// history, restore, salvage and compact on small archives made with the engine: the
// versions the walk sees, every refusal leaving the file as it was, the rebuild's
// .BAK and its check, a fault at every write, sync, link and rename of a rebuild and
// kills at random moments (the archive's name is always on the old file or the new
// one), and a KELMOR that held offsets or waited on the lock meanwhile.
#include "storage/archive_recovery.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "platform/exit.h"
#include "platform/file_durability.h"
#include "platform/files.h"
#include "storage/archive_engine.h"
#include "storage/client_array.h"
#include "storage/codec.h"
#include "storage/storage_state.h"
#include "tests/storage/archive_fixture.h"

namespace kelmor {
namespace {

using test::Bytes;

// An event-like record: the account digits at 2, a first line at 194.
Bytes record(uint32_t account, const std::string& line, size_t size = 1848) {
  // The buffer is filled with blanks first, so bytes outside the digits and the line are the same
  // in every record and whole contents can be compared. The line must fit in the bytes from 194 to
  // the end, 1654 of them at the default size.
  Bytes b(size, ' ');
  char digits[6];
  std::snprintf(digits, sizeof digits, "%05u", account);
  // Five bytes are copied, without the terminating null: account 3 puts "00003" at bytes 2 to 6.
  // Accounts must stay within five digits to fit.
  std::memcpy(b.data() + 2, digits, 5);
  std::copy(line.begin(), line.end(), b.begin() + 194);
  return b;
}

// Builds the six-character member name: kind 'C' and account 7 give "C00007". It is matched
// against the first six bytes of a header's name.
std::string name6(char kind, uint32_t account) {
  char out[16];
  std::snprintf(out, sizeof out, "%c%05u", kind, account);
  return out;
}

// Runs each test on its own CEVENT01.CDB in a temporary folder. The helpers go through the
// engine's public calls, so the archives under test have the layout real adds and deletes leave,
// unless a test writes raw bytes itself.
class ArchiveRecoveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The engine keeps its state in globals that outlive a test in the same process, so they are
    // put back here before each one.
    g_storage = StorageState{};
    // A short wait lets a test that expects a busy lock fail over quickly. The test that really
    // waits raises it, and the next SetUp lowers it again.
    g_archive_lock_wait_ms = 200;
    clear_exit_handlers();
    take_stop_texts();
    reset_file_faults();
  }
  void TearDown() override {
    // Faults are cleared before the exit handlers run, so that a fault left armed by a test that
    // stopped early cannot hit whatever file work they do.
    reset_file_faults();
    run_exit_handlers();
    clear_exit_handlers();
  }

  // Adding a name that is already live replaces it: the engine marks the old member deleted and
  // appends the new one, which is how the tests build up history.
  void add(const std::string& name, const Bytes& body, uint16_t start = 34591, uint16_t frequency = 1) {
    Schedule s;
    s.start_day = start;
    s.frequency = frequency;
    // The weekday is derived from the day number so that the two agree: 34591 % 7 is 4.
    s.start_weekday = static_cast<uint8_t>(start % 7);
    // A frequency of 1 ends on the day it starts; other frequencies here run on to one fixed end
    // day.
    s.end_day = frequency == 1 ? start : 60996;
    ASSERT_EQ(archive_add(path, name, body, s).status, kArchiveOk) << name;
  }
  // A delete leaves the member in the file and changes the first letter of its name to 'Z', so
  // C00002 shows up as Z00002 in names().
  void remove(const std::string& name) {
    Schedule s;
    ASSERT_EQ(archive_delete(path, name, s).status, kArchiveOk) << name;
  }
  // Reads the live version by name. A failed extract gives an empty result, which no record()
  // equals, so a comparison in the caller fails instead of passing on stale bytes.
  Bytes content_of(const std::string& name) {
    Bytes out(1848);
    Schedule s;
    const ArchiveExtract x = archive_extract(path, name, 0, out, 0, s);
    if (x.status != kArchiveOk) return {};
    // The buffer is cut to the extracted size, so a comparison also catches a body of the wrong
    // length.
    out.resize(x.size);
    return out;
  }
  // Lists every member in file order, deleted ones included, so a test can check both the order
  // and the 'Z' marks.
  std::vector<std::string> names() {
    ArchiveInspection in;
    EXPECT_EQ(archive_inspect(path.c_str(), in), kArchiveOk);
    std::vector<std::string> out;
    for (const ArchiveHeader& h : in.members) out.push_back(std::string(h.name, 6));
    return out;
  }
  // Accounts 1-3; 3 replaced once; 2 deleted.
  void three_with_history() {
    // Leaves five members in this order: A00000, C00001, Z00002, Z00003 with the first text and
    // C00003 with the second. The tests below index members[] by these positions, 0 to 4, so a
    // change here shifts them.
    add("A00000", Bytes(1848, ' '));
    add("C00001", record(1, "one"), 34591, 6);
    add("C00002", record(2, "two"), 34600, 1);
    add("C00003", record(3, "three, first"), 34610, 2);
    add("C00003", record(3, "three, second"), 34620, 4);
    remove("C00002");
  }
  // A negative offset means no offset is given and the restore picks the version itself. Zero is a
  // real offset, that of the file's first member, so it cannot serve as the mark for none.
  ArchiveRestore restore(const std::string& account, RestoreMode mode = RestoreMode::kOnlyIfNoLive,
                         int64_t offset = -1) {
    RestoreRequest r;
    EXPECT_TRUE(parse_account_name(account, r.account));
    r.mode = mode;
    r.at_offset = offset >= 0;
    r.offset = offset >= 0 ? static_cast<uint64_t>(offset) : 0;
    return archive_restore(path, r);
  }

  // The folder must be declared before the path: members are initialised in declaration order, and
  // the path is made from the folder.
  test::TempFolder folder;
  std::string path = folder.file("CEVENT01.CDB");
};

TEST_F(ArchiveRecoveryTest, HistoryListsExactlyTheVersionsTheWalkSeesInFileOrder) {
  three_with_history();
  ArchiveInspection in;
  ASSERT_EQ(archive_inspect(path.c_str(), in), kArchiveOk);
  AccountName three, two, nine, address_three;
  ASSERT_TRUE(parse_account_name("C00003", three));
  ASSERT_TRUE(parse_account_name("C00002KA.MNU", two));
  ASSERT_TRUE(parse_account_name("C00009", nine));
  ASSERT_TRUE(parse_account_name("G00003", address_three));
  // 'Z' marks a deleted member and is no kind to ask for; a deleted version is looked up by its
  // original letter. The next line shows that four digits are refused too.
  EXPECT_FALSE(parse_account_name("Z00003", nine));
  EXPECT_FALSE(parse_account_name("C0003", nine));

  const ArchiveHistory h3 = archive_history(path, three);
  ASSERT_EQ(h3.status, kArchiveOk);
  ASSERT_EQ(h3.versions.size(), 2u);
  // The deleted first version is member 3 and the live second one member 4, so the history comes
  // oldest first and its offsets must equal those of the plain walk.
  EXPECT_EQ(h3.versions[0].header.offset, in.members[3].offset);
  EXPECT_TRUE(h3.versions[0].header.deleted());
  EXPECT_EQ(h3.versions[0].content, record(3, "three, first"));
  EXPECT_EQ(h3.versions[0].header.schedule.start_day, 34610);
  EXPECT_EQ(h3.versions[1].header.offset, in.members[4].offset);
  EXPECT_FALSE(h3.versions[1].header.deleted());
  EXPECT_EQ(h3.versions[1].content, record(3, "three, second"));

  const ArchiveHistory h2 = archive_history(path, two);
  ASSERT_EQ(h2.versions.size(), 1u);
  EXPECT_TRUE(h2.versions[0].header.deleted());
  EXPECT_EQ(archive_history(path, nine).status, kArchiveNotFound);
  EXPECT_EQ(archive_history(path, address_three).status, kArchiveNotFound);  // events only here
}

TEST_F(ArchiveRecoveryTest, RestoreMakesTheNewestDeletedVersionLiveAgainInTheAddsOrder) {
  three_with_history();
  // C00002 has no live member, so the default mode is allowed and nothing has to be marked
  // deleted, hence replaced stays false.
  const ArchiveRestore r = restore("C00002");
  ASSERT_EQ(r.status, kArchiveOk) << r.reason;
  EXPECT_FALSE(r.replaced);
  EXPECT_EQ(content_of("C00002"), record(2, "two"));
  EXPECT_EQ(r.restored.schedule.start_day, 34600);
  EXPECT_EQ(names().back(), "C00002");  // appended as a new member
  ArchiveInspection in;
  EXPECT_EQ(archive_check(path.c_str(), in), kArchiveOk);
  // The listing shows it again with its schedule.
  Schedule current;
  ASSERT_EQ(archive_list(path, 0, g_client_array, current).status, kArchiveOk);
  // The array counts from 1 and leaves out the template. The live events in file order are C00001,
  // C00003 and the appended C00002, which puts account 2 in entry 3.
  ASSERT_EQ(g_client_array.count, 3u);
  EXPECT_EQ(g_client_array.accounts[3], 2u);
  EXPECT_EQ(g_client_array.entries[3].start_day, 34600);
}

TEST_F(ArchiveRecoveryTest, ReplaceTwiceGivesBackTheVersionBefore) {
  three_with_history();
  // The first replace brings back the first text and marks the second deleted. The second text is
  // then the newest deleted version, so the same call again swaps them back.
  ArchiveRestore r = restore("C00003", RestoreMode::kReplace);
  ASSERT_EQ(r.status, kArchiveOk) << r.reason;
  EXPECT_TRUE(r.replaced);
  EXPECT_EQ(content_of("C00003"), record(3, "three, first"));
  r = restore("C00003", RestoreMode::kReplace);
  ASSERT_EQ(r.status, kArchiveOk) << r.reason;
  EXPECT_EQ(content_of("C00003"), record(3, "three, second"));
  AccountName three;
  parse_account_name("C00003", three);
  size_t live = 0;
  // Each replace adds a version to the history, so the live ones are counted: two live members
  // under one name would break every lookup by name.
  for (const MemberVersion& v : archive_history(path, three).versions) live += v.header.deleted() ? 0 : 1;
  EXPECT_EQ(live, 1u);
}

TEST_F(ArchiveRecoveryTest, EveryRefusalSaysWhyAndLeavesTheFileAsItWas) {
  three_with_history();
  ArchiveInspection in;
  ASSERT_EQ(archive_inspect(path.c_str(), in), kArchiveOk);
  // The bytes are taken once and compared after every case, so a refusal that wrote anything would
  // also show in the cases after it.
  const Bytes before = test::read_file(path);
  struct Case {
    const char* what;
    std::string account;
    RestoreMode mode;
    int64_t offset;
    int status;
    std::string reason;
  };
  // Members 1, 3 and 4 are C00001, the deleted C00003 and the live C00003. Adding 7 to an offset
  // lands inside a header, which shows that an offset must be the start of a member and not just
  // lie within one.
  const Case cases[] = {
      {"onto a live member without --replace", "C00003", RestoreMode::kOnlyIfNoLive, -1, kArchiveRefused,
       "a live C00003 exists: --replace marks it deleted, --new adds the old version under a new number"},
      {"an offset of another account", "C00003", RestoreMode::kReplace, int64_t(in.members[1].offset),
       kArchiveRefused, "offset " + std::to_string(in.members[1].offset) + " is not a member of C00003"},
      {"an offset inside a member", "C00003", RestoreMode::kReplace, int64_t(in.members[3].offset + 7),
       kArchiveRefused, "offset " + std::to_string(in.members[3].offset + 7) + " is not a member of C00003"},
      {"the live version at its offset", "C00003", RestoreMode::kReplace, int64_t(in.members[4].offset),
       kArchiveRefused, "the member at offset " + std::to_string(in.members[4].offset) + " is the live version already"},
      {"no deleted version", "C00001", RestoreMode::kReplace, -1, kArchiveRefused, "no deleted version of C00001"},
      {"an account that never existed", "C00009", RestoreMode::kOnlyIfNoLive, -1, kArchiveNotFound,
       "account C00009 never existed in this file"},
  };
  for (const Case& c : cases) {
    const ArchiveRestore r = restore(c.account, c.mode, c.offset);
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.reason, c.reason) << c.what;
    EXPECT_EQ(test::read_file(path), before) << c.what;
  }
  // No .BAK or temporary file may appear either: a refusal comes before any side file is made.
  EXPECT_EQ(folder.names(), std::vector<std::string>{"CEVENT01.CDB"});
}

TEST_F(ArchiveRecoveryTest, NewPutsTheOldVersionUnderTheNextFreeNumber) {
  three_with_history();
  // The number follows the largest live one, so the deleted account 2 is not used again. The
  // digits inside the body are rewritten to 00004 as well, while the live C00003 stays untouched.
  const ArchiveRestore r = restore("C00003", RestoreMode::kNewNumber);
  ASSERT_EQ(r.status, kArchiveOk) << r.reason;
  EXPECT_EQ(std::string(r.restored.name, 6), "C00004");  // the largest live number is 3
  EXPECT_EQ(content_of("C00004"), record(4, "three, first"));
  EXPECT_EQ(content_of("C00003"), record(3, "three, second"));
}

TEST_F(ArchiveRecoveryTest, ARestoreIntoAFullClientArrayIsRefused) {
  // 5000 live events and one deleted version, laid out by hand.
  const Bytes body = compress_body(record(0, "x").data(), 1848).body;
  Bytes file;
  // The members share one compressed body, since only their names and number matter here. Writing
  // them raw avoids 5000 separate adds.
  for (uint32_t k = 1; k <= 5000; ++k) test::append(file, test::raw_member(name6('C', k).c_str(), {}, body, 1848));
  test::append(file, test::raw_member("Z05001", {}, body, 1848));
  test::write_file(path, file);
  // Nothing live bears this number, so the name is free; the refusal comes from the count, as the
  // restored member would be the 5001st live one.
  ArchiveRestore r = restore("C05001");
  EXPECT_EQ(r.status, kArchiveRefused);
  EXPECT_EQ(r.reason, "the Client array is full (5000 live members)");
  // The offset is that of the last member: the file size less its body and its 50-byte header. A
  // new number does not get round the limit either.
  r = restore("C05001", RestoreMode::kNewNumber, int64_t(file.size() - body.size() - 50));
  EXPECT_EQ(r.status, kArchiveRefused);
  EXPECT_EQ(test::read_file(path), file);
}

// --- salvage and compact

TEST_F(ArchiveRecoveryTest, SalvageKeepsEveryIntactMemberAroundDamageAndKeepsTheOldFile) {
  add("A00000", Bytes(1848, ' '));
  // With the template first, account k is the member at index k, so at[2] below is C00002 and
  // at[4] is C00004.
  for (uint32_t k = 1; k <= 6; ++k) add(name6('C', k), record(k, "event " + std::to_string(k)), uint16_t(34600 + k));
  remove("C00005");
  Bytes file = test::read_file(path);
  // The offsets are taken while the file is still intact, because a walk steps from one header to
  // the next by the stored sizes, and one of those is about to be damaged.
  const std::vector<uint64_t> at = test::member_offsets(file);
  // Its size is later the offset at which the torn tail begins.
  const Bytes sound = file;
  test::damage_size(file, at[2]);                          // C00002's header
  // The body starts 50 bytes after its header. Twelve bytes in it are changed while the header
  // stays good, so the walk still gets past this member and only its decoding fails.
  for (size_t i = 8; i < 20; ++i) file[at[4] + 50 + i] ^= 0x5A;  // C00004's body
  // The whole member would be 90 bytes, a 50-byte header and 40 of body. Cutting it at 70 leaves a
  // complete header that promises more body than the file holds.
  const Bytes torn = test::raw_member("C00007", {}, Bytes(40, 1), 1848);
  test::append(file, Bytes(torn.begin(), torn.begin() + 70));  // a torn last write
  test::write_file(path, file);

  // True asks for a salvage, which keeps deleted versions; false, used further down, asks for a
  // compaction, which drops them.
  const ArchiveRebuild r = archive_rebuild(path, true);
  ASSERT_EQ(r.status, kArchiveOk) << r.reason;
  EXPECT_EQ(r.backup_name, path + ".BAK");
  // The backup must match the damaged file byte for byte, so that what was left out can still be
  // looked for there.
  EXPECT_EQ(test::read_file(path + ".BAK"), file);
  // C00002's size was all that was wrong: mended. C00004 and the tail are left out.
  ASSERT_EQ(r.mended.size(), 1u);
  // The right size follows from the neighbour: the distance to the next header, less the 50 bytes
  // of its own.
  EXPECT_EQ(r.mended[0], "offset " + std::to_string(at[2]) + ": C00002 kept, its compressed size mended from 4294967295 to " +
                             std::to_string(at[3] - at[2] - 50));
  ASSERT_EQ(r.left_out.size(), 2u);
  EXPECT_EQ(r.left_out[0].offset, at[4]);
  EXPECT_EQ(r.left_out[0].why, "member C00004 does not decode");
  EXPECT_EQ(r.left_out[1].offset, sound.size());
  EXPECT_EQ(r.left_out[1].length, 70u);
  EXPECT_EQ(names(), (std::vector<std::string>{"A00000", "C00001", "C00002", "C00003", "Z00005", "C00006"}));
  // The count includes the deleted Z00005, which is counted again on its own in kept_deleted.
  EXPECT_EQ(r.kept, 6u);
  EXPECT_EQ(r.kept_deleted, 1u);
  EXPECT_EQ(r.size_after, test::read_file(path).size());
  for (uint32_t k : {1u, 2u, 3u, 6u}) EXPECT_EQ(content_of(name6('C', k)), record(k, "event " + std::to_string(k)));
  ArchiveInspection in;
  EXPECT_EQ(archive_check(path.c_str(), in), kArchiveOk);

  // A second salvage never replaces the first .BAK.
  const ArchiveRebuild again = archive_rebuild(path, true);
  // The file is sound by now, so nothing is left out, yet a backup is still made, under the next
  // free name.
  ASSERT_EQ(again.status, kArchiveOk);
  EXPECT_EQ(again.backup_name, path + ".BAK.1");
  EXPECT_TRUE(again.left_out.empty());
  EXPECT_EQ(test::read_file(path + ".BAK"), file);
}

TEST_F(ArchiveRecoveryTest, CompactKeepsTheLiveMembersInOrderWithTheTemplateFirst) {
  add("C00001", record(1, "one"));
  add("A00000", Bytes(1848, ' '));  // a template that is not first
  add("C00002", record(2, "two"));
  add("C00001", record(1, "one again"));
  add("C00009", record(9, "nine"));
  remove("C00009");  // the highest number deleted: the next number stays 3
  Schedule current;
  // The next number comes from the live members: the largest is 2, since 9 is deleted. Compaction
  // must not change this, so it is checked again afterwards.
  ASSERT_EQ(archive_list(path, 0, g_client_array, current).next_account, 3u);
  const ArchiveRebuild r = archive_rebuild(path, false);
  ASSERT_EQ(r.status, kArchiveOk) << r.reason;
  // C00001 comes after C00002 because its live version was the later add. Only the template moves,
  // to the front.
  EXPECT_EQ(names(), (std::vector<std::string>{"A00000", "C00002", "C00001"}));
  // The two are the replaced first version of C00001 and the deleted C00009.
  EXPECT_EQ(r.dropped_deleted, 2u);
  EXPECT_LT(r.size_after, r.size_before);
  EXPECT_EQ(archive_list(path, 0, g_client_array, current).next_account, 3u);
  EXPECT_EQ(content_of("C00001"), record(1, "one again"));

  const ArchiveRebuild history = archive_rebuild(path + "", true);
  EXPECT_EQ(history.dropped_deleted, 0u);
}

TEST_F(ArchiveRecoveryTest, ARebuildRefusesWhileTheLockIsBusy) {
  three_with_history();
  File other;
  ASSERT_EQ(file_open(path.c_str(), other), kFileOk);
  // This is a shared lock, yet it is enough to hold the rebuild off, because replacing the file
  // needs the lock exclusively. The rebuild gives up after the 200 ms set in SetUp.
  ASSERT_EQ(file_lock(other, false, 0), kFileOk);  // a KELMOR reading
  const Bytes before = test::read_file(path);
  const ArchiveRebuild r = archive_rebuild(path, false);
  EXPECT_EQ(r.status, kArchiveLocked);
  EXPECT_EQ(test::read_file(path), before);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"CEVENT01.CDB"});
  file_close(other);
}

// Every write, flush, link and rename of a compaction failing in turn: the archive's
// name is on the old bytes or on the new ones, never on anything else, and no
// temporary file stays.
TEST_F(ArchiveRecoveryTest, AFaultAtAnyStepOfACompactionLeavesTheOldFileOrTheNewOne) {
  add("A00000", Bytes(1848, ' '));
  // The seed is fixed so that each run builds the same bytes, and fault number n hits the same
  // step every time.
  std::mt19937 random(7);
  for (uint32_t k = 1; k <= 300; ++k) {
    Bytes b = record(k, "event " + std::to_string(k));
    // Random letters compress badly: 600 of them need about 350 bytes. Blanks alone would shrink
    // the file so far that a single write could hold it.
    for (size_t i = 300; i < 900; ++i) b[i] = static_cast<uint8_t>('a' + random() % 26);  // bodies of ~400 bytes
    add(name6('C', k), b, uint16_t(34000 + k));
  }
  // Every third event goes, 100 of the 300, so that the compacted file differs clearly from the
  // old one.
  for (uint32_t k = 1; k <= 300; k += 3) remove(name6('C', k));
  const Bytes before = test::read_file(path);
  const std::string copy = folder.file("original");
  test::write_file(copy, before);
  reset_file_faults();
  ASSERT_EQ(archive_rebuild(path, false).status, kArchiveOk);
  const Bytes after = test::read_file(path);
  // A run without faults counts how many operations of each sort a compaction makes. The counts
  // are copied because the resets below clear them, and they set how far n runs.
  const FileFaults clean = g_file_faults;
  ASSERT_GE(clean.writes, 2);  // the new file takes more than one piece
  ASSERT_NE(after, before);

  struct Fault {
    const char* what;
    int count;
    // A pointer to member lets one loop arm any of the fault fields.
    int FileFaults::*at;
  };
  const Fault faults[] = {{"short write", clean.writes, &FileFaults::short_write_at},
                          {"full disk", clean.writes, &FileFaults::no_space_at},
                          {"flush", clean.syncs, &FileFaults::sync_error_at},
                          {"link", clean.links, &FileFaults::link_error_at},
                          {"rename", clean.renames, &FileFaults::rename_error_at},
                          {"read", clean.reads, &FileFaults::read_error_at}};
  for (const Fault& f : faults) {
    // With a count of zero the inner loop would not run, and the test would pass without trying
    // that fault.
    ASSERT_GT(f.count, 0) << f.what;
    // Every write, flush, link and rename; every seventh read (each read is one member).
    const int step = f.at == &FileFaults::read_error_at ? 7 : 1;
    for (int n = 1; n <= f.count; n += step) {
      SCOPED_TRACE(std::string(f.what) + " " + std::to_string(n));
      // Backups from the round before are removed, so each round starts from the same folder and
      // makes the same calls as the counted run.
      for (const std::string& name : folder.names())
        if (name != "original") file_remove(folder.file(name).c_str());
      test::write_file(path, before);
      // The counters must start from zero here, after the test's own write, so that n counts the
      // operations of the rebuild.
      reset_file_faults();
      g_file_faults.*f.at = n;
      const ArchiveRebuild r = archive_rebuild(path, false);
      // The fault is disarmed before the result is read back, or it could strike the test's own
      // reading.
      reset_file_faults();
      const Bytes now = test::read_file(path);
      EXPECT_TRUE(now == before || now == after);
      // A failure status together with the new bytes is allowed, since a step after the rename can
      // still fail. The reverse is not: success may never be reported while the old file is in
      // place.
      if (r.status != kArchiveOk) {
        EXPECT_FALSE(r.reason.empty());
      }
      if (now == before) {
        EXPECT_NE(r.status, kArchiveOk);
      }
      // The check is on the start of the name, so numbered backups such as .BAK.1 pass, while a
      // leftover temporary file does not.
      for (const std::string& name : folder.names())
        EXPECT_TRUE(name == "CEVENT01.CDB" || name == "original" || name.rfind("CEVENT01.CDB.BAK", 0) == 0) << name;
    }
  }
}

TEST_F(ArchiveRecoveryTest, AKillAtAnyMomentOfACompactionLeavesTheOldFileOrTheNewOne) {
  add("A00000", Bytes(1848, ' '));
  // Many members make the compaction last long enough for kills to land in the middle of it.
  for (uint32_t k = 1; k <= 1200; ++k) add(name6('C', k), record(k, "event " + std::to_string(k)), uint16_t(34000 + k));
  for (uint32_t k = 1; k <= 1200; k += 2) remove(name6('C', k));
  const Bytes before = test::read_file(path);
  timespec start{}, end{};
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  ASSERT_EQ(archive_rebuild(path, false).status, kArchiveOk);
  ::clock_gettime(CLOCK_MONOTONIC, &end);
  // The length of one undisturbed compaction, in microseconds, scales the random delays to the
  // speed of the machine.
  const long took_us = (end.tv_sec - start.tv_sec) * 1000000L + (end.tv_nsec - start.tv_nsec) / 1000;
  const Bytes after = test::read_file(path);
  std::mt19937 random(11);
  int old_kept = 0, new_kept = 0;
  for (int round = 0; round < 40; ++round) {
    for (const std::string& name : folder.names()) file_remove(folder.file(name).c_str());
    test::write_file(path, before);
    const pid_t pid = ::fork();
    if (pid == 0) {
      // The child leaves through _exit, so it runs no destructors and does not remove the
      // temporary folder the parent is still using.
      archive_rebuild(path, false);
      ::_exit(0);
    }
    // Anywhere from before the start to after the end of a whole compaction.
    const long us = static_cast<long>(random() % static_cast<unsigned long>(took_us * 3 / 2 + 1));
    // The nanoseconds must stay below one second, so the delay is split: 1250000 microseconds
    // become 1 second and 250000000 nanoseconds.
    timespec pause{us / 1000000L, (us % 1000000L) * 1000L};
    ::nanosleep(&pause, nullptr);
    ::kill(pid, SIGKILL);
    // Waiting makes sure the child is gone before the file is read. Its status is not checked, as
    // both a kill and a normal end are expected.
    int status = 0;
    ::waitpid(pid, &status, 0);
    const Bytes now = test::read_file(path);
    ASSERT_TRUE(now == before || now == after) << "round " << round;
    (now == before ? old_kept : new_kept) += 1;
  }
  // Shown, not asserted: which one depends on timing.
  std::printf("kills leaving the old file: %d, the new one: %d\n", old_kept, new_kept);
}

// A KELMOR that listed the file before a compaction holds stale offsets: its reads walk
// again, its delete and add go by name into the new file, and the old one stays as it
// was in FILE.BAK.
TEST_F(ArchiveRecoveryTest, OffsetsHeldFromBeforeACompactionAreNeverWrittenOn) {
  three_with_history();
  Schedule current;
  ASSERT_EQ(archive_list(path, 0, g_client_array, current).status, kArchiveOk);
  // A copy stands in for what another running program would remember; its offsets belong to the
  // file before the compaction.
  const ClientArray held = g_client_array;
  ASSERT_EQ(archive_rebuild(path, false).status, kArchiveOk);
  const Bytes old_file = test::read_file(path + ".BAK");
  for (uint32_t k = 1; k <= held.count; ++k) {
    Bytes out(1848);
    const std::string name = name6('C', held.accounts[k]);
    // The held offset goes in as the place to look first. The member has moved, so the engine must
    // notice the mismatch and find it by name.
    const ArchiveExtract x = archive_extract(path, name, held.entries[k].offset, out, 1848, current);
    ASSERT_EQ(x.status, kArchiveOk) << name;
    EXPECT_EQ(out, content_of(name));
  }
  remove("C00003");
  add("C00001", record(1, "changed after the compaction"));
  // After the compaction the file holds A00000, C00001 and C00003. The delete marks C00003 where
  // it stands, and the add marks the old C00001 and appends the new one.
  EXPECT_EQ(names(), (std::vector<std::string>{"A00000", "Z00001", "Z00003", "C00001"}));
  EXPECT_EQ(test::read_file(path + ".BAK"), old_file);
}

// An add that waits on the lock while the file is replaced under it (as a rebuild does)
// goes into the new file, not into the one now called FILE.BAK.
TEST_F(ArchiveRecoveryTest, AnAddWaitingOnTheLockDuringAReplacementGoesIntoTheNewFile) {
  three_with_history();
  File holder;
  ASSERT_EQ(file_open_read(path.c_str(), holder), kFileOk);
  // The exclusive lock keeps the child's add waiting until the file has been swapped.
  ASSERT_EQ(file_lock(holder, true, 0), kFileOk);
  // Set before the fork so that the child inherits it. It must outlast the parent's pause and the
  // swap, or the add would give up with a locked status.
  g_archive_lock_wait_ms = 10000;
  const pid_t pid = ::fork();
  if (pid == 0) {
    file_close(holder);  // the parent's lock, not a copy of it in this process
    Schedule s;
    s.frequency = 1;
    const Bytes body = record(7, "added while waiting");
    // The status is carried out in the exit code, with 10 added so that an engine failure can be
    // told from other exits.
    const int status = archive_add(path, "C00007", body, s).status;
    ::_exit(status == kArchiveOk ? 0 : 10 + status);
  }
  // This gives the child time to open the old file and start waiting. Should it be slower, it
  // opens the new file directly and the results below still hold.
  timespec pause{0, 200 * 1000000L};
  ::nanosleep(&pause, nullptr);
  // The replacement: the old file kept aside, a new one (here: its first member only).
  const Bytes old_file = test::read_file(path);
  const std::vector<uint64_t> at = test::member_offsets(old_file);
  // The new file ends where the second member began, so it holds A00000 alone. That makes it easy
  // to tell from the old one.
  const Bytes fresh(old_file.begin(), old_file.begin() + static_cast<long>(at[1]));
  test::write_file(folder.file("new"), fresh);
  // The old file gets its second name before the rename takes the first one away; in the other
  // order its bytes would have no name left to be kept under.
  ASSERT_EQ(file_keep_copy(path.c_str(), (path + ".BAK").c_str()), kFileOk);
  ASSERT_EQ(file_rename(folder.file("new").c_str(), path.c_str()), kFileOk);
  // The lock is released only after the swap. The child then gets the lock on a file that is now
  // FILE.BAK, and must see that the path leads elsewhere and open it again.
  file_close(holder);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(test::read_file(path + ".BAK"), old_file);
  // C00001 and C00003 are missing because the new file never had them, which proves that the add
  // went into the new file and not into the backup.
  EXPECT_EQ(names(), (std::vector<std::string>{"A00000", "C00007"}));
}

}  // namespace
}  // namespace kelmor
