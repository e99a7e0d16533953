// The ClientArray: which headers become entries in each listing mode, the full-array
// stop, and account numbers.
#include "storage/client_array.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/exit.h"
#include "storage/archive.h"
#include "tests/storage/archive_fixture.h"

namespace kelmor {
namespace {

// Copies exactly six bytes and no terminator, so name6 must hold at least six characters. The
// schedule values all differ from one another, so a listing that mixed up two fields would fail
// the checks on the entry.
ArchiveHeader header(const char* name6, uint16_t frequency, uint32_t offset = 0) {
  ArchiveHeader h;
  std::memcpy(h.name, name6, 6);
  h.schedule.frequency = frequency;
  h.schedule.start_day = 34591;
  h.schedule.start_weekday = 4;
  h.schedule.end_day = 60996;
  h.schedule.intervals[0] = 15;
  h.schedule.intervals[3] = 123;
  h.offset = offset;
  return h;
}

class ClientArrayTest : public ::testing::Test {
 protected:
  // The array is a global shared by all these tests. Only the count is reset, so entries and
  // account numbers from an earlier test stay in their slots, and a test must set any old value it
  // relies on.
  void SetUp() override {
    g_client_array.count = 0;
    clear_exit_handlers();
    take_stop_texts();
  }
  void TearDown() override { clear_exit_handlers(); }
};

// One row of the mode table; `why` is printed when the row fails.
struct ListCase {
  const char* name;
  uint16_t frequency;
  uint16_t mode;
  bool listed;
  const char* why;
};

TEST_F(ClientArrayTest, EachModeTakesOnlyItsOwnLiveMembers) {
  const ListCase cases[] = {
      {"C00001", 1, 0, true, "live event"},
      {"C00001", 10, 1, true, "any mode but 2 lists events"},
      {"Z00001", 1, 0, false, "deleted event"},
      {"A00000", 1, 0, false, "template"},
      {"G00001", 16, 0, false, "address in event mode"},
      {"C00001", 16, 0, false, "frequency 16 is never an event"},
      {"G00001", 3, 0, false, "letter G is never an event"},
      {"G00001", 16, 2, true, "address in address mode"},
      {"G00001", 1, 2, false, "address mode needs frequency 16"},
      {"C00001", 16, 2, false, "address mode needs letter G"},
      {"Z00001", 16, 2, false, "deleted address"},
  };
  for (const ListCase& c : cases) {
    // Each row starts from an empty array, so the count afterwards is 1 or 0 for that header
    // alone.
    g_client_array.count = 0;
    client_array_list_header(g_client_array, header(c.name, c.frequency), c.mode);
    EXPECT_EQ(g_client_array.count, c.listed ? 1u : 0u) << c.why;
  }
}

TEST_F(ClientArrayTest, EventEntryCopiesEveryScheduleFieldAndTheOffset) {
  client_array_list_header(g_client_array, header("C00017", 10, 4321), 0);
  // Slot numbers start at 1: the first listed header goes to entries[1] and its number to
  // accounts[1].
  const ClientEntry& e = g_client_array.entries[1];
  EXPECT_EQ(e.offset, 4321u);
  EXPECT_EQ(e.start_day, 34591);
  EXPECT_EQ(e.frequency, 10);
  EXPECT_EQ(e.start_weekday, 4);
  EXPECT_EQ(e.end_day, 60996);
  EXPECT_EQ(e.intervals[0], 15);
  EXPECT_EQ(e.intervals[3], 123);
  EXPECT_EQ(g_client_array.accounts[1], 17u);
}

TEST_F(ClientArrayTest, AddressEntryKeepsTheFieldsItDoesNotFill) {
  // Marks slot 1 before the listing. The header carries end_day 60996, so finding 4444 afterwards
  // proves that the address entry did not copy that field.
  g_client_array.entries[1].end_day = 4444;
  g_client_array.entries[1].intervals[2] = 55;
  client_array_list_header(g_client_array, header("G00042", 16, 900), kAddressListing);
  const ClientEntry& e = g_client_array.entries[1];
  EXPECT_EQ(e.offset, 900u);
  EXPECT_EQ(e.frequency, 16);
  EXPECT_EQ(e.end_day, 4444);
  EXPECT_EQ(e.intervals[2], 55);
  EXPECT_EQ(g_client_array.accounts[1], 42u);
}

// The deleted Z00003 takes no slot, so the third header, at offset 200, lands in entry 2. Number 5
// comes before number 3, which shows that entries are not sorted by account.
TEST_F(ClientArrayTest, EntriesFollowTheOrderOfTheHeaders) {
  client_array_list_header(g_client_array, header("C00005", 1, 0), 0);
  client_array_list_header(g_client_array, header("Z00003", 1, 100), 0);
  client_array_list_header(g_client_array, header("C00003", 1, 200), 0);
  ASSERT_EQ(g_client_array.count, 2u);
  EXPECT_EQ(g_client_array.entries[1].offset, 0u);
  EXPECT_EQ(g_client_array.accounts[2], 3u);
  EXPECT_EQ(g_client_array.entries[2].offset, 200u);
}

TEST_F(ClientArrayTest, AFullArrayRefusesAnyFurtherHeader) {
  for (int i = 1; i <= 5000; ++i) {
    // Six characters and the terminator: "C" with five digits fills the array exactly.
    char name[7];
    std::snprintf(name, sizeof name, "C%05d", i);
    EXPECT_TRUE(client_array_list_header(g_client_array, header(name, 1), 0));
  }
  ASSERT_EQ(g_client_array.count, 5000u);
  EXPECT_TRUE(client_array_is_full(g_client_array));
  // Even a deleted member is refused: the test comes before the header is looked at.
  EXPECT_FALSE(client_array_list_header(g_client_array, header("Z00001", 1), 0));
  EXPECT_EQ(g_client_array.count, 5000u);
}

// One member more than the array holds, so the listing fails on the last header while the 5000
// entries before it stay in place.
TEST_F(ClientArrayTest, AListingOfMoreThan5000MembersEndsWithItsOwnStatus) {
  test::TempFolder folder;
  test::Bytes file;
  for (int i = 1; i <= 5001; ++i) {
    char name[7];
    std::snprintf(name, sizeof name, "C%05d", i);
    test::append(file, test::raw_member(name, {}, test::Bytes(4, 0), 1848));
  }
  const std::string path = folder.file("CBIG0001.CDB");
  test::write_file(path, file);
  Schedule current;
  const ArchiveListing l = archive_list(path, 0, g_client_array, current);
  EXPECT_EQ(l.status, kArchiveClientArrayFull);
  EXPECT_EQ(g_client_array.count, 5000u);
  EXPECT_NE(std::string(kClientArrayFullText).find("Client array is full"), std::string::npos);
}

TEST(AccountNumber, FormatsFiveDigitsWithLeadingZeros) {
  // Only the last five digits are kept, so 123456 comes out as 23456.
  const std::pair<uint32_t, const char*> cases[] = {
      {0, "00000"}, {7, "00007"}, {12, "00012"}, {65535, "65535"}, {99999, "99999"}, {123456, "23456"}};
  for (const auto& [number, text] : cases) {
    // Five digits and a terminator; the zero fill ends the string even if the formatter writes
    // digits only.
    char out[6] = {};
    format_account_number(number, out);
    EXPECT_STREQ(out, text) << number;
  }
}

TEST(AccountNumber, ParsesFiveDigitsIntoThirtyTwoBits) {
  // Starts at a value that none of the parses below gives, so an untouched result would show. A
  // failed parse sets the number to 0 and does not leave the previous 99999 in it.
  uint32_t n = 1;
  EXPECT_TRUE(parse_account_number("00012", n));
  EXPECT_EQ(n, 12u);
  EXPECT_TRUE(parse_account_number("99999", n));
  EXPECT_EQ(n, 99999u);  // not wrapped into 16 bits
  EXPECT_FALSE(parse_account_number("12a45", n));
  EXPECT_EQ(n, 0u);
  EXPECT_FALSE(parse_account_number("1234 ", n));
}

TEST_F(ClientArrayTest, NextAccountNumberIsLargestPlusOneWhateverTheOrder) {
  EXPECT_EQ(next_account_number(g_client_array), 1u);  // empty
  // The largest number stands in the middle: going by the last entry would give 13 and going by
  // the count would give 4, but the right answer is 18.
  for (const char* name : {"C00003", "C00017", "C00012"}) client_array_list_header(g_client_array, header(name, 1), 0);
  EXPECT_EQ(next_account_number(g_client_array), 18u);
  EXPECT_FALSE(client_array_is_full(g_client_array));
}

TEST_F(ClientArrayTest, NoNumberIsHandedOutPast65535) {
  client_array_list_header(g_client_array, header("C65534", 1), 0);
  EXPECT_EQ(next_account_number(g_client_array), 65535u);
  EXPECT_FALSE(account_numbers_exhausted(g_client_array));
  client_array_list_header(g_client_array, header("C65535", 1), 0);
  // 0 means that no number is left, so a caller must not use it as an account number. The array
  // then also reports itself full, although it holds just two entries.
  EXPECT_EQ(next_account_number(g_client_array), 0u);
  EXPECT_TRUE(account_numbers_exhausted(g_client_array));
  EXPECT_TRUE(client_array_is_full(g_client_array));
  // Emptying the array drops 65535, so the next check rests on 99999 alone, a number already past
  // the limit.
  g_client_array.count = 0;
  client_array_list_header(g_client_array, header("C99999", 1), 0);  // from another tool
  EXPECT_TRUE(account_numbers_exhausted(g_client_array));
}

}  // namespace
}  // namespace kelmor
