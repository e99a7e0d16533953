// KELMOR's UIDs, the UID map's text, and the accounts an incoming item goes to.
#include "exchange/uid_map.h"

#include <gtest/gtest.h>

#include "exchange/kelmor_uid.h"

namespace kelmor {
namespace {

TEST(KelmorUid, IsMadeFromTheFileAndTheAccountAndReadBack) {
  EXPECT_EQ(archive_stem("data/CEVENT01.CDB"), "CEVENT01");
  EXPECT_EQ(archive_stem("CADDRESS.ADB"), "CADDRESS");
  EXPECT_EQ(kelmor_uid("CEVENT01", 12), "KELMOR-CEVENT01-00012");
  EXPECT_EQ(kelmor_uid("CEVENT01", 12, 3), "KELMOR-CEVENT01-00012-3");
  struct Case {
    const char* uid;
    bool kelmor;
    const char* stem;
    uint32_t account;
    int slot;
  };
  const Case cases[] = {
      {"KELMOR-CEVENT01-00012", true, "CEVENT01", 12, 0},
      {"KELMOR-CEVENT01-00012-4", true, "CEVENT01", 12, 4},
      {"KELMOR-MY-FILE-65535", true, "MY-FILE", 65535, 0},
      {"KELMOR-CEVENT01-0012", false, "", 0, 0},
      {"KELMOR-CEVENT01-00012-5", false, "", 0, 0},
      {"KELMOR--00012", false, "", 0, 0},
      {"KELMOR-00012", false, "", 0, 0},
      {"kelmor-CEVENT01-00012", false, "", 0, 0},
      {"46V2ATLEJ6GE11LDHCFDOK0OTBQ3GX9HMFXK", false, "", 0, 0},
  };
  for (const Case& c : cases) {
    KelmorUid u;
    EXPECT_EQ(parse_kelmor_uid(c.uid, u), c.kelmor) << c.uid;
    if (!c.kelmor) continue;
    EXPECT_EQ(u.stem, c.stem) << c.uid;
    EXPECT_EQ(u.account, c.account) << c.uid;
    EXPECT_EQ(u.slot, c.slot) << c.uid;
  }
}

TEST(KelmorUid, VdirFileNamesAreSafe) {
  EXPECT_EQ(vdir_file_name("KELMOR-CEVENT01-00012", ".ics"), "KELMOR-CEVENT01-00012.ics");
  EXPECT_EQ(vdir_file_name("abc@example.org", ".vcf"), "abc@example.org.vcf");
  const std::string odd = vdir_file_name("../a b/c", ".ics");
  EXPECT_EQ(odd.find('/'), std::string::npos) << odd;
  EXPECT_EQ(odd.substr(0, 9), "_._a_b_c-");
  EXPECT_NE(odd, vdir_file_name("../a b/d", ".ics"));
  EXPECT_EQ(vdir_file_name(".hidden", ".ics").front(), '_');
}

TEST(UidMap, ItsTextReadsBackAndRefusesAnythingElse) {
  EXPECT_EQ(uid_map_file_name("data/CEVENT01.CDB"), "data/CEVENT01.UID");
  EXPECT_EQ(uid_map_file_name("CEVENT01.CDB"), "CEVENT01.UID");
  UidMap map;
  remember_uid_key(map, "uid:46V2ATLEJ6", {12});
  remember_uid_key(map, "uid:odd\\uid\nwith line", {13, 14});
  remember_uid_key(map, "hash:0123456789abcdef", {20});
  remember_uid_key(map, "uid:46V2ATLEJ6", {15});  // replaces
  const std::string text = format_uid_map(map);
  EXPECT_EQ(text,
            "# KELMOR UID map 1\n00015 uid:46V2ATLEJ6\n00013,00014 uid:odd\\\\uid\\nwith line\n"
            "00020 hash:0123456789abcdef\n");
  UidMap back;
  std::string error;
  ASSERT_TRUE(parse_uid_map(text, back, error)) << error;
  ASSERT_EQ(back.entries.size(), 3u);
  EXPECT_EQ(back.entries[1].key, "uid:odd\\uid\nwith line");
  EXPECT_EQ(back.entries[1].accounts, (std::vector<uint32_t>{13, 14}));
  EXPECT_EQ(uid_of_account(back, 14), "odd\\uid\nwith line");
  EXPECT_EQ(uid_of_account(back, 20), "");  // a hash is no UID to write back
  EXPECT_TRUE(parse_uid_map("", back, error));
  EXPECT_TRUE(back.entries.empty());
  EXPECT_FALSE(parse_uid_map("00012 uid:x\n", back, error));
  EXPECT_EQ(error, "not a KELMOR UID map");
  EXPECT_FALSE(parse_uid_map("# KELMOR UID map 1\n0012 uid:x\n", back, error));
  EXPECT_EQ(error, "line 2 is not an entry of a UID map");
  EXPECT_FALSE(parse_uid_map("# KELMOR UID map 1\n00012 uid:bad\\q\n", back, error));

  // An item that is gone is forgotten, and a key never seen stays out.
  remember_uid_key(map, "uid:odd\\uid\nwith line", {});
  remember_uid_key(map, "uid:never", {});
  EXPECT_EQ(format_uid_map(map), "# KELMOR UID map 1\n00015 uid:46V2ATLEJ6\n00020 hash:0123456789abcdef\n");
}

ImportItemInfo item(const std::string& uid) {
  ImportItemInfo info;
  identify_item(info, uid, "content");
  return info;
}

TEST(UidMap, AccountsFollowTheUidTheMapAndTheNextFreeNumber) {
  UidMap map;
  remember_uid_key(map, "uid:phone-1", {7});
  remember_uid_key(map, "uid:split", {8, 9, 10});
  ArchiveAccounts accounts;
  accounts.live = {3, 7, 8, 9, 10, 12};
  accounts.next = 13;

  // This file's own UID: its number, replacing the live member; nothing to remember.
  TargetPlan p = plan_targets(item("KELMOR-CEVENT01-00012"), 1, "CEVENT01", map, accounts);
  EXPECT_EQ(p.accounts, std::vector<uint32_t>{12});
  EXPECT_EQ(p.replaces, std::vector<bool>{true});
  EXPECT_FALSE(p.remember);
  // ... and when that number is free, it is added under it.
  p = plan_targets(item("KELMOR-CEVENT01-00005"), 1, "CEVENT01", map, accounts);
  EXPECT_EQ(p.accounts, std::vector<uint32_t>{5});
  EXPECT_EQ(p.replaces, std::vector<bool>{false});
  // Another file's UID keeps a free number, otherwise takes the next; both are remembered.
  p = plan_targets(item("KELMOR-CEVENT02-00040"), 1, "CEVENT01", map, accounts);
  EXPECT_EQ(p.accounts, std::vector<uint32_t>{40});
  EXPECT_TRUE(p.remember);
  EXPECT_EQ(accounts.next, 41u);
  p = plan_targets(item("KELMOR-CEVENT02-00003"), 1, "CEVENT01", map, accounts);
  EXPECT_EQ(p.accounts, std::vector<uint32_t>{41});
  EXPECT_EQ(p.replaces, std::vector<bool>{false});
  EXPECT_TRUE(p.remember);
  // A mapped UID goes to its members again.
  p = plan_targets(item("phone-1"), 1, "CEVENT01", map, accounts);
  EXPECT_EQ(p.accounts, std::vector<uint32_t>{7});
  EXPECT_EQ(p.replaces, std::vector<bool>{true});
  EXPECT_FALSE(p.remember);
  // An item that now makes fewer events leaves the rest over; one that makes more gets more.
  p = plan_targets(item("split"), 2, "CEVENT01", map, accounts);
  EXPECT_EQ(p.accounts, (std::vector<uint32_t>{8, 9}));
  EXPECT_EQ(p.surplus, std::vector<uint32_t>{10});
  EXPECT_TRUE(p.remember);
  p = plan_targets(item("phone-1"), 2, "CEVENT01", map, accounts);
  EXPECT_EQ(p.accounts, (std::vector<uint32_t>{7, 42}));
  EXPECT_EQ(p.replaces, (std::vector<bool>{true, false}));
  // A foreign UID never seen: the next numbers.
  p = plan_targets(item("new@phone"), 1, "CEVENT01", map, accounts);
  EXPECT_EQ(p.accounts, std::vector<uint32_t>{43});
  EXPECT_TRUE(p.remember);
  // No number left after 65535.
  accounts.next = 65535;
  p = plan_targets(item("one@phone"), 2, "CEVENT01", map, accounts);
  EXPECT_EQ(p.refusal, "no account number left");
  EXPECT_TRUE(p.accounts.empty());
}

}  // namespace
}  // namespace kelmor
