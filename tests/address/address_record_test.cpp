// The 620-byte address record in both layouts, and the moves between it and the address
// form: the slots lie where the file format puts them, State/Prov comes from 141 or from
// the older 2-character state, collect writes only the fields (end bytes and unused
// ranges keep what the buffer held) and always stores State/Prov at 141.
#include "address/address_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "address/address_form.h"

namespace kelmor {
namespace {

// A record whose every byte tells where it came from, with no zero bytes.
AddressRecord patterned() {
  AddressRecord r;
  // The values run from 33 ('!') to 122 ('z') and start again after 90 bytes. A blank is 32 and
  // cannot occur, so padding written by the code stands out from the pattern.
  for (size_t i = 0; i < kAddressRecordSize; ++i) r.bytes[i] = static_cast<uint8_t>('!' + i % 90);
  return r;
}

std::string at(const AddressRecord& r, size_t offset, size_t n) {
  return std::string(reinterpret_cast<const char*>(r.bytes + offset), n);
}

TEST(AddressRecordTest, TheFormsSlotsCoverExactlyTheFieldBytesOfTheLayout) {
  // Which bytes collect may write, from the form's own table.
  std::vector<int> owner(kAddressRecordSize, -1);
  for (int k = 0; k < kAddressFieldCount; ++k) {
    const AddressSlot& s = kAddressFields[k].slot;
    EXPECT_EQ(s.width, kAddressFields[k].width) << k;
    for (size_t i = s.offset; i < s.offset + s.width; ++i) {
      ASSERT_LT(i, kAddressRecordSize);
      EXPECT_EQ(owner[i], -1) << "byte " << i << " in two fields";
      owner[i] = k;
    }
  }
  struct Range {
    size_t first, last;
    int field;
  };
  // Both ends are inclusive, and the order is that of the form, not of the record: field 3 lies at
  // 172, behind field 4 at 141.
  const Range expected[] = {{28, 67, 0},   {69, 108, 1},  {110, 139, 2}, {172, 201, 3},
                            {141, 160, 4}, {206, 215, 5}, {217, 246, 6}, {248, 277, 7},
                            {279, 341, 8}, {343, 405, 9}, {407, 469, 10}, {471, 533, 11}};
  size_t covered = 0;
  for (const Range& e : expected)
    for (size_t i = e.first; i <= e.last; ++i, ++covered) EXPECT_EQ(owner[i], e.field) << i;
  // The loop above shows that the expected bytes belong to the right fields; equal counts then
  // show that the form claims no byte outside them. The ranges add up to 482 bytes.
  size_t total = 0;
  for (int o : owner) total += o >= 0;
  EXPECT_EQ(total, covered);
}

TEST(AddressRecordTest, StateProvComesFromEitherLayout) {
  AddressRecord r = patterned();
  // The two places hold different states, so the result tells which one was read.
  std::memcpy(r.bytes + 141, "British Columbia    ", 20);
  std::memcpy(r.bytes + 203, "OR", 2);
  char out[20];
  r.bytes[kAddressLayoutOffset] = 'A';
  address_state_for_form(r, out);
  EXPECT_EQ(std::string(out, 20), "British Columbia    ");
  // None of these marks is a capital 'A', so each leads to the two characters at 203, padded with
  // 18 blanks.
  for (uint8_t mark : {uint8_t{' '}, uint8_t{0}, uint8_t{'a'}, uint8_t{'B'}}) {
    r.bytes[kAddressLayoutOffset] = mark;
    address_state_for_form(r, out);
    EXPECT_EQ(std::string(out, 20), "OR                  ") << int{mark};
  }
}

TEST(AddressRecordTest, AccountDigitsReadBackAndRefuseNonDigits) {
  AddressRecord r;
  set_address_account(r, "00412");
  // Starts at a value that neither call may leave, so both the 412 and the 0 after the refusal
  // must have been written.
  uint32_t n = 99;
  EXPECT_TRUE(address_account(r, n));
  EXPECT_EQ(n, 412u);
  // Byte 4 is the third of the five digits at bytes 2-6, the '4' of 00412.
  r.bytes[4] = ' ';
  EXPECT_FALSE(address_account(r, n));
  EXPECT_EQ(n, 0u);
}

TEST(AddressRecordTest, WritingASlotPadsAndCutsAndLeavesItsEndByte) {
  AddressRecord r = patterned();
  // The byte just behind the slot must outlast both a short text and one that is too long: 5
  // characters get 5 blanks, 14 are cut to 10.
  const uint8_t end = r.bytes[kZipSlot.offset + kZipSlot.width];
  write_address_slot(r, kZipSlot, "97201");
  EXPECT_EQ(at(r, kZipSlot.offset, 10), "97201     ");
  EXPECT_EQ(r.bytes[kZipSlot.offset + 10], end);
  write_address_slot(r, kZipSlot, "12345678901234");
  EXPECT_EQ(at(r, kZipSlot.offset, 10), "1234567890");
  EXPECT_EQ(r.bytes[kZipSlot.offset + 10], end);
  EXPECT_EQ(r.bytes[kZipSlot.offset - 1], patterned().bytes[kZipSlot.offset - 1]);
}

class AddressFormDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_address_form = AddressFormState{};  // closed: nothing is drawn
    g_address_record = AddressRecord{};
  }
};

TEST_F(AddressFormDataTest, ShowThenCollectChangesNothingButWhatWasTyped) {
  const AddressRecord before = patterned();
  g_address_record = before;
  // With 'A' the State/Prov is read from 141, so collect writes the same bytes back; with another
  // mark the state at 203 would replace them.
  g_address_record.bytes[kAddressLayoutOffset] = 'A';
  show_address_in_form();
  char shown[65];
  address_field_padded(0, shown);
  EXPECT_EQ(std::string(shown), at(before, 28, 40));
  address_field_padded(11, shown);
  EXPECT_EQ(std::string(shown), at(before, 471, 63));
  // Overwrites 14 characters without a terminator, so the rest of the field keeps the shown text
  // and bytes 83-108 must come back unchanged.
  std::memcpy(g_address_form.buffers[1], "Jane Q. Public", 14);
  collect_address_form();
  for (size_t i = 0; i < kAddressRecordSize; ++i) {
    if (i >= 69 && i < 69 + 14) continue;
    if (i == kAddressLayoutOffset) continue;
    EXPECT_EQ(g_address_record.bytes[i], before.bytes[i]) << "byte " << i;
  }
  EXPECT_EQ(at(g_address_record, 69, 14), "Jane Q. Public");
}

TEST_F(AddressFormDataTest, AnOlderRecordShowsItsStateAndCollectsItIntoLayoutA) {
  AddressRecord r = patterned();
  r.bytes[kAddressLayoutOffset] = ' ';
  std::memcpy(r.bytes + 203, "CA", 2);
  // Covers 141 to 171, up to the city at 172. Collect writes the first 20 of these bytes, so the
  // last 11 must stay.
  const std::string old_slot = at(r, 141, 31);
  g_address_record = r;
  show_address_in_form();
  EXPECT_STREQ(address_field_text(kAddressStateField), "CA");
  char shown[65];
  address_field_padded(kAddressStateField, shown);
  EXPECT_EQ(std::string(shown), "CA                  ");
  collect_address_form();
  EXPECT_EQ(at(g_address_record, 141, 20), "CA                  ");
  EXPECT_EQ(at(g_address_record, 161, 11), old_slot.substr(20));  // the older slot's rest
  EXPECT_EQ(at(g_address_record, 203, 2), "CA");
}

TEST_F(AddressFormDataTest, ClearBlanksTheFieldsOnlyAndAShortFieldIsPaddedOnCollect) {
  g_address_record = patterned();
  const AddressRecord before = g_address_record;
  clear_address_form();
  char shown[65];
  for (int k = 0; k < kAddressFieldCount; ++k) {
    address_field_padded(k, shown);
    EXPECT_EQ(std::string(shown), std::string(kAddressFields[k].width, ' ')) << k;
  }
  EXPECT_EQ(std::memcmp(g_address_record.bytes, before.bytes, kAddressRecordSize), 0);
  // A field whose text the user shortened (Del at the end) is stored blank-padded.
  std::strcpy(g_address_form.buffers[5], "97201");
  collect_address_form();
  // Reads one byte more than the slot's ten, so the end byte at 216 is checked along with the
  // padding.
  EXPECT_EQ(at(g_address_record, 206, 11), "97201     " + at(before, 216, 1));
}

TEST_F(AddressFormDataTest, AZeroByteInsideASlotEndsTheFieldsText) {
  AddressRecord r = patterned();
  // Acme and three zeros; bytes 35-67 still hold the pattern. None of it may come back after the
  // zero, so collect has to blank bytes 32-67.
  std::memcpy(r.bytes + 28, "Acme\0\0\0", 7);
  g_address_record = r;
  show_address_in_form();
  EXPECT_STREQ(address_field_text(0), "Acme");
  collect_address_form();
  EXPECT_EQ(at(g_address_record, 28, 40), "Acme" + std::string(36, ' '));
}

}  // namespace
}  // namespace kelmor
