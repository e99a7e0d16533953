// The UID map beside an archive ("CEVENT01.UID" for "CEVENT01.CDB"): which members an
// incoming item became, so that a second import of the same file changes the same
// members instead of adding copies. An item is known by its UID, or by a hash of its
// content when it came without one (calcurse writes none). The text format is here; the
// file itself is read and written through platform/, mode 0600 (it names the user's
// appointments). Also the choice of account numbers for an incoming item.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/import_item.h"

namespace kelmor {

// Format note: a first line "# KELMOR UID map 1", then one line per item: the accounts
// as five digits joined by ",", one blank, and the key ("uid:..." or "hash:..."), with
// backslash, CR and LF written as "\\", "\r" and "\n". Other lines starting with "#"
// are comments.
struct UidMapEntry {
  std::string key;
  std::vector<uint32_t> accounts;
};
struct UidMap {
  std::vector<UidMapEntry> entries;
};

// "data/CEVENT01.CDB" -> "data/CEVENT01.UID".
std::string uid_map_file_name(std::string_view archive_name);

std::string format_uid_map(const UidMap& map);
// False with a reason (naming the line) for text that is not a UID map.
bool parse_uid_map(std::string_view text, UidMap& out, std::string& error);

const UidMapEntry* find_uid_key(const UidMap& map, std::string_view key);
// Sets the accounts of `key`, adding the entry when it is new; no accounts at all
// forget the key.
void remember_uid_key(UidMap& map, std::string_view key, const std::vector<uint32_t>& accounts);
// The UID an account came in with, for writing it back to the same vdir; empty when the
// account came with a hash or not through the map at all.
std::string uid_of_account(const UidMap& map, uint32_t account);

// The members of the target archive, as the command lists them.
struct ArchiveAccounts {
  std::set<uint32_t> live;
  uint32_t next = 1;  // the highest live number + 1 (1 when there is none)
};

// Where an item's records go: one account per record, which of them replace a live
// member, which earlier accounts the item no longer fills, and whether the map must
// remember the item. A UID of this archive keeps its number; a KELMOR UID of another
// archive keeps its number when that number is free here; everything else gets the
// next free numbers, as the add form would.
struct TargetPlan {
  std::vector<uint32_t> accounts;
  std::vector<bool> replaces;    // per account: a live member of that number exists
  std::vector<uint32_t> surplus; // mapped before, not filled now (the command deletes them)
  bool remember = false;
  std::string refusal;           // no account number left
};
TargetPlan plan_targets(const ImportItemInfo& item, size_t records, std::string_view own_stem, const UidMap& map,
                        ArchiveAccounts& accounts);

}  // namespace kelmor
