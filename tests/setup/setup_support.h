// Shared fixture of the setup screens' tests: a fresh folder per test, every
// process-wide record back to its start, a headless console to script, and helpers
// to store a setup record and read back files and members.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/headless_console.h"
#include "setup/setup_record.h"
#include "tests/support/scratch_folder.h"

namespace kelmor {

using Bytes = std::vector<uint8_t>;

class SetupScreenTest : public ::testing::Test {
 public:

  // A record with the defaults of a colour display.
  static SetupRecord defaults();
  static void store(const SetupRecord& r);
  // The record as CSETUP.IDB holds it now (all zero when the file is short).
  static SetupRecord stored();
  static Bytes read_file(const std::string& name);
  static void write_file(const std::string& name, const Bytes& bytes);
  // Names of the folder's entries, sorted, joined by blanks.
  static std::string folder_names();

 protected:
  void SetUp() override;
  void TearDown() override;

  // Rows top..bottom, columns left..right as text.
  std::string area(int top, int left, int bottom, int right) const {
    return console_.text(top, left, bottom - top + 1, right - left + 1);
  }
  // Runs `body` as the program would, with the mouse handler installed.
  int run(void (*body)()) { return run_on(console_, body); }
  static int run_on(HeadlessConsole& console, void (*body)());

  testing::ScratchFolder folder_{"setupscreens"};  // the current folder while the test runs
  HeadlessConsole console_;
};

// Member names and sizes of an archive, read with the storage code.
struct MemberSummary {
  std::string name;  // six characters
  uint32_t body_size = 0;
  bool deleted = false;
};
std::vector<MemberSummary> archive_members(const std::string& archive);
// The content of a live member, extracted with the archive engine.
Bytes extract_member(const std::string& archive, const std::string& member, uint32_t size);

// The text of a field: its characters as a string.
std::string slot(const char* field, size_t n);

}  // namespace kelmor
