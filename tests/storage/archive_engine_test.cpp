// The archive engine on small fixture files: A, X, D and L, the stale hint, damaged
// tails and bodies, older members, and failures injected at every read and write.
#include "storage/archive_engine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "platform/exit.h"
#include "platform/file_durability.h"
#include "platform/headless_console.h"
#include "platform/stops.h"
#include "storage/client_array.h"
#include "storage/storage_state.h"
#include "tests/storage/archive_fixture.h"

namespace kelmor {
namespace {

using test::Bytes;

// An event-like record: a few lines of text, the rest blanks.
Bytes event_body(int id, int version, size_t size = 1848) {
  Bytes b(size, ' ');
  std::string text = "Event " + std::to_string(id) + " version " + std::to_string(version) +
                     " - dentist at 10:30, bring the forms";
  for (size_t i = 0; i < text.size() && 194 + i < size; ++i) b[194 + i] = static_cast<uint8_t>(text[i]);
  if (size > 2) b[1] = '1';
  return b;
}

std::string name12(char kind, int account) {
  char buf[13];
  std::snprintf(buf, sizeof buf, "%c%05dKA.MNU", kind, account);
  return buf;
}

struct MemberView {
  std::string name;
  bool deleted;
  friend bool operator==(const MemberView&, const MemberView&) = default;
};

class ArchiveEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_storage_state();
    g_archive_lock_wait_ms = 200;
    g_notices.clear();
    set_console(&screen);
  }
  void TearDown() override {
    reset_file_faults();
    TempCleanup();
    clear_exit_handlers();
    set_console(nullptr);
  }

  std::vector<std::string> g_notices;  // what the adds had to say
  std::string extract_notice;         // what the last extract had to say

  int add(const std::string& name, const Bytes& content, uint16_t start = 34591, uint16_t frequency = 1) {
    g_schedule.start_day = start;
    g_schedule.frequency = frequency;
    g_schedule.start_weekday = static_cast<uint8_t>(start % 7);
    g_schedule.end_day = start;
    ArchiveRequest r;
    r.command = "a";  // either case
    r.archive_name = path;
    r.member_names = {name};
    r.buffer = const_cast<uint8_t*>(content.data());
    r.body_size = static_cast<uint32_t>(content.size());
    const int status = archive_run(r);
    if (!r.notice.empty()) g_notices.push_back(r.notice);
    return status;
  }

  int extract(const std::string& name, Bytes& out, uint32_t hint = 0, uint32_t body_size = 1848,
              uint32_t capacity = 1848) {
    out.assign(capacity, 0xEE);
    ArchiveRequest r;
    r.extract_hint = hint;
    r.command = "X";
    r.archive_name = path;
    r.member_names = {name};
    r.buffer = out.data();
    r.body_size = body_size;
    r.capacity = capacity;
    int status = archive_run(r);
    advanced = static_cast<size_t>(r.buffer - out.data());  // by every byte written
    extract_notice = r.notice;
    return status;
  }

  int remove(const std::string& name) {
    ArchiveRequest r;
    r.command = "D";
    r.archive_name = path;
    r.member_names = {name};
    return archive_run(r);
  }

  int list(uint16_t mode = 0, std::vector<std::string> names = {}) {
    ArchiveRequest r;
    r.command = "L";
    r.archive_name = path;
    r.member_names = std::move(names);
    r.listing_mode = mode;
    return archive_run(r);
  }

  std::vector<MemberView> members() {
    ArchiveInspection in;
    EXPECT_EQ(archive_inspect(path.c_str(), in), kArchiveOk);
    std::vector<MemberView> out;
    for (const ArchiveHeader& h : in.members) out.push_back({std::string(h.name, 6), h.deleted()});
    return out;
  }

  // Runs `body`, which must stop, and returns the exit code after the exit handlers ran.
  int stop_code(const std::function<void()>& body) {
    try {
      body();
    } catch (const ExitRequest& e) {
      run_exit_handlers();
      return e.code;
    }
    return -1;
  }

  size_t advanced = 0;
  HeadlessConsole screen;
  test::TempFolder folder;
  std::string path = folder.file("CEVENT01.CDB");
};

TEST_F(ArchiveEngineTest, AddCreatesAPrivateArchiveAndExtractGivesTheContentBack) {
  Bytes content = event_body(1, 1);
  ASSERT_EQ(add(name12('C', 1), content), kArchiveOk);
  EXPECT_EQ(test::file_mode(path), 0600u);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"CEVENT01.CDB"});  // no temporary left
  EXPECT_EQ(g_storage.relist_flag, 1);
  EXPECT_EQ(g_storage.engine_busy, 0);
  Bytes out;
  g_schedule = Schedule{};
  ASSERT_EQ(extract(name12('C', 1), out), kArchiveOk);
  EXPECT_EQ(out, content);
  EXPECT_EQ(advanced, 1848u);
  EXPECT_EQ(g_schedule.start_day, 34591);  // extract fills the CurrentSchedule
}

TEST_F(ArchiveEngineTest, ReplaceMarksTheOldMemberAndMovesTheEntryToTheEnd) {
  ASSERT_EQ(add(name12('A', 0) /* template */, event_body(0, 0)), kArchiveOk);
  ASSERT_EQ(add(name12('C', 1), event_body(1, 1), 100), kArchiveOk);
  ASSERT_EQ(add(name12('C', 2), event_body(2, 1), 200), kArchiveOk);
  ASSERT_EQ(add(name12('C', 1), event_body(1, 2), 300), kArchiveOk);
  EXPECT_EQ(members(), (std::vector<MemberView>{
                           {"A00000", false}, {"Z00001", true}, {"C00002", false}, {"C00001", false}}));
  ASSERT_EQ(list(), kArchiveOk);
  ASSERT_EQ(g_client_array.count, 2u);
  EXPECT_EQ(g_client_array.accounts[1], 2u);
  EXPECT_EQ(g_client_array.accounts[2], 1u);  // kept its number, now last
  EXPECT_EQ(g_client_array.entries[2].start_day, 300);
  EXPECT_EQ(next_account_number(g_client_array), 3u);
  Bytes out;
  ASSERT_EQ(extract(name12('C', 1), out, g_client_array.entries[2].offset), kArchiveOk);
  EXPECT_EQ(out, event_body(1, 2));
}

TEST_F(ArchiveEngineTest, ListOfAnArchiveWithOnlyTheTemplateGivesNoEventsAndNumberOne) {
  ASSERT_EQ(add(name12('A', 0), event_body(0, 0)), kArchiveOk);
  g_client_array.count = 0;
  ASSERT_EQ(list(), kArchiveOk);
  EXPECT_EQ(g_client_array.count, 0u);
  EXPECT_EQ(next_account_number(g_client_array), 1u);
}

TEST_F(ArchiveEngineTest, ListWithNoMatchLeavesTheCountAsTheCallerSetIt) {
  ASSERT_EQ(add(name12('C', 1), event_body(1, 1)), kArchiveOk);
  g_client_array.count = 7;
  ASSERT_EQ(list(0, {"G*"}), kArchiveOk);
  EXPECT_EQ(g_client_array.count, 7u);
  ASSERT_EQ(list(0, {"      "}), kArchiveOk);  // a blank name lists everything
  EXPECT_EQ(g_client_array.count, 1u);
}

TEST_F(ArchiveEngineTest, AddressesAndEventsStayApartInListing) {
  g_schedule.intervals[0] = 9;
  ASSERT_EQ(add(name12('G', 4), event_body(4, 1, 620), 0, kAddressFrequency), kArchiveOk);
  ASSERT_EQ(add(name12('C', 5), event_body(5, 1), 5, 1), kArchiveOk);
  ASSERT_EQ(list(kAddressListing), kArchiveOk);
  ASSERT_EQ(g_client_array.count, 1u);
  EXPECT_EQ(g_client_array.accounts[1], 4u);
  ASSERT_EQ(list(0), kArchiveOk);
  ASSERT_EQ(g_client_array.count, 1u);
  EXPECT_EQ(g_client_array.accounts[1], 5u);
  ArchiveInspection in;
  ASSERT_EQ(archive_inspect(path.c_str(), in), kArchiveOk);
  EXPECT_EQ(in.members[0].schedule.intervals[0], 0);  // addresses carry no intervals
}

TEST_F(ArchiveEngineTest, ExtractOrDeleteOfAMissingMemberSaysNotFoundAndChangesNothing) {
  ASSERT_EQ(add(name12('C', 1), event_body(1, 1)), kArchiveOk);
  ASSERT_EQ(remove(name12('C', 1)), kArchiveOk);
  const Bytes before = test::read_file(path);
  Bytes out;
  EXPECT_EQ(extract(name12('C', 9), out), kArchiveNotFound);
  EXPECT_EQ(out, Bytes(1848, 0xEE));  // untouched
  EXPECT_EQ(extract(name12('C', 1), out), kArchiveNotFound);  // deleted before
  EXPECT_EQ(remove(name12('C', 1)), kArchiveNotFound);
  EXPECT_EQ(remove(name12('C', 9)), kArchiveNotFound);
  EXPECT_EQ(test::read_file(path), before);
}

TEST_F(ArchiveEngineTest, DeleteMarksInPlaceAndKeepsTheLength) {
  ASSERT_EQ(add(name12('C', 1), event_body(1, 1)), kArchiveOk);
  ASSERT_EQ(add(name12('C', 2), event_body(2, 1)), kArchiveOk);
  Bytes before = test::read_file(path);
  ASSERT_EQ(remove(name12('C', 1)), kArchiveOk);
  Bytes after = test::read_file(path);
  ASSERT_EQ(after.size(), before.size());
  before[20] = 'Z';
  EXPECT_EQ(after, before);
}

TEST_F(ArchiveEngineTest, TwoLiveMembersOfOneNameAreBothMarkedAndTheNewerOneIsRead) {
  ASSERT_EQ(add(name12('C', 1), event_body(1, 1)), kArchiveOk);
  Bytes first = test::read_file(path);
  ASSERT_EQ(add(name12('C', 2), event_body(2, 1)), kArchiveOk);
  ASSERT_EQ(add(name12('C', 1), event_body(1, 2)), kArchiveOk);
  // What a crash between an append and its mark leaves: two live C00001.
  Bytes file = test::read_file(path);
  std::memcpy(file.data(), first.data(), first.size());
  test::write_file(path, file);
  ASSERT_EQ(members()[0], (MemberView{"C00001", false}));
  ASSERT_EQ(members()[2], (MemberView{"C00001", false}));
  Bytes out;
  ASSERT_EQ(extract(name12('C', 1), out), kArchiveOk);
  EXPECT_EQ(out, event_body(1, 2));
  ArchiveInspection in;
  EXPECT_EQ(archive_check(path.c_str(), in), kArchiveDamaged);  // the duplicate is reported

  Bytes with_two = test::read_file(path);
  ASSERT_EQ(add(name12('C', 1), event_body(1, 3)), kArchiveOk);
  EXPECT_EQ(members(), (std::vector<MemberView>{
                           {"Z00001", true}, {"C00002", false}, {"Z00001", true}, {"C00001", false}}));
  EXPECT_EQ(archive_check(path.c_str(), in), kArchiveOk);

  test::write_file(path, with_two);
  ASSERT_EQ(remove(name12('C', 1)), kArchiveOk);
  EXPECT_EQ(members(), (std::vector<MemberView>{{"Z00001", true}, {"C00002", false}, {"Z00001", true}}));
}

TEST_F(ArchiveEngineTest, AnAddHealsDuplicatesOfOtherNamesKeepingTheNewest) {
  ASSERT_EQ(add(name12('C', 2), event_body(2, 1)), kArchiveOk);
  Bytes old_copy = test::read_file(path);
  ASSERT_EQ(add(name12('C', 2), event_body(2, 2)), kArchiveOk);
  Bytes file = test::read_file(path);
  std::memcpy(file.data(), old_copy.data(), old_copy.size());  // the old copy live again
  test::write_file(path, file);
  ASSERT_EQ(add(name12('C', 3), event_body(3, 1)), kArchiveOk);
  EXPECT_EQ(members(), (std::vector<MemberView>{{"Z00002", true}, {"C00002", false}, {"C00003", false}}));
  Bytes out;
  ASSERT_EQ(extract(name12('C', 2), out), kArchiveOk);
  EXPECT_EQ(out, event_body(2, 2));
}

TEST_F(ArchiveEngineTest, AStaleHintFallsBackToTheWalk) {
  ASSERT_EQ(add(name12('C', 1), event_body(1, 1)), kArchiveOk);
  ASSERT_EQ(add(name12('C', 2), event_body(2, 1)), kArchiveOk);
  ASSERT_EQ(add(name12('C', 1), event_body(1, 2)), kArchiveOk);
  ArchiveInspection in;
  ASSERT_EQ(archive_inspect(path.c_str(), in), kArchiveOk);
  const uint64_t size = test::read_file(path).size();
  const struct {
    uint64_t hint;
    const char* why;
  } cases[] = {
      {in.members[0].offset, "header 0 is the deleted old member, hint 0 means none"},
      {in.members[1].offset, "another member's header"},
      {in.members[1].offset + 7, "the middle of a member"},
      {size, "the end of the file"},
      {size + 1000, "past the end"},
      {in.members[2].offset, "the right header"},
  };
  for (const auto& c : cases) {
    Bytes out;
    ASSERT_EQ(extract(name12('C', 1), out, static_cast<uint32_t>(c.hint)), kArchiveOk) << c.why;
    EXPECT_EQ(out, event_body(1, 2)) << c.why;
  }
  // A hint at a deleted member of the requested name: the walk finds the live one.
  test::Bytes file = test::read_file(path);
  Bytes out;
  ASSERT_EQ(extract(name12('C', 1), out, 0), kArchiveOk);
}

TEST_F(ArchiveEngineTest, ExtractRefusesAMemberOfTheWrongSizeWithoutWritingPastTheBuffer) {
  ASSERT_EQ(add(name12('C', 1), event_body(1, 1, 2000)), kArchiveOk);
  Bytes out;
  EXPECT_EQ(extract(name12('C', 1), out, 0, 1848, 1848), kArchiveDamaged);
  EXPECT_EQ(out, Bytes(1848, 0xEE));
  EXPECT_EQ(extract(name12('C', 1), out, 0, 0, 1999), kArchiveDamaged);  // any size, no room
  EXPECT_EQ(advanced, 0u);
  EXPECT_EQ(extract(name12('C', 1), out, 0, 0, 2000), kArchiveOk);
  EXPECT_EQ(out, event_body(1, 1, 2000));
  EXPECT_EQ(advanced, 2000u);
}

TEST_F(ArchiveEngineTest, ABodyThatDoesNotDecodeIsDamagedAndNamedOnRow24) {
  ASSERT_EQ(add(name12('C', 1), event_body(1, 1)), kArchiveOk);
  // A member whose body is all one-bits: its first block asks for 31 T lengths.
  test::Bytes file = test::read_file(path);
  test::append(file, test::raw_member("C00007", {}, Bytes(40, 0xFF), 1848));
  test::write_file(path, file);
  std::strcpy(g_member_name, "C00001KA.MNU");  // what the caller last read is not the point
  Bytes out;
  EXPECT_EQ(extract(name12('C', 7), out), kArchiveDamaged);
  EXPECT_EQ(out, Bytes(1848, 0xEE));
  EXPECT_EQ(extract_notice, "1701 - Filen=C00007 ");
  // The program goes on: the other event still reads.
  EXPECT_EQ(extract(name12('C', 1), out), kArchiveOk);
  ArchiveInspection in;
  EXPECT_EQ(archive_check(path.c_str(), in), kArchiveDamaged);
  ASSERT_EQ(in.damage.size(), 1u);
  EXPECT_EQ(in.damage[0].offset, in.members[1].offset);
}

TEST_F(ArchiveEngineTest, OlderMembersListExtractAndDelete) {
  // A body from the current encoder under an older 31-byte header.
  ASSERT_EQ(add(name12('C', 1), event_body(1, 1)), kArchiveOk);
  Bytes current = test::read_file(path);
  Bytes body(current.begin() + 50, current.end());
  test::RawSchedule once;
  once.start = 1000;
  once.frequency = 0;
  test::RawSchedule yearly;
  yearly.start = 2000;
  yearly.frequency = 3;
  Bytes file = test::raw_member("C00003", once, body, 1848, true);
  test::append(file, test::raw_member("C00004", yearly, body, 1848, true));
  test::write_file(path, file);
  ASSERT_EQ(list(), kArchiveOk);
  ASSERT_EQ(g_client_array.count, 2u);
  EXPECT_EQ(g_client_array.entries[1].frequency, 1);
  EXPECT_EQ(g_client_array.entries[1].end_day, 1000);
  EXPECT_EQ(g_client_array.entries[2].frequency, 2);
  EXPECT_EQ(g_client_array.entries[2].end_day, kOlderMemberEndDay);
  Bytes out;
  ASSERT_EQ(extract(name12('C', 4), out, g_client_array.entries[2].offset), kArchiveOk);
  EXPECT_EQ(out, event_body(1, 1));
  ASSERT_EQ(remove(name12('C', 3)), kArchiveOk);
  Bytes after = test::read_file(path);
  file[20] = 'Z';
  EXPECT_EQ(after, file);  // only the name's first letter changed
  ASSERT_EQ(add(name12('C', 4), event_body(4, 2)), kArchiveOk);
  EXPECT_EQ(members(), (std::vector<MemberView>{{"Z00003", true}, {"Z00004", true}, {"C00004", false}}));
  ArchiveInspection in;
  ASSERT_EQ(archive_inspect(path.c_str(), in), kArchiveOk);
  EXPECT_FALSE(in.members[2].older);  // new members are always the 50-byte form
}

TEST_F(ArchiveEngineTest, ADamagedTailIsIgnoredByReadsAndMovedAsideByTheNextAdd) {
  ASSERT_EQ(add(name12('C', 1), event_body(1, 1)), kArchiveOk);
  const Bytes whole = test::read_file(path);
  Bytes cut = test::raw_member("C00002", {}, Bytes(80, 0x42), 1848);
  cut.resize(60);  // a member cut short, as a kill during an append leaves it
  Bytes file = whole;
  test::append(file, cut);
  test::write_file(path, file);

  ASSERT_EQ(list(), kArchiveOk);
  EXPECT_EQ(g_client_array.count, 1u);
  Bytes out;
  EXPECT_EQ(extract(name12('C', 2), out), kArchiveNotFound);
  EXPECT_EQ(remove(name12('C', 2)), kArchiveNotFound);  // and the program goes on
  EXPECT_EQ(test::read_file(path), file);

  ASSERT_EQ(add(name12('C', 3), event_body(3, 1)), kArchiveOk);
  EXPECT_EQ(test::read_file(folder.file("CEVENT01.BAD")), cut);
  ASSERT_EQ(g_notices.size(), 1u);
  EXPECT_NE(g_notices[0].find("CEVENT01.BAD"), std::string::npos);
  EXPECT_EQ(members(), (std::vector<MemberView>{{"C00001", false}, {"C00003", false}}));
  ArchiveInspection in;
  EXPECT_EQ(archive_check(path.c_str(), in), kArchiveOk);
  EXPECT_EQ(test::file_mode(folder.file("CEVENT01.BAD")), 0600u);

  // A second tail is appended to the same side file.
  file = test::read_file(path);
  test::append(file, Bytes(5, 'q'));
  test::write_file(path, file);
  ASSERT_EQ(add(name12('C', 4), event_body(4, 1)), kArchiveOk);
  Bytes side = cut;
  test::append(side, Bytes(5, 'q'));
  EXPECT_EQ(test::read_file(folder.file("CEVENT01.BAD")), side);
}

// The fault of the report: the third header's compressed size set to FFFFFFFFh hid every
// later member, and the next add cut them all away into the side file.
TEST_F(ArchiveEngineTest, ADamagedHeaderInTheMiddleHidesNoLaterMemberAndAnAddCutsNothing) {
  ASSERT_EQ(add("A0000094.MNU", event_body(0, 0)), kArchiveOk);
  for (int i = 1; i <= 23; ++i) ASSERT_EQ(add(name12('C', i), event_body(i, 1), uint16_t(44000 + i)), kArchiveOk);
  Bytes file = test::read_file(path);
  const std::vector<uint64_t> at = test::member_offsets(file);
  ASSERT_EQ(at.size(), 24u);
  test::damage_size(file, at[2]);  // the third member, C00002
  test::write_file(path, file);

  // Every event is listed, the damaged one too: its name and schedule are sound.
  ASSERT_EQ(list(), kArchiveOk);
  ASSERT_EQ(g_client_array.count, 23u);
  for (uint32_t k = 1; k <= 23; ++k) {
    EXPECT_EQ(g_client_array.accounts[k], k);
    EXPECT_EQ(g_client_array.entries[k].offset, at[k]);
    EXPECT_EQ(g_client_array.entries[k].start_day, 44000 + k);
  }
  // Every intact member reads, by the walk and by its hint; the damaged one cannot.
  Bytes out;
  for (int i = 1; i <= 23; ++i) {
    if (i == 2) continue;
    ASSERT_EQ(extract(name12('C', i), out), kArchiveOk) << i;
    EXPECT_EQ(out, event_body(i, 1)) << i;
    ASSERT_EQ(extract(name12('C', i), out, static_cast<uint32_t>(at[i])), kArchiveOk) << i;
  }
  EXPECT_EQ(extract(name12('C', 2), out, static_cast<uint32_t>(at[2])), kArchiveHeaderDamaged);
  EXPECT_EQ(extract(name12('C', 2), out), kArchiveHeaderDamaged);
  EXPECT_EQ(out, Bytes(1848, 0xEE));

  // An add, new or replacing, cuts nothing: refused, the file byte for byte as it was,
  // no side file, and the screen is told why.
  ASSERT_EQ(add(name12('C', 24), event_body(24, 1)), kArchiveDamaged);
  ASSERT_EQ(add(name12('C', 10), event_body(10, 2)), kArchiveDamaged);
  EXPECT_EQ(test::read_file(path), file);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"CEVENT01.CDB"});
  EXPECT_EQ(g_notices, std::vector<std::string>(2, " 0715 - Damaged archive, not saved. Run: kelmor-arc salvage CEVENT01.CDB "));

  // A delete only marks, so it still works past the damage.
  ASSERT_EQ(remove(name12('C', 10)), kArchiveOk);
  file[at[10] + 20] = 'Z';
  EXPECT_EQ(test::read_file(path), file);

  ArchiveInspection in;
  ASSERT_EQ(archive_check(path.c_str(), in), kArchiveDamaged);
  EXPECT_EQ(in.members.size(), 23u);
  ASSERT_EQ(in.damage.size(), 1u);
  EXPECT_EQ(in.damage[0].offset, at[2]);
  EXPECT_EQ(in.damage[0].text, "header of C00002 damaged: " + std::to_string(at[3] - at[2]) +
                                   " bytes that are no member (the header's sizes run past the end of the "
                                   "file), up to offset " + std::to_string(at[3]));
}

TEST_F(ArchiveEngineTest, ListAndExtractWriteNothingAndMakeNoTemporaryFile) {
  ASSERT_EQ(add(name12('C', 1), event_body(1, 1)), kArchiveOk);
  ::chmod(path.c_str(), 0400);
  reset_file_faults();
  ASSERT_EQ(list(), kArchiveOk);
  Bytes out;
  ASSERT_EQ(extract(name12('C', 1), out), kArchiveOk);
  EXPECT_EQ(g_file_faults.writes, 0);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"CEVENT01.CDB"});
  EXPECT_EQ(exit_handler_count(), 1);  // registered by the add, once
}

TEST_F(ArchiveEngineTest, TempCleanupIsRegisteredOnceAndCanRunTwice) {
  for (int i = 0; i < 3; ++i) ASSERT_EQ(add(name12('C', 1), event_body(1, i)), kArchiveOk);
  EXPECT_EQ(exit_handler_count(), 1);
  TempCleanup();
  TempCleanup();
  EXPECT_EQ(g_storage.engine_busy, 0);
}

TEST_F(ArchiveEngineTest, TheNewArchiveFlagNeverReplacesAnExistingArchive) {
  ASSERT_EQ(add(name12('C', 1), event_body(1, 1)), kArchiveOk);
  g_storage.new_archive = 1;
  ASSERT_EQ(add(name12('A', 0), event_body(0, 0)), kArchiveOk);
  EXPECT_EQ(members(), (std::vector<MemberView>{{"C00001", false}, {"A00000", false}}));
  path = folder.file("CNEW0001.CDB");
  ASSERT_EQ(add(name12('A', 0), event_body(0, 0)), kArchiveOk);
  EXPECT_EQ(members(), (std::vector<MemberView>{{"A00000", false}}));
  EXPECT_EQ(test::file_mode(path), 0600u);
}

TEST_F(ArchiveEngineTest, AMissingArchiveStopsEveryCommandButAddWithCode44) {
  for (const char* command : {"L", "X", "D"}) {
    int code = stop_code([&] {
      ArchiveRequest r;
      r.command = command;
      r.archive_name = path;
      r.member_names = {name12('C', 1)};
      Bytes out(1848);
      r.buffer = out.data();
      r.capacity = 1848;
      archive_run(r);
    });
    EXPECT_EQ(code, 44) << command;
    EXPECT_NE(screen.row_text(23).find(" ** Can't open EventApptFile  '" + path + "'"), std::string::npos);
    EXPECT_EQ(screen.now() % 400, 0u);
  }
  EXPECT_FALSE(test::read_file(path).size());
  EXPECT_EQ(g_storage.engine_busy, 0);
}

TEST_F(ArchiveEngineTest, AWildcardArchiveNameIsNeverOpenedOrCreatedEvenIfSuchAFileExists) {
  const std::string wild = folder.file("C???????.CDB");
  ASSERT_EQ(add(name12('A', 0), event_body(0, 0)), kArchiveOk);
  ASSERT_EQ(std::rename(path.c_str(), wild.c_str()), 0);  // a file really named so
  for (const char* command : {"L", "X", "D", "A"}) {
    int code = stop_code([&] {
      ArchiveRequest r;
      r.command = command;
      r.archive_name = wild;
      r.member_names = {name12('C', 1)};
      Bytes out(1848);
      r.buffer = out.data();
      r.capacity = 1848;
      r.body_size = 1848;
      archive_run(r);
    });
    EXPECT_EQ(code, 44) << command;
  }
  path = wild;
  EXPECT_EQ(members(), (std::vector<MemberView>{{"A00000", false}}));  // untouched
}

TEST_F(ArchiveEngineTest, ALockHeldByAnotherProgramIsReportedNotIgnored) {
  ASSERT_EQ(add(name12('C', 1), event_body(1, 1)), kArchiveOk);
  const Bytes before = test::read_file(path);
  File other;
  ASSERT_EQ(file_open(path.c_str(), other), kFileOk);
  ASSERT_EQ(file_lock(other, true, 0), kFileOk);
  EXPECT_EQ(add(name12('C', 2), event_body(2, 1)), kArchiveLocked);
  EXPECT_EQ(remove(name12('C', 1)), kArchiveLocked);
  EXPECT_EQ(list(), kArchiveLocked);
  EXPECT_EQ(test::read_file(path), before);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"CEVENT01.CDB"});
  file_unlock(other);
  ASSERT_EQ(file_lock(other, false, 0), kFileOk);  // readers share
  EXPECT_EQ(list(), kArchiveOk);
  file_close(other);
}

TEST(MemberNameMatch, FollowsTheWildcardRulesWithoutBacktracking) {
  const struct {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"C00012", "C00012", true},
      {"C00012", "C00013", false},
      {"C0001", "C00012", false},  // both texts must end together
      {"C????2", "C00012", true},
      {"C?????", "C0001", false},  // "?" fails at the end of the name
      {"C*", "C00012", true},
      {"*", "Z00001", true},
      {"C*2", "C00012", true},
      {"C*1", "C00012", false},  // skips to the first "1" and never tries again
      {"G*", "C00012", false},
      {"C00012", "c00012", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(member_name_matches(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
}

// --- Failures injected through the file seam.

struct Snapshot {
  std::vector<MemberView> members;
  std::vector<Bytes> live_contents;
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

class ArchiveFaultTest : public ArchiveEngineTest {
 protected:
  Snapshot snapshot() {
    reset_file_faults();
    Snapshot s;
    s.members = members();
    for (const MemberView& m : s.members) {
      if (m.deleted) continue;
      Bytes out;
      EXPECT_EQ(extract(m.name + "KA.MNU", out), kArchiveOk) << m.name;
      s.live_contents.push_back(out);
    }
    return s;
  }

  void build() {
    ASSERT_EQ(add(name12('A', 0), event_body(0, 0)), kArchiveOk);
    ASSERT_EQ(add(name12('C', 1), event_body(1, 1)), kArchiveOk);
    ASSERT_EQ(add(name12('C', 2), event_body(2, 1)), kArchiveOk);
  }

  // Counts the writes of a command by running it once on a copy.
  int writes_of(const std::function<int()>& command) {
    const Bytes saved = test::read_file(path);
    reset_file_faults();
    EXPECT_EQ(command(), kArchiveOk);
    int n = g_file_faults.writes;
    test::write_file(path, saved);
    return n;
  }
};

TEST_F(ArchiveFaultTest, AnAddThatFailsAtAnyWriteLeavesTheArchiveAsBeforeOrAsAfter) {
  build();
  const Bytes original = test::read_file(path);
  const Snapshot before = snapshot();
  auto replace = [&] { return add(name12('C', 1), event_body(1, 2)); };
  ASSERT_EQ(replace(), kArchiveOk);
  const Snapshot after = snapshot();
  test::write_file(path, original);
  const int writes = writes_of(replace);
  ASSERT_GE(writes, 3);  // header, body, append (and the mark)
  for (int kind = 0; kind < 2; ++kind) {
    for (int n = 1; n <= writes; ++n) {
      test::write_file(path, original);
      reset_file_faults();
      (kind == 0 ? g_file_faults.short_write_at : g_file_faults.no_space_at) = n;
      // A failed write of an add is its status, not the end of the program: the archive
      // is cut back to what it was and the same add can be tried again.
      int status = -2;
      int code = stop_code([&] { status = replace(); });
      EXPECT_EQ(code, -1) << "write " << n;
      EXPECT_EQ(status, kArchiveWriteFailed) << "write " << n;
      Snapshot now = snapshot();
      EXPECT_TRUE(now == before || now == after) << "write " << n << " kind " << kind;
      if (n < writes) {
        EXPECT_EQ(test::read_file(path), original) << "write " << n;  // cut back exactly
      }
      EXPECT_EQ(folder.names(), std::vector<std::string>{"CEVENT01.CDB"}) << "write " << n;
    }
  }
  std::string notices;
  for (const std::string& n : g_notices) notices += n + "\n";
  EXPECT_NE(notices.find(" 0712 - Can't write, Disk space available? "), std::string::npos);
  EXPECT_NE(notices.find("1601 - Unable to write: the disk may be full "), std::string::npos);
}

TEST_F(ArchiveFaultTest, AnAddThatFailsAtAnyReadStopsBeforeChangingTheArchive) {
  build();
  const Bytes original = test::read_file(path);
  for (int n = 1; n <= 8; ++n) {
    test::write_file(path, original);
    reset_file_faults();
    g_file_faults.read_error_at = n;
    int status = -2;
    int code = stop_code([&] { status = add(name12('C', 1), event_body(1, 2)); });
    if (code == -1 && status == kArchiveOk) break;  // read n was never reached
    // A read of the archive stops; one of the add's own temporary file makes the append
    // fail, which is cut back and answered with kArchiveWriteFailed.
    if (code == -1)
      EXPECT_EQ(status, kArchiveWriteFailed) << "read " << n;
    else
      EXPECT_EQ(code, 1) << "read " << n;
    EXPECT_EQ(test::read_file(path), original) << "read " << n;
    EXPECT_EQ(folder.names(), std::vector<std::string>{"CEVENT01.CDB"});
  }
}

TEST_F(ArchiveFaultTest, ADeleteThatFailsAtItsWriteLeavesTheMemberLive) {
  build();
  const Bytes original = test::read_file(path);
  reset_file_faults();
  g_file_faults.no_space_at = 1;
  EXPECT_EQ(stop_code([&] { remove(name12('C', 1)); }), 1);
  EXPECT_NE(take_stop_texts().find("1601 - Unable to write"), std::string::npos);
  EXPECT_EQ(test::read_file(path), original);
}

TEST_F(ArchiveFaultTest, ExtractWithAReadErrorReportsItAndLeavesTheBuffer) {
  build();
  ASSERT_EQ(list(), kArchiveOk);
  const uint32_t hint = g_client_array.entries[2].offset;
  // Without a hint the walk reads the file once; a hinted header that cannot be read is
  // passed over like a stale one and the walk from the start finds the member.
  const struct {
    uint32_t hint;
    int fail_at;
    int expected;
  } cases[] = {{0, 1, kArchiveReadError}, {hint, 1, kArchiveOk}};
  for (const auto& c : cases) {
    reset_file_faults();
    g_file_faults.read_error_at = c.fail_at;
    Bytes out;
    EXPECT_EQ(extract(name12('C', 2), out, c.hint), c.expected) << c.hint << " " << c.fail_at;
    EXPECT_EQ(out, c.expected == kArchiveOk ? event_body(2, 1) : Bytes(1848, 0xEE));
  }
  // A good hint costs one read: header and body together.
  reset_file_faults();
  Bytes out;
  ASSERT_EQ(extract(name12('C', 2), out, hint), kArchiveOk);
  EXPECT_EQ(g_file_faults.reads, 1);
}

}  // namespace
}  // namespace kelmor
