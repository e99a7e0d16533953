// The decoder and round-trip fuzz targets' checks, replayed over their seed corpora in
// the ordinary test run (and so under the sanitizers of `make asan` too). It also keeps
// the targets compiling with gcc.
#define KELMOR_FUZZ_FAIL_THROWS 1
#define LLVMFuzzerTestOneInput decoder_fuzz_one_input
#include "fuzz/decoder_fuzz.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput roundtrip_fuzz_one_input
#include "fuzz/roundtrip_fuzz.cpp"
#undef LLVMFuzzerTestOneInput

#include <gtest/gtest.h>

#include "tests/storage/fuzz_replay_support.h"

namespace kelmor {
namespace {

void replay(const char* target, int (*one_input)(const uint8_t*, size_t)) {
  const std::vector<test::FuzzInput> inputs = test::fuzz_inputs(target);
  ASSERT_GE(inputs.size(), 5u) << "the seed corpus of " << target << "_fuzz is missing";
  for (const test::FuzzInput& input : inputs) {
    SCOPED_TRACE(input.name);
    try {
      one_input(input.bytes.data(), input.bytes.size());
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

TEST(CodecFuzzReplay, DecoderSeedsKeepEveryProperty) { replay("decoder", decoder_fuzz_one_input); }

TEST(CodecFuzzReplay, RoundTripSeedsKeepEveryProperty) { replay("roundtrip", roundtrip_fuzz_one_input); }

}  // namespace
}  // namespace kelmor
