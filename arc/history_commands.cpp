// history and restore; see history_commands.h. The versions come from the engine
// (archive_recovery.h); this file reads the event and address records only to name
// what each version holds.
#include "arc/history_commands.h"

#include <cstdio>
#include <string>

#include "address/address_record.h"
#include "arc/member_commands.h"
#include "arc/report.h"
#include "calendar/day_number.h"
#include "calendar/event_record.h"
#include "storage/archive_recovery.h"

namespace kelmor::arc {
namespace {

// Lists the stored versions of one member and brings one back, leaving the search and the restore
// itself to archive_history and archive_restore. Both commands parse the member's name first and
// end with a usage error before the archive is touched. cmd_history prints one line for each
// version in the order the engine gave them, and print_version picks the fields by account kind,
// status and body size. Text taken from records passes through trimmed, which drops trailing
// spaces and turns an all-blank field into an empty string.
std::string trimmed(std::string_view text) {
  const size_t end = text.find_last_not_of(' ');
  return printable(end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1));
}

// "Mon 05 Sep 1994", or "no date".
std::string date_text(DayNumber d) {
  // 7 lies outside the weekdays 0 to 6, so if the conversion leaves it alone the test below
  // answers "no date" and weekday_name is not called with it.
  int month = 0, day = 0, year = 0, weekday = 7;
  day_number_to_date(d, month, day, year, weekday);
  if (weekday > 6) return "no date";
  char out[32];
  std::snprintf(out, sizeof out, "%.3s %02d %.3s %04d", weekday_name(weekday), day, month_name(month), year);
  return out;
}

std::string rule_text(const Schedule& s) {
  const RepetitionRule* rule = rule_for_code(s.frequency);
  // A code without a rule is shown as its number, so the version can still be listed.
  if (!rule) return "code " + std::to_string(s.frequency);
  std::string text = trimmed(rule->menu_item);
  if (s.frequency == kFixedInterval || s.frequency == kMultiInterval) {
    text += ", every ";
    for (int i = 0, shown = 0; i < 4; ++i) {
      // The first interval is shown even when it is 0, later zeros are passed over: 7, 0, 14, 0
      // gives "every 7, 14 days", and four zeros give "every 0 days". `shown` counts what was
      // printed, not the index, so a skipped slot leaves no stray comma.
      if (s.intervals[i] == 0 && i > 0) continue;
      text += (shown++ ? ", " : "") + std::to_string(s.intervals[i]);
    }
    text += " days";
  }
  return text;
}

// One version: offset, state, and what it holds in words.
void print_version(const MemberVersion& v) {
  const ArchiveHeader& h = v.header;
  std::string line = "offset=" + std::to_string(h.offset) + " state=" + (h.deleted() ? "deleted" : "live");
  // The kind is taken from the member's header, not from the file name; whatever is not 'G' is
  // described as an event.
  const bool address = account_kind(h) == 'G';
  // Rule and dates come from the header, so they are printed even for a version whose body is
  // damaged.
  if (!address) {
    line += " rule=\"" + rule_text(h.schedule) + "\" start=\"" + date_text(h.schedule.start_day) + "\" end=\"" +
            date_text(h.schedule.end_day) + "\"";
  }
  // The status is tested before the content, so the body of a version that failed is never
  // interpreted.
  if (v.status == kArchiveHeaderDamaged) {
    line += " damaged: its header's sizes are wrong, its body cannot be found";
  } else if (v.status != kArchiveOk) {
    line += " damaged: its body does not decode";
  } else if (address && v.content.size() == kAddressRecordSize) {
    AddressRecord r;
    std::copy(v.content.begin(), v.content.end(), r.bytes);
    line += " name=\"" + trimmed(address_slot_text(r, kNameSlot)) + "\" city=\"" +
            trimmed(address_slot_text(r, kCitySlot)) + "\"";
  } else if (!address && v.content.size() == kEventRecordSize) {
    EventRecord r;
    std::copy(v.content.begin(), v.content.end(), r.bytes);
    line += " time=\"" + trimmed(event_time(r)) + " " + trimmed(event_clock(r)) + "\" line=\"" +
            trimmed(event_line(r, 0)) + "\"";
  } else {
    line += " size=" + std::to_string(v.content.size());
  }
  std::printf("%s\n", line.c_str());
}

bool account_word(const std::string& word, AccountName& out) {
  return parse_account_name(word, out);
}

const char kAccountUsage[] = "NAME is C or G and five digits, or the member name: ";

}  // namespace

// Only --offset carries a value, read as a number in cmd_restore; the other two are just tested
// for presence.
const KnownOption kRestoreOptions[3] = {{"--offset", true}, {"--replace", false}, {"--new", false}};

int cmd_history(const CommandLine& line) {
  const std::string& file = line.words[0];
  AccountName account;
  if (!account_word(line.words[1], account)) return usage_error(kAccountUsage + line.words[1]);
  const ArchiveHistory h = archive_history(file, account);
  // Printed before the status is looked at, so a damaged archive still shows the versions that
  // were found.
  for (const MemberVersion& v : h.versions) print_version(v);
  report_gaps(file, h.inspection);
  if (h.inspection.has_tail)
    say(file + ": offset " + std::to_string(h.inspection.tail_offset) + ": " +
        std::to_string(h.inspection.tail_length) + " bytes after the last whole member");
  // Damage with nothing to list is reported with its reason. If versions were printed, the next
  // line returns the same status without that report.
  if (h.status == kArchiveDamaged && h.versions.empty()) return report_status(file, h.status, h.reason);
  if (h.status == kArchiveDamaged) return kArchiveDamaged;
  return report_status(file, h.status, h.reason);
}

int cmd_restore(const CommandLine& line) {
  const std::string& file = line.words[0];
  RestoreRequest request;
  if (!account_word(line.words[1], request.account)) return usage_error(kAccountUsage + line.words[1]);
  if (line.has("--replace") && line.has("--new")) return usage_error("--replace and --new exclude each other");
  std::string why;
  if (!number_option(line, "--offset", 0xFFFFFFFFull, request.offset, why)) return usage_error(why);
  // 0 can be given as an offset, so whether the option was there is kept apart from its value.
  request.at_offset = line.has("--offset");
  // The two options were refused together above, so the order of these tests does not matter. With
  // neither, the mode is kOnlyIfNoLive.
  request.mode = line.has("--replace") ? RestoreMode::kReplace
                 : line.has("--new")   ? RestoreMode::kNewNumber
                                       : RestoreMode::kOnlyIfNoLive;
  // Event and address records each have their own position for this, so it follows the kind in the
  // name given; any kind but 'G' takes the event position.
  request.account_digits_at = request.account.kind == 'G' ? kAddressAccountOffset : kAccountOffset;
  const ArchiveRestore r = archive_restore(file, request);
  if (r.status != kArchiveOk) return report_status(file, r.status, r.reason);
  if (!r.notice.empty()) say(r.notice);
  std::printf("restored %s from offset %llu as a new member at offset %llu%s\n",
              printable({r.restored.name, kMemberNameLength}).c_str(),
              static_cast<unsigned long long>(r.from_offset), static_cast<unsigned long long>(r.restored.offset),
              r.replaced ? "; the live one before it is marked deleted" : "");
  return 0;
}

}  // namespace kelmor::arc
