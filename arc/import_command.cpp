// kelmor-arc import: the items of an .ics or .vcf file, or of a vdir, into an event file
// or the address file. New items are added, those whose UID (or remembered UID, or
// content hash) names a live member replace it when their content differs, and every
// item gets its line. A refused item never stops the others. The accounts of all items
// are chosen and the UID map saved before the first add, so that an import cut short is
// finished by running it again rather than doubled.
#include <cstdio>
#include <string>
#include <vector>

#include "arc/exchange_archive.h"
#include "arc/exchange_commands.h"
#include "arc/exchange_vdir.h"
#include "arc/input_file.h"
#include "arc/report.h"
#include "exchange/ical_import.h"
#include "exchange/vcard_mapping.h"
#include "platform/files.h"
#include "platform/wall_clock.h"
#include "storage/archive.h"
#include "storage/archive_template.h"

namespace kelmor::arc {

namespace {

constexpr uint64_t kLargestInput = 256ull * 1024 * 1024;

// The items of the input, built on the target's template; false with `why` when the
// input as a whole cannot be read.
bool read_incoming(ItemKind kind, const CommandLine& line, const std::vector<uint8_t>& templ,
                   std::vector<IncomingItem>& items, std::string& why) {
  const bool strict = line.has("--strict");
  if (const std::string* dir = line.value("--vdir")) {
    std::vector<VdirText> files;
    if (!read_vdir_files(*dir, kind, files, why)) return false;
    for (VdirItem& v : read_vdir_items(kind, files, templ, strict)) items.push_back(std::move(v.incoming));
    return true;
  }
  const std::string& in = line.words[1];
  std::string text;
  if (!read_input_file(in, kLargestInput, text, why)) return false;
  if (kind == ItemKind::kEvents) {
    ImportOptions options;
    options.strict = strict;
    options.time_zone = local_time_zone_name();
    EventRecord t;
    std::copy(templ.begin(), templ.end(), t.bytes);
    const EventImport imported = import_events(text, t, options);
    if (!imported.error.empty()) why = printable(in) + ": " + imported.error;
    for (const EventImportItem& item : imported.items) items.push_back(incoming_of(item));
    return imported.error.empty();
  }
  AddressRecord t;
  std::copy(templ.begin(), templ.end(), t.bytes);
  const AddressImport imported = import_addresses(text, t, strict);
  if (!imported.error.empty()) why = printable(in) + ": " + imported.error;
  for (const AddressImportItem& item : imported.items) items.push_back(incoming_of(item));
  return imported.error.empty();
}

}  // namespace

int cmd_import(const CommandLine& line) {
  const std::string& file = line.words[0];
  ItemKind kind;
  std::string why;
  if (!item_kind_of(file, kind, why)) return usage_error(why);
  if ((line.words.size() == 2) == line.has("--vdir")) return usage_error("import reads a file IN or a folder --vdir DIR");

  ImportTarget target;
  target.file = file;
  target.kind = kind;
  target.dry_run = line.has("--dry-run");
  std::vector<IncomingItem> items;
  if (!read_incoming(kind, line, read_template(file, kind), items, why)) {
    say(why);
    return 1;
  }
  // A file that is not there starts with its template, as Setup makes it.
  if (!target.dry_run && !file_exists(file.c_str())) {
    Schedule current;
    const ArchiveChange made = create_template_archive(file, body_size(kind), current);
    if (made.status != kArchiveOk) return report_status(file, made.status, made.reason);
  }
  const int status = open_target(target, why);
  if (status != kArchiveOk) return report_status(file, status, why);

  std::vector<PlannedItem> planned;
  planned.reserve(items.size());
  for (const IncomingItem& item : items) planned.push_back(plan_item(target, item, false));
  if (!target.dry_run && target.map_changed && !save_uid_map(file, target.map, why)) {
    say(why);
    return 1;
  }
  bool refused = false;
  for (const PlannedItem& p : planned) {
    const StoreOutcome out = store_item(target, p);
    if (out.status != kArchiveOk) {
      std::fflush(stdout);
      return report_status(file, out.status, out.reason);
    }
    refused = refused || out.refused;
    std::printf("%s\n", out.line.c_str());
  }
  if (std::fflush(stdout) != 0) return 1;
  return refused ? kSomeItemsRefused : 0;
}

}  // namespace kelmor::arc
