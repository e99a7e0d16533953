// The vdir state and the sync decisions; see vdir_sync.h.
#include "exchange/vdir_sync.h"

#include <algorithm>
#include <map>
#include <set>

#include "exchange/content_hash.h"
#include "exchange/escaped_text.h"
#include "exchange/kelmor_uid.h"
#include "exchange/text_values.h"

namespace kelmor {

namespace {

constexpr std::string_view kHeader = "# KELMOR vdir state 1";

std::vector<std::string> split_tabs(std::string_view text) {
  std::vector<std::string> out;
  size_t at = 0;
  while (true) {
    const size_t tab = text.find('\t', at);
    out.emplace_back(text.substr(at, tab == std::string_view::npos ? std::string_view::npos : tab - at));
    if (tab == std::string_view::npos) return out;
    at = tab + 1;
  }
}

}  // namespace

uint64_t vdir_text_hash(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  for (const std::string& line : split_lines(text))
    if (line.rfind("DTSTAMP", 0) != 0 && line.rfind("REV", 0) != 0) kept += line + "\n";
  return content_hash(kept);
}

uint64_t item_content_hash(const std::vector<ImportedEvent>& events) {
  std::string hashes;
  for (const ImportedEvent& e : events) hashes += hash_text(event_content_hash(e.record, e.schedule));
  return content_hash(hashes);
}

uint64_t item_content_hash(const AddressRecord& address) { return address_content_hash(address); }

namespace {

// The UID by which the sync knows an item: its own, or the key that stands for it.
std::string sync_uid(const ImportItemInfo& info) { return info.uid.empty() ? info.key : info.uid; }

// Files in the order given, gathered by the item they hold; `import_text` reads one text.
template <typename Item, typename Import>
std::vector<Item> read_vdir(const std::vector<VdirText>& files, Import import_text) {
  std::vector<Item> out;
  std::map<std::string, size_t> by_uid;
  std::vector<std::vector<const VdirText*>> texts;
  for (const VdirText& f : files) {
    for (auto& one : import_text(f.text)) {
      const std::string uid = sync_uid(one.info);
      const auto [at, added] = by_uid.emplace(uid, out.size());
      if (added) {
        out.push_back(Item{});
        out.back().item = std::move(one);
        out.back().side.uid = uid;
        texts.emplace_back();
      }
      if (texts[at->second].empty() || texts[at->second].back() != &f) {
        texts[at->second].push_back(&f);
        out[at->second].side.files.push_back(f.name);
      }
    }
  }
  for (size_t k = 0; k < out.size(); ++k) {
    std::string hashes, joined;
    for (const VdirText* f : texts[k]) {
      hashes += hash_text(vdir_text_hash(f->text));
      joined += f->text;
    }
    out[k].side.file_hash = content_hash(hashes);
    // The days of one event in several files come together only when read together.
    if (texts[k].size() > 1) {
      auto whole = import_text(joined);
      for (auto& one : whole)
        if (sync_uid(one.info) == out[k].side.uid) out[k].item = std::move(one);
    }
  }
  return out;
}

}  // namespace

std::vector<EventVdirItem> read_event_vdir(const std::vector<VdirText>& files, const EventRecord& templ,
                                           const ImportOptions& options) {
  std::vector<EventVdirItem> out =
      read_vdir<EventVdirItem>(files, [&](const std::string& text) { return import_events(text, templ, options).items; });
  for (EventVdirItem& v : out)
    v.side.content_hash = v.item.info.refused() ? v.side.file_hash : item_content_hash(v.item.events);
  return out;
}

std::vector<AddressVdirItem> read_address_vdir(const std::vector<VdirText>& files, const AddressRecord& templ,
                                               bool strict) {
  std::vector<AddressVdirItem> out = read_vdir<AddressVdirItem>(
      files, [&](const std::string& text) { return import_addresses(text, templ, strict).items; });
  for (AddressVdirItem& v : out)
    v.side.content_hash = v.item.info.refused() ? v.side.file_hash : item_content_hash(v.item.record);
  return out;
}

std::string format_sync_state(const SyncState& state) {
  std::string out = std::string(kHeader) + "\n";
  for (const SyncItemState& item : state.items) {
    std::vector<std::string> fields = {hash_text(item.content_hash) + ' ' + hash_text(item.file_hash) + ' ' +
                                       escape_line_text(item.uid)};
    for (const std::string& file : item.files) fields.push_back(escape_line_text(file));
    out += join_texts(fields, "\t");
    out += '\n';
  }
  return out;
}

bool parse_sync_state(std::string_view text, SyncState& out, std::string& error) {
  SyncState state;
  const std::vector<std::string> lines = split_lines(text);
  for (size_t n = 0; n < lines.size(); ++n) {
    const std::string_view line = lines[n];
    if (n == 0 && line != kHeader) {
      error = "not a KELMOR vdir state";
      return false;
    }
    if (line.empty() || line[0] == '#') continue;
    SyncItemState item;
    bool ok = line.size() > 34 && line[16] == ' ' && line[33] == ' ' &&
              parse_hash_text(line.substr(0, 16), item.content_hash) &&
              parse_hash_text(line.substr(17, 16), item.file_hash);
    if (ok) {
      const std::vector<std::string> parts = split_tabs(line.substr(34));
      ok = unescape_line_text(parts[0], item.uid) && !item.uid.empty();
      for (size_t k = 1; ok && k < parts.size(); ++k) {
        std::string file;
        ok = unescape_line_text(parts[k], file) && !file.empty();
        item.files.push_back(file);
      }
    }
    if (!ok) {
      error = "line " + std::to_string(n + 1) + " is not an item of a vdir state";
      return false;
    }
    state.items.push_back(std::move(item));
  }
  out = std::move(state);
  return true;
}

VdirExportPlan plan_vdir_export(const std::vector<VdirFile>& present, const std::vector<VdirFile>& wanted,
                                std::string_view own_stem) {
  VdirExportPlan plan;
  std::map<std::string, const VdirFile*> by_name;
  for (const VdirFile& f : present) by_name[f.name] = &f;
  std::set<std::string> kept;
  for (const VdirFile& f : wanted) {
    kept.insert(f.name);
    const auto it = by_name.find(f.name);
    if (it == by_name.end() || it->second->hash != f.hash) plan.write.push_back(f.name);
  }
  for (const VdirFile& f : present) {
    KelmorUid uid;
    if (!kept.count(f.name) && parse_kelmor_uid(f.uid, uid) && uid.stem == own_stem) plan.remove.push_back(f.name);
  }
  return plan;
}

std::vector<SyncStep> plan_sync(const SyncState& last, const std::vector<ArchiveSideItem>& archive,
                                const std::vector<DirSideItem>& dir) {
  std::map<std::string, const SyncItemState*> before;
  std::map<std::string, const ArchiveSideItem*> in_archive;
  std::map<std::string, const DirSideItem*> in_dir;
  std::set<std::string> uids;
  for (const SyncItemState& s : last.items) {
    before[s.uid] = &s;
    uids.insert(s.uid);
  }
  for (const ArchiveSideItem& a : archive) {
    in_archive[a.uid] = &a;
    uids.insert(a.uid);
  }
  for (const DirSideItem& d : dir) {
    in_dir[d.uid] = &d;
    uids.insert(d.uid);
  }
  auto find = [](const auto& map, const std::string& uid) {
    const auto it = map.find(uid);
    return it == map.end() ? nullptr : it->second;
  };
  std::vector<SyncStep> into_archive, into_dir;
  for (const std::string& uid : uids) {
    const SyncItemState* s = find(before, uid);
    const ArchiveSideItem* a = find(in_archive, uid);
    const DirSideItem* d = find(in_dir, uid);
    const bool a_changed = a && (!s || a->content_hash != s->content_hash);
    const bool d_changed = d && (!s || d->content_hash != s->content_hash);
    if (a && d) {
      if (!a_changed && !d_changed) continue;
      if (a_changed && d_changed) {
        if (a->content_hash == d->content_hash) continue;  // the same change on both sides
        into_archive.push_back({SyncAction::kAddToArchiveAsNew, uid, std::string(kBothChanged)});
        into_dir.push_back({SyncAction::kWriteToDir, uid, std::string(kBothChanged)});
      } else if (d_changed) {
        into_archive.push_back({SyncAction::kChangeArchive, uid, ""});
      } else {
        into_dir.push_back({SyncAction::kWriteToDir, uid, ""});
      }
    } else if (a) {
      if (!s) into_dir.push_back({SyncAction::kWriteToDir, uid, ""});
      else if (a_changed) into_dir.push_back({SyncAction::kWriteToDir, uid, std::string(kDeletedInDirChangedInKelmor)});
      else into_archive.push_back({SyncAction::kDeleteFromArchive, uid, ""});
    } else if (d) {
      if (!s) {
        into_archive.push_back({SyncAction::kAddToArchive, uid, ""});
      } else if (d_changed) {
        into_archive.push_back({SyncAction::kAddToArchiveAsNew, uid, std::string(kDeletedInKelmorChangedInDir)});
        into_dir.push_back({SyncAction::kRemoveFromDir, uid, std::string(kDeletedInKelmorChangedInDir)});
      } else {
        into_dir.push_back({SyncAction::kRemoveFromDir, uid, ""});
      }
    }
  }
  into_archive.insert(into_archive.end(), into_dir.begin(), into_dir.end());
  return into_archive;
}

}  // namespace kelmor
