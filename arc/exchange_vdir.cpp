// The folder side of the calendar commands; see exchange_vdir.h.
#include "arc/exchange_vdir.h"

#include <cstring>

#include "arc/input_file.h"
#include "arc/report.h"
#include "platform/files.h"
#include "platform/wall_clock.h"

namespace kelmor::arc {

namespace {

// Carries items between a folder's files and the record form the archive side stores. Reading
// takes two steps: read_vdir_files loads the texts, then read_vdir_items gives them, with a
// template body, to the exchange library's reader for the kind and converts each result through
// incoming_of. Item files and the sync state are written by the same call, write_vdir_file. The
// functions that touch the disk return false with a message in `why`, and no state is held between
// calls.
constexpr uint64_t kLargestItemFile = 16ull * 1024 * 1024;

std::string path_in(const std::string& dir, const std::string& name) { return dir + "/" + name; }

// The bytes are copied, so the record does not depend on the import item it came from. account and
// offset keep their 0, since the item has no place in an archive yet.
ItemRecord record_of(const uint8_t* bytes, size_t size, const Schedule& schedule) {
  ItemRecord r;
  r.schedule = schedule;
  r.body.assign(bytes, bytes + size);
  return r;
}

}  // namespace

bool ensure_vdir(const std::string& dir, std::string& why) {
  if (folder_create(dir.c_str()) == kFileOk) return true;
  why = "cannot make the folder " + printable(dir);
  return false;
}

bool read_vdir_files(const std::string& dir, ItemKind kind, std::vector<VdirText>& out, std::string& why) {
  out.clear();
  std::vector<DirEntry> entries;
  if (list_folder_at(dir.c_str(), kind == ItemKind::kEvents ? "*.ics" : "*.vcf", entries) != kFileOk) {
    why = "cannot read the folder " + printable(dir);
    return false;
  }
  for (const DirEntry& e : entries) {
    if (e.name[0] == '.') continue;
    VdirText f{e.name, ""};
    const int rc = file_read_whole(path_in(dir, e.name).c_str(), f.text, kLargestItemFile);
    if (rc == kFileNotFound) continue;  // gone since the listing
    // Any other failure ends the whole read, because a file quietly left out would look to the
    // caller like one that is not in the folder. `out` then still holds the files read before it.
    if (rc != kFileOk) {
      why = "cannot read " + printable(path_in(dir, e.name));
      return false;
    }
    out.push_back(std::move(f));
  }
  return true;
}

bool write_vdir_file(const std::string& dir, const std::string& name, const std::string& text, std::string& why) {
  if (file_write_atomic(path_in(dir, name).c_str(), text) == kFileOk) return true;
  why = "cannot write " + printable(path_in(dir, name));
  return false;
}

bool remove_vdir_file(const std::string& dir, const std::string& name, std::string& why) {
  const int rc = file_remove(path_in(dir, name).c_str());
  // A file that is already gone counts as removed, so a repeated removal succeeds.
  if (rc == kFileOk || rc == kFileNotFound) return true;
  why = "cannot remove " + printable(path_in(dir, name));
  return false;
}

bool load_sync_state(const std::string& dir, SyncState& state, std::string& why) {
  return load_state_file(path_in(dir, std::string(kSyncStateName)), state, parse_sync_state, why);
}

bool save_sync_state(const std::string& dir, const SyncState& state, std::string& why) {
  return write_vdir_file(dir, std::string(kSyncStateName), format_sync_state(state), why);
}

IncomingItem incoming_of(const EventImportItem& item) {
  IncomingItem in{item.info, {}};
  for (const ImportedEvent& e : item.events) in.records.push_back(record_of(e.record.bytes, kEventRecordSize, e.schedule));
  return in;
}

IncomingItem incoming_of(const AddressImportItem& item) {
  IncomingItem in{item.info, {}};
  // An address item has its one record field even when it was refused, so this test is what keeps
  // `records` empty for a refusal. Addresses have no schedule and get a default one.
  if (!item.info.refused()) in.records.push_back(record_of(item.record.bytes, kAddressRecordSize, Schedule{}));
  return in;
}

std::vector<VdirItem> read_vdir_items(ItemKind kind, const std::vector<VdirText>& files,
                                      const std::vector<uint8_t>& templ, bool strict) {
  std::vector<VdirItem> out;
  if (kind == ItemKind::kEvents) {
    EventRecord t;
    // The smaller size bounds the copy, so a template of another length neither overruns `t` nor
    // is read past its end: a 620-byte body would fill just the first 620 bytes.
    std::memcpy(t.bytes, templ.data(), std::min(templ.size(), sizeof t.bytes));
    ImportOptions options;
    options.strict = strict;
    options.time_zone = local_time_zone_name();
    for (const EventVdirItem& v : read_event_vdir(files, t, options)) out.push_back({v.side, incoming_of(v.item)});
    return out;
  }
  AddressRecord t;
  std::memcpy(t.bytes, templ.data(), std::min(templ.size(), sizeof t.bytes));
  for (const AddressVdirItem& v : read_address_vdir(files, t, strict)) out.push_back({v.side, incoming_of(v.item)});
  return out;
}

}  // namespace kelmor::arc
