// The template members; see archive_template.h.
#include "storage/archive_template.h"

#include <cstring>
#include <span>

#include "storage/storage_state.h"

namespace kelmor {

void fill_event_template(uint8_t body[1848]) {
  std::memset(body, 0, kEventBodySize);
  std::memcpy(body + 2, "00000", 5);
  for (int i = 0; i < 14; ++i) std::memset(body + 194 + i * 78, ' ', 77);
  std::memset(body + 1286, ' ', 72);
}

void fill_address_template(uint8_t body[620]) {
  std::memset(body, 0, kAddressBodySize);
  std::memcpy(body + 2, "00000", 5);
  // These slots adjoin without 0 bytes between them, except that byte 205 stays 0 after the two
  // blanks at 203.
  const struct {
    int at, n;
  } blanks[] = {{28, 41},  {69, 41},  {110, 31}, {141, 31}, {172, 31}, {203, 2},  {206, 11},
                {217, 31}, {248, 31}, {279, 64}, {343, 64}, {407, 64}, {471, 64}};
  for (auto b : blanks) std::memset(body + b.at, ' ', static_cast<size_t>(b.n));
}

ArchiveChange create_template_archive(const std::string& name, uint16_t body_size, Schedule& current) {
  uint8_t body[kEventBodySize];
  if (body_size == kAddressBodySize) fill_address_template(body);
  else fill_event_template(body);
  // Any size other than kAddressBodySize yields an event template.
  const uint16_t size = body_size == kAddressBodySize ? kAddressBodySize : kEventBodySize;
  current = Schedule{};
  // Raised for this one add and lowered again whatever its result.
  g_storage.new_archive = 1;
  const ArchiveChange a = archive_add(name, kTemplateMemberName, std::span<const uint8_t>(body, size), current);
  g_storage.new_archive = 0;
  return a;
}

}  // namespace kelmor
