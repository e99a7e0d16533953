// Small archive files for the storage tests: a private folder per test, member headers
// built byte by byte, and whole-file reads and writes. Header-only so that each test
// program takes only what it uses.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace kelmor::test {

using Bytes = std::vector<uint8_t>;

// A fresh folder under /tmp, removed with everything in it when the fixture ends.
using TempFolder = kelmor::testing::ScratchFolder;

inline Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

inline void put16(Bytes& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

struct RawSchedule {
  uint16_t start = 0, frequency = 1;
  uint8_t weekday = 0;
  uint16_t end = 0;
  uint16_t intervals[4] = {0, 0, 0, 0};
};

// A member header as another program might have written it: `older` gives the 31-byte
// "(ab7)" form. The body bytes follow unchanged.
inline Bytes raw_member(const char* name6, const RawSchedule& s, const Bytes& body,
                        uint32_t uncompressed, bool older = false) {
  Bytes b(older ? 31 : 50, 0);
  std::memcpy(b.data(), older ? "(ab7)" : "(a15)", 5);
  put32(b, 5, static_cast<uint32_t>(body.size()));
  put32(b, 9, uncompressed);
  put16(b, 13, s.start);
  put16(b, 15, s.frequency);
  b[17] = s.weekday;
  put16(b, 18, s.end);
  std::memcpy(b.data() + 20, name6, 6);
  if (!older) {
    for (int i = 0; i < 4; ++i) put16(b, 28 + 2 * i, s.intervals[i]);
    std::memset(b.data() + 36, ' ', 14);
  } else {
    // Bytes 28..30 of an older header are whatever that program left there.
    b[28] = 0x11;
    b[29] = 0x22;
    b[30] = 0x33;
  }
  append(b, body);
  return b;
}

// The header offsets of a sound archive, stepping by the sizes as the walk does.
inline std::vector<uint64_t> member_offsets(const Bytes& file) {
  std::vector<uint64_t> out;
  for (uint64_t at = 0; at + 31 <= file.size();) {
    out.push_back(at);
    const size_t length = (file[at + 2] == 'b' && file[at + 3] == '7') ? 31 : 50;
    const uint32_t compressed = static_cast<uint32_t>(file[at + 5]) | (uint32_t{file[at + 6]} << 8) |
                                (uint32_t{file[at + 7]} << 16) | (uint32_t{file[at + 8]} << 24);
    at += length + compressed;
  }
  return out;
}

// The fault of the report: one header's compressed size set to FFFFFFFFh.
inline void damage_size(Bytes& file, uint64_t header_offset) { put32(file, header_offset + 5, 0xFFFFFFFFu); }

inline mode_t file_mode(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

}  // namespace kelmor::test
