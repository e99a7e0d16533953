// salvage and compact; see upkeep_commands.h. Both are one call of the engine's rebuild
// (archive_recovery.h); this file prints what it kept and what it left out.
#include "arc/upkeep_commands.h"

#include <cstdio>
#include <string>

#include "arc/report.h"
#include "storage/archive_recovery.h"

namespace kelmor::arc {
namespace {

// Kept members on stdout, left-out bytes on stderr; 3 when anything was left out.
int report_rebuild(const std::string& file, const ArchiveRebuild& r) {
  if (r.status != kArchiveOk && r.backup_name.empty()) return report_status(file, r.status, r.reason);
  for (const std::string& m : r.mended) say(file + ": " + m);
  for (const LeftOut& l : r.left_out)
    say(file + ": left out offset " + std::to_string(l.offset) + ", " + std::to_string(l.length) +
        " bytes: " + l.why);
  std::printf("%s: kept %zu members (%zu of them deleted versions), left out %zu damaged places", file.c_str(),
              r.kept, r.kept_deleted, r.left_out.size());
  if (r.dropped_deleted) std::printf(", dropped %zu deleted versions", r.dropped_deleted);
  std::printf("; %llu bytes before, %llu after; the old file is kept as %s\n",
              static_cast<unsigned long long>(r.size_before), static_cast<unsigned long long>(r.size_after),
              r.backup_name.c_str());
  if (r.status != kArchiveOk) return report_status(file, r.status, r.reason);
  return r.left_out.empty() ? 0 : kArchiveDamaged;
}

}  // namespace

const KnownOption kCompactOptions[1] = {{"--keep-history", false}};

int cmd_salvage(const CommandLine& line) {
  const std::string& file = line.words[0];
  return report_rebuild(file, archive_rebuild(file, true));
}

int cmd_compact(const CommandLine& line) {
  const std::string& file = line.words[0];
  return report_rebuild(file, archive_rebuild(file, line.has("--keep-history")));
}

}  // namespace kelmor::arc
