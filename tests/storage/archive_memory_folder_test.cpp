// The archive engine on the file layer's in-memory folder, which the archive fuzz target
// runs it on: the same commands leave the same bytes as on disk, damaged tail and side
// file included, and a failed write is handled the same way.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/exit.h"
#include "platform/files.h"
#include "platform/memory_files.h"
#include "storage/archive.h"
#include "storage/storage_state.h"
#include "tests/storage/archive_fixture.h"

namespace kelmor {
namespace {

using test::Bytes;

Bytes body_of(const std::string& text) {
  Bytes b(1848, ' ');
  std::memcpy(b.data() + 100, text.data(), text.size());
  return b;
}

struct Outcome {
  Bytes archive, side;
  std::vector<int> statuses;
};

// The same commands on `archive` (a path on disk, or a name in the memory folder).
Outcome run_commands(const std::string& archive, const std::function<Bytes(const std::string&)>& read,
                     const std::function<void(const std::string&, const Bytes&)>& write) {
  Outcome out;
  Schedule s;
  s.frequency = 1;
  s.start_day = 34591;
  out.statuses.push_back(archive_add_new(archive, 'C', body_of("one"), 2, s).status);
  out.statuses.push_back(archive_add(archive, "C00007KA.MNU", body_of("seven"), s).status);
  out.statuses.push_back(archive_add_new(archive, 'C', body_of("eight"), 2, s).status);
  Bytes into(1848);
  const ArchiveExtract x = archive_extract(archive, "C00001", 0, into, 1848, s);
  out.statuses.push_back(x.status);
  out.statuses.push_back(archive_replace(archive, "C00001", x.header.offset, body_of("one again"), s).status);
  out.statuses.push_back(archive_replace(archive, "C00001", x.header.offset, body_of("stale"), s).status);
  out.statuses.push_back(archive_delete(archive, "C00007", s).status);
  // A torn tail, moved aside by the next add.
  Bytes torn = read(archive);
  torn.insert(torn.end(), {'(', 'a', '1', '5', ')', 9, 9});
  write(archive, torn);
  out.statuses.push_back(archive_add_new(archive, 'C', body_of("nine"), 2, s).status);
  // A full disk at the new member's body: nothing changes.
  reset_file_faults();
  g_file_faults.no_space_at = 2;
  out.statuses.push_back(archive_add_new(archive, 'C', body_of("ten"), 2, s).status);
  reset_file_faults();
  out.archive = read(archive);
  out.side = read(damaged_tail_name(archive));
  return out;
}

TEST(ArchiveMemoryFolder, TheEngineLeavesTheSameBytesAsOnDisk) {
  g_storage = StorageState{};
  clear_exit_handlers();
  test::TempFolder folder;
  const Outcome disk = run_commands(folder.file("CEVENT01.CDB"), test::read_file, test::write_file);
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"CEVENT01.BAD", "CEVENT01.CDB"}));

  memory_folder_clear();
  memory_folder_use(true);
  const Outcome memory = run_commands(
      "CEVENT01.CDB",
      [](const std::string& name) {
        Bytes b;
        memory_folder_get(name, b);
        return b;
      },
      [](const std::string& name, const Bytes& b) { memory_folder_put(name, b); });
  EXPECT_EQ(memory_folder_names(), (std::vector<std::string>{"CEVENT01.BAD", "CEVENT01.CDB"}));
  memory_folder_use(false);
  memory_folder_clear();
  TempCleanup();
  clear_exit_handlers();

  EXPECT_EQ(disk.statuses, (std::vector<int>{kArchiveOk, kArchiveOk, kArchiveOk, kArchiveOk, kArchiveOk,
                                             kArchiveChanged, kArchiveOk, kArchiveOk, kArchiveWriteFailed}));
  EXPECT_EQ(memory.statuses, disk.statuses);
  EXPECT_EQ(memory.archive, disk.archive);
  EXPECT_EQ(memory.side, disk.side);
  EXPECT_EQ(disk.side, (Bytes{'(', 'a', '1', '5', ')', 9, 9}));
}

}  // namespace
}  // namespace kelmor
