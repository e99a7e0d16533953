// The calendar's archive calls; see event_store.h.
#include "calendar/event_store.h"

#include <cstring>
#include <string>

#include "calendar/month_expansion.h"
#include "storage/archive.h"
#include "storage/archive_template.h"
#include "storage/client_array.h"
#include "storage/storage_state.h"
#include "ui/message_box.h"
#include "ui/message_line.h"

namespace kelmor {
namespace {

std::string event_file() {
  return std::string(g_storage.archive_name, strnlen(g_storage.archive_name, sizeof g_storage.archive_name));
}

void show_notice(const std::string& notice) {
  if (!notice.empty()) show_notice_at(24, 1, notice.c_str());
}

}  // namespace

int extract_event(uint32_t account, uint32_t position) {
  set_event_member_name(account);
  const ArchiveExtract x = archive_extract(event_file(), g_member_name, position, g_event_record.bytes,
                                           kEventRecordSize, g_schedule);
  show_notice(x.notice);
  return x.status;
}

int extract_template(EventRecord& record) {
  Schedule scratch;
  const ArchiveExtract x =
      archive_extract(event_file(), kTemplateMemberName, 0, record.bytes, kEventRecordSize, scratch);
  show_notice(x.notice);
  return x.status;
}

int store_event() {
  const ArchiveChange a = archive_add(event_file(), g_member_name, g_event_record.bytes, g_schedule);
  if (a.status == kArchiveDamaged) {
    // Refused, nothing written: the user must see why before going on.
    message_line_set(a.notice.c_str());
    message_line_show_row24();
    return a.status;
  }
  show_notice(a.notice);
  return a.status;
}

int erase_event() { return archive_delete(event_file(), g_member_name, g_schedule).status; }

bool can_add_event() {
  const ExpansionState& x = g_expansion;
  return !(client_array_is_full(g_client_array) || x.accounts_exhausted || x.next_account == 0 ||
           x.next_account > kLargestAccountNumber);
}

}  // namespace kelmor
