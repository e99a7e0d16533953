// The folder side of export, import and sync: a vdir's item files (".ics" for events,
// ".vcf" for addresses; one item a file, named after its UID), what they hold, and the
// small state file the sync keeps there. Files go through platform/ only.
#pragma once

#include <string>
#include <vector>

#include "arc/exchange_archive.h"
#include "exchange/vdir_sync.h"

namespace kelmor::arc {

// The folder, made when it is not there (its parent must be).
bool ensure_vdir(const std::string& dir, std::string& why);
// The item files of the folder, read whole, in name order; hidden files and others are
// passed over. False with `why` when the folder or a file cannot be read.
bool read_vdir_files(const std::string& dir, ItemKind kind, std::vector<VdirText>& out, std::string& why);
// Written whole in one step (mode 0600), or removed.
bool write_vdir_file(const std::string& dir, const std::string& name, const std::string& text, std::string& why);
bool remove_vdir_file(const std::string& dir, const std::string& name, std::string& why);

// The state of the last sync in the folder; none is an empty state (the first sync).
bool load_sync_state(const std::string& dir, SyncState& state, std::string& why);
bool save_sync_state(const std::string& dir, const SyncState& state, std::string& why);

// The items of the folder's files: what the sync knows of each, and what the import
// makes of it on `templ` (the target's template body). Times in a zone come to the
// local one.
struct VdirItem {
  DirSideItem side;
  IncomingItem incoming;
};
std::vector<VdirItem> read_vdir_items(ItemKind kind, const std::vector<VdirText>& files,
                                      const std::vector<uint8_t>& templ, bool strict);

// An import's records in the form the archive side stores.
IncomingItem incoming_of(const EventImportItem& item);
IncomingItem incoming_of(const AddressImportItem& item);

}  // namespace kelmor::arc
