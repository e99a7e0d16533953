// Header bytes <-> ArchiveHeader; see archive_header.h.
#include "storage/archive_header.h"

#include <cstring>

namespace kelmor {

// The functions below do not touch this shared copy; they work only on the schedule inside the
// ArchiveHeader they are given.
Schedule g_schedule;

namespace {

// Numbers are stored low byte first and built byte by byte, so odd offsets such as 5 and 13 work
// on any host. Bytes 0x10 0x27 give 0x2710, or 10000.
uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
void put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

bool is_older_method(const uint8_t* bytes) { return bytes[2] == 'b' && bytes[3] == '7'; }

bool header_plausible(const uint8_t* b) { return b[0] == '(' && b[4] == ')' && b[26] == 0; }

bool header_well_formed(const uint8_t* b, size_t available) {
  const bool older = std::memcmp(b, "(ab7)", 5) == 0;
  if (!older && std::memcmp(b, "(a15)", 5) != 0) return false;
  if (available < (older ? kOlderHeaderSize : kHeaderSize)) return false;
  // The deleted mark 'Z' passes as a capital letter, so deleted members are found after damage
  // too.
  if (b[20] < 'A' || b[20] > 'Z') return false;
  for (int i = 21; i < 26; ++i)
    if (b[i] < '0' || b[i] > '9') return false;
  if (b[26] != 0 || b[27] != 0) return false;
  // An older header ends at 31 bytes, so what lies at 36 is already body and cannot be tested.
  if (!older)
    for (size_t i = 36; i < kHeaderSize; ++i)
      if (b[i] != ' ') return false;
  return true;
}

size_t parse_header(const uint8_t* b, size_t available, ArchiveHeader& h) {
  // With 31 to 49 bytes an older header still parses; a current one returns 0 and leaves `h`
  // untouched. The caller must set `offset` itself.
  if (available < kOlderHeaderSize) return 0;
  const bool older = is_older_method(b);
  if (!older && available < kHeaderSize) return 0;
  h.older = older;
  std::memcpy(h.method, b, 5);
  h.compressed_size = get32(b + 5);
  h.uncompressed_size = get32(b + 9);
  h.schedule.start_day = get16(b + 13);
  h.schedule.frequency = get16(b + 15);
  h.schedule.start_weekday = b[17];
  h.schedule.end_day = get16(b + 18);
  std::memcpy(h.name, b + 20, kMemberNameLength);
  if (older) {
    // Older members kept no rule: a zero code meant a one-day event, anything else a
    // yearly one that ran to the end of the calendar of the time.
    if (h.schedule.frequency == 0) {
      h.schedule.frequency = 1;
      h.schedule.end_day = h.schedule.start_day;
    } else {
      h.schedule.frequency = 2;
      h.schedule.end_day = kOlderMemberEndDay;
    }
    // `h` may still hold the intervals of a member parsed before, and the 31-byte form has none to
    // overwrite them.
    for (uint16_t& i : h.schedule.intervals) i = 0;
    return kOlderHeaderSize;
  }
  for (int i = 0; i < 4; ++i) h.schedule.intervals[i] = get16(b + 28 + 2 * i);
  return kHeaderSize;
}

// The method and `older` fields of `h` are ignored: the current form is written whatever they say.
void encode_header(const ArchiveHeader& h, uint8_t out[kHeaderSize]) {
  std::memset(out, 0, kHeaderSize);
  std::memcpy(out, "(a15)", 5);
  put32(out + 5, h.compressed_size);
  put32(out + 9, h.uncompressed_size);
  const Schedule& s = h.schedule;
  const bool address = s.frequency == kAddressFrequency;
  put16(out + 13, s.start_day);
  put16(out + 15, s.frequency);
  out[17] = address ? 0 : s.start_weekday;
  put16(out + 18, address ? 0 : s.end_day);
  std::memcpy(out + 20, h.name, kMemberNameLength);
  out[26] = 0;
  out[27] = 0;
  for (int i = 0; i < 4; ++i) put16(out + 28 + 2 * i, address ? 0 : s.intervals[i]);
  // Bytes 36 to 49 must be blanks, or header_well_formed rejects the member when the walk searches
  // past damage.
  std::memset(out + 36, ' ', 14);
}

ArchiveHeader make_header(const char* name6, const Schedule& schedule, uint32_t compressed_size,
                          uint32_t uncompressed_size) {
  ArchiveHeader h;
  std::memcpy(h.name, name6, kMemberNameLength);
  h.schedule = schedule;
  // Clearing the same fields as encode_header keeps this header's schedule equal to the one
  // parse_header reads back.
  if (schedule.frequency == kAddressFrequency) {
    h.schedule.start_weekday = 0;
    h.schedule.end_day = 0;
    for (uint16_t& i : h.schedule.intervals) i = 0;
  }
  h.compressed_size = compressed_size;
  h.uncompressed_size = uncompressed_size;
  return h;
}

}  // namespace kelmor
