// What the import tells about each incoming item, for events and addresses alike: the
// UID it came with (or the hash that stands for it), whether KELMOR made it, why it was
// refused, and the notes of what changed on the way in. The command adds the outcome
// ("added C00042", "changed C00012", "unchanged") once it knows the archive.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "exchange/kelmor_uid.h"

namespace kelmor {

// The notes, exactly.
constexpr std::string_view kNoteWrapped = "wrapped";
constexpr std::string_view kNoteCut = "cut";
constexpr std::string_view kNoteSeveralDays = "several days: kept the first";
constexpr std::string_view kNoteDaylightSaving =
    "local time moves with daylight saving: kept the first occurrence's";
// "1 character not in CP437 became ?", "3 characters not in CP437 became ?".
std::string replaced_characters_note(int count);

struct ImportItemInfo {
  std::string uid;       // as it came; empty when it had none
  std::string key;       // for the UID map: "uid:" + UID, or "hash:" + 16 hex digits
  bool kelmor = false;   // the UID is one KELMOR made
  KelmorUid kelmor_uid;  // its parts, when kelmor
  std::string label;     // the summary or the name, for the report (UTF-8)
  std::string refusal;   // why it cannot go in; empty when it can
  std::vector<std::string> notes;

  bool refused() const { return !refusal.empty(); }
  void note(std::string_view text);  // once each
};

// Sets uid, key and the KELMOR parts; `content` stands in for a missing UID.
void identify_item(ImportItemInfo& info, std::string_view uid, std::string_view content);

// "refused: EXDATE not representable".
std::string refused_outcome(const ImportItemInfo& info);
// `outcome` "label" (note; note), e.g. `added C00042 "Team meeting" (wrapped)`.
std::string import_report_line(std::string_view outcome, const ImportItemInfo& info);

}  // namespace kelmor
