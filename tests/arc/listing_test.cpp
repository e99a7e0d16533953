// The listing's lines are exactly what the printf of each field gave.
#include "arc/listing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>

namespace kelmor::arc {
namespace {

// Builds the expected line independently of the code under test. The strings made by `shown` live
// until the snprintf call ends, so their c_str() pointers hold. A line that outgrew `line` would
// be cut short and no longer match.
std::string printf_line(const ArchiveHeader& h) {
  auto shown = [](const char* p, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) {
      const unsigned char c = static_cast<unsigned char>(p[i]);
      // Bytes outside printable ASCII become a dot: 0x41 stays 'A', while 0x1F and 0x7F turn into
      // '.'.
      s += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '.';
    }
    return s;
  };
  const Schedule& s = h.schedule;
  char line[512];
  std::snprintf(line, sizeof line,
                "offset=%llu name=%s state=%s method=%s compressed=%u uncompressed=%u start=%u "
                "frequency=%u weekday=%u end=%u intervals=%u,%u,%u,%u\n",
                static_cast<unsigned long long>(h.offset), shown(h.name, kMemberNameLength).c_str(),
                h.deleted() ? "deleted" : "live", shown(h.method, 5).c_str(), h.compressed_size,
                h.uncompressed_size, s.start_day, s.frequency, s.start_weekday, s.end_day, s.intervals[0],
                s.intervals[1], s.intervals[2], s.intervals[3]);
  return line;
}

TEST(Listing, EveryFieldReadsAsItsPrintfDid) {
  // The fixed seed gives the same headers on each run, so a reported trial number can be
  // reproduced.
  std::mt19937_64 random(3);
  for (int trial = 0; trial < 500; ++trial) {
    ArchiveHeader h;
    for (char& c : h.name) c = static_cast<char>(random());
    // A random first byte is 'Z' only about once in 256, so every third trial forces a deleted
    // name.
    if (trial % 3 == 0) std::memcpy(h.name, "Z00012", 6);
    for (char& c : h.method) c = static_cast<char>(random());
    // The shift varies the number of digits: trial 60 keeps all 64 bits, trial 59 leaves at most
    // 31, and trial 0 tests zero itself.
    h.offset = trial == 0 ? 0 : random() >> (trial % 60);
    h.compressed_size = static_cast<uint32_t>(random());
    h.uncompressed_size = static_cast<uint32_t>(random() >> 32);
    h.schedule.start_day = static_cast<uint16_t>(random());
    h.schedule.frequency = static_cast<uint16_t>(random());
    h.schedule.start_weekday = static_cast<uint8_t>(random());
    h.schedule.end_day = static_cast<uint16_t>(random());
    for (uint16_t& i : h.schedule.intervals) i = static_cast<uint16_t>(random());
    std::string line;
    append_member_line(line, h);
    ASSERT_EQ(line, printf_line(h)) << trial;
  }
  std::string tail;
  // The offset is above 4294967295, so cutting it to 32 bits would show.
  append_tail_line(tail, 123456789012ull, 9);
  EXPECT_EQ(tail, "offset=123456789012 damaged-tail bytes=9\n");
}

}  // namespace
}  // namespace kelmor::arc
