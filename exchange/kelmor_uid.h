// The UIDs KELMOR gives its items: "KELMOR-" + the archive's name without folder and
// extension + "-" + the five-digit account ("KELMOR-CEVENT01-00012"), and "-1" .. "-4"
// after it for the further occurrences of a Multi interval event written one VEVENT per
// day. Stable from export to export, so a calendar program sees the same item again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kelmor {

// "CEVENT01" of "data/CEVENT01.CDB".
std::string archive_stem(std::string_view archive_name);

std::string kelmor_uid(std::string_view stem, uint32_t account, int slot = 0);

struct KelmorUid {
  std::string stem;
  uint32_t account = 0;
  int slot = 0;  // 0 for the item itself, 1..4 for a Multi interval day
};
// False for a UID that KELMOR did not make.
bool parse_kelmor_uid(std::string_view uid, KelmorUid& out);

// A vdir file name for a UID: the UID itself where it is made of safe characters,
// otherwise its unsafe characters as "_" followed by a hash, then the extension (".ics").
std::string vdir_file_name(std::string_view uid, std::string_view extension);

}  // namespace kelmor
