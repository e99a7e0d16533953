// The record-file manager's status table, its positions and counts, and the ways a
// block must not be fooled: descriptor 0, reopening, FIFOs, failed writes.
#include "storage/record_file.h"
#include "tests/support/scratch_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace kelmor {
namespace {

// Each test runs in a fresh folder of its own.
class RecordFileTest : public ::testing::Test {
 protected:
  // The fault settings are global, so a fault armed by one test would otherwise fire in the next.
  // gtest skips the test body when an ASSERT in SetUp fails, so no test writes its relative names
  // outside the scratch folder.
  void SetUp() override {
    reset_file_faults();
    ASSERT_TRUE(folder_.enter());
  }
  // Runs even after a test stopped at a failed ASSERT, which can leave the block open. The faults
  // are reset first so that this close does not run with one still armed.
  void TearDown() override {
    reset_file_faults();
    if (block_.file.is_open) record_file(kRecordClose, block_);
  }

  // Writes through a plain stream instead of the record manager, so a test's starting content does
  // not depend on the code being tested. An existing file of that name is replaced.
  static void write_file(const char* name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // Record n of a file made by records(): every byte is n + 1.
  static std::vector<uint8_t> records(size_t size, uint16_t length) {
    std::vector<uint8_t> v(size);
    // The integer division gives the record number: for 500 bytes and length 424, bytes 0-423 are
    // 1 and the tail, 424-499, is 2. The length must not be 0, and values wrap after 255 records.
    for (size_t i = 0; i < size; ++i) v[i] = static_cast<uint8_t>(i / length + 1);
    return v;
  }
  static std::vector<uint8_t> read_all(const char* name) {
    std::ifstream in(name, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // Points the block at a new file and buffer but leaves its position, counts and open state
  // alone, so close the block before switching files. The buffer pointer is taken after assign(),
  // which may move the storage; resizing buffer_ later without another use() could leave the block
  // with a stale pointer.
  void use(const char* name, uint16_t length) {
    block_.file_name = name;
    buffer_.assign(length, 0);
    block_.buffer = buffer_.data();
    block_.record_length = length;
  }

  // Declared first, so it is destroyed last, after the block and its buffer.
  testing::ScratchFolder folder_{"recfile"};  // the current folder while the test runs
  RecordFile block_;
  std::vector<uint8_t> buffer_;
};

// One call and the state it must leave. The expected numbers are 64-bit and signed so that they
// can hold any uint32_t value and still have -1 free as the mark for "not checked".
struct Step {
  int operation;
  uint16_t status;
  int64_t position;  // after the step; -1: not checked
  int64_t count;     // after the step; -1: not checked
};

// A file and the calls made on it. The steps share one block, so each expected position builds on
// the steps before it.
struct Case {
  const char* what;
  // 0 is different from -1: an empty file exists and opens with kRecordOk, while a missing one
  // gives kRecordNotFound.
  int64_t file_size;  // -1: no file
  uint16_t length;
  std::vector<Step> steps;
};

TEST_F(RecordFileTest, FollowsTheStatusTable) {
  // Positions are byte offsets, so the last of three 424-byte records is at 848. The count is the
  // file size divided by the record length, rounded down: 500 / 424 gives 1. A step past either
  // end leaves the position where it was, but a read that starts inside a short tail does move: in
  // the 500-byte file it ends at 424 with kRecordReadFailed, not kRecordNoNext.
  const std::vector<Case> cases = {
      {"missing file",
       -1,
       424,
       {{kRecordOpen, kRecordNotFound, 0, 0}, {kRecordReadFirst, kRecordNotOpen, -1, -1},
        {kRecordAppend, kRecordNotOpen, -1, -1}, {kRecordClose, kRecordNotOpen, -1, -1}}},
      {"empty file",
       0,
       424,
       {{kRecordOpen, kRecordOk, 0, 0},
        {kRecordReadFirst, kRecordNoNext, 0, 0},
        {kRecordReadPrevious, kRecordNoPrevious, 0, 0},
        {kRecordReadLast, kRecordNoNext, 0, 0},
        {kRecordReadNext, kRecordNoNext, 0, 0}}},
      {"500 bytes: one whole record and a short tail",
       500,
       424,
       {{kRecordOpen, kRecordOk, 0, 1},
        {kRecordReadFirst, kRecordOk, 0, 1},
        {kRecordReadNext, kRecordReadFailed, 424, 1}}},
      {"exactly one record",
       424,
       424,
       {{kRecordOpen, kRecordOk, 0, 1},
        {kRecordReadFirst, kRecordOk, 0, 1},
        {kRecordReadNext, kRecordNoNext, 0, 1},
        {kRecordReadPrevious, kRecordNoPrevious, 0, 1},
        {kRecordReadLast, kRecordOk, 0, 1}}},
      {"three records walked both ways",
       3 * 424,
       424,
       {{kRecordOpen, kRecordOk, 0, 3},
        {kRecordReadLast, kRecordOk, 848, 3},
        {kRecordReadNext, kRecordNoNext, 848, 3},
        {kRecordReadPrevious, kRecordOk, 424, 3},
        {kRecordReadPrevious, kRecordOk, 0, 3},
        {kRecordReadPrevious, kRecordNoPrevious, 0, 3},
        {kRecordReadNext, kRecordOk, 424, 3},
        {kRecordReadCurrent, kRecordOk, 424, 3}}},
      {"append on a new file",
       -1,
       424,
       {{kRecordOpenOrCreate, kRecordOk, 0, 0},
        {kRecordAppend, kRecordOk, 0, 1},
        {kRecordReadFirst, kRecordOk, 0, 1}}},
      {"close then read",
       424,
       424,
       {{kRecordOpen, kRecordOk, 0, 1},
        {kRecordClose, kRecordOk, 0, 1},  // the count survives a close
        {kRecordReadFirst, kRecordNotOpen, 0, 1},
        {kRecordReadCurrent, kRecordNotOpen, 0, 1},
        {kRecordWriteCurrent, kRecordNotOpen, 0, 1},
        {kRecordClose, kRecordNotOpen, 0, 1}}},
      {"unknown operations on a closed block",
       424,
       424,
       {{0, kRecordNotOpen, 0, 0}, {11, kRecordNotOpen, 0, 0}, {13, kRecordNotOpen, 0, 0}}},
      {"record length 0 counts nothing",
       424,
       0,
       {{kRecordOpen, kRecordOk, 0, 0}, {kRecordReadFirst, kRecordNoNext, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The case's index in the vector makes the name unique, so the cases that need a missing file
    // cannot find one left by an earlier case. This works because c is a reference into the
    // vector, not a copy.
    std::string name = std::string("CASE") + std::to_string(&c - cases.data()) + ".DAT";
    // Record length 0 is a case of its own, but records() divides by the length, so 1 stands in
    // for it when the content is made.
    if (c.file_size >= 0) write_file(name.c_str(), records(static_cast<size_t>(c.file_size), c.length ? c.length : 1));
    // A fresh block for each case: the unknown operations on a closed block expect position and
    // count to be still 0.
    RecordFile b;
    std::vector<uint8_t> buffer(c.length, 0xEE);
    b.file_name = name.c_str();
    b.buffer = buffer.data();
    b.record_length = c.length;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      SCOPED_TRACE("step " + std::to_string(i) + ", operation " + std::to_string(s.operation));
      // EXPECT, not ASSERT, so that a wrong status does not skip the remaining steps or the close
      // after the loop.
      EXPECT_EQ(record_file(s.operation, b), s.status);
      if (s.position >= 0) {
        EXPECT_EQ(b.position, static_cast<uint32_t>(s.position));
      }
      if (s.count >= 0) {
        EXPECT_EQ(b.record_count, static_cast<uint32_t>(s.count));
      }
    }
    // Some cases end with the block closed or never opened, and closing again would only answer
    // kRecordNotOpen.
    if (b.file.is_open) record_file(kRecordClose, b);
  }
}

// The status table checks positions only; this checks that the bytes come from there. Records 0, 1
// and 2 hold 1, 2 and 3, so reading the last one, at offset 20, must fill the buffer with 3s.
TEST_F(RecordFileTest, ReadsTheRecordAtItsPosition) {
  write_file("R.DAT", records(3 * 10, 10));
  use("R.DAT", 10);
  ASSERT_EQ(record_file(kRecordOpen, block_), kRecordOk);
  EXPECT_EQ(block_.file_size, 30u);
  ASSERT_EQ(record_file(kRecordReadLast, block_), kRecordOk);
  EXPECT_EQ(buffer_, std::vector<uint8_t>(10, 3));
  ASSERT_EQ(record_file(kRecordReadPrevious, block_), kRecordOk);
  EXPECT_EQ(buffer_, std::vector<uint8_t>(10, 2));
  ASSERT_EQ(record_file(kRecordReadFirst, block_), kRecordOk);
  EXPECT_EQ(buffer_, std::vector<uint8_t>(10, 1));
  EXPECT_EQ(block_.last_error, 0);
}

TEST_F(RecordFileTest, ShortReadAtTheTailReportsThirty) {
  write_file("S.DAT", records(500, 424));
  use("S.DAT", 424);
  ASSERT_EQ(record_file(kRecordOpen, block_), kRecordOk);
  EXPECT_EQ(record_file(kRecordReadFirst, block_), kRecordOk);
  // The second record would start at 424, where only 76 of its 424 bytes exist. The status is the
  // same as for an I/O error; last_error tells the two apart.
  EXPECT_EQ(record_file(kRecordReadNext, block_), kRecordReadFailed);
  EXPECT_EQ(block_.last_error, kFileShortRead);
}

TEST_F(RecordFileTest, UnknownOperationsChangeNothingOnAnOpenBlock) {
  write_file("U.DAT", records(848, 424));
  use("U.DAT", 424);
  ASSERT_EQ(record_file(kRecordOpen, block_), kRecordOk);
  // Moves to offset 424 first, so that an unknown operation that reset the position to 0 would be
  // noticed.
  ASSERT_EQ(record_file(kRecordReadLast, block_), kRecordOk);
  for (int op : {0, 11, 13, -1, 99}) {
    SCOPED_TRACE(op);
    // A snapshot to compare with; the file itself is still used and closed through block_.
    RecordFile before = block_;
    EXPECT_EQ(record_file(op, block_), kRecordNotOpen);
    EXPECT_EQ(block_.position, before.position);
    EXPECT_EQ(block_.file_size, before.file_size);
    EXPECT_EQ(block_.record_count, before.record_count);
    EXPECT_EQ(block_.last_error, before.last_error);
    EXPECT_TRUE(block_.file.is_open);
    EXPECT_EQ(block_.file.fd, before.file.fd);
  }
  EXPECT_EQ(read_all("U.DAT"), records(848, 424));
}

TEST_F(RecordFileTest, DescriptorZeroIsAnOpenFile) {
  write_file("Z.DAT", records(424, 424));
  // Keeps standard input under another number. Closing 0 then makes it the lowest free descriptor,
  // which is the one POSIX hands to the next open.
  int saved = dup(0);
  ASSERT_GE(saved, 0);
  close(0);
  use("Z.DAT", 424);
  // The results are only collected here and checked after standard input is back, so nothing
  // between the close and the dup2 can leave the test early with descriptor 0 missing.
  uint16_t open_status = record_file(kRecordOpen, block_);
  int fd = block_.file.fd;
  uint16_t read_status = record_file(kRecordReadFirst, block_);
  uint16_t close_status = record_file(kRecordClose, block_);
  uint16_t after_close = record_file(kRecordReadFirst, block_);
  dup2(saved, 0);
  close(saved);
  EXPECT_EQ(open_status, kRecordOk);
  EXPECT_EQ(fd, 0) << "standard input was closed, so the open should have been given 0";
  EXPECT_EQ(read_status, kRecordOk);
  EXPECT_EQ(buffer_, std::vector<uint8_t>(424, 1));
  EXPECT_EQ(close_status, kRecordOk);
  EXPECT_EQ(after_close, kRecordNotOpen);
}

// Counts through Linux's /proc. The descriptor that opendir itself uses is included, but it is so
// in each call, so two counts can be compared. The answer is -1 if the folder cannot be read,
// which the caller's ASSERT_GT catches.
int open_descriptors() {
  int n = 0;
  DIR* d = opendir("/proc/self/fd");
  if (!d) return -1;
  while (dirent* e = readdir(d))
    if (e->d_name[0] != '.') ++n;
  closedir(d);
  return n;
}

TEST_F(RecordFileTest, ReopeningAnOpenBlockClosesTheOldDescriptor) {
  write_file("O.DAT", records(424, 424));
  use("O.DAT", 424);
  ASSERT_EQ(record_file(kRecordOpen, block_), kRecordOk);
  int with_one = open_descriptors();
  ASSERT_GT(with_one, 0);
  // Forty opens without a close between them: if each left its old descriptor behind, the count
  // below would be 40 higher, before even counting the create.
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(record_file(kRecordOpen, block_), kRecordOk);
    ASSERT_EQ(record_file(kRecordOpenOrCreate, block_), kRecordOk);
  }
  ASSERT_EQ(record_file(kRecordCreate, block_), kRecordOk);
  EXPECT_EQ(open_descriptors(), with_one);
  EXPECT_EQ(block_.record_count, 0u) << "create truncates";
}

TEST_F(RecordFileTest, FifoAndFolderCountAsCannotOpen) {
  // A blocking read-only open of a FIFO waits for a writer, so a manager that opened it that way
  // would hang this test instead of failing it.
  ASSERT_EQ(mkfifo("FIFO.DAT", 0600), 0);
  ASSERT_EQ(mkdir("DIR.DAT", 0700), 0);
  for (const char* name : {"FIFO.DAT", "DIR.DAT"}) {
    SCOPED_TRACE(name);
    RecordFile b;
    uint8_t buffer[424];
    b.file_name = name;
    b.buffer = buffer;
    b.record_length = 424;
    // The name exists but is no regular file, so the answer differs from the kRecordNotFound of a
    // missing one. Create reports the same obstacle as a write failure.
    EXPECT_EQ(record_file(kRecordOpen, b), kRecordReadFailed);
    EXPECT_FALSE(b.file.is_open);
    EXPECT_NE(b.last_error, 0);
    EXPECT_EQ(record_file(kRecordOpenOrCreate, b), kRecordReadFailed);
    EXPECT_EQ(record_file(kRecordCreate, b), kRecordWriteFailed);
    EXPECT_FALSE(b.file.is_open);
    EXPECT_EQ(record_file(kRecordReadFirst, b), kRecordNotOpen);
  }
  struct stat st;
  ASSERT_EQ(stat("FIFO.DAT", &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO must be left alone";
}

TEST_F(RecordFileTest, NewFilesAreOwnerOnlyAndExistingFilesKeepTheirMode) {
  use("NEW.DAT", 424);
  ASSERT_EQ(record_file(kRecordOpenOrCreate, block_), kRecordOk);
  ASSERT_EQ(record_file(kRecordAppend, block_), kRecordOk);
  ASSERT_EQ(record_file(kRecordClose, block_), kRecordOk);
  struct stat st;
  ASSERT_EQ(stat("NEW.DAT", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 424);

  write_file("OLD.DAT", records(424, 424));
  // Set explicitly because the mode a stream gives a new file depends on the umask. 0640 also
  // differs from the 0600 of new files, so a create that replaced the file instead of truncating
  // it would show.
  ASSERT_EQ(chmod("OLD.DAT", 0640), 0);
  use("OLD.DAT", 424);
  ASSERT_EQ(record_file(kRecordCreate, block_), kRecordOk);
  ASSERT_EQ(record_file(kRecordClose, block_), kRecordOk);
  ASSERT_EQ(stat("OLD.DAT", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(st.st_size, 0);
}

TEST_F(RecordFileTest, AppendAndRewriteGoWhereTheManagerSays) {
  use("A.DAT", 4);
  ASSERT_EQ(record_file(kRecordOpenOrCreate, block_), kRecordOk);
  for (uint8_t v : {1, 2, 3}) {
    std::memset(buffer_.data(), v, 4);
    ASSERT_EQ(record_file(kRecordAppend, block_), kRecordOk);
    // An append leaves the position on the record just written: 0, 4 and 8 for the values 1, 2 and
    // 3.
    EXPECT_EQ(block_.position, (v - 1) * 4u);
  }
  EXPECT_EQ(block_.record_count, 3u);
  EXPECT_EQ(block_.file_size, 12u);
  ASSERT_EQ(record_file(kRecordReadFirst, block_), kRecordOk);
  ASSERT_EQ(record_file(kRecordReadNext, block_), kRecordOk);
  std::memset(buffer_.data(), 9, 4);
  // The position is 4 after the two reads, so the rewrite must cover bytes 4-7 and leave both
  // neighbours as they were.
  ASSERT_EQ(record_file(kRecordWriteCurrent, block_), kRecordOk);
  ASSERT_EQ(record_file(kRecordClose, block_), kRecordOk);
  EXPECT_EQ(read_all("A.DAT"), (std::vector<uint8_t>{1, 1, 1, 1, 9, 9, 9, 9, 3, 3, 3, 3}));
}

TEST_F(RecordFileTest, FailedWritesLeaveSizeAndCount) {
  use("W.DAT", 424);
  ASSERT_EQ(record_file(kRecordOpenOrCreate, block_), kRecordOk);
  ASSERT_EQ(record_file(kRecordAppend, block_), kRecordOk);

  // The fault is set by the running number of the write, so the count so far plus one means the
  // next write.
  g_file_faults.no_space_at = g_file_faults.writes + 1;
  EXPECT_EQ(record_file(kRecordAppend, block_), kRecordWriteFailed);
  EXPECT_EQ(block_.last_error, kFileNoSpace);
  // The size and count must still describe the one record that was stored, or later moves would go
  // to a record that does not exist.
  EXPECT_EQ(block_.record_count, 1u);
  EXPECT_EQ(block_.file_size, 424u);

  g_file_faults.short_write_at = g_file_faults.writes + 1;
  EXPECT_EQ(record_file(kRecordWriteCurrent, block_), kRecordWriteFailed);
  EXPECT_EQ(block_.last_error, kFileShortWrite);
  EXPECT_EQ(block_.record_count, 1u);
}

TEST_F(RecordFileTest, ReadErrorIsReportedAsFour) {
  write_file("E.DAT", records(424, 424));
  use("E.DAT", 424);
  ASSERT_EQ(record_file(kRecordOpen, block_), kRecordOk);
  g_file_faults.read_error_at = g_file_faults.reads + 1;
  EXPECT_EQ(record_file(kRecordReadFirst, block_), kRecordReadFailed);
  EXPECT_EQ(block_.last_error, kFileIoError);
  // A failed read must leave the block open: the same call works again without a reopen.
  EXPECT_EQ(record_file(kRecordReadFirst, block_), kRecordOk) << "only the Nth read fails";
}

TEST_F(RecordFileTest, DosSpellingOpensTheTrimmedName) {
  write_file("CSETUP.IDB", records(424, 424));
  use("CSETUP  .IDB", 424);
  // kRecordOpen does not create files, so success means the padded name led to the existing
  // CSETUP.IDB.
  ASSERT_EQ(record_file(kRecordOpen, block_), kRecordOk);
  EXPECT_EQ(block_.record_count, 1u);
  ASSERT_EQ(record_file(kRecordClose, block_), kRecordOk);

  use("CNEW    .IDB", 424);
  ASSERT_EQ(record_file(kRecordOpenOrCreate, block_), kRecordOk);
  ASSERT_EQ(record_file(kRecordClose, block_), kRecordOk);
  // Creating must use the trimmed name too; otherwise a second file with blanks in its name would
  // appear beside the one that other spellings open.
  EXPECT_EQ(access("CNEW.IDB", F_OK), 0);
  EXPECT_NE(access("CNEW    .IDB", F_OK), 0);
}

TEST(DosFileName, DropsTheBlanksOfNameAndExtension) {
  // Blanks go from both ends of each part, and an extension of blanks alone takes its dot with it:
  // "NAME    .   " becomes "NAME", not "NAME.".
  const std::pair<const char*, const char*> cases[] = {
      {"CSETUP  .IDB", "CSETUP.IDB"}, {"CWORK   .CDB", "CWORK.CDB"},   {"CEVENT01.CDB", "CEVENT01.CDB"},
      {"NAME    .   ", "NAME"},       {"  PAD .X  ", "PAD.X"},         {"PLAIN", "PLAIN"},
      {"", ""},
  };
  // The quotes in the message make leading and trailing blanks visible when a case fails.
  for (const auto& [in, want] : cases) EXPECT_EQ(dos_file_name(in), want) << '"' << in << '"';
}

}  // namespace
}  // namespace kelmor
