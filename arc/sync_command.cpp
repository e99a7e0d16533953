// kelmor-arc sync: two-way between an archive and a vdir. The state file in the folder
// holds each item's UID, files and hashes at the last sync; the folder's changes and
// deletions since then go into the archive first (a deletion marks the members deleted,
// so it can be undone), then the archive's changes go out to the folder. Where both
// sides changed, KELMOR's version stays and the folder's is added as a new item. A file
// that has not changed since the last sync counts as unchanged whatever the import makes
// of it, so that an item KELMOR cannot carry exactly never bounces back.
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "arc/exchange_archive.h"
#include "arc/exchange_commands.h"
#include "arc/exchange_vdir.h"
#include "arc/report.h"
#include "platform/files.h"
#include "storage/archive.h"
#include "storage/archive_template.h"

namespace kelmor::arc {

namespace {

struct Sync {
  std::string dir;
  ImportTarget target;
  std::vector<ArchiveItem> items;  // of target.live
  std::vector<VdirItem> folder;
  std::map<std::string, size_t> item_by_uid, folder_by_uid;  // into items and folder
  std::set<std::string> written_or_removed;  // any file touched: the folder is read again
  // Items the folder changed in a way that could not go in: nothing is written over
  // them, and they keep the state of the last sync, so that the next one says so again.
  std::set<std::string> unsettled;
  bool refused = false;
};

void forget_uid(Sync& s, const std::string& uid) {
  if (!find_uid_key(s.target.map, "uid:" + uid)) return;
  remember_uid_key(s.target.map, "uid:" + uid, {});
  s.target.map_changed = true;
}

const ArchiveItem* find_item(const Sync& s, const std::string& uid) {
  const auto it = s.item_by_uid.find(uid);
  return it == s.item_by_uid.end() ? nullptr : &s.items[it->second];
}

const VdirItem* find_folder_item(const Sync& s, const std::string& uid) {
  const auto it = s.folder_by_uid.find(uid);
  return it == s.folder_by_uid.end() ? nullptr : &s.folder[it->second];
}

void set_items(Sync& s) {
  s.items = archive_items(s.target.live, s.target.map, s.target.stem, true);
  s.item_by_uid.clear();
  for (size_t k = 0; k < s.items.size(); ++k) s.item_by_uid.emplace(s.items[k].uid, k);
}

std::vector<const ItemRecord*> records_of(const Sync& s, const ArchiveItem& item) {
  std::vector<const ItemRecord*> out;
  for (size_t m : item.members) out.push_back(&s.target.live[m]);
  return out;
}

void line_with_note(const std::string& text, const std::string& note) {
  std::printf("%s%s\n", printable(text).c_str(), note.empty() ? "" : (" (" + note + ")").c_str());
}

// Writes an archive item to the folder, into the file the item has there when it has
// one; an item of several members that came as one foreign event goes out as KELMOR's
// own items, and the map forgets its UID.
bool write_item(Sync& s, const ArchiveItem& item, const std::string& note, std::string& why) {
  const ItemExport out = export_items(s.target.kind, s.target.file, s.target.live, {item});
  for (const std::string& left : out.left_out) say(printable(s.target.file) + ": " + left);
  s.refused = s.refused || !out.left_out.empty();
  const VdirItem* there = find_folder_item(s, item.uid);
  std::vector<std::string> old_files = there ? there->side.files : std::vector<std::string>{};
  const bool split = item.members.size() > 1;
  if (split) forget_uid(s, item.uid);
  std::set<std::string> kept;
  for (const OutFile& f : out.files) {
    const std::string name = !split && out.files.size() == 1 && old_files.size() == 1 ? old_files[0] : f.name;
    if (!write_vdir_file(s.dir, name, f.text, why)) return false;
    kept.insert(name);
    s.written_or_removed.insert(name);
    line_with_note("wrote " + name, note);
  }
  for (const std::string& name : old_files) {
    if (kept.count(name)) continue;
    if (!remove_vdir_file(s.dir, name, why)) return false;
    s.written_or_removed.insert(name);
    line_with_note("removed " + name, note);
  }
  return true;
}

bool remove_item_files(Sync& s, const VdirItem& v, const std::string& note, std::string& why) {
  for (const std::string& name : v.side.files) {
    if (!remove_vdir_file(s.dir, name, why)) return false;
    s.written_or_removed.insert(name);
    line_with_note("removed " + name, note);
  }
  return true;
}

int read_archive_side(Sync& s, std::string& why) {
  const int status = read_live_items(s.target.file, s.target.kind, s.target.live, why);
  s.target.live_by_account.clear();
  for (size_t i = 0; i < s.target.live.size(); ++i) s.target.live_by_account.emplace(s.target.live[i].account, i);
  set_items(s);
  return status;
}

bool read_folder_side(Sync& s, const std::vector<uint8_t>& templ, const SyncState& last, std::string& why) {
  std::vector<VdirText> files;
  if (!read_vdir_files(s.dir, s.target.kind, files, why)) return false;
  s.folder = read_vdir_items(s.target.kind, files, templ, false);
  std::map<std::string, const SyncItemState*> before;
  for (const SyncItemState& was : last.items) before.emplace(was.uid, &was);
  s.folder_by_uid.clear();
  for (size_t k = 0; k < s.folder.size(); ++k) {
    VdirItem& v = s.folder[k];
    s.folder_by_uid.emplace(v.side.uid, k);
    const auto was = before.find(v.side.uid);
    if (was != before.end() && was->second->files == v.side.files && was->second->file_hash == v.side.file_hash)
      v.side.content_hash = was->second->content_hash;
  }
  return true;
}

// Every item on both sides, with the folder's files and the archive's content; an
// unsettled one as it was.
SyncState state_after(const Sync& s, const SyncState& last) {
  SyncState state;
  for (const SyncItemState& was : last.items)
    if (s.unsettled.count(was.uid)) state.items.push_back(was);
  for (const VdirItem& v : s.folder)
    if (const ArchiveItem* a = find_item(s, v.side.uid); a && !s.unsettled.count(v.side.uid))
      state.items.push_back({v.side.uid, v.side.files, v.side.file_hash, records_hash(s.target.kind, records_of(s, *a))});
  return state;
}

int fail(const std::string& why) {
  say(why);
  return 1;
}

}  // namespace

int cmd_sync(const CommandLine& line) {
  const std::string& file = line.words[0];
  ItemKind kind;
  std::string why;
  if (!item_kind_of(file, kind, why)) return usage_error(why);
  const std::string* dir = line.value("--vdir");
  if (!dir) return usage_error("sync needs --vdir DIR");

  Sync s;
  s.dir = *dir;
  SyncState last;
  if (!ensure_vdir(s.dir, why) || !load_sync_state(s.dir, last, why)) return fail(why);
  if (!file_exists(file.c_str())) {
    Schedule current;
    const ArchiveChange made = create_template_archive(file, body_size(kind), current);
    if (made.status != kArchiveOk) return report_status(file, made.status, made.reason);
  }
  s.target.file = file;
  s.target.kind = kind;
  const std::vector<uint8_t> templ = read_template(file, kind);
  if (!read_folder_side(s, templ, last, why)) return fail(why);
  // The listing comes last, right before the choices and the adds.
  int status = open_target(s.target, why);
  if (status != kArchiveOk) return report_status(file, status, why);
  set_items(s);

  std::vector<ArchiveSideItem> archive_side;
  for (const ArchiveItem& a : s.items) archive_side.push_back({a.uid, records_hash(kind, records_of(s, a))});
  std::vector<DirSideItem> dir_side;
  for (const VdirItem& v : s.folder) dir_side.push_back(v.side);
  const std::vector<SyncStep> steps = plan_sync(last, archive_side, dir_side);

  // The folder's side into the archive: every account chosen and the map saved first.
  struct IntoArchive {
    const SyncStep* step;
    PlannedItem planned;
    std::vector<uint32_t> deleted;
  };
  std::vector<IntoArchive> into;
  std::map<std::string, std::string> write_uids;  // with the note of each
  std::vector<std::pair<const VdirItem*, std::string>> remove_items;
  for (const SyncStep& step : steps) {
    const VdirItem* v = find_folder_item(s, step.uid);
    const ArchiveItem* a = find_item(s, step.uid);
    switch (step.action) {
      case SyncAction::kAddToArchive:
      case SyncAction::kChangeArchive:
      case SyncAction::kAddToArchiveAsNew:
        into.push_back({&step, plan_item(s.target, v->incoming, step.action == SyncAction::kAddToArchiveAsNew, step.note), {}});
        break;
      case SyncAction::kDeleteFromArchive: {
        IntoArchive d{&step, {}, {}};
        for (size_t m : a->members) d.deleted.push_back(s.target.live[m].account);
        forget_uid(s, step.uid);
        into.push_back(std::move(d));
        break;
      }
      case SyncAction::kWriteToDir:
        write_uids[step.uid] = step.note;
        break;
      case SyncAction::kRemoveFromDir:
        forget_uid(s, step.uid);
        remove_items.push_back({v, step.note});
        break;
    }
  }
  if (s.target.map_changed && !save_uid_map(file, s.target.map, why)) return fail(why);
  s.target.map_changed = false;
  for (IntoArchive& i : into) {
    const StoreOutcome out = i.planned.item ? store_item(s.target, i.planned) : delete_members(s.target, i.deleted);
    if (out.status != kArchiveOk) {
      std::fflush(stdout);
      return report_status(file, out.status, out.reason);
    }
    s.refused = s.refused || out.refused;
    if (out.refused) s.unsettled.insert(i.step->uid);
    std::printf("%s\n", out.line.c_str());
    // A file without a UID gives way to KELMOR's, which has one.
    const VdirItem* v = find_folder_item(s, i.step->uid);
    if (!out.refused && i.planned.item && v && v->incoming.info.uid.empty())
      remove_items.push_back({v, ""});
  }

  // The archive's side out to the folder: what changed there, what was deleted there,
  // and every item the folder has not got (those just added as new among them).
  status = read_archive_side(s, why);
  if (status != kArchiveOk) return report_status(file, status, why);
  for (const auto& [v, note] : remove_items)
    if (!s.unsettled.count(v->side.uid) && !remove_item_files(s, *v, note, why)) return fail(why);
  for (const ArchiveItem& a : s.items) {
    const auto wanted = write_uids.find(a.uid);
    if (s.unsettled.count(a.uid) || (wanted == write_uids.end() && find_folder_item(s, a.uid))) continue;
    if (!write_item(s, a, wanted == write_uids.end() ? "" : wanted->second, why)) return fail(why);
  }
  if (s.target.map_changed && !save_uid_map(file, s.target.map, why)) return fail(why);

  // The state: the folder as it is now, against the archive as it is now.
  if (!s.written_or_removed.empty() && !read_folder_side(s, templ, SyncState{}, why)) return fail(why);
  set_items(s);
  const SyncState now = state_after(s, last);
  if (format_sync_state(now) != format_sync_state(last) && !save_sync_state(s.dir, now, why)) return fail(why);
  if (std::fflush(stdout) != 0) return 1;
  return s.refused ? kSomeItemsRefused : 0;
}

}  // namespace kelmor::arc
