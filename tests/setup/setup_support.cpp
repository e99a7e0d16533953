// SetupScreenTest; see setup_support.h.
#include "tests/setup/setup_support.h"

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "platform/exit.h"
#include "platform/files.h"
#include "setup/setup_form.h"
#include "setup/setup_state.h"
#include "storage/archive.h"
#include "storage/archive_header.h"
#include "storage/storage_state.h"
#include "ui/input.h"
#include "ui/message_line.h"
#include "ui/prompts.h"
#include "ui/screen.h"
#include "ui/settings.h"
#include "ui/text_field.h"

namespace kelmor {

void SetupScreenTest::SetUp() {
  reset_setup_state();
  ASSERT_TRUE(folder_.enter());
}

void SetupScreenTest::TearDown() {
  // Exit handlers are process-wide, and those a screen has registered must not run in a later
  // test.
  clear_exit_handlers();
  reset_file_faults();
}

SetupRecord SetupScreenTest::defaults() {
  SetupRecord r;
  // The record needs no clearing first, since the defaults set each of its bytes.
  fill_setup_defaults(r, true);
  return r;
}

void SetupScreenTest::store(const SetupRecord& r) {
  const auto* p = reinterpret_cast<const uint8_t*>(&r);
  write_file("CSETUP.IDB", Bytes(p, p + sizeof r));
}

SetupRecord SetupScreenTest::stored() {
  SetupRecord r;
  Bytes b = read_file("CSETUP.IDB");
  // A shorter file is not copied in part: r then stays as it was constructed.
  if (b.size() >= sizeof r) std::memcpy(static_cast<void*>(&r), b.data(), sizeof r);
  return r;
}

Bytes SetupScreenTest::read_file(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void SetupScreenTest::write_file(const std::string& name, const Bytes& bytes) {
  std::ofstream out(name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string SetupScreenTest::folder_names() {
  std::vector<std::string> names;
  if (DIR* d = opendir(".")) {
    while (dirent* e = readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    closedir(d);
  }
  // readdir returns entries in no fixed order; sorting makes the result comparable with a literal.
  // An empty folder gives an empty string.
  std::sort(names.begin(), names.end());
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : " ") + n;
  return out;
}

int SetupScreenTest::run_on(HeadlessConsole& console, void (*body)()) {
  return run_headless(console, [body] {
    // Runs inside run_headless, where the console is in place, and before the body, so that the
    // screen under test finds the mouse handler installed.
    mouse_init(true);
    body();
  });
}

std::vector<MemberSummary> archive_members(const std::string& archive) {
  std::vector<MemberSummary> out;
  ArchiveInspection in;
  // An archive that cannot be inspected gives an empty list, the same as one without members.
  // Deleted members are listed too, marked by their flag.
  if (archive_inspect(archive.c_str(), in) != kArchiveOk) return out;
  for (const ArchiveHeader& h : in.members)
    out.push_back({std::string(h.name, kMemberNameLength), h.uncompressed_size, h.deleted()});
  return out;
}

Bytes extract_member(const std::string& archive, const std::string& member, uint32_t size) {
  // The filler makes bytes that the extraction did not write stand out from zeros. A failed
  // extraction returns an empty result instead.
  Bytes body(size, 0xEE);
  Schedule current;
  if (archive_extract(archive, member, 0, body, size, current).status != kArchiveOk) return {};
  return body;
}

// Takes n characters by count, so blanks and zeros inside the field are kept.
std::string slot(const char* field, size_t n) { return std::string(field, n); }

}  // namespace kelmor
