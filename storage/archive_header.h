// The member header of KELMOR archives: 50 bytes for members the program writes, 31 for
// older "(ab7)" members. Pure byte layout and the schedule it carries; reading from and
// writing to files is the walk's job (archive_walk.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelmor {

constexpr size_t kHeaderSize = 50;
constexpr size_t kOlderHeaderSize = 31;
constexpr size_t kMemberNameLength = 6;
constexpr uint16_t kAddressFrequency = 16;
constexpr uint16_t kOlderMemberEndDay = 60631;  // 31 December 2065
constexpr char kDeletedMark = 'Z';

// The schedule fields a header carries. The engine keeps one shared copy, g_schedule
// (the CurrentSchedule): every header read overwrites it, every add writes it.
struct Schedule {
  uint16_t start_day = 0;      // DayNumber
  uint16_t frequency = 0;      // 1..10 events, 16 addresses
  uint8_t start_weekday = 0;   // 0 Sunday
  uint16_t end_day = 0;        // DayNumber
  uint16_t intervals[4] = {0, 0, 0, 0};
  friend bool operator==(const Schedule&, const Schedule&) = default;
};

extern Schedule g_schedule;

struct ArchiveHeader {
  char method[5] = {'(', 'a', '1', '5', ')'};  // 0, 5
  uint32_t compressed_size = 0;                 // 5, 4
  uint32_t uncompressed_size = 0;               // 9, 4
  Schedule schedule;  // start 13,2; frequency 15,2; weekday 17,1; end 18,2; intervals 28,2 x 4
  char name[kMemberNameLength] = {};            // 20, 6 (then a 0 at 26, reserved 0 at 27)
  // Not stored: where the header starts in the file, and whether it is the older form.
  uint64_t offset = 0;
  bool older = false;

  size_t length() const { return older ? kOlderHeaderSize : kHeaderSize; }
  bool deleted() const { return name[0] == kDeletedMark; }
  // First byte after the body.
  uint64_t end() const { return offset + length() + compressed_size; }
};

// Format note: the older form is told apart by "b7" as the third and fourth bytes of
// the method; 31 bytes are enough to decide, so a short last older member is still found.
bool is_older_method(const uint8_t* bytes);

// Format notes on telling a header from other bytes, since no checksum exists:
// - Where the previous member ends, a header must at least have its method in brackets
//   and the zero that ends its name (bytes 0, 4 and 26); bytes without them there are
//   damage, not a member, whatever the sizes say.
// - When the walk looks for the next member after damage it asks much more, so that
//   compressed body bytes are not taken for a header: the method exactly "(a15)" or
//   "(ab7)", a letter and five digits for the name, zeros at 26 and 27 and, in the
//   50-byte form, the fourteen blanks at 36. Random bytes pass that once in about 2^83
//   places for the older form and 2^195 for the current one (compressed bodies are
//   close to random); the walk also wants the sizes to fit.
// Both need is_older_method's 31 bytes; header_well_formed needs the whole header.
bool header_plausible(const uint8_t* bytes);
bool header_well_formed(const uint8_t* bytes, size_t available);

// Parses a header from `available` bytes. Returns the header length (31 or 50) when the
// bytes hold a whole header, 0 when they are too few. The older form gets its schedule
// rewritten as the program always read it: frequency 0 becomes Once ending on its start,
// anything else Same Date each year ending 31 December 2065, and no intervals.
size_t parse_header(const uint8_t* bytes, size_t available, ArchiveHeader& out);

// The 50-byte form. Address members (frequency 16) get weekday, end and intervals 0.
void encode_header(const ArchiveHeader& header, uint8_t out[kHeaderSize]);

// A header for a new member from the six-character name and the schedule.
ArchiveHeader make_header(const char* name6, const Schedule& schedule, uint32_t compressed_size,
                          uint32_t uncompressed_size);

}  // namespace kelmor
