// The lines of `kelmor-arc list`, made into one buffer without stream formatting, so that
// a listing of thousands of members goes out in a few writes.
#pragma once

#include <cstdint>
#include <string>

#include "storage/archive_header.h"

namespace kelmor::arc {

// "offset=... name=... state=... method=... compressed=... uncompressed=... start=...
// frequency=... weekday=... end=... intervals=a,b,c,d\n"; unprintable name and method
// bytes as '.'.
void append_member_line(std::string& out, const ArchiveHeader& h);
// "offset=... damaged-tail bytes=...\n".
void append_tail_line(std::string& out, uint64_t offset, uint64_t length);

}  // namespace kelmor::arc
