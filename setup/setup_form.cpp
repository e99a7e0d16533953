// The setup form and its save steps; see setup_form.h.
#include "setup/setup_form.h"

#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "setup/colours.h"
#include "setup/event_file_directory.h"
#include "setup/frames_effects.h"
#include "setup/setup_help.h"
#include "setup/setup_record.h"
#include "storage/archive.h"
#include "storage/archive_template.h"
#include "storage/storage_state.h"
#include "ui/legend.h"
#include "ui/message_box.h"
#include "storage/archive_header.h"
#include "storage/record_file.h"
#include "storage/storage_state.h"
#include "ui/input.h"
#include "ui/message_line.h"
#include "ui/screen.h"
#include "ui/settings.h"

namespace kelmor {

// Edits the first record of the setup file on a form and writes it back. setup_form opens and
// reads the file into g_setup.record, copies the slots into the text buffers of g_setup_form, runs
// the form, then copies the buffers back and writes. While the form runs, setup_command_handler
// serves its fields and starts the help, directory, colour and frame screens. These work on the
// same record, display settings or buffers, so the one write at the end saves their changes too.
// The event and address archives are created only after that write succeeds.
SetupFormState g_setup_form;

namespace {

constexpr const char* kLegend = "F1=Help  F3/ESC=Finish  F4=EventApptFiles  F9=Colors  F10=Frames";
constexpr int kLegendRow = 15;
constexpr const char* kAddressFile = "CADDRESS.ADB";

struct FieldSpec {
  int row;
  const char* label;
  int width;
  CharClass char_class;
};

// The position in this table is the number passed to buffer(), so a new order has to be followed
// in record_to_fields and setup_form. The widths are repeated there as plain numbers and must
// match as well.
constexpr FieldSpec kFields[kSetupFieldCount] = {
    {1, "  Company Name:", 35, 0x0001}, {2, "    Owner Name:", 30, 0x0001},
    {3, "       Address:", 20, 0x0001}, {4, "          City:", 20, 0x0001},
    {5, "    State/Prov:", 20, 0x0001}, {6, "           Zip:", 10, 0x0001},
    {7, "         Phone:", 25, 0x0001}, {8, "           FAX:", 25, 0x0001},
    {9, " EventApptFile:", 7, kClassLetters | kClassDigits | kClassUpper},
    {11, "         Motto:", 50, 0x0001}, {12, "          Note:", 50, 0x0001},
};

const HelpTopic kHelp[] = {
    {"Company name:", {"Your company name or just leave blank."}},
    {"Owner name:", {"Your name."}},
    {"Address:", {"Your address or the company address."}},
    {"EventAppt file:",
     {"The name you would like to call the event file for", "this year.",
      "Suggest changing the file name each year to day,",
      "month and year  i.e. 01JAN94, 15MAR94. Or to the",
      "of the physical year for year-end-reporting.", "Default file name is  EVENT01."}},
    {"Motto:", {"This is the company or your motto."}},
    {"Note:", {"Comment about this setup."}},
    {"F1=Help", {"The file you are reading."}},
    {"F3/ESC=Finish",
     {"After you have made your changes, if any, the", "database will be automatically updated."}},
    {"F4=EventApptFiles",
     {"Directory listing of the C???????.CDB file. You may",
      "select a different EventApptFile to process or select",
      "a file and delete it from the disk."}},
    {"F9=Colors", {"Customize your display menu colors."}},
    {"F10=Frame", {"Customize your display menu Frames."}},
};

Attribute normal() { return static_cast<Attribute>(g_display.normal); }
Attribute highlight() { return static_cast<Attribute>(g_display.highlight); }

// The buffer is g_setup.record itself: a read overwrites it and a write saves whatever it holds at
// that moment.
RecordFile setup_block() {
  RecordFile b;
  b.file_name = kSetupFileName;
  b.buffer = reinterpret_cast<uint8_t*>(&g_setup.record);
  b.record_length = kSetupRecordSize;
  return b;
}

// A record slot into a field buffer: 0 bytes show as blanks and trailing blanks are
// dropped, so that typing in insert mode finds room.
void slot_to_field(char* buffer, const char* slot, int n) {
  // len ends one past the last character that is not a blank: "AB" and three blanks give 2, and a
  // slot of blanks or zero bytes gives an empty string. Blanks between words are kept.
  int len = 0;
  for (int i = 0; i < n; ++i) {
    buffer[i] = slot[i] == '\0' ? ' ' : slot[i];
    if (buffer[i] != ' ') len = i + 1;
  }
  // A completely filled slot puts the terminator at index n, so the buffer needs n + 1 bytes.
  buffer[len] = '\0';
}

// A field buffer back into its slot, blank-padded to the slot's width.
void field_to_slot(char* slot, int n, const char* buffer) {
  // strnlen stops at the slot's width, so longer text is cut rather than written past the slot.
  // The slot gets no terminator: "12345" in a slot of 10 is followed by five blanks.
  size_t len = strnlen(buffer, static_cast<size_t>(n));
  std::memset(slot, ' ', static_cast<size_t>(n));
  std::memcpy(slot, buffer, len);
}

char* buffer(int i) { return g_setup_form.buffers[i]; }

// Sets up the fields and the table the form runs on. Defaults are loaded first so that the values
// after them stand, and the entry is made last, from the finished field.
void prepare_fields() {
  SetupFormState& s = g_setup_form;
  for (int i = 0; i < kSetupFieldCount; ++i) {
    TextField& f = s.fields[i];
    text_field(kFieldDefaults, f);
    f.label_row = f.field_row = static_cast<int16_t>(kFields[i].row);
    f.label_col = 1;
    f.field_col = 16;
    f.label = kFields[i].label;
    f.width = f.capacity = static_cast<uint16_t>(kFields[i].width);
    f.char_class = kFields[i].char_class;
    f.buffer = s.buffers[i];
    s.table[i] = text_field_entry(f, setup_command_handler);
  }
  // An empty entry ends the table, so it needs one place more than there are fields.
  s.table[kSetupFieldCount] = FieldEntry{};
}

void record_to_fields() {
  const SetupRecord& r = g_setup.record;
  slot_to_field(buffer(0), r.company, 35);
  slot_to_field(buffer(1), r.owner, 30);
  slot_to_field(buffer(2), r.address, 20);
  slot_to_field(buffer(3), r.city, 20);
  // Only a record marked 'A' has the 20-character state; any other holds two characters in
  // old_state. setup_form always saves the long form and sets the mark, so an old record changes
  // over at its first save.
  if (r.layout == 'A')
    slot_to_field(buffer(4), r.state, 20);
  else
    slot_to_field(buffer(4), r.old_state, 2);
  slot_to_field(buffer(5), r.zip, 10);
  slot_to_field(buffer(6), r.phone, 25);
  slot_to_field(buffer(7), r.fax, 25);
  slot_to_field(buffer(8), r.event_file, kEventNameLength);
  slot_to_field(buffer(9), r.motto, 50);
  slot_to_field(buffer(10), r.note, 50);
}

void write_title() { put_centred(normal(), 0, 40, "* Setup menu *"); }
void write_legend() { put_centred(highlight(), kLegendRow, 40, kLegend); }

void write_info_line() {
  char line[68];
  setup_info_line(line);
  put_centred(normal(), 13, 40, line);
}

// Reads the display settings at the moment of the call, so a new frame type, shadow or growing
// effect shows at the next draw. The frame ends at row 16, which leaves the rows below free for
// help and the directory.
void draw_window_of_form() {
  draw_window(normal(), g_display.frame_type, 0, 0, 16, 78, g_display.grow != 0,
              g_display.shadow != 0);
}

// The window comes before the texts, since the title lies on its top row and the others inside it.
void draw_screen() {
  fill_rect(0x07, 0, 0, 24, 79);
  draw_window_of_form();
  write_info_line();
  write_title();
  write_legend();
}

void blank_legend_row() { fill_rect(normal(), kLegendRow, 1, kLegendRow, 77); }


void show_help() {
  static SetupHelp help;
  static HelpPage page = build_help(help, kHelp, sizeof kHelp / sizeof kHelp[0], true);
  show_setup_help(page, 18, 1, 23, 79, "  Key                    Function", 19);
}

// The key that a press on the legend row stands for, 0 for none (bounds excluded).
KeyCode legend_key(int col) {
  // The zones hold when the 64 characters of kLegend start at column 8: "F1=Help" fills 8 to 14
  // and "F3/ESC=Finish" 17 to 29. New wording needs new columns.
  static constexpr LegendZone kZones[] = {
      {8, 14, kKeyF1}, {17, 29, kKeyF3}, {32, 48, kKeyF4}, {51, 59, kKeyF9}, {62, 71, kKeyF10}};
  return legend_key_at(kZones, col);
}

void colours_key() {
  static SavedScreen saved;
  save_whole_screen(saved, false);
  // The colour setup must not run on a monochrome screen, so this test stands before its only call
  // here.
  if (screen_init().colour) {
    colour_setup();
  } else {
    fill_rect(0x07, 0, 0, 24, 79);
    const char* text = " *** Color video mode Not supported. Touch a key...";
    put_text(normal(), kLegendRow, 1, text);
    key_get();
    fill_rect(0x07, kLegendRow, 1, kLegendRow, static_cast<int>(std::strlen(text)));
    write_legend();
  }
  restore_whole_screen(saved);
  // The legend too: the screen given back shows it in the Highlight colour of before.
  write_title();
  write_legend();
}

void frames_key() {
  static SavedScreen saved;
  save_whole_screen(saved, false);
  frame_setup();
  restore_whole_screen(saved);
  // The screen given back still shows the old frame, so the window is drawn again. That covers its
  // contents, which is why the form, title, legend and info line all follow.
  draw_window_of_form();
  form(kFormRedraw, nullptr, g_setup_form.form);
  write_title();
  write_legend();
  write_info_line();
}

// Opens the setup file and reads its first record, mending a file that holds no whole
// record by appending the defaults. Status 0: ready; else the message is shown.
bool open_and_read(RecordFile& b) {
  if (record_file(kRecordOpen, b) != kRecordOk) {
    create_setup_file();
    if (record_file(kRecordOpen, b) != kRecordOk) {
      message_line_set(" Error: First record not a setup record - Call technical support");
      message_line_show_row21();
      return false;
    }
  }
  if (record_file(kRecordReadFirst, b) == kRecordOk) return true;
  // Separates a file without a whole record from one that has a record but cannot be read. Only
  // the first is created anew; the second is left as it is and reported.
  if (b.record_count < 1) {
    // An empty file, or a record cut short: create it as on a first run, then go on.
    record_file(kRecordClose, b);
    create_setup_file();
    if (record_file(kRecordOpen, b) == kRecordOk && record_file(kRecordReadFirst, b) == kRecordOk)
      return true;
  }
  message_line_set(" Error: First record not a setup record - Call technical support");
  message_line_show_row21();
  record_file(kRecordClose, b);
  return false;
}

// Copies the field into the record as a full-width name and passes it on as the current event
// file.
void save_event_name() {
  SetupRecord& r = g_setup.record;
  char name[kEventNameLength];
  field_to_slot(name, kEventNameLength, buffer(kEventFileField));
  bool blank = true;
  for (char& c : name) {
    if (c == '\0') c = ' ';
    if (c != ' ') blank = false;
  }
  // A name left blank is stored as question marks, not as blanks.
  if (blank) std::memset(name, '?', kEventNameLength);
  std::memcpy(r.event_file, name, kEventNameLength);
  // The name fills its slot to the last character, so this byte is what ends it when it is read as
  // a string.
  r.event_file_end = '\0';
  set_event_file_name(r.event_file);
}

// g_schedule is reset before the template is made from it, so whatever it held is lost.
void create_archive(const char* name, uint16_t body_size) {
  g_schedule = Schedule{};
  const ArchiveChange a = create_template_archive(name, body_size, g_schedule);
  if (!a.notice.empty()) show_notice_at(24, 1, a.notice.c_str());
}

}  // namespace

void setup_info_line(char out[68]) {
  char notice[51];
  unscramble_notice(notice);
  notice[50] = '\0';
  // With a five-character tag this gives 3 + 5 + 1 + 50 = 59 characters. The loop below adds
  // blanks up to 67, and the last of the 68 bytes takes the terminator.
  std::snprintf(out, 68, "   %.5s %-50.50s", kSetupVersionTag, notice);
  size_t len = std::strlen(out);
  while (len < 67) out[len++] = ' ';
  out[67] = '\0';
}

// Files that already exist are left alone. The event archive also needs a usable name; the address
// archive has a fixed one and is tested regardless.
void create_missing_archives() {
  if (archive_name_usable(g_storage.archive_name) && !file_exists(g_storage.archive_name))
    create_archive(g_storage.archive_name, kEventBodySize);
  if (!file_exists(kAddressFile)) create_archive(kAddressFile, kAddressBodySize);
}

// Gives the live buffer, not a copy: a caller that writes to it has to call setup_form_redraw to
// show the change, and must keep to seven characters and a terminator.
char* setup_form_event_field() { return buffer(kEventFileField); }

void setup_form_redraw() {
  // open is set only while the form runs, so a call at any other time does nothing.
  if (g_setup_form.open) form(kFormRedraw, nullptr, g_setup_form.form);
}

int setup_command_handler(FormState& s) {
  // The default handler goes first, so editing and moving between fields work as usual. Only a key
  // it had no use for, or a press on the legend row, is treated as a command.
  int answer = default_field_handler(s);
  KeyCode key = 0;
  if (answer == kNavPressElsewhere && g_mouse.left_press_row == kLegendRow) {
    key = legend_key(g_mouse.left_press_col);
    take_left_press();
  } else if (s.message == kFieldUnusedKey) {
    key = s.key;
  } else {
    return answer;
  }
  // A press between the legend's zones is no command, so the default answer stands.
  if (key == 0) return answer;
  s.key = 0;
  // Both keys only leave the form. setup_form then saves as usual, so Esc does not discard the
  // edits.
  if (key == kKeyEsc || key == kKeyF3) return kNavLeave;
  if (key == kKeyF1) {
    blank_legend_row();
    show_help();
    fill_rect(0x07, 18, 0, 24, 79);
    write_title();
    write_legend();
  } else if (key == kKeyF4) {
    blank_legend_row();
    eventapptfile_directory();
    write_title();
    write_legend();
    // The directory may have changed the EventApptFile field, by a selection or by deleting the
    // file it named.
    form(kFormRedraw, nullptr, g_setup_form.form);
  } else if (key == kKeyF9) {
    colours_key();
  } else if (key == kKeyF10) {
    frames_key();
  }
  return answer;
}

void setup_form() {
  g_storage.relist_flag = 1;
  RecordFile b = setup_block();
  // On false there is nothing left to close. On true the file is open, and every way out below has
  // to close it.
  if (!open_and_read(b)) return;
  SetupRecord& r = g_setup.record;
  if (r.mark != '9') {
    message_line_set("1903 - 1st record not setup record");
    message_line_show_row21();
    // Closed before the file is created again, because the nested setup_form opens it with a block
    // of its own.
    record_file(kRecordClose, b);
    // A new record with the defaults, and the form on it.
    if (offer_new_setup_record()) {
      create_setup_file();
      setup_form();
    }
    return;
  }
  prepare_fields();
  record_to_fields();
  set_event_file_name(r.event_file);
  std::memset(r.reserved_386, ' ', sizeof r.reserved_386);

  SetupFormState& s = g_setup_form;
  draw_screen();
  form(kFormClear, s.table, s.form);
  form(kFormColours, s.table, s.form, normal(), static_cast<uint16_t>(g_display.reverse));
  form(kFormPrepare, s.table, s.form);
  // Set only around the run, when the table and fields are ready for a redraw from the directory.
  s.open = true;
  form(kFormRun, s.table, s.form);
  s.open = false;

  // The text slots are filled only now; until here the edits live in the buffers.
  field_to_slot(r.company, 35, buffer(0));
  field_to_slot(r.owner, 30, buffer(1));
  field_to_slot(r.address, 20, buffer(2));
  field_to_slot(r.city, 20, buffer(3));
  field_to_slot(r.state, 20, buffer(4));
  field_to_slot(r.zip, 10, buffer(5));
  field_to_slot(r.phone, 25, buffer(6));
  field_to_slot(r.fax, 25, buffer(7));
  save_event_name();
  // An account number of zero is raised to one before the write, so the record saved never holds
  // zero.
  if (r.next_account.get() == 0) {
    r.next_account.set(1);
    form(kFormRedraw, nullptr, s.form);
    put_centred(normal(), 19, 40, "1906 - Next account number changed from zero to one. Touch a key. ");
    key_get();
  }
  field_to_slot(r.motto, 50, buffer(9));
  field_to_slot(r.note, 50, buffer(10));
  // Must go with the 20-character state stored above, as record_to_fields chooses the slot to read
  // by this mark.
  r.layout = 'A';
  // A failed write returns early, so no archives are created for settings that did not reach the
  // file.
  if (record_file(kRecordWriteCurrent, b) != kRecordOk) {
    message_line_set("1904 - WRITE FAILED         ");
    message_line_show_row21();
    record_file(kRecordClose, b);
    return;
  }
  record_file(kRecordClose, b);
  create_missing_archives();
}

}  // namespace kelmor
