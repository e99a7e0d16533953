// Read sessions of the archive engine: every extract through a session gives what a single
// X gives (content, status, CurrentSchedule, stale-hint walk, row-24 text), changes made
// between session reads are never served from bytes read before them, and the session's
// shared lock is let go on every way out.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/exit.h"
#include "platform/file_durability.h"
#include "platform/headless_console.h"
#include "platform/stops.h"
#include "storage/archive_engine.h"
#include "storage/client_array.h"
#include "storage/storage_state.h"
#include "tests/storage/archive_fixture.h"

namespace kelmor {
namespace {

using test::Bytes;

Bytes event_body(int id, int version, size_t size = 1848) {
  Bytes b(size, ' ');
  const std::string text = "Event " + std::to_string(id) + " version " + std::to_string(version);
  for (size_t i = 0; i < text.size() && 194 + i < size; ++i) b[194 + i] = static_cast<uint8_t>(text[i]);
  return b;
}

std::string name12(int account) {
  char buf[13];
  std::snprintf(buf, sizeof buf, "C%05dKA.MNU", account);
  return buf;
}

// One X as its caller sees it.
struct Query {
  std::string name;
  uint32_t hint = 0;
  uint32_t body_size = 1848;
  uint32_t capacity = 1848;
  const char* why = "";
};

struct Outcome {
  int status = -1;
  Bytes buffer;     // the caller's buffer afterwards, 0xEE where nothing was written
  size_t advanced = 0;
  Schedule schedule;
  std::string error;   // the reason the engine gave
  std::string notice;  // what it had to say for row 24
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

void PrintTo(const Outcome& o, std::ostream* os) {
  *os << "{status " << o.status << ", advanced " << o.advanced << ", start day "
      << o.schedule.start_day << ", error \"" << o.error << "\", row 24 \"" << o.notice << "\"}";
}

class ArchiveSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_storage_state();
    g_archive_lock_wait_ms = 30;
    set_console(&screen);
  }
  void TearDown() override {
    archive_session_end();
    reset_file_faults();
    TempCleanup();
    clear_exit_handlers();
    set_console(nullptr);
  }

  void add(int account, const Bytes& content, uint16_t start) {
    g_schedule = Schedule{};
    g_schedule.start_day = start;
    g_schedule.frequency = 1;
    g_schedule.end_day = start;
    ArchiveRequest r;
    r.command = "A";
    r.archive_name = path;
    r.member_names = {name12(account)};
    r.buffer = const_cast<uint8_t*>(content.data());
    r.body_size = static_cast<uint32_t>(content.size());
    ASSERT_EQ(archive_run(r), kArchiveOk);
  }

  void remove(int account) {
    ArchiveRequest r;
    r.command = "D";
    r.archive_name = path;
    r.member_names = {name12(account)};
    ASSERT_EQ(archive_run(r), kArchiveOk);
  }

  // Offsets of the members, deleted ones too, in file order.
  std::vector<uint32_t> offsets() {
    ArchiveInspection in;
    EXPECT_EQ(archive_inspect(path.c_str(), in), kArchiveOk);
    std::vector<uint32_t> out;
    for (const ArchiveHeader& h : in.members) out.push_back(static_cast<uint32_t>(h.offset));
    return out;
  }

  // Runs one X, alone or through the session, on a fresh screen.
  Outcome run(const Query& q, bool through_session) {
    HeadlessConsole fresh;
    set_console(&fresh);
    Outcome o;
    o.buffer.assign(q.capacity, 0xEE);
    g_schedule = Schedule{};
    g_schedule.start_day = 1;  // so that "left alone" shows
    ArchiveRequest r;
    r.extract_hint = q.hint;
    r.command = "X";
    r.archive_name = path;
    r.member_names = {q.name};
    r.buffer = o.buffer.data();
    r.body_size = q.body_size;
    r.capacity = q.capacity;
    o.status = through_session ? archive_session_extract(r) : archive_run(r);
    o.advanced = static_cast<size_t>(r.buffer - o.buffer.data());
    o.schedule = g_schedule;
    o.error = r.reason;
    o.notice = r.notice;
    set_console(&screen);
    return o;
  }

  // True when another program could not take the archive's exclusive lock right now.
  bool someone_holds_a_lock() {
    File other;
    EXPECT_EQ(file_open(path.c_str(), other), kFileOk);
    const int rc = file_lock(other, true, 0);
    file_close(other);
    return rc == kFileLocked;
  }

  HeadlessConsole screen;
  test::TempFolder folder;
  std::string path = folder.file("CEVENT01.CDB");
};

TEST_F(ArchiveSessionTest, EveryExtractGivesWhatASingleExtractGives) {
  add(1, event_body(1, 1), 101);
  add(2, event_body(2, 1), 102);
  add(3, event_body(3, 1, 2000), 103);  // not an event's size
  add(5, event_body(5, 1), 105);
  remove(5);
  add(1, event_body(1, 2), 201);  // the first copy is now deleted
  // An older 31-byte member, and one whose body does not decode.
  Bytes file = test::read_file(path);
  test::RawSchedule older;
  older.start = 400;
  older.frequency = 0;
  const uint32_t first_size = file[5] | file[6] << 8;  // the first member's body: event 1
  const Bytes first_body(file.begin() + 50, file.begin() + 50 + first_size);
  test::append(file, test::raw_member("C00004", older, first_body, 1848, true));
  test::append(file, test::raw_member("C00007", {}, Bytes(40, 0xFF), 1848));
  test::write_file(path, file);
  const std::vector<uint32_t> at = offsets();
  ASSERT_EQ(at.size(), 7u);  // Z00001 C00002 C00003 Z00005 C00001 C00004 C00007
  const uint32_t size = static_cast<uint32_t>(file.size());

  const std::vector<Query> queries = {
      {name12(2), at[1], 1848, 1848, "the right hint"},
      {name12(1), at[4], 1848, 1848, "the right hint, after a replace"},
      {name12(1), at[0], 1848, 1848, "hint at the deleted older copy"},
      {name12(1), at[1], 1848, 1848, "hint at another member"},
      {name12(1), at[1] + 7, 1848, 1848, "hint inside a member"},
      {name12(1), size, 1848, 1848, "hint at the end of the file"},
      {name12(1), size + 500, 1848, 1848, "hint past the end"},
      {name12(1), 0, 1848, 1848, "no hint"},
      {name12(4), at[5], 1848, 1848, "an older member"},
      {name12(9), 0, 1848, 1848, "a name not in the archive"},
      {name12(9), at[1], 1848, 1848, "a name not in the archive, with a hint"},
      {name12(5), at[3], 1848, 1848, "a deleted member at its own hint"},
      {name12(3), at[2], 1848, 1848, "the wrong size"},
      {name12(3), at[2], 0, 1999, "any size, too little room"},
      {name12(3), at[2], 0, 2000, "any size that fits"},
      {name12(7), at[6], 1848, 1848, "a body that does not decode"},
      {name12(2), at[1], 1848, 1848, "a good member after a damaged one"},
      {"C*", 0, 1848, 1848, "a wildcard: the last live match"},
      {"      ", at[1], 1848, 1848, "a blank name"},
  };
  std::vector<Outcome> singles;
  for (const Query& q : queries) singles.push_back(run(q, false));
  // Enough differs between the cases that equal outcomes cannot come from a constant.
  EXPECT_EQ(singles[0].status, kArchiveOk);
  EXPECT_EQ(singles[0].buffer, event_body(2, 1));
  EXPECT_EQ(singles[2].buffer, event_body(1, 2));
  EXPECT_EQ(singles[9].status, kArchiveNotFound);
  EXPECT_EQ(singles[12].status, kArchiveDamaged);
  EXPECT_EQ(singles[15].notice, "1701 - Filen=C00007 ");

  // In file order, backwards, and each query twice in a row: the bytes a session keeps
  // from earlier reads never change an answer.
  std::vector<size_t> orders[3];
  for (size_t i = 0; i < queries.size(); ++i) {
    orders[0].push_back(i);
    orders[1].insert(orders[1].begin(), i);
    orders[2].push_back(i);
    orders[2].push_back(i);
  }
  for (const std::vector<size_t>& order : orders) {
    ArchiveSessionScope session(path);
    for (size_t i : order) EXPECT_EQ(run(queries[i], true), singles[i]) << queries[i].why;
  }
}

TEST_F(ArchiveSessionTest, ExtractsShareOneOpenAndFewReads) {
  for (int account = 1; account <= 40; ++account) add(account, event_body(account, 1), 100);
  g_client_array.count = 0;
  ArchiveRequest list;
  list.command = "L";
  list.archive_name = path;
  ASSERT_EQ(archive_run(list), kArchiveOk);
  ASSERT_EQ(g_client_array.count, 40u);
  const auto read_all = [&](bool through_session) {
    reset_file_faults();
    for (uint32_t k = 1; k <= 40; ++k) {
      Query q{name12(static_cast<int>(g_client_array.accounts[k])), g_client_array.entries[k].offset};
      const Outcome o = run(q, through_session);
      EXPECT_EQ(o.status, kArchiveOk) << k;
      EXPECT_EQ(o.buffer, event_body(static_cast<int>(k), 1)) << k;
    }
    return g_file_faults.reads;
  };
  EXPECT_EQ(read_all(false), 40);  // one read per member
  ArchiveSessionScope session(path);
  EXPECT_LE(read_all(true), 2);  // the whole small archive in one or two buffered reads
  EXPECT_TRUE(someone_holds_a_lock());
  EXPECT_EQ(g_file_faults.writes, 0);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"CEVENT01.CDB"});  // no temporary file
}

TEST_F(ArchiveSessionTest, ChangesOfOurOwnBetweenReadsAreSeenAndNeverWaitForOurLock) {
  add(1, event_body(1, 1), 101);
  add(2, event_body(2, 1), 102);
  std::vector<uint32_t> at = offsets();
  ArchiveSessionScope session(path);
  ASSERT_EQ(run({name12(1), at[0]}, true).buffer, event_body(1, 1));
  ASSERT_TRUE(someone_holds_a_lock());

  // A replace and a new member while the session goes on: the add takes its exclusive
  // lock at once, since the engine lets go of the session's own descriptor first.
  add(1, event_body(1, 2), 201);
  add(3, event_body(3, 1), 103);
  EXPECT_FALSE(someone_holds_a_lock());
  at = offsets();  // Z00001 C00002 C00001 C00003
  Outcome stale = run({name12(1), at[0]}, true);
  EXPECT_EQ(stale.status, kArchiveOk);
  EXPECT_EQ(stale.buffer, event_body(1, 2)) << "the stale hint walks to the new copy";
  EXPECT_EQ(stale.schedule.start_day, 201);
  EXPECT_EQ(run({name12(3), at[3]}, true).buffer, event_body(3, 1));
  EXPECT_TRUE(someone_holds_a_lock());  // opened again

  remove(2);
  Outcome gone = run({name12(2), at[1]}, true);
  EXPECT_EQ(gone.status, kArchiveNotFound);
  EXPECT_EQ(gone.buffer, Bytes(1848, 0xEE));
}

TEST_F(ArchiveSessionTest, AnotherProgramWaitsForTheLockAndItsChangesAreReadAfterARelease) {
  add(1, event_body(1, 1), 101);
  add(2, event_body(2, 1), 102);
  const std::vector<uint32_t> at = offsets();
  archive_session_begin(path);
  ASSERT_EQ(run({name12(2), at[1]}, true).status, kArchiveOk);

  File other;
  ASSERT_EQ(file_open(path.c_str(), other), kFileOk);
  EXPECT_EQ(file_lock(other, true, 0), kFileLocked) << "no change while the session reads";
  archive_session_release();
  ASSERT_EQ(file_lock(other, true, 0), kFileOk);
  // The other program replaces C00002 as its add would: it appends the new copy (here
  // event 1's body under the name C00002) and marks the old one in place.
  Bytes file = test::read_file(path);
  Bytes appended(file.begin() + at[0], file.begin() + at[1]);
  std::memcpy(appended.data() + 20, "C00002", 6);
  file[at[1] + 20] = kDeletedMark;
  test::append(file, appended);
  test::write_file(path, file);
  // Meanwhile our session is refused the lock, as a single X would be, and touches nothing.
  Outcome locked = run({name12(2), at[1]}, true);
  EXPECT_EQ(locked.status, kArchiveLocked);
  EXPECT_EQ(locked.buffer, Bytes(1848, 0xEE));
  EXPECT_EQ(locked, run({name12(2), at[1]}, false));
  file_unlock(other);
  file_close(other);

  Outcome after = run({name12(2), at[1]}, true);
  EXPECT_EQ(after.status, kArchiveOk);
  EXPECT_EQ(after.buffer, event_body(1, 1)) << "the new copy, not bytes read before the change";
  EXPECT_EQ(after.schedule.start_day, 101);
  EXPECT_EQ(offsets().size(), 3u);
  archive_session_end();
}

TEST_F(ArchiveSessionTest, TheLockIsLetGoOnEveryWayOut) {
  add(1, event_body(1, 1), 101);
  const uint32_t hint = offsets()[0];
  const Query q{name12(1), hint};
  const struct {
    const char* way;
    std::function<void()> leave;  // runs inside a session that holds its lock
  } ways[] = {
      {"the session ends", [] { archive_session_end(); }},
      {"the session releases", [] { archive_session_release(); }},
      {"a list runs", [&] {
         ArchiveRequest r;
         r.command = "L";
         r.archive_name = path;
         archive_run(r);
       }},
      {"an inspection runs", [&] {
         ArchiveInspection in;
         archive_inspect(path.c_str(), in);
       }},
      {"a stop runs the exit handlers", [] {
         try {
           fatalStop(" 0702 - Can't read");
         } catch (const ExitRequest&) {
           run_exit_handlers();
         }
       }},
  };
  for (const auto& w : ways) {
    archive_session_begin(path);
    ASSERT_EQ(run(q, true).status, kArchiveOk) << w.way;
    ASSERT_TRUE(someone_holds_a_lock()) << w.way;
    w.leave();
    EXPECT_FALSE(someone_holds_a_lock()) << w.way;
    archive_session_end();
  }

  // The scope, left by a thrown ExitRequest.
  try {
    ArchiveSessionScope session(path);
    ASSERT_EQ(run(q, true).status, kArchiveOk);
    ASSERT_TRUE(someone_holds_a_lock());
    throw ExitRequest{1};
  } catch (const ExitRequest&) {
  }
  EXPECT_FALSE(someone_holds_a_lock());
  // After the session ended, an extract is a plain X again: it keeps nothing open.
  EXPECT_EQ(run(q, true).status, kArchiveOk);
  EXPECT_FALSE(someone_holds_a_lock());
}

TEST_F(ArchiveSessionTest, AMissingOrWildcardArchiveStopsAsASingleExtractDoes) {
  for (const std::string& name : {folder.file("CNONE001.CDB"), folder.file("C???????.CDB")}) {
    path = name;
    int code = -1;
    ArchiveSessionScope session(path);
    try {
      run({name12(1), 0}, true);
    } catch (const ExitRequest& e) {
      code = e.code;
    }
    set_console(&screen);
    EXPECT_EQ(code, 44) << name;
  }
  EXPECT_FALSE(test::file_mode(folder.file("CNONE001.CDB")));  // nothing created
}

TEST_F(ArchiveSessionTest, AReadErrorInASessionGivesTheSingleExtractsResult) {
  add(1, event_body(1, 1), 101);
  add(2, event_body(2, 1), 102);
  const uint32_t hint = offsets()[1];
  // Without a hint the read error is the answer; a hinted header that cannot be read is
  // passed over like a stale hint and the walk finds the member.
  for (const Query& q : {Query{name12(2), 0}, Query{name12(2), hint}}) {
    reset_file_faults();
    g_file_faults.read_error_at = 1;
    const Outcome single = run(q, false);
    ArchiveSessionScope session(path);
    reset_file_faults();
    g_file_faults.read_error_at = 1;
    EXPECT_EQ(run(q, true), single) << q.hint;
    EXPECT_EQ(single.status, q.hint ? kArchiveOk : kArchiveReadError);
  }
}

TEST_F(ArchiveSessionTest, OtherRequestsRunThroughTheEngineAsUsual) {
  add(1, event_body(1, 1), 101);
  Bytes other_file;
  {
    test::TempFolder elsewhere;
    const std::string other_path = elsewhere.file("CEVENT02.CDB");
    const std::string saved = path;
    path = other_path;
    add(8, event_body(8, 1), 108);
    path = saved;
    ArchiveSessionScope session(path);
    // Another archive: a plain X on it, and the session's archive stays unlocked.
    other_file.assign(1848, 0xEE);
    ArchiveRequest r;
    r.command = "x";
    r.archive_name = other_path;
    r.member_names = {name12(8)};
    r.buffer = other_file.data();
    r.body_size = r.capacity = 1848;
    EXPECT_EQ(archive_session_extract(r), kArchiveOk);
    EXPECT_EQ(other_file, event_body(8, 1));
    EXPECT_FALSE(someone_holds_a_lock());
    // Another command: it runs as archive_run would run it.
    ArchiveRequest d;
    d.command = "D";
    d.archive_name = path;
    d.member_names = {name12(1)};
    EXPECT_EQ(archive_session_extract(d), kArchiveOk);
    EXPECT_EQ(run({name12(1), 0}, true).status, kArchiveNotFound);
  }
}

}  // namespace
}  // namespace kelmor
