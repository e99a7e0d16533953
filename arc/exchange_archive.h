// The archive side of export, import and sync: what kind of file FILE is, its live
// members with their bodies, its template, the UID map beside it, the UIDs its items go
// out with, and the storing of incoming items with the line that says what each became.
// The archive is read and written only through storage/archive.h's typed calls.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "address/address_record.h"
#include "calendar/event_record.h"
#include "exchange/import_item.h"
#include "exchange/uid_map.h"
#include "storage/archive_header.h"

namespace kelmor::arc {

enum class ItemKind { kEvents, kAddresses };

// An event file (C???????.CDB) or the address file (CADDRESS.ADB), told by the name
// alone, case aside; false with `why` for any other name.
bool item_kind_of(const std::string& file, ItemKind& kind, std::string& why);

// A member's account, schedule and body (1848 or 620 bytes), or a record coming in.
struct ItemRecord {
  uint32_t account = 0;
  Schedule schedule;
  std::vector<uint8_t> body;
  uint64_t offset = 0;  // of a live member's header as read; 0 for an item not stored yet
};
EventRecord event_of(const ItemRecord& r);
AddressRecord address_of(const ItemRecord& r);
// "C00042" or "G00042".
std::string member_label(ItemKind kind, uint32_t account);

uint16_t body_size(ItemKind kind);

// The live members with their bodies, read through one session, in file order; a
// kArchive* status (a missing file stops with 44, as every read does).
int read_live_items(const std::string& file, ItemKind kind, std::vector<ItemRecord>& out, std::string& reason);
// The template member's body, or the blank Setup writes where the file (or its
// template) is not there.
std::vector<uint8_t> read_template(const std::string& file, ItemKind kind);

// The UID map beside the archive: none is an empty map. False with `why` when it cannot
// be read or written.
bool load_uid_map(const std::string& file, UidMap& map, std::string& why);
bool save_uid_map(const std::string& file, const UidMap& map, std::string& why);

// The items the archive sends out. A member is an item of its own under KELMOR's UID,
// unless it came in with a foreign UID: then the item has that UID. The members an
// incoming item was split into (a weekly rule on several weekdays) are one item when
// `group` is set (the sync); otherwise each of them goes out under KELMOR's UID, since
// a UID names one event.
struct ArchiveItem {
  std::string uid;
  std::vector<size_t> members;  // into the live items, in the order of the map
  bool foreign = false;
};
std::vector<ArchiveItem> archive_items(const std::vector<ItemRecord>& live, const UidMap& map, std::string_view stem,
                                       bool group);
// The content hash of an item's records, as the vdir state keeps it.
uint64_t records_hash(ItemKind kind, const std::vector<const ItemRecord*>& records);

// The files of some items: one per vdir file, or all as one text for a single file.
struct OutFile {
  std::string name;
  std::string uid;
  std::string text;
};
struct ItemExport {
  std::vector<OutFile> files;         // unless `whole` was asked for
  std::string whole;                  // with `as_one_text`
  std::vector<std::string> left_out;  // "C00012 left out: ...", for stderr
};
// A foreign UID goes out only with an item of one member; the members of a larger one
// go out under KELMOR's UIDs. DTSTAMP is now.
ItemExport export_items(ItemKind kind, const std::string& file, const std::vector<ItemRecord>& live,
                        const std::vector<ArchiveItem>& items, bool as_one_text = false);

// --- Items coming in, and where they go.

struct IncomingItem {
  ImportItemInfo info;
  std::vector<ItemRecord> records;  // empty when refused
};

// The archive an import or a sync writes to: its live members and their numbers as a
// fresh listing gave them, and its map.
struct ImportTarget {
  std::string file;
  ItemKind kind = ItemKind::kEvents;
  std::string stem;
  bool dry_run = false;
  UidMap map;
  bool map_changed = false;
  std::vector<ItemRecord> live;
  std::map<uint32_t, size_t> live_by_account;
  ArchiveAccounts accounts;
};
// Lists and reads the target (which must exist) and reads its map; a kArchive* status,
// or 1 with `reason` for a map that cannot be read.
int open_target(ImportTarget& target, std::string& reason);

// An item with the members it is to become: `as_new` gives it new numbers and leaves the
// map alone (the folder's side of a conflict).
struct PlannedItem {
  const IncomingItem* item = nullptr;
  TargetPlan plan;
  std::string refusal;  // of the item, or of the plan
  std::string note;     // said after the item's own notes
};
// The one place where account numbers are chosen (see uid_map.h's plan_targets), and
// where the map learns the item's members. Never more than 5000 live members.
PlannedItem plan_item(ImportTarget& target, const IncomingItem& item, bool as_new, std::string_view note = {});

// Carries out a plan: adds the new members, replaces those whose content differs and
// deletes those the item no longer fills (none of it in a dry run), and says what it
// did: `added C00042 "Team meeting"`, `changed C00012 ...`, `unchanged ...`,
// `refused: reason ...`. A failed add or delete ends it with that status.
struct StoreOutcome {
  std::string line;
  bool refused = false;
  int status = 0;
  std::string reason;
  std::vector<uint32_t> accounts;  // the members the item now is
};
StoreOutcome store_item(ImportTarget& target, const PlannedItem& planned);

// Deletes the members of an item that went from the folder; says `deleted C00012 "..."`.
StoreOutcome delete_members(ImportTarget& target, const std::vector<uint32_t>& accounts);

}  // namespace kelmor::arc
