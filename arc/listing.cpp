// Listing lines; see listing.h.
#include "arc/listing.h"

#include <charconv>

namespace kelmor::arc {
namespace {

// Lines are built by appending to the caller's string, label and number in turn, and nothing here
// clears or prints it, so the lines of a whole archive can gather in one buffer.
void number(std::string& out, uint64_t n) {
  // A 64-bit number has at most 20 digits, so the conversion cannot run out of room; it writes no
  // terminator, hence the append by range.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, end);
}

void field(std::string& out, const char* label, uint64_t n) {
  out += label;
  number(out, n);
}

void printable(std::string& out, const char* bytes, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    out += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '.';
  }
}

}  // namespace

void append_member_line(std::string& out, const ArchiveHeader& h) {
  const Schedule& s = h.schedule;
  field(out, "offset=", h.offset);
  out += " name=";
  // The name goes out at its full fixed length, so a zero byte in it shows as '.'.
  printable(out, h.name, kMemberNameLength);
  out += h.deleted() ? " state=deleted method=" : " state=live method=";
  printable(out, h.method, sizeof h.method);
  field(out, " compressed=", h.compressed_size);
  field(out, " uncompressed=", h.uncompressed_size);
  field(out, " start=", s.start_day);
  field(out, " frequency=", s.frequency);
  field(out, " weekday=", s.start_weekday);
  field(out, " end=", s.end_day);
  field(out, " intervals=", s.intervals[0]);
  for (int i = 1; i < 4; ++i) field(out, ",", s.intervals[i]);
  out += '\n';
}

void append_tail_line(std::string& out, uint64_t offset, uint64_t length) {
  field(out, "offset=", offset);
  field(out, " damaged-tail bytes=", length);
  out += '\n';
}

}  // namespace kelmor::arc
