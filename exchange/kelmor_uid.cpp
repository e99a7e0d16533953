// KELMOR's UIDs and vdir file names; see kelmor_uid.h.
#include "exchange/kelmor_uid.h"

#include "exchange/content_hash.h"

namespace kelmor {

namespace {

// Builds UIDs from an archive stem, an account and an optional slot, takes them apart again, and
// derives a file name from any UID. Building and parsing share this prefix and the dash layout, so
// a change to one needs the same change in the other.
constexpr std::string_view kPrefix = "KELMOR-";

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

bool safe_name_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.' || c == '@' || c == '+';
}

}  // namespace

std::string archive_stem(std::string_view archive_name) {
  const size_t slash = archive_name.find_last_of('/');
  if (slash != std::string_view::npos) archive_name.remove_prefix(slash + 1);
  // The first dot ends the stem, so "A.B.CDB" gives "A"; with no dot, npos takes the whole name.
  const size_t dot = archive_name.find('.');
  return std::string(archive_name.substr(0, dot));
}

std::string kelmor_uid(std::string_view stem, uint32_t account, int slot) {
  std::string digits = std::to_string(account);
  if (digits.size() < 5) digits.insert(0, 5 - digits.size(), '0');
  std::string uid = std::string(kPrefix) + std::string(stem) + "-" + digits;
  if (slot > 0) uid += "-" + std::to_string(slot);
  return uid;
}

bool parse_kelmor_uid(std::string_view uid, KelmorUid& out) {
  if (uid.substr(0, kPrefix.size()) != kPrefix) return false;
  uid.remove_prefix(kPrefix.size());
  // STEM-NNNNN or STEM-NNNNN-S; the stem itself may hold dashes.
  auto split_last = [](std::string_view& s, std::string_view& last) {
    const size_t dash = s.rfind('-');
    if (dash == std::string_view::npos) return false;
    last = s.substr(dash + 1);
    s = s.substr(0, dash);
    return true;
  };
  std::string_view rest = uid, last;
  if (!split_last(rest, last)) return false;
  int slot = 0;
  // An account has five digits, so a single digit from 1 to 4 can only be a slot.
  // "CEVENT01-00012-2" yields slot 2, then 00012, and leaves CEVENT01.
  if (last.size() == 1 && last[0] >= '1' && last[0] <= '4') {
    slot = last[0] - '0';
    if (!split_last(rest, last)) return false;
  }
  // Exactly five digits also means that stoul below can neither throw nor exceed 32 bits.
  if (last.size() != 5 || !all_digits(last) || rest.empty()) return false;
  out.stem = std::string(rest);
  out.account = static_cast<uint32_t>(std::stoul(std::string(last)));
  out.slot = slot;
  return true;
}

std::string vdir_file_name(std::string_view uid, std::string_view extension) {
  bool safe = !uid.empty() && uid.size() <= 200 && uid.front() != '.';
  for (char c : uid) safe = safe && safe_name_char(c);
  if (safe) return std::string(uid) + std::string(extension);
  std::string name;
  for (char c : uid.substr(0, 100)) name += safe_name_char(c) ? c : '_';
  if (!name.empty() && name.front() == '.') name.front() = '_';  // never a hidden file
  // The hash covers the whole UID, because "a/b" and "a:b" both become "a_b" and long UIDs lose
  // everything after 100 bytes.
  return name + "-" + hash_text(content_hash(uid)) + std::string(extension);
}

}  // namespace kelmor
