// The file layer: modes, refusal of non-regular files (a FIFO must never hang),
// descriptor 0, the fault seam, temporary files and folder listing; and the in-memory
// folder behind the same calls.
#include "platform/files.h"
#include "tests/support/scratch_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/file_durability.h"
#include "platform/memory_files.h"

namespace kelmor {
namespace {

// Each test runs in a fresh folder of its own and goes back afterwards.
class FilesTest : public ::testing::Test {
 protected:
  // A failed ASSERT here makes gtest skip the test body but still run TearDown, so TearDown must
  // work even after a half-done SetUp.
  void SetUp() override {
    ASSERT_TRUE(folder_.enter());
    // The umask is fixed so that the modes checked below do not depend on who runs the tests: with
    // 022, a file made with 0644 stays 0644, while under 077 it would come out as 0600.
    old_umask_ = umask(022);
    reset_file_faults();
    alarm(20);  // a FIFO that blocked would otherwise hang the run
  }
  // The alarm is cancelled first, because it belongs to the whole process: left pending, it could
  // end the program in the middle of a later test.
  void TearDown() override {
    alarm(0);
    reset_file_faults();
    umask(old_umask_);
  }
  // Gives the permission bits only. The mask 07777 drops the file type bits that st_mode also
  // holds, so that the result can be compared with 0600 or 0700 directly.
  static mode_t mode_of(const char* name) {
    struct stat st;
    EXPECT_EQ(stat(name, &st), 0) << name;
    return st.st_mode & 07777;
  }
  // Makes a file with plain system calls, so it adds nothing to the counters in g_file_faults. The
  // mode counts only when the file is new, and the umask is applied to it. A failed ASSERT leaves
  // only this helper, not the calling test.
  static void make_file(const char* name, const std::string& content, mode_t mode = 0644) {
    int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC, mode);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    ::close(fd);
  }

  testing::ScratchFolder folder_{"files"};  // the current folder while the test runs
  // Starts at 022 so that TearDown has a valid value to restore even if SetUp stopped before the
  // umask call.
  mode_t old_umask_ = 022;
};

// 0600 cannot come from the umask alone: 022 would let 0644 through, so file_create itself has to
// ask for the narrow mode.
TEST_F(FilesTest, CreatedFilesAreForTheOwnerOnly) {
  File f;
  ASSERT_EQ(file_create("CSETUP.IDB", f), kFileOk);
  EXPECT_TRUE(f.is_open);
  EXPECT_EQ(file_close(f), kFileOk);
  EXPECT_EQ(mode_of("CSETUP.IDB"), 0600u);
}

TEST_F(FilesTest, RecreatingAnExistingFileKeepsItsModeAndEmptiesIt) {
  make_file("KEEP.DAT", "hello", 0644);
  // Sets the mode without the umask having a say, so the check at the end compares with a known
  // starting value.
  chmod("KEEP.DAT", 0644);
  File f;
  ASSERT_EQ(file_create("KEEP.DAT", f), kFileOk);
  // The five bytes of "hello" must be gone on opening, before anything is written.
  EXPECT_EQ(file_size(f), 0u);
  file_close(f);
  EXPECT_EQ(mode_of("KEEP.DAT"), 0644u);
}

TEST_F(FilesTest, OnlyRegularFilesAreOpenedAndAFifoNeverBlocks) {
  // Nobody holds the other end of this FIFO, so an ordinary open for reading or for writing alone
  // would wait for a partner that never comes.
  ASSERT_EQ(mkfifo("PIPE.IDB", 0600), 0);
  ASSERT_EQ(mkdir("FOLDER.IDB", 0700), 0);
  // One name for each kind that must be refused: a FIFO, a folder and a character device. All
  // three exist, so the answer has to be kFileNotRegular and not kFileNotFound.
  for (const char* name : {"PIPE.IDB", "FOLDER.IDB", "/dev/null"}) {
    SCOPED_TRACE(name);
    File f;
    EXPECT_EQ(file_open_read(name, f), kFileNotRegular);  // a plain O_RDONLY open of the FIFO would block
    EXPECT_FALSE(f.is_open);
    EXPECT_EQ(file_open(name, f), kFileNotRegular);
    EXPECT_EQ(file_create(name, f), kFileNotRegular);
    EXPECT_FALSE(f.is_open);
  }
  File f;
  EXPECT_EQ(file_open("MISSING.IDB", f), kFileNotFound);
  EXPECT_FALSE(f.is_open);
  // The two questions differ on purpose: a FIFO takes up its name, so it exists, yet it is not a
  // file that may be opened here.
  EXPECT_FALSE(file_is_regular("PIPE.IDB"));
  EXPECT_TRUE(file_exists("PIPE.IDB"));
}

// Zero is a valid descriptor, so whether a File is open must be read from is_open and not from fd
// being non-zero.
TEST_F(FilesTest, DescriptorZeroIsAnOpenFile) {
  make_file("ZERO.DAT", "abc");
  // The statement runs in a child process, so closing descriptor 0 does not touch the test program
  // itself. open returns the lowest free number, hence f.fd == 0 after the close. Every check is
  // joined into ok and passed back as the exit status, because a failed EXPECT in the child would
  // not reach the parent.
  EXPECT_EXIT(
      {
        ::close(0);
        File f;
        int rc = file_open("ZERO.DAT", f);
        char buf[3] = {};
        size_t got = 0;
        bool ok = rc == kFileOk && f.fd == 0 && f.is_open && file_read(f, buf, 3, got) == kFileOk && got == 3 &&
                  buf[0] == 'a' && file_seek(f, 0) == kFileOk && file_write(f, "x", 1) == kFileOk &&
                  file_close(f) == kFileOk && !f.is_open;
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(FilesTest, ReadsWritesSeeksAndShortReads) {
  File f;
  ASSERT_EQ(file_create("DATA.DAT", f), kFileOk);
  ASSERT_EQ(file_write(f, "0123456789", 10), kFileOk);
  EXPECT_EQ(file_size(f), 10u);
  EXPECT_EQ(file_tell(f), 10u);
  // Reading four bytes from position 4 gives "4567" and leaves the position at 8.
  ASSERT_EQ(file_seek(f, 4), kFileOk);
  char buf[8] = {};
  size_t got = 0;
  EXPECT_EQ(file_read(f, buf, 4, got), kFileOk);
  EXPECT_EQ(std::string(buf, got), "4567");
  // Only two of the ten bytes remain after position 8, so a request for eight is a short read, and
  // got tells how many bytes of buf are valid.
  EXPECT_EQ(file_read(f, buf, 8, got), kFileShortRead);
  EXPECT_EQ(got, 2u);
  // The position is still 10 here, beyond the new end of 3, which is why file_seek_end follows
  // before file_tell is checked.
  EXPECT_EQ(file_truncate(f, 3), kFileOk);
  EXPECT_EQ(file_size(f), 3u);
  EXPECT_EQ(file_seek_end(f), kFileOk);
  EXPECT_EQ(file_tell(f), 3u);
  file_close(f);
  EXPECT_EQ(file_read(f, buf, 1, got), kFileIoError);  // closed
  EXPECT_EQ(file_write(f, "x", 1), kFileIoError);
}

// One File variable may be reused without closing it in between, and the descriptor it held must
// not leak.
TEST_F(FilesTest, OpeningAnOpenFileClosesTheOldDescriptor) {
  make_file("A.DAT", "a");
  make_file("B.DAT", "b");
  File f;
  ASSERT_EQ(file_open("A.DAT", f), kFileOk);
  // The number is kept because the second file_open overwrites f.fd.
  int first = f.fd;
  ASSERT_EQ(file_open("B.DAT", f), kFileOk);
  // Closed first, the old number is free again and the new open reuses it.
  EXPECT_TRUE(fcntl(first, F_GETFD) == -1 || first == f.fd) << "old descriptor still open";
  file_close(f);
}

// The fault seam, the same on disk and in the in-memory folder.
void check_fault_seam() {
  // The counters must be zero on entry, or the fault positions set below would name other calls.
  // Both fixtures reset them in SetUp.
  File f;
  ASSERT_EQ(file_create("FAULT.DAT", f), kFileOk);
  // The faults name calls by number, counted from 1 since the last reset: the first write passes,
  // the second finds no space, the third is cut short and the fourth passes again.
  g_file_faults.no_space_at = 2;
  g_file_faults.short_write_at = 3;
  EXPECT_EQ(file_write(f, "abcd", 4), kFileOk);
  EXPECT_EQ(file_write(f, "efgh", 4), kFileNoSpace);
  EXPECT_EQ(file_size(f), 4u) << "a no-space write writes nothing";
  EXPECT_EQ(file_write(f, "ijkl", 4), kFileShortWrite);
  // Half of "ijkl" is two bytes, so the size goes from 4 to 6 and the next write goes on after
  // "ij".
  EXPECT_EQ(file_size(f), 6u) << "a short write writes half";
  EXPECT_EQ(file_write(f, "mn", 2), kFileOk);
  // Failed writes count as well: four calls were made, though only two of them wrote everything.
  EXPECT_EQ(g_file_faults.writes, 4);

  ASSERT_EQ(file_seek(f, 0), kFileOk);
  // No read has been made yet, so this means the second of the reads that follow.
  g_file_faults.read_error_at = 2;
  char buf[4];
  size_t got = 99;
  EXPECT_EQ(file_read(f, buf, 2, got), kFileOk);
  EXPECT_EQ(file_read(f, buf, 2, got), kFileIoError);
  // The read before left got at 2, so zero here shows that a failing read sets it anew.
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(file_read(f, buf, 2, got), kFileOk);
  // The first read took "ab". Had the failed one moved the position, this would be "ij" instead of
  // "cd".
  EXPECT_EQ(std::string(buf, 2), "cd") << "the failed read consumed nothing";
  EXPECT_EQ(g_file_faults.reads, 3);
  file_close(f);

  reset_file_faults();
  EXPECT_EQ(g_file_faults.reads + g_file_faults.writes + g_file_faults.read_error_at, 0);
}

TEST_F(FilesTest, FaultSeamFailsTheNthReadOrWrite) { check_fault_seam(); }

// The temporary file must lie in the folder of its target, because a rename works only within one
// file system and the later rename is what puts the new content in place.
TEST_F(FilesTest, TemporaryFilesAreUniquePrivateAndBesideTheTarget) {
  ASSERT_EQ(mkdir("sub", 0700), 0);
  std::string a, b;
  // Both temporary files are open at once for the same target, so a name that was merely fixed for
  // each target would collide here.
  File fa, fb;
  ASSERT_EQ(file_create_temp("sub/CADDRESS.ADB", a, fa), kFileOk);
  ASSERT_EQ(file_create_temp("sub/CADDRESS.ADB", b, fb), kFileOk);
  EXPECT_NE(a, b);
  // rfind with a start of 0 can only match at the very beginning, so this asks whether the name
  // starts with "sub/".
  EXPECT_EQ(a.rfind("sub/", 0), 0u) << a;
  EXPECT_EQ(mode_of(a.c_str()), 0600u);
  EXPECT_EQ(file_size(fa), 0u);
  EXPECT_EQ(file_write(fa, "z", 1), kFileOk);
  file_close(fa);
  file_close(fb);
  EXPECT_EQ(file_rename(a.c_str(), "sub/CADDRESS.ADB"), kFileOk);
  EXPECT_TRUE(file_is_regular("sub/CADDRESS.ADB"));

  // A target without a folder must give a name without one too, so the file lands in the current
  // folder.
  std::string c;
  File fc;
  ASSERT_EQ(file_create_temp("CADDRESS.ADB", c, fc), kFileOk);
  EXPECT_EQ(c.find('/'), std::string::npos) << c;
  file_close(fc);
  EXPECT_EQ(file_remove(c.c_str()), kFileOk);
  EXPECT_FALSE(file_exists(c.c_str()));
  EXPECT_EQ(file_remove(c.c_str()), kFileNotFound);
}

TEST_F(FilesTest, ListFolderMatchesRegularFilesAndSortsThem) {
  make_file("CWORK000.CDB", "12345");
  make_file("CHOME000.CDB", "1");
  make_file("CSHORT.CDB", "");
  make_file("CHOME000.TXT", "");
  make_file("XHOME000.CDB", "");
  ASSERT_EQ(mkdir("CDIR0000.CDB", 0700), 0);
  ASSERT_EQ(mkfifo("CFIFO000.CDB", 0600), 0);

  // Puts the names in one string, each followed by a blank, so that a single comparison checks
  // which files came, their number and their order.
  auto names = [](const std::vector<DirEntry>& entries) {
    std::string s;
    for (const DirEntry& e : entries) s += e.name + " ";
    return s;
  };
  std::vector<DirEntry> events = list_folder("C???????.CDB");
  // Each ? stands for exactly one character: CSHORT.CDB has five after the C where seven are
  // needed, so it is missing here but appears under "*.CDB".
  EXPECT_EQ(names(events), "CHOME000.CDB CWORK000.CDB ");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].size, 5u);
  EXPECT_GT(events[1].mtime, 0);
  EXPECT_EQ(names(list_folder("*.CDB")), "CHOME000.CDB CSHORT.CDB CWORK000.CDB XHOME000.CDB ");
  EXPECT_EQ(names(list_folder("C*0.*")), "CHOME000.CDB CHOME000.TXT CWORK000.CDB ");
  EXPECT_EQ(names(list_folder("NONE*")), "");
}

// top.ics lies in the current folder and matches "*.ics", so it would show up if the folder
// argument were ignored.
TEST_F(FilesTest, ListFolderAtReadsAnotherFolderAndSaysWhenThereIsNone) {
  ASSERT_EQ(mkdir("vdir", 0700), 0);
  make_file("vdir/b.ics", "2");
  make_file("vdir/a.ics", "1");
  make_file("vdir/.kelmor-sync", "");
  make_file("top.ics", "");
  ASSERT_EQ(mkdir("vdir/sub.ics", 0700), 0);
  std::vector<DirEntry> out;
  ASSERT_EQ(list_folder_at("vdir", "*.ics", out), kFileOk);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].name, "a.ics");
  EXPECT_EQ(out[1].name, "b.ics");
  ASSERT_EQ(list_folder_at("vdir", "*", out), kFileOk);
  EXPECT_EQ(out.size(), 3u);  // the hidden file too, never the folder
  EXPECT_EQ(list_folder_at("missing", "*", out), kFileNotFound);
  // out still held three entries from the call before, so a failing call must empty it rather than
  // leave the old list.
  EXPECT_TRUE(out.empty());
}

TEST_F(FilesTest, WholeFilesAreReadUpToALimit) {
  make_file("text", "line one\nline two\n");
  std::string out;
  ASSERT_EQ(file_read_whole("text", out, 1000), kFileOk);
  EXPECT_EQ(out, "line one\nline two\n");
  make_file("empty", "");
  ASSERT_EQ(file_read_whole("empty", out, 1000), kFileOk);
  EXPECT_EQ(out, "");
  // The text has 18 bytes. Over the limit the call fails and gives nothing, not the first five
  // bytes.
  EXPECT_EQ(file_read_whole("text", out, 5), kFileTooLarge);
  EXPECT_EQ(out, "");
  EXPECT_EQ(file_read_whole("missing", out, 1000), kFileNotFound);
  ASSERT_EQ(mkfifo("fifo", 0600), 0);
  EXPECT_EQ(file_read_whole("fifo", out, 1000), kFileNotRegular);
  // The whole-file reads above have already moved the counter, so the fault is set relative to it
  // to hit the very next read.
  g_file_faults.read_error_at = g_file_faults.reads + 1;
  EXPECT_EQ(file_read_whole("text", out, 1000), kFileIoError);
  EXPECT_EQ(out, "");
}

TEST_F(FilesTest, AnAtomicWriteReplacesTheWholeFileForTheOwnerOnlyAndLeavesNoTemporaryFile) {
  // The old content is longer than the new and the mode is wider, so writing over the file in
  // place would show up as a leftover tail or as 0644.
  make_file("state", "old content that is longer", 0644);
  ASSERT_EQ(file_write_atomic("state", "new"), kFileOk);
  std::string out;
  ASSERT_EQ(file_read_whole("state", out, 100), kFileOk);
  EXPECT_EQ(out, "new");
  // Unlike file_create, which keeps the mode of an existing file, the atomic write leaves an
  // owner-only file under the name.
  EXPECT_EQ(mode_of("state"), 0600u);
  ASSERT_EQ(mkdir("sub", 0700), 0);
  ASSERT_EQ(file_write_atomic("sub/fresh.ics", ""), kFileOk);
  EXPECT_TRUE(file_is_regular("sub/fresh.ics"));
  EXPECT_EQ(mode_of("sub/fresh.ics"), 0600u);
  // The list must match exactly, so a temporary file left beside "state" would be a third name and
  // fail the test.
  EXPECT_EQ(folder_.names(), (std::vector<std::string>{"state", "sub"}));

  // A write that fails leaves the old file as it was, and no temporary file.
  g_file_faults.no_space_at = g_file_faults.writes + 1;
  EXPECT_EQ(file_write_atomic("state", "would be lost"), kFileNoSpace);
  ASSERT_EQ(file_read_whole("state", out, 100), kFileOk);
  EXPECT_EQ(out, "new");
  EXPECT_EQ(folder_.names(), (std::vector<std::string>{"state", "sub"}));
  EXPECT_EQ(file_write_atomic("missing/x", "text"), kFileNotFound);
}

TEST_F(FilesTest, FoldersAreMadeForTheOwnerOnlyAndAnExistingOneIsNoFailure) {
  EXPECT_FALSE(folder_exists("vdir"));
  ASSERT_EQ(folder_create("vdir"), kFileOk);
  EXPECT_TRUE(folder_exists("vdir"));
  EXPECT_EQ(mode_of("vdir"), 0700u);
  // A second call for the same folder succeeds, so callers need not ask folder_exists first. A
  // plain file under that name is still a failure, as checked below.
  EXPECT_EQ(folder_create("vdir"), kFileOk);
  make_file("plain", "");
  EXPECT_FALSE(folder_exists("plain"));
  EXPECT_NE(folder_create("plain"), kFileOk);
  // Only the last part of a path is made; a missing parent is reported, not created.
  EXPECT_EQ(folder_create("missing/vdir"), kFileNotFound);
}

TEST_F(FilesTest, FreeSpaceIsReported) { EXPECT_GT(free_space("."), 0u); }

// --- The in-memory folder behind the same calls (memory_files.h): they behave on it as on
// disk (positions, short reads, truncation, renames, unique temporary names, wildcard
// listing, flock's rules, the no-replace publish, the fault seam), and nothing reaches the
// disk while it is in use.

using Bytes = std::vector<uint8_t>;

class MemoryFilesTest : public ::testing::Test {
 protected:
  // The memory folder and the switch are shared by the whole program, so each test starts with an
  // empty folder before the file calls are turned to it.
  void SetUp() override {
    memory_folder_clear();
    memory_folder_use(true);
    reset_file_faults();
  }
  // The switch must go back to the disk, or tests of the other fixture that run later would work
  // in memory.
  void TearDown() override {
    reset_file_faults();
    memory_folder_use(false);
    memory_folder_clear();
  }
  // Fetches the stored bytes without opening a File, so the check does not rest on file_read or
  // add to its counter.
  static Bytes bytes_of(const char* name) {
    Bytes b;
    EXPECT_TRUE(memory_folder_get(name, b)) << name;
    return b;
  }
};

TEST_F(MemoryFilesTest, ReadsWritesSeeksTruncatesAndShortReadsAsOnDisk) {
  File f;
  EXPECT_EQ(file_open("A.CDB", f), kFileNotFound);
  EXPECT_EQ(last_file_error_reason(), "no such file");
  ASSERT_EQ(file_create("A.CDB", f), kFileOk);
  EXPECT_EQ(file_write(f, "hello world", 11), kFileOk);
  EXPECT_EQ(file_tell(f), 11u);
  // "there" covers "world" exactly, from 6 to 10, so the size stays 11.
  EXPECT_EQ(file_seek(f, 6), kFileOk);
  EXPECT_EQ(file_write(f, "there", 5), kFileOk);
  EXPECT_EQ(file_seek(f, 20), kFileOk);
  EXPECT_EQ(file_write(f, "!", 1), kFileOk);  // past the end: the gap reads as zeros
  // The byte at position 20 makes the size 21; positions 11 to 19 were never written.
  EXPECT_EQ(file_size(f), 21u);
  char buf[32] = {};
  size_t got = 0;
  EXPECT_EQ(file_seek(f, 0), kFileOk);
  EXPECT_EQ(file_read(f, buf, 32, got), kFileShortRead);
  EXPECT_EQ(got, 21u);
  EXPECT_EQ(std::string(buf, 11), "hello there");
  EXPECT_EQ(buf[15], 0);
  EXPECT_EQ(file_truncate(f, 5), kFileOk);
  EXPECT_EQ(file_seek_end(f), kFileOk);
  EXPECT_EQ(file_tell(f), 5u);
  EXPECT_EQ(file_sync(f), kFileOk);
  EXPECT_EQ(file_close(f), kFileOk);
  EXPECT_EQ(bytes_of("A.CDB"), (Bytes{'h', 'e', 'l', 'l', 'o'}));

  // Read-only opens cannot write; creating again empties the file.
  ASSERT_EQ(file_open_read("A.CDB", f), kFileOk);
  EXPECT_NE(file_write(f, "x", 1), kFileOk);
  EXPECT_NE(file_truncate(f, 0), kFileOk);
  file_close(f);
  ASSERT_EQ(file_create("A.CDB", f), kFileOk);
  file_close(f);
  EXPECT_TRUE(bytes_of("A.CDB").empty());
}

TEST_F(MemoryFilesTest, NamesRenamesTemporaryFilesAndListingsAsOnDisk) {
  memory_folder_put("CEVENT01.CDB", Bytes(3, 'e'));
  memory_folder_put("CADDRESS.ADB", Bytes(7, 'a'));
  // The folder part is simply part of the name here; no folder has to be made first.
  memory_folder_put("sub/CX.CDB", Bytes(1, 'x'));
  EXPECT_TRUE(file_exists("CEVENT01.CDB"));
  EXPECT_TRUE(file_is_regular("CADDRESS.ADB"));
  EXPECT_FALSE(file_exists("NONE"));
  const std::vector<DirEntry> list = list_folder("C*.CDB");
  ASSERT_EQ(list.size(), 1u);  // names with a folder are not in this one
  EXPECT_EQ(list[0].name, "CEVENT01.CDB");
  EXPECT_EQ(list[0].size, 3u);

  std::string t1, t2;
  File a, b;
  ASSERT_EQ(file_create_temp("sub/CX.CDB", t1, a), kFileOk);
  ASSERT_EQ(file_create_temp("sub/CX.CDB", t2, b), kFileOk);
  EXPECT_NE(t1, t2);
  EXPECT_EQ(t1.rfind("sub/kelmor-", 0), 0u) << t1;
  file_close(a);
  file_close(b);

  EXPECT_EQ(file_rename("CEVENT01.CDB", "CEVENT02.CDB"), kFileOk);
  EXPECT_FALSE(file_exists("CEVENT01.CDB"));
  EXPECT_EQ(bytes_of("CEVENT02.CDB"), Bytes(3, 'e'));
  // Publishing refuses a name that is taken, where a rename would replace it. The source survives
  // the refusal, as the next publish still uses it.
  EXPECT_EQ(file_publish_new("CEVENT02.CDB", "CADDRESS.ADB"), kFileExists);
  EXPECT_EQ(bytes_of("CADDRESS.ADB"), Bytes(7, 'a'));
  EXPECT_EQ(file_publish_new("CEVENT02.CDB", "CNEW.CDB"), kFileOk);
  EXPECT_EQ(bytes_of("CNEW.CDB"), Bytes(3, 'e'));
  EXPECT_EQ(file_remove("CNEW.CDB"), kFileOk);
  EXPECT_EQ(file_remove("CNEW.CDB"), kFileNotFound);
  EXPECT_GT(free_space("."), 0u);
}

TEST_F(MemoryFilesTest, LocksFollowFlock) {
  memory_folder_put("A.CDB", Bytes(1, 'a'));
  // Three opens of one file: as with flock, a lock belongs to the open and not to the process, so
  // they can shut each other out within one program.
  File r1, r2, w;
  ASSERT_EQ(file_open_read("A.CDB", r1), kFileOk);
  ASSERT_EQ(file_open_read("A.CDB", r2), kFileOk);
  ASSERT_EQ(file_open("A.CDB", w), kFileOk);
  EXPECT_EQ(file_lock(r1, false, 0), kFileOk);
  EXPECT_EQ(file_lock(r2, false, 0), kFileOk);  // readers share
  EXPECT_EQ(file_lock(w, true, 0), kFileLocked);
  file_close(r1);
  // Closing r1 gave up one shared lock, but r2 still holds its own, so the writer has to wait for
  // the last reader.
  EXPECT_EQ(file_lock(w, true, 0), kFileLocked);
  EXPECT_EQ(file_unlock(r2), kFileOk);
  EXPECT_EQ(file_lock(w, true, 0), kFileOk);
  EXPECT_EQ(file_lock(r2, false, 0), kFileLocked);  // a writer excludes everyone
  file_close(w);  // closing lets go
  EXPECT_EQ(file_lock(r2, false, 0), kFileOk);
  file_close(r2);
}

TEST_F(MemoryFilesTest, TheFaultSeamAppliesAndNothingReachesTheDisk) {
  check_fault_seam();
  // What the faults leave behind: "abcd" whole, nothing of "efgh", half of "ijkl", then "mn".
  EXPECT_EQ(bytes_of("FAULT.DAT"), (Bytes{'a', 'b', 'c', 'd', 'i', 'j', 'm', 'n'}));
  // access asks the system directly, so its answer does not depend on the memory switch.
  EXPECT_NE(::access("FAULT.DAT", F_OK), 0) << "a file on disk";

  // Switched off, the calls reach the disk again and the memory files are not there.
  memory_folder_use(false);
  EXPECT_FALSE(file_exists("A.CDB"));
}

}  // namespace
}  // namespace kelmor
