// The address find; see address_find.h. One record is decompressed per address
// examined; the directory is refreshed once per F4 and never on F5.
#include "address/address_find.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "address/address_book.h"
#include "address/address_form.h"
#include "find/search_pattern.h"
#include "storage/archive.h"
#include "storage/storage_state.h"
#include "storage/client_array.h"
#include "storage/storage_state.h"
#include "ui/input.h"
#include "ui/message_box.h"
#include "ui/message_line.h"
#include "ui/prompts.h"
#include "ui/screen.h"
#include "ui/settings.h"
#include "ui/text_field.h"

namespace kelmor {

AddressRecord g_address_find_work;

const char kAddressFindUseF4Text[] = "** Please use F4=Find to find the first occurrence. Touch a key....";
const char kAddressFindNotFoundFormat[] = " < %8.8s > Text not found. Press a key...  ";

namespace {

constexpr Attribute kPlainAttr = 0x07;
constexpr Attribute kFieldAttr = 0x70;
constexpr int kSearchTextWidth = 8;
constexpr int kShortAttempts = 3;  // prompts again while fewer had been made before

Attribute highlight() { return static_cast<Attribute>(g_display.highlight); }

// The fields in the order they are searched, with the bytes each may span.
constexpr AddressSlot kSearchedSlots[] = {
    kCompanySlot, kNameSlot,  kStreetSlot,   kStateSlot,    kCitySlot,     kOldStateSlot,
    kZipSlot,     kPhoneSlot, kFaxSlot,      kNoteSlots[0], kNoteSlots[1], kNoteSlots[2],
    kNoteSlots[3],
};

ProgressBar g_bar;

uint32_t directory_count() { return std::min(g_client_array.count, kClientArrayCapacity); }

void show_busy() {
  progress_bar(0, g_bar, 0);
  g_bar.attr = highlight();
  g_bar.row = 19;
  g_bar.col = 10;
  g_bar.width = 60;
  g_bar.total = static_cast<uint16_t>(directory_count());
  put_centred(highlight(), 20, 40, kFindBusyText);
  progress_bar(1, g_bar, 0);
}

void show_not_found() {
  fill_rect(kPlainAttr, 19, 0, 24, 78);
  cursor_goto(24, 1);
  char text[64];
  std::snprintf(text, sizeof text, kAddressFindNotFoundFormat, g_address_book.search_text);
  put_text(kPlainAttr, 24, 1, text);
  key_get();
}

// Entry p becomes the record being read, as read_address would leave it, from the work
// buffer the scan already filled.
void hold_found(uint32_t p) {
  AddressBookState& b = g_address_book;
  g_address_record = g_address_find_work;
  format_account_number(g_client_array.accounts[p], b.last_read);
  b.last_read[5] = '\0';
  b.held_position = g_client_array.entries[p].offset;
  b.current_index = static_cast<uint16_t>(p);
}

enum class ScanEnd { kHit, kEnd, kStopped };

// From the find position up to and including the last address. Esc and a failed read
// stop the scan with the find state and position as they are.
ScanEnd scan_addresses() {
  AddressBookState& b = g_address_book;
  const uint32_t count = directory_count();
  // One descriptor and one shared lock for the whole scan; let go before any wait.
  ArchiveSessionScope session(g_storage.archive_name);
  while (b.find_position >= 1 && b.find_position <= count) {
    const uint32_t p = b.find_position;
    // A pending key other than Esc is read and dropped.
    if (key_peek() != 0 && key_get() == kKeyEsc) return ScanEnd::kStopped;
    // A damaged header's address cannot be read, but the others after it still can.
    const int status = extract_address(p, g_address_find_work);
    if (status != kArchiveOk && status != kArchiveHeaderDamaged) {
      archive_session_release();
      // Written in place: the line feed of the old text would scroll the screen.
      char text[96];
      std::snprintf(text, sizeof text, "0901 - Error reading/File not found %.12s verror=%i    ",
                    g_member_name, status);
      cursor_goto(24, 3);
      put_text(kPlainAttr, 24, 3, text);
      delay(400);
      return ScanEnd::kStopped;
    }
    if (status == kArchiveOk && address_holds_pattern(g_address_find_work)) {
      archive_session_release();
      hold_found(p);
      show_address_in_form();
      fill_rect(kPlainAttr, 19, 0, 24, 78);
      b.find_position = static_cast<uint16_t>(p + 1);
      b.find_on = true;
      return ScanEnd::kHit;
    }
    if (count > kAddressFindProgressThreshold) progress_bar(2, g_bar, p);
    b.find_position = static_cast<uint16_t>(p + 1);
  }
  return ScanEnd::kEnd;
}

// The prompt with its attempt count. False when the find ends without a search: Esc, or
// the fourth entry of fewer than two characters.
bool ask_search_text() {
  AddressBookState& b = g_address_book;
  for (;;) {
    std::memset(b.search_text, 0, sizeof b.search_text);
    fill_rect(kPlainAttr, 24, 0, 24, 78);
    const int typed = text_prompt(kPlainAttr, 24, 1, kFindPromptLabel, kFieldAttr, 24, 71, kSearchTextWidth,
                                  kClassAny, b.search_text);
    if (typed < 0) return false;
    b.search_text[kSearchTextWidth] = '\0';
    if (static_cast<int>(std::strlen(b.search_text)) >= 2) return true;
    message_line_set(kFindShortEntryText);
    message_line_show_row24();
    const uint16_t before = b.find_position++;
    if (before >= kShortAttempts) return false;
  }
}

}  // namespace

bool address_holds_pattern(const AddressRecord& r) {
  for (const AddressSlot& slot : kSearchedSlots) {
    const uint8_t* text = r.bytes + slot.offset;
    const void* zero = std::memchr(text, 0, slot.size);
    const int length = zero ? static_cast<int>(static_cast<const uint8_t*>(zero) - text) : slot.size;
    if (field_holds_pattern(text, length)) return true;
  }
  return false;
}

void find_address() {
  AddressBookState& b = g_address_book;
  b.find_on = false;
  if (!ask_search_text()) return;
  compile_pattern(b.search_text);
  refresh_addresses();
  fill_rect(kPlainAttr, 20, 1, 24, 78);
  b.find_position = 1;
  show_busy();
  if (scan_addresses() != ScanEnd::kEnd) return;
  show_not_found();
  fill_rect(kPlainAttr, 24, 1, 24, 78);
  b.find_position = 0;
}

void find_next_address() {
  AddressBookState& b = g_address_book;
  if (!b.find_on) {
    cursor_goto(24, 3);
    put_text(kPlainAttr, 24, 3, kAddressFindUseF4Text);
    key_get();
    fill_rect(kPlainAttr, 24, 0, 24, 78);
    return;
  }
  show_busy();
  if (scan_addresses() != ScanEnd::kEnd) return;
  b.find_on = false;
  show_not_found();
  fill_rect(kPlainAttr, 19, 1, 24, 78);
}

void reset_address_find() {
  g_address_find_work = AddressRecord{};
  g_bar = ProgressBar{};
}

}  // namespace kelmor
