// The archive side of the calendar commands, without the programs: which file is which
// kind, the items an archive sends out (a phone's UID kept, the members of one split
// item together only for the sync), the account choice that never passes 5000 live
// members, and text from imported files shown without its control characters.
#include "arc/exchange_archive.h"

#include <gtest/gtest.h>

#include "arc/report.h"
#include "storage/client_array.h"

namespace kelmor::arc {
namespace {

TEST(ExchangeArchive, TheFileNameSaysWhatKindOfFileItIs) {
  const struct {
    const char* name;
    bool ok;
    ItemKind kind;
  } cases[] = {
      {"CEVENT01.CDB", true, ItemKind::kEvents},     {"data/cwork001.cdb", true, ItemKind::kEvents},
      {"CADDRESS.ADB", true, ItemKind::kAddresses},  {"/home/me/caddress.adb", true, ItemKind::kAddresses},
      {"CADDRESS.CDB", true, ItemKind::kEvents},     {"EVENT01.CDB", false, ItemKind::kEvents},
      {"CEVENT001.CDB", false, ItemKind::kEvents},   {"CEVENT01.ICS", false, ItemKind::kEvents},
      {"GADDRESS.ADB", false, ItemKind::kEvents},    {"CEVENT01.CDB/", false, ItemKind::kEvents},
  };
  for (const auto& c : cases) {
    ItemKind kind = ItemKind::kAddresses == c.kind ? ItemKind::kEvents : ItemKind::kAddresses;
    std::string why;
    EXPECT_EQ(item_kind_of(c.name, kind, why), c.ok) << c.name;
    if (c.ok) EXPECT_EQ(kind, c.kind) << c.name;
    else EXPECT_NE(why.find("FILE must be an event file (C???????.CDB) or the address file"), std::string::npos);
  }
}

std::vector<ItemRecord> live(std::initializer_list<uint32_t> accounts) {
  std::vector<ItemRecord> out;
  for (uint32_t a : accounts) out.push_back({a, Schedule{}, std::vector<uint8_t>(1848, ' ')});
  return out;
}

std::string describe(const std::vector<ItemRecord>& members, const std::vector<ArchiveItem>& items) {
  std::string out;
  for (const ArchiveItem& i : items) {
    out += (out.empty() ? "" : "; ") + i.uid + (i.foreign ? " (foreign):" : ":");
    for (size_t m : i.members) out += " " + std::to_string(members[m].account);
  }
  return out;
}

TEST(ExchangeArchive, AForeignUidGoesOutWithItsMembersTogetherOnlyForTheSync) {
  const std::vector<ItemRecord> members = live({3, 7, 4, 5, 9});
  UidMap map;
  remember_uid_key(map, "uid:gym", {4, 5});
  remember_uid_key(map, "uid:phone-1", {7});
  remember_uid_key(map, "uid:gone", {12});       // not live any more
  remember_uid_key(map, "hash:0123456789abcdef", {9});  // no UID to write back
  EXPECT_EQ(describe(members, archive_items(members, map, "CEVENT01", true)),
            "KELMOR-CEVENT01-00003: 3; phone-1 (foreign): 7; gym (foreign): 4 5; KELMOR-CEVENT01-00009: 9");
  EXPECT_EQ(describe(members, archive_items(members, map, "CEVENT01", false)),
            "KELMOR-CEVENT01-00003: 3; phone-1 (foreign): 7; KELMOR-CEVENT01-00004: 4; KELMOR-CEVENT01-00005: 5; "
            "KELMOR-CEVENT01-00009: 9");
  // One member of the split item deleted in KELMOR: the other goes back under the UID.
  const std::vector<ItemRecord> fewer = live({3, 5});
  EXPECT_EQ(describe(fewer, archive_items(fewer, map, "CEVENT01", false)), "KELMOR-CEVENT01-00003: 3; gym (foreign): 5");
}

TEST(ExchangeArchive, NoItemMakesTheFileHoldMoreThan5000LiveMembers) {
  ImportTarget t;
  t.stem = "CEVENT01";
  for (uint32_t a = 1; a <= kClientArrayCapacity - 1; ++a) t.accounts.live.insert(a);
  t.accounts.next = kClientArrayCapacity;
  auto item = [](const std::string& uid, size_t records) {
    IncomingItem in;
    identify_item(in.info, uid, "");
    in.records.resize(records, ItemRecord{0, Schedule{}, std::vector<uint8_t>(1848, ' ')});
    return in;
  };
  const IncomingItem two = item("mon-wed", 2), one = item("single", 1), own = item("KELMOR-CEVENT01-00012", 1);
  const PlannedItem refused = plan_item(t, two, false);
  EXPECT_EQ(refused.refusal, "the file holds 5000 items, as many as the calendar can list");
  EXPECT_EQ(t.accounts.live.size(), kClientArrayCapacity - 1) << "nothing kept of the refused plan";
  EXPECT_FALSE(t.map_changed);
  const PlannedItem fits = plan_item(t, one, false);
  EXPECT_EQ(fits.refusal, "");
  ASSERT_EQ(fits.plan.accounts.size(), 1u);
  EXPECT_EQ(t.accounts.live.size(), kClientArrayCapacity);
  EXPECT_TRUE(t.map_changed);
  EXPECT_EQ(plan_item(t, item("another", 1), false).refusal, "the file holds 5000 items, as many as the calendar can list");
  // A replace adds no member.
  const PlannedItem replace = plan_item(t, own, false);
  EXPECT_EQ(replace.refusal, "");
  ASSERT_EQ(replace.plan.replaces.size(), 1u);
  EXPECT_TRUE(replace.plan.replaces[0]);
  // As a new item it is counted again, and the map is left alone.
  t.map_changed = false;
  EXPECT_NE(plan_item(t, own, true).refusal, "");
  EXPECT_FALSE(t.map_changed);
}

TEST(ExchangeArchive, ImportedTextIsShownWithoutAnythingThatDrivesTheTerminal) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"Team meeting", "Team meeting"},
      {"Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\x85", "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\x85"},
      {"a\x1B[2Jb\x07\x7F", "a.[2Jb.."},
      {"csi \xC2\x9B" "31m", "csi .31m"},          // C1 CSI written as UTF-8
      {"raw \x9B" "31m \xFF", "raw .31m ."},         // bytes of no sequence
      {"over \xC0\xAF long \xE0\x80\xAF", "over .. long ..."},
      {"surrogate \xED\xA0\x80", "surrogate ..."},
      {"cut \xE2\x82", "cut .."},
      {"tab\there\nnext", "tab.here.next"},
  };
  for (const auto& c : cases) EXPECT_EQ(printable_utf8(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace kelmor::arc
