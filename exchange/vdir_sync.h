// The vdir side of export and sync: the small state file kept in the folder (each item's
// UID, its files, a hash of its file bytes and a hash of its KELMOR content at the last
// sync), and the pure decisions: which files an export writes and removes, and what a
// two-way sync does on each side. Nothing here touches a file: the command reads the
// folder and the archive, asks these functions, and carries out their steps.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/ical_import.h"
#include "exchange/vcard_mapping.h"

namespace kelmor {

// Hidden, and with neither .ics nor .vcf at the end, so that vdirsyncer and the calendar
// programs pass it over.
constexpr std::string_view kSyncStateName = ".kelmor-sync";

// A hash of a file's bytes that passes over DTSTAMP and REV lines, which every writer
// renews without changing the item.
uint64_t vdir_text_hash(std::string_view text);

// What an item's records come to, for telling changed from unchanged on either side:
// the hash of each record's mapped fields in turn (the account left out).
uint64_t item_content_hash(const std::vector<ImportedEvent>& events);
uint64_t item_content_hash(const AddressRecord& address);

struct SyncItemState {
  std::string uid;
  std::vector<std::string> files;  // a Multi interval event written one file per day has several
  uint64_t file_hash = 0;          // vdir_text_hash of the files, in order, joined
  uint64_t content_hash = 0;
};
struct SyncState {
  std::vector<SyncItemState> items;
};

// Format note: a first line "# KELMOR vdir state 1", then one line per item: the content
// hash and the file hash as 16 hex digits each, the UID, and each file name after a tab;
// the texts escaped as in the UID map (tab too).
std::string format_sync_state(const SyncState& state);
bool parse_sync_state(std::string_view text, SyncState& out, std::string& error);

// --- Export to a vdir.

struct VdirFile {
  std::string name;
  std::string uid;
  uint64_t hash = 0;  // vdir_text_hash
};
struct VdirExportPlan {
  std::vector<std::string> write;   // new files and files whose content changed
  std::vector<std::string> remove;  // KELMOR's files (UID of this archive) of items no longer live
};
// `present`: the folder's .ics or .vcf files with the UID each holds; `wanted`: what the
// export makes. Files whose UID KELMOR did not make for `own_stem` are never removed.
VdirExportPlan plan_vdir_export(const std::vector<VdirFile>& present, const std::vector<VdirFile>& wanted,
                                std::string_view own_stem);

// --- The two sides of a sync, and reading a vdir.

struct ArchiveSideItem {
  std::string uid;  // as the archive's export writes it
  uint64_t content_hash = 0;  // item_content_hash of its record(s)
};
struct DirSideItem {
  std::string uid;
  std::vector<std::string> files;
  uint64_t file_hash = 0;
  uint64_t content_hash = 0;  // of what the import makes of the files
};

struct VdirText {
  std::string name;
  std::string text;
};

// The items of a folder's files, in the order of their first file: each with what the
// sync needs to know of it and what the import makes of it. The files of one Multi
// interval event (one VEVENT per day, tied by X-KELMOR-SERIES) are one item. An item
// without a UID is known by its key ("hash:...").
struct EventVdirItem {
  DirSideItem side;
  EventImportItem item;
};
std::vector<EventVdirItem> read_event_vdir(const std::vector<VdirText>& files, const EventRecord& templ,
                                           const ImportOptions& options);

struct AddressVdirItem {
  DirSideItem side;
  AddressImportItem item;
};
std::vector<AddressVdirItem> read_address_vdir(const std::vector<VdirText>& files, const AddressRecord& templ,
                                               bool strict);

// --- Two-way sync.

enum class SyncAction {
  kAddToArchive,       // new in the folder
  kChangeArchive,      // changed in the folder only
  kDeleteFromArchive,  // gone from the folder, unchanged in the archive (restore can undo it)
  kAddToArchiveAsNew,  // the folder's side of a conflict: imported as a new item
  kWriteToDir,         // new or changed in the archive, or KELMOR's side of a conflict
  kRemoveFromDir,      // deleted in the archive, unchanged in the folder
};

struct SyncStep {
  SyncAction action;
  std::string uid;
  std::string note;  // for the report of a conflict; empty otherwise
};

// The notes of the conflicts, exactly.
constexpr std::string_view kBothChanged = "changed on both sides: KELMOR's version kept, the other added as a new item";
constexpr std::string_view kDeletedInDirChangedInKelmor =
    "deleted in the folder but changed in KELMOR: KELMOR's version kept";
constexpr std::string_view kDeletedInKelmorChangedInDir =
    "deleted in KELMOR but changed in the folder: added as a new item";

// Every step, the folder's changes into the archive first, then the archive's out to
// the folder; by UID within each half. An item added from the folder as new is to be
// exported by the command after the steps (it has no UID of its own before that).
std::vector<SyncStep> plan_sync(const SyncState& last, const std::vector<ArchiveSideItem>& archive,
                                const std::vector<DirSideItem>& dir);

}  // namespace kelmor
