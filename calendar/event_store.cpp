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

// Moves events between the archive file and the shared record with its schedule and member name. A
// successful extract_event or store notes in g_event_source which archive, account and offset the
// event has. store_event compares that note with the current archive and member name to choose
// between replacing and adding. When one of these calls fails, the note keeps its earlier value.
EventSource g_event_source;

namespace {

std::string event_file() {
  return std::string(g_storage.archive_name, strnlen(g_storage.archive_name, sizeof g_storage.archive_name));
}

void show_notice(const std::string& notice) {
  if (!notice.empty()) show_notice_at(24, 1, notice.c_str());
}

// An add refused on an archive damaged before its end wrote nothing: the user must see
// why before going on.
void show_refusal(const ArchiveChange& a) {
  if (a.status != kArchiveDamaged) return;
  message_line_set(a.notice.c_str());
  message_line_show_row24();
}

}  // namespace

int extract_event(uint32_t account, uint32_t position) {
  set_event_member_name(account);
  const ArchiveExtract x = archive_extract(event_file(), g_member_name, position, g_event_record.bytes,
                                           kEventRecordSize, g_schedule);
  show_notice(x.notice);
  if (x.status == kArchiveOk) g_event_source = EventSource{true, event_file(), account, x.header.offset};
  return x.status;
}

int extract_template(EventRecord& record) {
  // Receives the template's schedule, so that reading the template leaves g_schedule as it was;
  // the member name and g_event_source are not touched either.
  Schedule scratch;
  const ArchiveExtract x =
      archive_extract(event_file(), kTemplateMemberName, 0, record.bytes, kEventRecordSize, scratch);
  show_notice(x.notice);
  return x.status;
}

ArchiveChange store_event() {
  uint32_t account = 0;
  parse_account_number(g_member_name + 1, account);
  const EventSource& read = g_event_source;
  // Replaces at the remembered offset when archive and account both match. After reading account
  // 12, a save under the member name of account 15 is an add.
  const ArchiveChange a =
      read.known && read.account == account && read.archive == event_file()
          ? archive_replace(event_file(), g_member_name, read.offset, g_event_record.bytes, g_schedule)
          : archive_add(event_file(), g_member_name, g_event_record.bytes, g_schedule);
  if (a.status == kArchiveOk) {
    show_notice(a.notice);
    g_event_source = EventSource{true, event_file(), account, a.offset};
  }
  show_refusal(a);
  return a;
}

ArchiveChange store_new_event() {
  const ArchiveChange a =
      archive_add_new(event_file(), 'C', g_event_record.bytes, kAccountOffset, g_schedule);
  if (a.status == kArchiveOk) {
    show_notice(a.notice);
    // The account number is known only once the add has succeeded, so the member name and the
    // record's digits are brought into line with it here.
    set_event_member_name(a.account);
    set_event_account(g_event_record, a.account);
    g_event_source = EventSource{true, event_file(), a.account, a.offset};
  }
  show_refusal(a);
  return a;
}

// Acts on the member name as it stands, so the caller must set it first.
int erase_event() { return archive_delete(event_file(), g_member_name, g_schedule).status; }

bool can_add_event() {
  const ExpansionState& x = g_expansion;
  // An early check on the expansion's figures; the number itself is given out in store_new_event.
  return !(client_array_is_full(g_client_array) || x.accounts_exhausted || x.next_account == 0 ||
           x.next_account > kLargestAccountNumber);
}

}  // namespace kelmor
