// The adds that must hold between two copies of KELMOR on one file: a new event or
// address takes its account number under the exclusive lock from the file as it is then,
// and a change replaces the member it read only while that member is still the live one.
// Across processes: children that add at the same time never share a number.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/exit.h"
#include "platform/files.h"
#include "storage/archive.h"
#include "storage/client_array.h"
#include "storage/storage_state.h"
#include "tests/storage/archive_fixture.h"

namespace kelmor {
namespace {

using test::Bytes;

constexpr size_t kAccountAt = 2;

Bytes body_of(const std::string& text, size_t size = 1848) {
  Bytes b(size, ' ');
  std::memcpy(b.data() + 100, text.data(), text.size());
  return b;
}

class ArchiveNewMemberTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_storage_state();
  }
  void TearDown() override {
    TempCleanup();
    clear_exit_handlers();
  }

  ArchiveChange named(const std::string& name, const Bytes& body, uint16_t frequency = 1) {
    Schedule s;
    s.frequency = frequency;
    return archive_add(path, name, body, s);
  }
  ArchiveChange fresh(char kind, const Bytes& body) {
    Schedule s;
    s.frequency = kind == 'G' ? kAddressFrequency : 1;
    return archive_add_new(path, kind, body, kAccountAt, s);
  }
  // Live member names in file order.
  std::vector<std::string> live() {
    ArchiveInspection in;
    EXPECT_EQ(archive_inspect(path.c_str(), in), kArchiveOk);
    std::vector<std::string> out;
    for (const ArchiveHeader& h : in.members)
      if (!h.deleted()) out.emplace_back(h.name, kMemberNameLength);
    return out;
  }
  Bytes content_of(const std::string& name) {
    Bytes out(1848);
    Schedule s;
    EXPECT_EQ(archive_extract(path, name, 0, out, 0, s).status, kArchiveOk) << name;
    return out;
  }

  test::TempFolder folder;
  std::string path = folder.file("CEVENT01.CDB");
};

TEST_F(ArchiveNewMemberTest, ANewMemberTakesTheLargestLiveNumberOfItsKindPlusOne) {
  // No file yet: number 1, and the file is made.
  ArchiveChange a = fresh('C', body_of("first"));
  ASSERT_EQ(a.status, kArchiveOk);
  EXPECT_EQ(a.account, 1u);
  for (const char* name : {"C00003", "C00017", "C00012"}) ASSERT_EQ(named(name, body_of("x")).status, kArchiveOk);
  // A deleted higher number and members of other kinds do not count.
  ASSERT_EQ(named("C00030", body_of("gone")).status, kArchiveOk);
  Schedule s;
  ASSERT_EQ(archive_delete(path, "C00030", s).status, kArchiveOk);
  ASSERT_EQ(named("G00040", body_of("address"), kAddressFrequency).status, kArchiveOk);
  ASSERT_EQ(named("A00000", body_of("template")).status, kArchiveOk);

  a = fresh('C', body_of("next"));
  ASSERT_EQ(a.status, kArchiveOk);
  EXPECT_EQ(a.account, 18u);
  EXPECT_EQ(live().back(), "C00018");
  // The number is in the body too, where the records keep it; the rest is as given.
  const Bytes got = content_of("C00018");
  EXPECT_EQ(std::string(got.begin() + 2, got.begin() + 7), "00018");
  Bytes want = body_of("next");
  std::memcpy(want.data() + 2, "00018", 5);
  EXPECT_EQ(got, want);

  // Addresses count only addresses.
  a = fresh('G', body_of("an address"));
  ASSERT_EQ(a.status, kArchiveOk);
  EXPECT_EQ(a.account, 41u);
  EXPECT_EQ(live().back(), "G00041");
}

TEST_F(ArchiveNewMemberTest, WithoutANumberLeftNothingIsWritten) {
  ASSERT_EQ(named("C65535", body_of("highest")).status, kArchiveOk);
  const Bytes before = test::read_file(path);
  const ArchiveChange a = fresh('C', body_of("one more"));
  EXPECT_EQ(a.status, kArchiveNoAccount);
  EXPECT_EQ(test::read_file(path), before);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"CEVENT01.CDB"});
}

TEST_F(ArchiveNewMemberTest, FiveThousandLiveMembersLeaveNoRoomForANewOne) {
  // Written directly: 5000 members with empty bodies.
  Bytes image;
  for (int k = 1; k <= 5000; ++k) {
    char name[7];
    std::snprintf(name, sizeof name, "C%05d", k);
    test::append(image, test::raw_member(name, test::RawSchedule{}, {}, 0));
  }
  test::write_file(path, image);
  EXPECT_EQ(fresh('C', body_of("5001st")).status, kArchiveNoAccount);
  EXPECT_EQ(test::read_file(path), image);
  // An address still has room: none of the 5000 is one.
  EXPECT_EQ(fresh('G', body_of("address")).status, kArchiveOk);
}

TEST_F(ArchiveNewMemberTest, AReplaceWritesOnlyWhileTheMemberReadIsStillLive) {
  ASSERT_EQ(named("C00001", body_of("v1")).status, kArchiveOk);
  Bytes into(1848);
  Schedule s;
  const ArchiveExtract read = archive_extract(path, "C00001KA.MNU", 0, into, 0, s);
  ASSERT_EQ(read.status, kArchiveOk);

  // Another copy replaced it meanwhile: the member read is marked deleted now.
  ASSERT_EQ(named("C00001", body_of("v2 by the other copy")).status, kArchiveOk);
  Bytes before = test::read_file(path);
  ArchiveChange a = archive_replace(path, "C00001KA.MNU", read.header.offset, body_of("v2 by us"), s);
  EXPECT_EQ(a.status, kArchiveChanged);
  EXPECT_EQ(test::read_file(path), before);
  EXPECT_EQ(content_of("C00001"), body_of("v2 by the other copy"));

  // Read again, the replace goes through, and its offset is the new member's.
  const ArchiveExtract again = archive_extract(path, "C00001KA.MNU", 0, into, 0, s);
  a = archive_replace(path, "C00001KA.MNU", again.header.offset, body_of("v3 by us"), s);
  ASSERT_EQ(a.status, kArchiveOk);
  EXPECT_EQ(content_of("C00001"), body_of("v3 by us"));
  EXPECT_EQ(archive_extract(path, "C00001KA.MNU", 0, into, 0, s).header.offset, a.offset);

  // Deleted by the other copy: nothing is written either.
  ASSERT_EQ(archive_delete(path, "C00001", s).status, kArchiveOk);
  before = test::read_file(path);
  EXPECT_EQ(archive_replace(path, "C00001KA.MNU", a.offset, body_of("v4"), s).status, kArchiveChanged);
  EXPECT_EQ(test::read_file(path), before);
  EXPECT_TRUE(live().empty());
}

TEST_F(ArchiveNewMemberTest, AnAddUnderANameChosenBeforeWritesOnlyWhileNoOneTookIt) {
  Schedule s;
  // Into a file that is not there yet it makes the file.
  ASSERT_EQ(archive_add_absent(path, "C00004KA.MNU", body_of("planned"), s).status, kArchiveOk);
  EXPECT_EQ(live(), (std::vector<std::string>{"C00004"}));
  // Another program took the number meanwhile: nothing is written over its member.
  ASSERT_EQ(named("C00005", body_of("the other program's")).status, kArchiveOk);
  const Bytes before = test::read_file(path);
  const ArchiveChange a = archive_add_absent(path, "C00005KA.MNU", body_of("ours"), s);
  EXPECT_EQ(a.status, kArchiveChanged);
  EXPECT_EQ(test::read_file(path), before);
  EXPECT_EQ(content_of("C00005"), body_of("the other program's"));
  // A number whose member was deleted is free again.
  ASSERT_EQ(archive_delete(path, "C00005", s).status, kArchiveOk);
  EXPECT_EQ(archive_add_absent(path, "C00005KA.MNU", body_of("ours"), s).status, kArchiveOk);
  EXPECT_EQ(content_of("C00005"), body_of("ours"));
}

TEST_F(ArchiveNewMemberTest, AFailedWriteOfANewMemberIsAStatusAndTheFileStaysAsItWas) {
  ASSERT_EQ(named("C00007", body_of("seven")).status, kArchiveOk);
  const Bytes before = test::read_file(path);
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    reset_file_faults();
    g_file_faults.no_space_at = n;
    const ArchiveChange a = fresh('C', body_of("eight"));
    reset_file_faults();
    EXPECT_EQ(a.status, kArchiveWriteFailed);
    EXPECT_NE(a.reason.find("no space left on the device"), std::string::npos) << a.reason;
    EXPECT_FALSE(a.notice.empty());
    EXPECT_EQ(test::read_file(path), before);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"CEVENT01.CDB"});
  }
  // Tried again with room, it gets the number it would have had.
  EXPECT_EQ(fresh('C', body_of("eight")).account, 8u);
}

TEST_F(ArchiveNewMemberTest, ProcessesAddingAtOnceNeverShareANumber) {
  constexpr int kChildren = 4, kEach = 40;
  ASSERT_EQ(fresh('C', body_of("seed")).status, kArchiveOk);
  std::vector<pid_t> children;
  for (int c = 0; c < kChildren; ++c) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int bad = 0;
      try {
        for (int i = 0; i < kEach; ++i)
          if (fresh('C', body_of("child " + std::to_string(c) + " add " + std::to_string(i))).status != kArchiveOk)
            ++bad;
      } catch (...) {
        bad = 100;
      }
      ::_exit(bad);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  const std::vector<std::string> names = live();
  EXPECT_EQ(names.size(), 1u + kChildren * kEach);
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
  std::set<std::string> texts;
  for (const std::string& n : names) {
    const Bytes b = content_of(n);
    EXPECT_EQ(std::string(b.begin() + 2, b.begin() + 7), n.substr(1));
    texts.insert(std::string(b.begin() + 100, b.begin() + 130));
  }
  EXPECT_EQ(texts.size(), names.size());
  ArchiveInspection in;
  EXPECT_EQ(archive_check(path.c_str(), in), kArchiveOk);
}

}  // namespace
}  // namespace kelmor
