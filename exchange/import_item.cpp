// Item identity and report lines; see import_item.h.
#include "exchange/import_item.h"

#include <algorithm>

#include "exchange/content_hash.h"
#include "exchange/text_values.h"

namespace kelmor {

// Gives each incoming item its identity, gathers its notes without repeats and turns the outcome
// into one report line. An item without a label is reported under its UID, so identify_item has to
// run before import_report_line for such an item to be named.
std::string replaced_characters_note(int count) {
  return std::to_string(count) + (count == 1 ? " character" : " characters") + " not in CP437 became ?";
}

void ImportItemInfo::note(std::string_view text) {
  if (std::find(notes.begin(), notes.end(), text) == notes.end()) notes.emplace_back(text);
}

void identify_item(ImportItemInfo& info, std::string_view uid, std::string_view content) {
  info.uid = std::string(uid);
  // The prefixes keep the two kinds of key apart, so a UID made of sixteen hex digits cannot match
  // a hashed item.
  info.key = uid.empty() ? "hash:" + hash_text(content_hash(content)) : "uid:" + std::string(uid);
  info.kelmor = !uid.empty() && parse_kelmor_uid(uid, info.kelmor_uid);
}

std::string refused_outcome(const ImportItemInfo& info) { return "refused: " + info.refusal; }

std::string import_report_line(std::string_view outcome, const ImportItemInfo& info) {
  std::string line(outcome);
  const std::string& label = info.label.empty() ? info.uid : info.label;
  if (!label.empty()) line += " \"" + label + "\"";
  if (!info.notes.empty()) {
    line += " (";
    line += join_texts(info.notes, "; ");
    line += ")";
  }
  return line;
}

}  // namespace kelmor
