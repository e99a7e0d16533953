// The UID map's text and the choice of accounts; see uid_map.h.
#include "exchange/uid_map.h"

#include <algorithm>
#include <cstdio>

#include "exchange/escaped_text.h"
#include "exchange/text_values.h"

namespace kelmor {

namespace {

constexpr std::string_view kHeader = "# KELMOR UID map 1";
constexpr uint32_t kLargestAccount = 65535;

std::string five_digits(uint32_t account) {
  char text[12];
  std::snprintf(text, sizeof text, "%05u", static_cast<unsigned>(account));
  return text;
}

bool parse_accounts(std::string_view text, std::vector<uint32_t>& out) {
  out.clear();
  size_t at = 0;
  while (at <= text.size()) {
    const size_t comma = std::min(text.find(',', at), text.size());
    const std::string_view digits = text.substr(at, comma - at);
    if (digits.size() != 5) return false;
    uint32_t v = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return false;
      v = v * 10 + static_cast<uint32_t>(c - '0');
    }
    out.push_back(v);
    at = comma + 1;
  }
  return !out.empty();
}

}  // namespace

std::string uid_map_file_name(std::string_view archive_name) {
  const size_t slash = archive_name.find_last_of('/');
  const size_t dot = archive_name.find('.', slash == std::string_view::npos ? 0 : slash + 1);
  return std::string(archive_name.substr(0, dot)) + ".UID";
}

std::string format_uid_map(const UidMap& map) {
  std::string out = std::string(kHeader) + "\n";
  for (const UidMapEntry& e : map.entries) {
    std::vector<std::string> numbers;
    for (uint32_t a : e.accounts) numbers.push_back(five_digits(a));
    out += join_texts(numbers, ",");
    out += ' ';
    out += escape_line_text(e.key);
    out += '\n';
  }
  return out;
}

bool parse_uid_map(std::string_view text, UidMap& out, std::string& error) {
  UidMap map;
  if (text.empty()) {
    out = map;
    return true;
  }
  const std::vector<std::string> lines = split_lines(text);
  for (size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    if (n == 0 && line != kHeader) {
      error = "not a KELMOR UID map";
      return false;
    }
    if (line.empty() || line[0] == '#') continue;
    const size_t blank = line.find(' ');
    UidMapEntry e;
    if (blank == std::string::npos || !parse_accounts(std::string_view(line).substr(0, blank), e.accounts) ||
        !unescape_line_text(std::string_view(line).substr(blank + 1), e.key) || e.key.empty()) {
      error = "line " + std::to_string(n + 1) + " is not an entry of a UID map";
      return false;
    }
    map.entries.push_back(std::move(e));
  }
  out = std::move(map);
  return true;
}

const UidMapEntry* find_uid_key(const UidMap& map, std::string_view key) {
  for (const UidMapEntry& e : map.entries)
    if (e.key == key) return &e;
  return nullptr;
}

void remember_uid_key(UidMap& map, std::string_view key, const std::vector<uint32_t>& accounts) {
  for (auto e = map.entries.begin(); e != map.entries.end(); ++e) {
    if (e->key != key) continue;
    // An entry without accounts could not be read back.
    if (accounts.empty()) map.entries.erase(e);
    else e->accounts = accounts;
    return;
  }
  if (!accounts.empty()) map.entries.push_back({std::string(key), accounts});
}

std::string uid_of_account(const UidMap& map, uint32_t account) {
  for (const UidMapEntry& e : map.entries)
    if (e.key.rfind("uid:", 0) == 0 && std::find(e.accounts.begin(), e.accounts.end(), account) != e.accounts.end())
      return e.key.substr(4);
  return "";
}

TargetPlan plan_targets(const ImportItemInfo& item, size_t records, std::string_view own_stem, const UidMap& map,
                        ArchiveAccounts& accounts) {
  TargetPlan plan;
  std::vector<uint32_t> wanted;
  if (const UidMapEntry* known = find_uid_key(map, item.key)) {
    wanted = known->accounts;
  } else if (item.kelmor && item.kelmor_uid.stem == own_stem) {
    wanted = {item.kelmor_uid.account};
  } else {
    plan.remember = true;
    const uint32_t number = item.kelmor_uid.account;
    if (item.kelmor && number != 0 && number <= kLargestAccount && !accounts.live.count(number)) wanted = {number};
  }
  if (wanted.size() > records) {
    plan.surplus.assign(wanted.begin() + static_cast<long>(records), wanted.end());
    wanted.resize(records);
    plan.remember = true;
  }
  while (wanted.size() < records) {
    if (accounts.next == 0 || accounts.next > kLargestAccount) {
      plan.refusal = "no account number left";
      return plan;
    }
    wanted.push_back(accounts.next++);
    plan.remember = true;
  }
  for (uint32_t a : wanted) {
    plan.replaces.push_back(accounts.live.count(a) > 0);
    accounts.live.insert(a);
    if (a >= accounts.next) accounts.next = a + 1;
  }
  plan.accounts = std::move(wanted);
  return plan;
}

}  // namespace kelmor
