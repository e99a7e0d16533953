// The address file and its store operations over small CADDRESS.ADB files made with the
// engine: the switch to the address file and back, the directory in account order (the
// same order as the exchange sort), consecutive numbers and a deleted highest number
// given out again, the bytes an add keeps from the record read before, replace with and
// without a held record, the failed read that drops the held record, the refusals of a
// full directory or of a file that could not be listed whole, and the write failure
// that ends the program.
#include "address/address_book.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/exit.h"
#include "platform/file_durability.h"
#include "platform/files.h"
#include "storage/archive.h"
#include "storage/client_array.h"
#include "storage/storage_state.h"
#include "tests/address/address_screen_support.h"

namespace kelmor::testing {
namespace {

class AddressBookTest : public AddressTest {
 protected:
  std::vector<uint32_t> directory() const {
    std::vector<uint32_t> out;
    for (uint32_t k = 1; k <= g_client_array.count; ++k) out.push_back(g_client_array.accounts[k]);
    return out;
  }
};

TEST_F(AddressBookTest, LeavingAlwaysGivesTheEventFileBackWithItsBodySize) {
  EXPECT_STREQ(g_storage.archive_name, "CADDRESS.ADB");
  EXPECT_EQ(g_storage.body_size, 620);
  EXPECT_EQ(g_storage.relist_flag, 1);
  g_storage.relist_flag = 0;
  leave_address_book();
  EXPECT_STREQ(g_storage.archive_name, "CEVENT01.CDB");
  EXPECT_EQ(g_storage.body_size, 1848);
  EXPECT_EQ(g_storage.relist_flag, 1);

  // A second visit in which nothing is touched still switches back.
  std::strcpy(g_storage.archive_name, "CWORK94.CDB");
  enter_address_book();
  g_storage.relist_flag = 0;
  leave_address_book();
  EXPECT_STREQ(g_storage.archive_name, "CWORK94.CDB");
  EXPECT_EQ(g_storage.relist_flag, 1);
}

TEST_F(AddressBookTest, AFileWithOnlyTheTemplateHasAnEmptyDirectoryAndNumberOne) {
  make_address_file();
  int status = -1;
  run([&] { status = refresh_addresses(); });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(g_client_array.count, 0u);
  EXPECT_STREQ(g_address_book.next_number, "00001");
  EXPECT_EQ(g_storage.relist_flag, 0);
  // The busy notice is gone again.
  EXPECT_EQ(row(13).find("Busy"), std::string::npos);
}

TEST_F(AddressBookTest, RefreshListsInAccountOrderWhateverTheFileOrder) {
  make_address_file();
  for (uint32_t account : {7u, 3u, 12u, 5u}) store(account, company_and_name("Company " + std::to_string(account)));
  // A replaced address moves to the end of the file.
  store(3, company_and_name("Company 3 again"));
  run([] { refresh_addresses(); });
  EXPECT_EQ(directory(), (std::vector<uint32_t>{3, 5, 7, 12}));
  EXPECT_STREQ(g_address_book.next_number, "00013");
  // Each entry's member position came along with its number: reading entry 1 gives 3.
  run([] { EXPECT_EQ(read_address(1), 0); });
  EXPECT_EQ(slot_text(Bytes(g_address_record.bytes, g_address_record.bytes + 620), kCompanySlot),
            padded("Company 3 again", 40));
}

// The exchange sort as the file's first users ran it, as the reference for the order and
// for which words of an entry move.
void exchange_sort(ClientArray& a) {
  for (uint32_t c = 1; c < a.count; ++c)
    for (uint32_t i = c + 1; i <= a.count; ++i)
      if (a.accounts[i] < a.accounts[c]) {
        std::swap(a.accounts[i], a.accounts[c]);
        std::swap(a.entries[i].offset, a.entries[c].offset);
        std::swap(a.entries[i].start_day, a.entries[c].start_day);
        std::swap(a.entries[i].frequency, a.entries[c].frequency);
      }
}

TEST_F(AddressBookTest, TheSortGivesTheExchangeSortsResultWordForWord) {
  std::mt19937 random(4711);
  for (uint32_t count : {0u, 1u, 2u, 3u, 100u, 5000u}) {
    std::vector<uint32_t> accounts;
    for (uint32_t i = 1; i <= count; ++i) accounts.push_back(i * 3 + (i % 7));
    std::shuffle(accounts.begin(), accounts.end(), random);
    ClientArray& a = g_client_array;
    a.count = count;
    for (uint32_t k = 1; k <= count; ++k) {
      a.accounts[k] = accounts[k - 1];
      ClientEntry& e = a.entries[k];
      e = ClientEntry{};
      e.offset = 1000 + 17 * k;
      e.start_day = static_cast<uint16_t>(random());
      e.frequency = static_cast<uint16_t>(16 + k % 3);
      e.intervals[0] = static_cast<uint16_t>(k);  // stays where it is
      e.end_day = static_cast<uint16_t>(k * 2);
    }
    static ClientArray expected;
    expected = a;
    exchange_sort(expected);
    sort_address_directory();
    SCOPED_TRACE(count);
    for (uint32_t k = 1; k <= count; ++k) {
      ASSERT_EQ(a.accounts[k], expected.accounts[k]) << k;
      ASSERT_EQ(a.entries[k].offset, expected.entries[k].offset) << k;
      ASSERT_EQ(a.entries[k].start_day, expected.entries[k].start_day) << k;
      ASSERT_EQ(a.entries[k].frequency, expected.entries[k].frequency) << k;
      ASSERT_EQ(a.entries[k].intervals[0], k);
      ASSERT_EQ(a.entries[k].end_day, k * 2);
    }
  }
}

TEST_F(AddressBookTest, AddsTakeConsecutiveNumbersAndADeletedHighestIsGivenOutAgain) {
  make_address_file();
  run([] {
    refresh_addresses();
    for (int i = 0; i < 3; ++i) {
      write_address_slot(g_address_record, kNameSlot, ("Person " + std::to_string(i)).c_str());
      ASSERT_EQ(add_address(), 0);
    }
  });
  EXPECT_EQ(live_addresses(), (std::vector<std::string>{"G00001", "G00002", "G00003"}));
  for (const MemberInfo& m : members())
    if (m.name[0] == 'G') {
      EXPECT_EQ(m.frequency, 16) << m.name;
    }
  EXPECT_EQ(slot_text(body_of(2), kNameSlot), padded("Person 1", 40));
  EXPECT_EQ(slot_text(body_of(2), {2, 5, 5}), "00002");

  run([] {
    ASSERT_EQ(delete_address(3), 0);
    refresh_addresses();
    EXPECT_STREQ(g_address_book.next_number, "00003");
    ASSERT_EQ(add_address(), 0);
  });
  const std::vector<MemberInfo> all = members();
  ASSERT_GE(all.size(), 2u);
  EXPECT_EQ(all[all.size() - 2].name, "Z00003");  // the deleted one, marked in place
  EXPECT_TRUE(all[all.size() - 2].deleted);
  EXPECT_EQ(all.back().name, "G00003");
  EXPECT_EQ(live_addresses().size(), 3u);
}

TEST_F(AddressBookTest, AnAddKeepsTheBytesTheFormDoesNotCoverFromTheRecordReadBefore) {
  make_address_file();
  AddressRecord old = make_record(4, company_and_name("Old company", "Old name"));
  for (size_t i : {0, 1, 7}) old.bytes[i] = static_cast<uint8_t>(0xA0 + i);
  for (size_t i = 9; i <= 27; ++i) old.bytes[i] = static_cast<uint8_t>(i);
  for (size_t i = 535; i < 620; ++i) old.bytes[i] = static_cast<uint8_t>(i & 0xFF);
  old.bytes[kOldStateSlot.offset] = 'W';
  old.bytes[kOldStateSlot.offset + 1] = 'A';
  store(4, old);
  run([] {
    refresh_addresses();
    ASSERT_EQ(read_address(1), 0);
    write_address_slot(g_address_record, kNameSlot, "New name");
    ASSERT_EQ(add_address(), 0);
  });
  const Bytes added = body_of(5);
  ASSERT_EQ(added.size(), 620u);
  for (size_t i : {0, 1, 7}) EXPECT_EQ(added[i], 0xA0 + i) << i;
  for (size_t i = 9; i <= 27; ++i) EXPECT_EQ(added[i], i) << i;
  for (size_t i = 535; i < 620; ++i) EXPECT_EQ(added[i], i & 0xFF) << i;
  EXPECT_EQ(slot_text(added, kOldStateSlot), "WA");
  EXPECT_EQ(slot_text(added, {2, 5, 5}), "00005");
  EXPECT_EQ(added[kAddressLayoutOffset], 'A');
  EXPECT_EQ(slot_text(added, kNameSlot), padded("New name", 40));
  EXPECT_EQ(slot_text(added, kCompanySlot), padded("Old company", 40));
}

TEST_F(AddressBookTest, WithNothingReadSinceTheStartTheUnusedBytesOfAnAddAreZero) {
  make_address_file();
  run([] {
    refresh_addresses();
    ASSERT_EQ(add_address(), 0);
  });
  const Bytes added = body_of(1);
  ASSERT_EQ(added.size(), 620u);
  for (size_t i = 535; i < 620; ++i) EXPECT_EQ(added[i], 0) << i;
  EXPECT_EQ(added[0], 0);
}

TEST_F(AddressBookTest, AfterAnAddTheAddedMemberIsTheHeldRecord) {
  make_address_file();
  store(2, company_and_name("Two"));
  store(9, company_and_name("Nine"));
  run([] {
    refresh_addresses();
    ASSERT_EQ(read_address(1), 0);
    ASSERT_EQ(add_address(), 0);
  });
  EXPECT_STREQ(g_address_book.last_read, "00010");
  EXPECT_EQ(g_address_book.current_index, 3);
  EXPECT_EQ(g_address_book.held_position, g_client_array.entries[3].offset);
  EXPECT_EQ(g_client_array.accounts[3], 10u);
  // A replace now stores over the added address, not over the one read before it.
  run([] {
    write_address_slot(g_address_record, kCompanySlot, "Ten, corrected");
    EXPECT_EQ(replace_address(), 0);
  });
  EXPECT_EQ(slot_text(body_of(10), kCompanySlot), padded("Ten, corrected", 40));
  EXPECT_EQ(slot_text(body_of(2), kCompanySlot), padded("Two", 40));
  EXPECT_TRUE(paused_with(" ** Address Updated ** "));
}

TEST_F(AddressBookTest, ReplaceWithNoRecordHeldStoresNothing) {
  make_address_file();
  store(1, company_and_name("One"));
  const size_t before = members().size();
  int result = -1;
  run([&] {
    refresh_addresses();
    result = replace_address();
  });
  EXPECT_EQ(result, kAddressNotHeld);
  EXPECT_EQ(members().size(), before);
  EXPECT_EQ(pause_showing(" ** Address Update not permitted for this record ** "), 250);
  EXPECT_EQ(row(13).find("permitted"), std::string::npos);
}

TEST_F(AddressBookTest, ReplaceStoresUnderTheLastReadNumberInLayoutA) {
  make_address_file();
  AddressRecord older = make_record(6, company_and_name("Older"));
  older.bytes[kAddressLayoutOffset] = ' ';
  store(6, older);
  store(8, company_and_name("Eight"));
  run([] {
    refresh_addresses();
    ASSERT_EQ(read_address(1), 0);
    write_address_slot(g_address_record, kNameSlot, "Replaced");
    ASSERT_EQ(replace_address(), 0);
  });
  const Bytes b = body_of(6);
  EXPECT_EQ(b[kAddressLayoutOffset], 'A');
  EXPECT_EQ(slot_text(b, kNameSlot), padded("Replaced", 40));
  EXPECT_EQ(live_addresses(), (std::vector<std::string>{"G00008", "G00006"}));
  // Still held, at the replaced member's new position.
  EXPECT_EQ(g_client_array.accounts[1], 6u);
  EXPECT_EQ(g_address_book.held_position, g_client_array.entries[1].offset);
}

TEST_F(AddressBookTest, AFailedReadDropsTheHeldRecordAndKeepsTheBuffer) {
  make_address_file();
  store(1, company_and_name("One"));
  // Damaged: an address member of the wrong size cannot be read as an address.
  store_raw("G00002KA.MNU", Bytes(100, 'x'), 16);
  int status = 0;
  run([&] {
    refresh_addresses();
    ASSERT_EQ(read_address(1), 0);
    g_address_book.current_index = 2;
    status = read_address(2);
  });
  EXPECT_EQ(status, kArchiveDamaged);
  EXPECT_EQ(g_address_book.held_position, 0u);
  EXPECT_EQ(g_address_book.current_index, 0);
  EXPECT_EQ(pause_showing(" - Error reading/File not found=G00002  verror=3"), 400);
  // The buffer still holds the last record read whole.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_address_record.bytes + 28), 3), "One");
  // And a replace is refused.
  int result = 0;
  run([&] { result = replace_address(); });
  EXPECT_EQ(result, kAddressNotHeld);
  EXPECT_EQ(slot_text(body_of(1), kCompanySlot), padded("One", 40));
}

TEST_F(AddressBookTest, AddRefusesAFullDirectoryAndExhaustedNumbers) {
  make_address_file();
  store(65535, company_and_name("Last number"));
  const size_t before = members().size();
  int result = 0;
  run([&] {
    refresh_addresses();
    EXPECT_TRUE(g_address_book.next_exhausted);
    result = add_address();
  });
  EXPECT_EQ(result, kAddressRefused);
  EXPECT_EQ(members().size(), before);
  EXPECT_TRUE(paused_with("1002 - Data base did not accept this EventAppt entry."));
  EXPECT_TRUE(paused_with("1001 - Client ID data base is full... Please Start a new data base."));

  // 5000 addresses in the directory: the 5001st would end every later visit.
  pauses.clear();
  run([&] {
    g_storage.relist_flag = 1;
    refresh_addresses();
    for (uint32_t k = g_client_array.count + 1; k <= kClientArrayCapacity; ++k) g_client_array.accounts[k] = k;
    g_client_array.count = kClientArrayCapacity;
    g_address_book.next_exhausted = false;
    std::strcpy(g_address_book.next_number, "05001");
    result = add_address();
  });
  EXPECT_EQ(result, kAddressRefused);
  EXPECT_EQ(members().size(), before);
  EXPECT_TRUE(paused_with("1001 - Client ID data base is full"));
}

TEST_F(AddressBookTest, AddRefusesWhenTheFileCouldNotBeListedWhole) {
  make_address_file();
  store(1, company_and_name("One"));
  store(2, company_and_name("Two"));
  int listed = -1, result = 0;
  run([&] {
    g_file_faults.reads = 0;
    g_file_faults.read_error_at = 1;
    listed = refresh_addresses();
    g_file_faults.reads = 0;
    g_file_faults.read_error_at = 1;
    result = add_address();
  });
  reset_file_faults();
  EXPECT_NE(listed, 0);
  EXPECT_EQ(result, kAddressRefused);
  EXPECT_EQ(live_addresses(), (std::vector<std::string>{"G00001", "G00002"}));
  EXPECT_EQ(slot_text(body_of(1), kCompanySlot), padded("One", 40));
  // Once the file lists again, the add goes ahead under the right number.
  run([&] { result = add_address(); });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(live_addresses(), (std::vector<std::string>{"G00001", "G00002", "G00003"}));
}

TEST_F(AddressBookTest, AFailedWriteEndsTheProgramWithCode23) {
  make_address_file();
  run([] { refresh_addresses(); });
  // Another program holds the address file locked, so the add cannot write.
  File lock;
  ASSERT_EQ(file_open(kAddressFileName, lock), kFileOk);
  ASSERT_EQ(file_lock(lock, true, 0), kFileOk);
  const int wait = g_archive_lock_wait_ms;
  g_archive_lock_wait_ms = 20;
  const int code = run([] { add_address(); });
  g_archive_lock_wait_ms = wait;
  EXPECT_EQ(code, 23);
  EXPECT_EQ(con.text(24, 3, 1, 31), "       Error Writing verror 5  ");
  EXPECT_EQ(pause_showing("Error Writing verror 5"), 200);
  take_stop_texts();
  file_close(lock);
  EXPECT_TRUE(live_addresses().empty());
}

TEST_F(AddressBookTest, DeleteMarksTheEntrysMemberAndRefusesAnEntryOutsideTheDirectory) {
  make_address_file();
  store(4, company_and_name("Four"));
  store(2, company_and_name("Two"));
  int outside = 0, inside = -1;
  run([&] {
    refresh_addresses();
    outside = delete_address(3);
    inside = delete_address(2);  // entry 2 is account 4
  });
  EXPECT_EQ(outside, kArchiveNotFound);
  EXPECT_EQ(inside, 0);
  EXPECT_EQ(live_addresses(), (std::vector<std::string>{"G00002"}));
  EXPECT_STREQ(g_member_name, "G00004KA.MNU");
}

}  // namespace
}  // namespace kelmor::testing
