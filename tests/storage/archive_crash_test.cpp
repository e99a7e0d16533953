// The add order under a full disk and under kills: child processes change the archive
// and die at random moments; afterwards no event may be lost, and the next add heals
// what a kill left (a cut member at the end, or two live members of one name).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <map>
#include <random>
#include <string>

#include "platform/exit.h"
#include "storage/archive_engine.h"
#include "storage/storage_state.h"
#include "tests/storage/archive_fixture.h"

namespace kelmor {
namespace {

using test::Bytes;

constexpr int kEvents = 5;

Bytes event_body(int id, int version) {
  Bytes b(1848, ' ');
  std::string text = "event " + std::to_string(id) + " v" + std::to_string(version);
  std::copy(text.begin(), text.end(), b.begin() + 194);
  return b;
}

std::string member(int id) {
  char buf[13];
  std::snprintf(buf, sizeof buf, "C%05dKA.MNU", id);
  return buf;
}

class ArchiveCrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_storage_state();
    for (int id = 1; id <= kEvents; ++id) ASSERT_EQ(add(id, event_body(id, 0)), kArchiveOk);
  }
  void TearDown() override { clear_exit_handlers(); }

  int add(int id, const Bytes& content) {
    g_schedule = Schedule{};
    g_schedule.frequency = 1;
    g_schedule.start_day = static_cast<uint16_t>(id);
    ArchiveRequest r;
    r.command = "A";
    r.archive_name = path;
    r.member_names = {member(id)};
    r.buffer = const_cast<uint8_t*>(content.data());
    r.body_size = static_cast<uint32_t>(content.size());
    return archive_run(r);
  }

  // Every event has a live member that decodes to some version of it.
  void expect_every_event_readable(const std::string& when) {
    for (int id = 1; id <= kEvents; ++id) {
      Bytes out(1848);
      ArchiveRequest r;
      r.command = "X";
      r.archive_name = path;
      r.member_names = {member(id)};
      r.buffer = out.data();
      r.body_size = 1848;
      r.capacity = 1848;
      ASSERT_EQ(archive_run(r), kArchiveOk) << when << " event " << id;
      std::string prefix = "event " + std::to_string(id) + " v";
      ASSERT_EQ(std::string(out.begin() + 194, out.begin() + 194 + prefix.size()), prefix) << when;
    }
  }

  std::map<std::string, int> live_counts() {
    ArchiveInspection in;
    EXPECT_EQ(archive_inspect(path.c_str(), in), kArchiveOk);
    std::map<std::string, int> out;
    for (const ArchiveHeader& h : in.members)
      if (!h.deleted()) ++out[std::string(h.name, 6)];
    return out;
  }

  test::TempFolder folder;
  std::string path = folder.file("CEVENT01.CDB");
};

// Runs `body` in a child process and returns how the child ended.
template <typename Fn>
int in_child(Fn body) {
  pid_t pid = ::fork();
  if (pid == 0) {
    int code = 0;
    try {
      body();
    } catch (const ExitRequest& e) {
      code = e.code;
      run_exit_handlers();
    }
    ::_exit(code);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(ArchiveCrashTest, AFullDiskDuringTheAppendLeavesTheArchiveAsItWas) {
  const Bytes before = test::read_file(path);
  // The add answers kArchiveWriteFailed (its " 0712 - Can't write, Disk space
  // available? ") instead of ending the program; the child passes the status on.
  int code = in_child([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{before.size() + 10, before.size() + 10};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::_exit(add(3, event_body(3, 1)));
  });
  EXPECT_EQ(code, kArchiveWriteFailed);
  EXPECT_EQ(test::read_file(path), before);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"CEVENT01.CDB"});
  expect_every_event_readable("after the full disk");
}

TEST_F(ArchiveCrashTest, KillsDuringReplacesLoseNothingAndTheNextAddHeals) {
  std::mt19937 random(20260101);
  int cut_members = 0, two_live = 0;
  for (int round = 0; round < 200; ++round) {
    const unsigned seed = random();
    pid_t pid = ::fork();
    if (pid == 0) {
      std::mt19937 mine(seed);
      for (int i = 0; i < 100000; ++i) {
        const int id = static_cast<int>(mine() % kEvents) + 1;
        add(id, event_body(id, i));
      }
      ::_exit(0);
    }
    // Most kills land in the middle of a replace; some before the first one starts.
    timespec pause{0, static_cast<long>(random() % 3000) * 1000L};
    ::nanosleep(&pause, nullptr);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    expect_every_event_readable("after kill " + std::to_string(round));
    if (HasFatalFailure()) return;
    ArchiveInspection seen;
    ASSERT_EQ(archive_inspect(path.c_str(), seen), kArchiveOk);
    cut_members += seen.has_tail ? 1 : 0;
    for (const auto& [name, count] : live_counts()) two_live += count > 1 ? 1 : 0;
  }
  // How often a kill hit the middle of an append or the gap before the marks; shown, not
  // asserted, since it depends on timing.
  RecordProperty("kills_leaving_a_cut_member", cut_members);
  RecordProperty("kills_leaving_two_live_members", two_live);
  std::printf("kills leaving a cut member: %d, leaving two live members: %d\n", cut_members, two_live);
  // Temporary files of killed runs stay behind, but can never pass for an event file.
  for (const std::string& name : folder.names())
    EXPECT_TRUE(name == "CEVENT01.CDB" || name == "CEVENT01.BAD" || name.rfind("kelmor-", 0) == 0) << name;
  // The next add cuts off any half-written member and marks every older live copy.
  ASSERT_EQ(add(1, event_body(1, 999999)), kArchiveOk);
  ArchiveInspection in;
  EXPECT_EQ(archive_check(path.c_str(), in), kArchiveOk);
  for (const ArchiveFinding& f : in.damage) ADD_FAILURE() << f.offset << ": " << f.text;
  std::map<std::string, int> live = live_counts();
  EXPECT_EQ(live.size(), static_cast<size_t>(kEvents));
  for (const auto& [name, count] : live) EXPECT_EQ(count, 1) << name;
  expect_every_event_readable("at the end");
}

}  // namespace
}  // namespace kelmor
