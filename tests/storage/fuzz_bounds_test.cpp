// The fuzz targets keep each run short and to themselves: whatever size an input claims,
// the decoder target holds no more than a little over a window of content (a body of
// one-symbol blocks claims any size for next to nothing), and the archive target works
// in the file layer's in-memory folder, never on disk. Both are what let a minute of CI
// explore thousands of inputs; the rates themselves are measured by tools/run_fuzzers.sh.
#define KELMOR_FUZZ_FAIL_THROWS 1
#define LLVMFuzzerTestOneInput decoder_fuzz_one_input
#include "fuzz/decoder_fuzz.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput archive_fuzz_one_input
#define LLVMFuzzerInitialize archive_fuzz_initialize
#include "fuzz/archive_fuzz.cpp"
#undef LLVMFuzzerTestOneInput
#undef LLVMFuzzerInitialize

#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/storage/fuzz_replay_support.h"
#include "tests/ui/allocation_counter.h"

namespace kelmor {
namespace {

// Names in `folder` that start with `prefix`.
std::vector<std::string> entries_starting(const char* folder, const std::string& prefix) {
  std::vector<std::string> out;
  if (DIR* d = ::opendir(folder)) {
    while (dirent* e = ::readdir(d))
      if (std::string(e->d_name).rfind(prefix, 0) == 0) out.push_back(e->d_name);
    ::closedir(d);
  }
  return out;
}

TEST(FuzzBounds, ADecoderInputClaimingThirtyTwoKilobytesIsDecodedOnlyToTheBound) {
  const std::vector<uint8_t> blanks(32768, ' ');
  const CompressResult body = compress_body(blanks.data(), 32768);
  // 32768 bytes asked for (little-endian), in calls of 2048, then the body.
  std::vector<uint8_t> input(3 + body.body.size());
  input[1] = 0x80;
  std::copy(body.body.begin(), body.body.end(), input.begin() + 3);
  allocation_watch_start();
  decoder_fuzz_one_input(input.data(), input.size());
  EXPECT_LT(allocation_watch_stop(), 32768u) << "the target held the whole claimed content";
}

TEST(FuzzBounds, TheArchiveTargetKeepsItsFilesInMemory) {
  const std::vector<std::string> before_shm = entries_starting("/dev/shm", "kelmor-archive-fuzz-");
  const std::vector<std::string> before_tmp = entries_starting("/tmp", "kelmor-archive-fuzz-");
  archive_fuzz_initialize(nullptr, nullptr);
  const std::vector<test::FuzzInput> inputs = test::fuzz_inputs("archive");
  ASSERT_FALSE(inputs.empty());
  for (const test::FuzzInput& input : inputs) archive_fuzz_one_input(input.bytes.data(), input.bytes.size());
  EXPECT_EQ(entries_starting("/dev/shm", "kelmor-archive-fuzz-"), before_shm);
  EXPECT_EQ(entries_starting("/tmp", "kelmor-archive-fuzz-"), before_tmp);
  EXPECT_TRUE(entries_starting(".", "CFUZZ").empty());
}

}  // namespace
}  // namespace kelmor
