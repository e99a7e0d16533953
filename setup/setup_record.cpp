// Setup record: defaults, first-run creation and load; see setup_record.h.
#include "setup/setup_record.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/exit.h"
#include "platform/file_durability.h"
#include "platform/files.h"
#include "setup/setup_form.h"
#include "storage/record_file.h"
#include "storage/storage_state.h"
#include "ui/message_line.h"
#include "ui/prompts.h"
#include "ui/screen.h"
#include "ui/settings.h"

namespace kelmor {
namespace {

constexpr uint16_t kColourDefaults[11] = {0x1F, 0x71, 0x4B, 0x31, 0x70, 0x12,
                                          0x71, 0x12, 0x70, 0x31, 0x07};
constexpr uint16_t kMonoDefaults[11] = {0x07, 0x70, 0x78, 0x70, 0x07, 0x70,
                                        0x07, 0x70, 0x78, 0x70, 0x78};

// The notice of summary line 7, "Your days, your people, your notes: kept by KELMOR",
// each byte XORed with A5h + 13 * its index, so the text is not plain in the binary.
constexpr uint8_t kScrambledNotice[50] = {
    0xFC, 0xDD, 0xCA, 0xBE, 0xF9, 0x82, 0x92, 0x79, 0x7E, 0x36,
    0x07, 0x4D, 0x2E, 0x3B, 0x29, 0x48, 0x05, 0xE7, 0xE0, 0xEC,
    0xC5, 0xD3, 0xEF, 0xF0, 0xA4, 0x85, 0x82, 0x76, 0x31, 0x70,
    0x44, 0x4C, 0x20, 0x21, 0x65, 0x4C, 0x12, 0xE3, 0xE3, 0xD4,
    0x8D, 0xD8, 0xBE, 0xF4, 0xAA, 0xAB, 0xB7, 0x45, 0x5A, 0x70,
};

RecordFile setup_block() {
  RecordFile b;
  b.file_name = kSetupFileName;
  b.buffer = reinterpret_cast<uint8_t*>(&g_setup.record);
  b.record_length = kSetupRecordSize;
  return b;
}

void fill_blanks(char* p, size_t n) { std::memset(p, ' ', n); }

// Copies exactly n bytes of a slot into a summary line. A 0 byte or a line feed would
// cut or break the shown line, so they show as blanks.
void copy_slot(char* to, const char* from, size_t n) {
  for (size_t i = 0; i < n; ++i) to[i] = (from[i] == '\0' || from[i] == '\n') ? ' ' : from[i];
}

// A terminated copy of a slot, ending at its first 0 byte or at the slot's end.
std::string slot_string(const char* from, size_t n) {
  size_t len = 0;
  while (len < n && from[len] != '\0') ++len;
  return std::string(from, len);
}

void blank_line(char* line) {
  fill_blanks(line, kSummaryWidth);
  line[kSummaryWidth] = '\0';
}

bool any_non_blank(const char* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] != ' ' && p[i] != '\0') return true;
  return false;
}

// The stops of the setup file: the text on the MessageLine of `row`, a key, and the end
// with `code`; the copy on stderr also says why the file failed, read from the file layer
// before anything else can overwrite it.
[[noreturn]] void setup_file_stop(const char* text, int row, int code) {
  const std::string why = dos_file_name(kSetupFileName) + ": " + last_file_error_reason();
  message_line_set(text);
  if (row == 24)
    message_line_show_row24();
  else
    message_line_show_row21();
  remember_stop_text(std::string(text) + "\n" + why);
  program_exit(code);
}

void show_and_close(const char* text, RecordFile& b) {
  message_line_set(text);
  message_line_show_row21();
  record_file(kRecordClose, b);
}

}  // namespace

SetupSummary::SetupSummary() {
  for (auto& line : lines) blank_line(line);
}

SetupState::SetupState() {
  fill_blanks(header_company, 35);
  header_company[35] = '\0';
  fill_blanks(header_owner, 30);
  header_owner[30] = '\0';
  std::memcpy(event_name, "???????", 8);
}

SetupState g_setup;

void set_start_colours() {
  if (screen_init().colour) {
    g_display.normal = 0x1F;
    g_display.reverse = 0x71;
    g_display.highlight = 0x4B;
    g_display.scroll_bars = 0x31;
  } else {
    g_display.normal = 0x07;
    g_display.reverse = 0x70;
    g_display.highlight = 0x70;
    g_display.scroll_bars = 0x70;
  }
}

void write_default_colours(SetupRecord& r, bool colour) {
  const uint16_t* set = colour ? kColourDefaults : kMonoDefaults;
  for (int i = 0; i < 11; ++i) r.colours[i].set(set[i]);
}

void fill_setup_defaults(SetupRecord& r, bool colour) {
  r = SetupRecord{};
  r.mark = '9';
  r.second_mark = '9';
  r.layout = 'A';
  r.next_account.set(1);
  r.frame_type.set(0);
  write_default_colours(r, colour);
  fill_blanks(r.company, sizeof r.company);
  fill_blanks(r.owner, sizeof r.owner);
  fill_blanks(r.address, sizeof r.address);
  fill_blanks(r.state, sizeof r.state);
  fill_blanks(r.city, sizeof r.city);
  fill_blanks(r.zip, sizeof r.zip);
  fill_blanks(r.phone, sizeof r.phone);
  fill_blanks(r.fax, sizeof r.fax);
  fill_blanks(r.motto, sizeof r.motto);
  fill_blanks(r.note, sizeof r.note);
  std::memcpy(r.event_file, "EVENT01", 7);
  r.word_352.set(1);
  r.shadow.set(0);
  r.grow.set(0);
  r.lines_down.set(6);
  r.offset_spaces.set(2);
  r.clear_after_add = 'Y';
  fill_blanks(r.reserved_386, sizeof r.reserved_386);
}

void unscramble_notice(char out[50]) {
  for (int i = 0; i < 50; ++i)
    out[i] = static_cast<char>(kScrambledNotice[i] ^ static_cast<uint8_t>(0xA5 + 13 * i));
}

std::string normalise_text(const char* text, size_t n) {
  std::string raw(text, n);
  for (char& c : raw)
    if (c == '\0') c = ' ';
  std::string out;
  bool pending_space = false;
  for (unsigned char c : raw) {
    if (std::isspace(c)) {
      pending_space = !out.empty();
      continue;
    }
    if (pending_space) out += ' ';
    pending_space = false;
    out += static_cast<char>(c);
  }
  return out;
}

std::string city_line(const SetupRecord& r) {
  char work[61];
  fill_blanks(work, 60);
  work[60] = '\0';
  std::string city = slot_string(r.city, sizeof r.city);
  std::string zip = slot_string(r.zip, sizeof r.zip);
  if (r.layout == 'A') {
    std::string state = slot_string(r.state, sizeof r.state);
    std::snprintf(work, sizeof work, "%-20s %-20s %-10s", city.c_str(), state.c_str(), zip.c_str());
  } else {
    std::string state = slot_string(r.old_state, sizeof r.old_state);
    std::snprintf(work, sizeof work, "%-20s %-2s %-10s", city.c_str(), state.c_str(), zip.c_str());
  }
  return normalise_text(work, 60);
}

void rebuild_summary(const SetupRecord& r, SetupSummary& s) {
  blank_line(s.lines[0]);
  copy_slot(s.lines[0] + 4, r.company, sizeof r.company);
  blank_line(s.lines[1]);
  copy_slot(s.lines[1] + 4, r.owner, sizeof r.owner);
  blank_line(s.lines[2]);
  copy_slot(s.lines[2] + 4, r.address, sizeof r.address);

  blank_line(s.lines[3]);
  std::string city = city_line(r);
  if (city.size() > 54) city.resize(54);
  std::memcpy(s.lines[3] + 4, city.data(), city.size());

  blank_line(s.lines[4]);
  if (any_non_blank(r.phone, 24)) std::memcpy(s.lines[4] + 4, "PH :", 4);
  copy_slot(s.lines[4] + 9, r.phone, sizeof r.phone);
  blank_line(s.lines[5]);
  if (any_non_blank(r.fax, 24)) std::memcpy(s.lines[5] + 4, "FAX:", 4);
  copy_slot(s.lines[5] + 9, r.fax, sizeof r.fax);

  blank_line(s.lines[8]);
  copy_slot(s.lines[8] + 4, r.motto, sizeof r.motto);
}

bool usable_event_name(const char name[7], std::string& trimmed) {
  size_t first = 0, end = 7;
  auto blank = [&](size_t i) { return name[i] == ' ' || name[i] == '\0'; };
  while (first < end && blank(first)) ++first;
  while (end > first && blank(end - 1)) --end;
  trimmed.clear();
  if (first == end) return false;
  for (size_t i = first; i < end; ++i) {
    char c = name[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    trimmed += c;
  }
  return true;
}

void set_event_file_name(const char name[7]) {
  // Only A-Z and 0-9 ever reach a file name, so nothing read from the file can form
  // a path, a wildcard or a name outside the current folder; anything else counts as
  // no name at all, which no open or create accepts.
  std::string trimmed;
  if (!usable_event_name(name, trimmed)) {
    std::memcpy(g_setup.event_name, "???????", 8);
    std::snprintf(g_storage.archive_name, sizeof g_storage.archive_name, "%s", "C???????.CDB");
    return;
  }
  for (int i = 0; i < 7; ++i) g_setup.event_name[i] = name[i] == '\0' ? ' ' : name[i];
  g_setup.event_name[7] = '\0';
  std::snprintf(g_storage.archive_name, sizeof g_storage.archive_name, "C%s.CDB", trimmed.c_str());
}

bool archive_name_usable(const char* name) {
  if (name == nullptr || *name == '\0') return false;
  for (const char* p = name; *p; ++p)
    if (*p == '?' || *p == '*' || *p == '/' || *p == '\\') return false;
  return true;
}

void copy_header_lines() {
  std::memcpy(g_setup.header_company, g_setup.summary.lines[0] + 4, 35);
  g_setup.header_company[35] = '\0';
  std::memcpy(g_setup.header_owner, g_setup.summary.lines[1] + 4, 30);
  g_setup.header_owner[30] = '\0';
}

void create_setup_file() {
  RecordFile b = setup_block();
  if (record_file(kRecordOpenOrCreate, b) != kRecordOk)
    setup_file_stop("  OpenCreate failed - Call technical support", 24, 9);
  bool colour = screen_init().colour;
  SetupRecord& r = g_setup.record;
  if (b.record_count < 1) {
    fill_setup_defaults(r, colour);
    rebuild_summary(r, g_setup.summary);
    copy_header_lines();
    set_event_file_name("EVENT01");
    // A partial record left in the file is replaced, not followed, by the new one.
    b.file_size = 0;
  } else {
    // The file holds data although it could not be opened before: keep the memory
    // record and let the manager see exactly one record.
    b.file_size = kSetupRecordSize;
    b.record_count = 1;
  }
  write_default_colours(r, colour);
  if (record_file(kRecordAppend, b) != kRecordOk) {
    const std::string why = dos_file_name(kSetupFileName) + ": " + last_file_error_reason();
    message_line_set(" Record ADD FAILED - call technical support");
    message_line_show_row24();
    record_file(kRecordClose, b);
    remember_stop_text(" Record ADD FAILED - call technical support\n" + why);
    program_exit(10);
  }
  record_file(kRecordClose, b);
}

const char kSetupBadName[] = "CSETUP.BAD";

bool offer_new_setup_record() {
  prompt_place(6, -1);
  const int yes = yes_no_prompt(static_cast<uint8_t>(g_display.normal), static_cast<uint8_t>(g_display.reverse), 0,
                                "Keep this file as CSETUP.BAD and\nstart with a new setup record?");
  if (yes != 1) {
    g_setup.kept_foreign_file = true;
    return false;
  }
  const std::string name = dos_file_name(kSetupFileName);
  const int rc = file_publish_new(name.c_str(), kSetupBadName);
  if (rc == kFileOk) {
    g_setup.kept_foreign_file = false;
    return true;
  }
  char text[kMessageLineWidth + 1];
  if (rc == kFileExists)
    std::snprintf(text, sizeof text, " %s is there already: nothing was changed", kSetupBadName);
  else
    std::snprintf(text, sizeof text, " %s was not changed: %s", name.c_str(), last_file_error_reason().c_str());
  message_line_set(text);
  message_line_show_row21();
  g_setup.kept_foreign_file = true;
  return false;
}

void load_setup() { load_setup(setup_form); }

void load_setup(void (*first_run_form)()) {
  RecordFile b = setup_block();
  if (record_file(kRecordOpen, b) != kRecordOk) {
    create_setup_file();
    first_run_form();
    if (record_file(kRecordOpen, b) != kRecordOk)
      setup_file_stop(" Unable to create setup record - Check disk space     ", 21, 12);
  }
  if (record_file(kRecordReadFirst, b) != kRecordOk) {
    show_and_close(" Use setup to Initialize the Data Base", b);
    return;
  }
  SetupRecord& r = g_setup.record;
  if (r.mark != '9') {
    show_and_close(" 0104 - 1st record not setup record", b);
    // With the file moved aside this load is a first run.
    if (!g_setup.kept_foreign_file && offer_new_setup_record()) load_setup(first_run_form);
    return;
  }

  for (int i = 0; i < 24; ++i) {
    if (r.phone[i] == '\0') r.phone[i] = ' ';
    if (r.fax[i] == '\0') r.fax[i] = ' ';
  }
  rebuild_summary(r, g_setup.summary);
  blank_line(g_setup.summary.lines[6]);
  blank_line(g_setup.summary.lines[7]);
  unscramble_notice(g_setup.summary.lines[7] + 4);
  set_event_file_name(r.event_file);

  // Values a damaged or foreign record may hold are mended in memory; the file is
  // left as it is until the setup form writes it.
  if (r.frame_type.get() > 12) r.frame_type.set(0);
  g_display.frame_type = r.frame_type.get();
  g_display.shadow = r.shadow.get() ? 1 : 0;
  g_display.grow = r.grow.get() ? 1 : 0;
  if (r.lines_down.get() < 6 || r.lines_down.get() > 49) r.lines_down.set(6);
  if (r.offset_spaces.get() < 2 || r.offset_spaces.get() > 36) r.offset_spaces.set(2);
  if (r.clear_after_add != 'Y' && r.clear_after_add != 'N') r.clear_after_add = 'Y';

  if (screen_init().colour) {
    // An attribute is one byte; a larger word is not a colour, so the start-up one stays.
    uint16_t* roles[4] = {&g_display.normal, &g_display.reverse, &g_display.highlight,
                          &g_display.scroll_bars};
    for (int i = 0; i < 4; ++i)
      if (r.colours[i].get() <= 0xFF) *roles[i] = r.colours[i].get();
  } else {
    g_display.normal = 0x07;
    g_display.reverse = 0x70;
    g_display.highlight = 0x70;
    g_display.scroll_bars = 0x70;
  }
  record_file(kRecordClose, b);
}

namespace {

// Opens CSETUP.IDB and reads its first record into `into`; the file stays open on success.
SetupFileStatus open_first_record(RecordFile& b, SetupRecord& into) {
  b.file_name = kSetupFileName;
  b.buffer = reinterpret_cast<uint8_t*>(&into);
  b.record_length = kSetupRecordSize;
  if (record_file(kRecordOpen, b) != kRecordOk) return SetupFileStatus::kOpenFailed;
  if (record_file(kRecordReadFirst, b) != kRecordOk) {
    record_file(kRecordClose, b);
    return SetupFileStatus::kReadFailed;
  }
  return SetupFileStatus::kOk;
}

}  // namespace

SetupFileStatus load_setup_record(SetupRecord& into) {
  // Read aside, so that a short read cannot leave half a record in `into`.
  static SetupRecord read;
  RecordFile b;
  const SetupFileStatus status = open_first_record(b, read);
  if (status != SetupFileStatus::kOk) return status;
  record_file(kRecordClose, b);
  into = read;
  return SetupFileStatus::kOk;
}

SetupFileStatus store_setup_record(const SetupRecord& record) {
  static SetupRecord on_disk;
  RecordFile b;
  if (open_first_record(b, on_disk) != SetupFileStatus::kOk) return SetupFileStatus::kWriteFailed;
  bool failed = false;
  if (on_disk.mark == '9') {
    on_disk = record;
    failed = record_file(kRecordWriteCurrent, b) != kRecordOk;
  }
  if (record_file(kRecordClose, b) != kRecordOk) failed = true;
  return failed ? SetupFileStatus::kWriteFailed : SetupFileStatus::kOk;
}

}  // namespace kelmor
