// The vdir state's text, the files an export writes and removes, and the two-way sync's
// decisions for every combination of a change, a deletion and nothing on each side.
#include "exchange/vdir_sync.h"

#include <gtest/gtest.h>

namespace kelmor {
namespace {

TEST(VdirState, ItsTextReadsBack) {
  SyncState state;
  state.items.push_back({"KELMOR-CEVENT01-00012", {"KELMOR-CEVENT01-00012.ics"}, 0x1234, 0xfedcba9876543210ull});
  state.items.push_back({"KELMOR-CEVENT01-00013", {"KELMOR-CEVENT01-00013.ics", "KELMOR-CEVENT01-00013-1.ics"}, 1, 2});
  // A tab separates the UID from the file names, so the tab inside this UID must be escaped on
  // writing. The blank in the file name shows that names are not split at blanks.
  state.items.push_back({"foreign\tuid", {"a file.ics"}, 3, 4});
  const std::string text = format_sync_state(state);
  EXPECT_EQ(text.substr(0, text.find('\n')), "# KELMOR vdir state 1");
  // The line puts the content hash ahead of the file hash, the reverse of the initializers above,
  // each as 16 hex digits with leading zeros. The content hash has its top bit set, so it must be
  // read as unsigned.
  EXPECT_NE(text.find("fedcba9876543210 0000000000001234 KELMOR-CEVENT01-00012\tKELMOR-CEVENT01-00012.ics\n"),
            std::string::npos);
  SyncState back;
  std::string error;
  ASSERT_TRUE(parse_sync_state(text, back, error)) << error;
  ASSERT_EQ(back.items.size(), 3u);
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(back.items[k].uid, state.items[k].uid);
    EXPECT_EQ(back.items[k].files, state.items[k].files);
    EXPECT_EQ(back.items[k].file_hash, state.items[k].file_hash);
    EXPECT_EQ(back.items[k].content_hash, state.items[k].content_hash);
  }
  EXPECT_FALSE(parse_sync_state("garbage\n", back, error));
  EXPECT_FALSE(parse_sync_state("# KELMOR vdir state 1\n12 34 x\n", back, error));
  EXPECT_EQ(error, "line 2 is not an item of a vdir state");
}

TEST(VdirState, StampsDoNotCountAsChanges) {
  EXPECT_EQ(vdir_text_hash("BEGIN:VEVENT\r\nDTSTAMP:20250101T000000Z\r\nX:1\r\n"),
            vdir_text_hash("BEGIN:VEVENT\r\nDTSTAMP:20260606T000000Z\r\nX:1\r\n"));
  EXPECT_EQ(vdir_text_hash("BEGIN:VCARD\nREV:1\nFN:a\n"), vdir_text_hash("BEGIN:VCARD\nREV:2\nFN:a\n"));
  // Without this check a hash that ignored every line would pass the two above.
  EXPECT_NE(vdir_text_hash("X:1\r\n"), vdir_text_hash("X:2\r\n"));
}

TEST(VdirExport, WritesWhatChangedAndRemovesOnlyKelmorsOwnFilesOfGoneItems) {
  // Each entry is file name, UID and text hash. Ownership goes by the UID, not the file name: it
  // must parse as one of KELMOR's and name the archive given to the plan.
  const std::vector<VdirFile> present = {
      {"KELMOR-CEVENT01-00001.ics", "KELMOR-CEVENT01-00001", 10},  // unchanged
      {"KELMOR-CEVENT01-00002.ics", "KELMOR-CEVENT01-00002", 20},  // changed
      {"KELMOR-CEVENT01-00003.ics", "KELMOR-CEVENT01-00003", 30},  // no longer live
      {"KELMOR-CEVENT01-00004-1.ics", "KELMOR-CEVENT01-00004-1", 40},  // a day no longer there
      {"KELMOR-CEVENT02-00005.ics", "KELMOR-CEVENT02-00005", 50},  // another archive's
      {"phone.ics", "46V2ATLEJ6", 60},                              // a phone's
  };
  const std::vector<VdirFile> wanted = {
      {"KELMOR-CEVENT01-00001.ics", "KELMOR-CEVENT01-00001", 10},
      {"KELMOR-CEVENT01-00002.ics", "KELMOR-CEVENT01-00002", 21},
      {"KELMOR-CEVENT01-00006.ics", "KELMOR-CEVENT01-00006", 70},
  };
  const VdirExportPlan plan = plan_vdir_export(present, wanted, "CEVENT01");
  // 00002 is written because its hash went from 20 to 21, and 00006 because the folder has no such
  // file. 00001 has hash 10 on both sides and is left alone.
  EXPECT_EQ(plan.write, (std::vector<std::string>{"KELMOR-CEVENT01-00002.ics", "KELMOR-CEVENT01-00006.ics"}));
  // The day suffix in 00004-1 does not hide that it belongs to CEVENT01, so it goes like 00003.
  // The CEVENT02 and phone files are not wanted either, yet they stay.
  EXPECT_EQ(plan.remove, (std::vector<std::string>{"KELMOR-CEVENT01-00003.ics", "KELMOR-CEVENT01-00004-1.ics"}));
}

std::string describe(const std::vector<SyncStep>& steps) {
  // Indexed by the value of the action, so the names must stay in the order of the enumerators,
  // and a new action needs a name here or the lookup runs past the array.
  static const char* kNames[] = {"add", "change", "delete", "add-as-new", "write", "remove"};
  std::string out;
  for (const SyncStep& s : steps) {
    out += std::string(out.empty() ? "" : ", ") + kNames[static_cast<int>(s.action)] + " " + s.uid;
    if (!s.note.empty()) out += " [" + s.note + "]";
  }
  return out;
}

TEST(VdirSync, EachSideGetsTheOthersChangesAndKelmorWinsAConflict) {
  // Content hashes at the last sync: every item at 1.
  SyncState last;
  for (const char* uid : {"same", "k-changed", "d-changed", "both", "both-alike", "d-deleted", "k-deleted",
                          "d-deleted-k-changed", "k-deleted-d-changed", "both-deleted"})
    last.items.push_back({uid, {std::string(uid) + ".ics"}, 0, 1});
  // Each side is compared with the content hash 1 of the last sync: 1 means unchanged, another
  // value changed, and a missing item deleted. An item absent from the last state is new on the
  // side that has it.
  const std::vector<ArchiveSideItem> archive = {
      {"same", 1}, {"k-changed", 2}, {"d-changed", 1}, {"both", 2}, {"both-alike", 5},
      {"d-deleted", 1}, {"d-deleted-k-changed", 2}, {"k-new", 9}, {"on-both-new", 4}, {"on-both-new-alike", 6}};
  // All file hashes are 0, so the decisions here rest on content hashes alone. both-alike also has
  // another file name than the last state recorded, which must not cause a step.
  const std::vector<DirSideItem> dir = {
      {"same", {"same.ics"}, 0, 1},       {"k-changed", {"k-changed.ics"}, 0, 1},
      {"d-changed", {"d-changed.ics"}, 0, 3}, {"both", {"both.ics"}, 0, 3},
      {"both-alike", {"b.ics"}, 0, 5},   {"k-deleted", {"k-deleted.ics"}, 0, 1},
      {"k-deleted-d-changed", {"x.ics"}, 0, 3}, {"d-new", {"d-new.ics"}, 0, 8},
      {"on-both-new", {"o.ics"}, 0, 7},  {"on-both-new-alike", {"p.ics"}, 0, 6}};
  // Steps for the archive come first, then those for the folder, each group in UID order. Taken in
  // that order, the folder's version of "both" (3 against 2, last 1) is added to the archive
  // before its file is overwritten. No step appears for same, both-alike, on-both-new-alike and
  // both-deleted: the sides already agree.
  EXPECT_EQ(describe(plan_sync(last, archive, dir)),
            "add-as-new both [changed on both sides: KELMOR's version kept, the other added as a new item], "
            "change d-changed, "
            "delete d-deleted, "
            "add d-new, "
            "add-as-new k-deleted-d-changed [deleted in KELMOR but changed in the folder: added as a new item], "
            "add-as-new on-both-new [changed on both sides: KELMOR's version kept, the other added as a new item], "
            "write both [changed on both sides: KELMOR's version kept, the other added as a new item], "
            "write d-deleted-k-changed [deleted in the folder but changed in KELMOR: KELMOR's version kept], "
            "write k-changed, "
            "remove k-deleted, "
            "remove k-deleted-d-changed [deleted in KELMOR but changed in the folder: added as a new item], "
            "write k-new, "
            "write on-both-new [changed on both sides: KELMOR's version kept, the other added as a new item]");
  EXPECT_TRUE(plan_sync({}, {}, {}).empty());
}

}  // namespace
}  // namespace kelmor
