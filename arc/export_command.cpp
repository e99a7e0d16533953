// kelmor-arc export: every live event as one iCalendar, or one vCard per live address,
// on stdout or into a file; or one file per item in a vdir, where only the files whose
// content changed are written and only KELMOR's own files of items no longer live are
// removed. Events without any day are left out, each with a line on stderr.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "arc/exchange_archive.h"
#include "arc/exchange_commands.h"
#include "arc/exchange_vdir.h"
#include "arc/report.h"
#include "exchange/kelmor_uid.h"
#include "platform/files.h"
#include "storage/archive.h"

namespace kelmor::arc {

namespace {

int write_vdir(ItemKind kind, const std::string& file, const ItemExport& out, const std::string& dir) {
  std::string why;
  std::vector<VdirText> files;
  if (!ensure_vdir(dir, why) || !read_vdir_files(dir, kind, files, why)) {
    say(why);
    return 1;
  }
  // What the folder holds now: each file with the UID of the item it belongs to.
  std::map<std::string, const VdirText*> by_name;
  for (const VdirText& f : files) by_name[f.name] = &f;
  std::vector<VdirFile> present, wanted;
  for (const VdirItem& v : read_vdir_items(kind, files, read_template(file, kind), false))
    for (const std::string& name : v.side.files) present.push_back({name, v.side.uid, vdir_text_hash(by_name.at(name)->text)});
  for (const OutFile& f : out.files) wanted.push_back({f.name, f.uid, vdir_text_hash(f.text)});
  const VdirExportPlan plan = plan_vdir_export(present, wanted, archive_stem(file));
  std::map<std::string, const OutFile*> out_by_name;
  for (const OutFile& f : out.files) out_by_name[f.name] = &f;
  for (const std::string& name : plan.write) {
    if (!write_vdir_file(dir, name, out_by_name.at(name)->text, why)) {
      say(why);
      return 1;
    }
    std::printf("wrote %s\n", printable(name).c_str());
  }
  for (const std::string& name : plan.remove) {
    if (!remove_vdir_file(dir, name, why)) {
      say(why);
      return 1;
    }
    std::printf("removed %s\n", printable(name).c_str());
  }
  return 0;
}

}  // namespace

int cmd_export(const CommandLine& line) {
  const std::string& file = line.words[0];
  ItemKind kind;
  std::string why;
  if (!item_kind_of(file, kind, why)) return usage_error(why);
  const std::string* dir = line.value("--vdir");
  const std::string* to = line.value("-o");
  if (dir && to) return usage_error("export writes to a vdir or to a file, not both");

  std::vector<ItemRecord> live;
  const int status = read_live_items(file, kind, live, why);
  if (status != kArchiveOk) return report_status(file, status, why);
  UidMap map;
  if (!load_uid_map(file, map, why)) {
    say(why);
    return 1;
  }
  const ItemExport out = export_items(kind, file, live, archive_items(live, map, archive_stem(file), false), !dir);
  for (const std::string& left : out.left_out) say(printable(file) + ": " + left);

  int code = 0;
  if (dir) {
    code = write_vdir(kind, file, out, *dir);
  } else if (to) {
    if (file_write_atomic(to->c_str(), out.whole) != kFileOk) {
      say("cannot write " + printable(*to));
      code = 1;
    }
  } else if (std::fwrite(out.whole.data(), 1, out.whole.size(), stdout) != out.whole.size()) {
    say("cannot write to standard output");
    code = 1;
  }
  if (std::fflush(stdout) != 0) code = 1;
  if (code == 0 && !out.left_out.empty()) code = kSomeItemsRefused;
  return code;
}

}  // namespace kelmor::arc
