// The archive fuzz target's checks, replayed over its seed corpus in the ordinary test
// run: every shape the seeds hold (older members, damaged tails and bodies, two live
// copies, wildcard names, a member larger than the extract buffer) is inspected, listed,
// extracted with good and stale hints, checked, added to and deleted from, each against
// the target's own model of the format. It also keeps the target compiling with gcc.
#define KELMOR_FUZZ_FAIL_THROWS 1
#include "fuzz/archive_fuzz.cpp"

#include <gtest/gtest.h>

#include "tests/storage/fuzz_replay_support.h"

namespace kelmor {
namespace {

TEST(ArchiveFuzzReplay, EverySeedKeepsEveryProperty) {
  LLVMFuzzerInitialize(nullptr, nullptr);
  const std::vector<test::FuzzInput> inputs = test::fuzz_inputs("archive");
  ASSERT_GE(inputs.size(), 10u) << "the seed corpus of archive_fuzz is missing";
  for (const test::FuzzInput& input : inputs) {
    SCOPED_TRACE(input.name);
    try {
      LLVMFuzzerTestOneInput(input.bytes.data(), input.bytes.size());
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

}  // namespace
}  // namespace kelmor
