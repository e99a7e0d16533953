// New archives hold their template member alone, with the blank body of their kind.
#include "storage/archive_template.h"

#include <gtest/gtest.h>

#include <vector>

#include "storage/storage_state.h"
#include "tests/storage/archive_fixture.h"

namespace kelmor {
namespace {

TEST(ArchiveTemplate, ANewFileHoldsOnlyTheTemplateOfItsKind) {
  test::TempFolder folder;
  // Both kinds share one folder, so each needs its own file name to start without an existing
  // archive.
  for (const uint16_t size : {kEventBodySize, kAddressBodySize}) {
    const std::string name = folder.file(size == kEventBodySize ? "CNEW0001.CDB" : "CADDRESS.ADB");
    // A frequency other than the default makes the Schedule{} comparison below fail if the
    // caller's schedule ends up in the member.
    Schedule current;
    current.frequency = 6;
    ASSERT_EQ(create_template_archive(name, size, current).status, kArchiveOk);
    EXPECT_EQ(g_storage.new_archive, 0);
    ArchiveInspection in;
    ASSERT_EQ(archive_inspect(name.c_str(), in), kArchiveOk);
    // Stops the test here on an empty archive, because members[0] is read next.
    ASSERT_EQ(in.members.size(), 1u);
    EXPECT_EQ(std::string(in.members[0].name, 6), "A00000");
    EXPECT_EQ(in.members[0].uncompressed_size, size);
    EXPECT_EQ(in.members[0].schedule, Schedule{});

    std::vector<uint8_t> want(size), got(size);
    if (size == kEventBodySize) fill_event_template(want.data());
    else fill_address_template(want.data());
    Schedule read;
    ASSERT_EQ(archive_extract(name, kTemplateMemberName, 0, got, size, read).status, kArchiveOk);
    EXPECT_EQ(got, want);
    // A literal check of bytes 2 to 6: want comes from the fill function itself, so comparing got
    // with it cannot show a wrong template.
    EXPECT_EQ(std::string(want.begin() + 2, want.begin() + 7), "00000");
  }
}

}  // namespace
}  // namespace kelmor
