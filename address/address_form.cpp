// The address keeper screen and its command handler; see address_form.h.
#include "address/address_form.h"

#include <cstdio>
#include <cstring>

#include "address/address_book.h"
#include "setup/setup_help.h"
#include "setup/setup_record.h"
#include "storage/client_array.h"
#include "storage/archive.h"
#include "storage/storage_state.h"
#include "ui/input.h"
#include "ui/legend.h"
#include "ui/message_line.h"
#include "ui/prompts.h"
#include "ui/screen.h"
#include "ui/settings.h"

namespace kelmor {

AddressFormState g_address_form;

const AddressFieldSpec kAddressFields[kAddressFieldCount] = {
    {1, " Company Name:", 40, kCompanySlot},  {2, "         Name:", 40, kNameSlot},
    {3, "      Address:", 30, kStreetSlot},   {4, "         City:", 30, kCitySlot},
    {5, "   State/Prov:", 20, kStateSlot},    {6, "          Zip:", 10, kZipSlot},
    {7, "        Phone:", 30, kPhoneSlot},    {8, "          FAX:", 30, kFaxSlot},
    {9, "Reminder/Note:", 63, kNoteSlots[0]}, {10, "              ", 63, kNoteSlots[1]},
    {11, "              ", 63, kNoteSlots[2]}, {12, "              ", 63, kNoteSlots[3]},
};

const char kAddressLegendTop[] = " F1=Help  F2=Update  F3/ESC=Cancel  F4=Find  F5=FindNext ";
const char kAddressLegendBottom[] =
    " F6=Add  F7=Previous  F8=Next  F9=Print/file  F10=Delete  Alt+F6=ClearScr";
const char kAddressFirstText[] = " *** First address ** ";
const char kAddressLastText[] = " *** Last  address ** ";
const char kAddressAddedText[] = " ** Address Added ** ";

namespace {

const HelpTopic kHelp[] = {
    {"** N O T E  **",
     {"The addresses are entered and accessed in random",
      "order. It is usually quicker to use F4=Find and", "F5=FindNext to locate an address."}},
    {"F2=Update",
     {"After you have made changes to the current address",
      "that is displayed, This Key replace the address with", "the new data."}},
    {"F3/ESC=Cancel", {"Abandonded all changes and return to previous menu."}},
    {"F4=Find",
     {"Search for the first occurrence of a string in the", "address database, if found display it."}},
    {"F5=FindNext",
     {"Search for the Next  occurrence of a string in the", "address database, if found display it."}},
    {"F6=Add", {"Add the address information just entered in the", "current display to the database."}},
    {"F7=Previous", {"Scroll Back one address, then display it."}},
    {"F8=Next", {"Scroll forward one address, then display it."}},
    {"F9=Print/File",
     {"Print to the printer, File or append to a File the",
      "current address that is displayed. Address may be",
      "printed as a Label, Envelopes with fixed or custom",
      "sizes. Print the entire address database to a file.", "Select a Font that uses Fixed Pitch."}},
    {"F10=Delete", {"Delete the current address now displayed from the", "database."}},
    {"Alt+F6=ClearScr",
     {"Allows you to select YES to clear the screen input",
      "area after an ADD or Update. Select NO the screen",
      "input area will not be cleared after an Add or Update"}},
};

constexpr int kNoticeRow = 13;

Attribute normal() { return static_cast<Attribute>(g_display.normal); }
Attribute reverse() { return static_cast<Attribute>(g_display.reverse); }
Attribute highlight() { return static_cast<Attribute>(g_display.highlight); }

char* buffer(int k) { return g_address_form.buffers[k]; }

// Prepares the form again rather than only redrawing it: the form now holds another
// address or none, so the cursor goes back to the start of the first field.
void redraw_fields() {
  if (g_address_form.open) form(kFormPrepare, nullptr, g_address_form.form);
}

void prepare_fields() {
  AddressFormState& s = g_address_form;
  for (int k = 0; k < kAddressFieldCount; ++k) {
    const AddressFieldSpec& layout = kAddressFields[k];
    TextField& f = s.fields[k];
    text_field(kFieldDefaults, f);
    f.label_row = f.field_row = static_cast<int16_t>(layout.row);
    f.label_col = 1;
    f.field_col = 15;
    f.label = layout.label;
    f.width = f.capacity = static_cast<uint16_t>(layout.width);
    f.char_class = kClassAny;
    f.buffer = s.buffers[k];
    s.table[k] = text_field_entry(f, address_command_handler);
  }
  s.table[kAddressFieldCount] = FieldEntry{};
}

// A notice centred on row 13 for `hundredths`, then blanked.
void notice(const char* text, uint16_t hundredths) {
  put_centred(normal(), kNoticeRow, 40, text);
  delay(hundredths);
  put_centred_field(normal(), kNoticeRow, 40, static_cast<int>(std::strlen(text)), "");
}

bool clear_after_change() { return g_setup.record.clear_after_add == 'Y'; }

void blank_legends() {
  fill_rect(normal(), kAddressLegendTopRow, 1, kAddressLegendBottomRow, 77);
}

void blank_bottom_rows() { fill_rect(0x07, 19, 0, 24, 78); }

void show_help() {
  static SetupHelp help;
  static HelpPage page =
      build_help(help, kHelp, static_cast<int>(sizeof kHelp / sizeof kHelp[0]), false);
  show_setup_help(page, 17, 0, 23, 78, "  Key                    Function", 17);
}

// Browsing lands on entry `index`: read it and show it, or empty the form when it
// cannot be read (the failed read has already let go of the held record).
void show_address_at(uint16_t index) {
  g_address_book.current_index = index;
  if (read_address(index) == kArchiveOk)
    show_address_in_form();
  else
    clear_address_form();
}

void previous_key() {
  AddressBookState& b = g_address_book;
  const int index = static_cast<int>(b.current_index) - 1;
  if (index <= 0) {
    b.held_position = 0;
    b.current_index = 0;
    notice(kAddressFirstText, 5);
    clear_address_form();
    key_flush();
    return;
  }
  show_address_at(static_cast<uint16_t>(index));
}

void next_key() {
  AddressBookState& b = g_address_book;
  const uint32_t count = g_client_array.count;
  const uint32_t index = b.current_index + 1u;
  if (index > count) {
    b.held_position = 0;
    b.current_index = static_cast<uint16_t>(count);
    notice(kAddressLastText, 5);
    key_flush();
    return;
  }
  show_address_at(static_cast<uint16_t>(index));
}

// The form emptied by the clear-after option no longer shows the held address: let go
// of it too, or the next F2 would store the empty form over that address. Browsing goes
// on from the current index.
void clear_after_storing() {
  if (!clear_after_change()) return;
  clear_address_form();
  g_address_book.held_position = 0;
  g_address_book.last_read[0] = '\0';
}

// After the 0714 message of a replace: the address as the other copy left it, or an
// empty form when it was deleted there.
void show_address_as_it_is_now(uint32_t account) {
  AddressBookState& b = g_address_book;
  b.held_position = 0;
  b.current_index = 0;
  const ClientArray& a = g_client_array;
  for (uint32_t k = 1; k <= a.count && k <= kClientArrayCapacity; ++k) {
    if (a.accounts[k] != account) continue;
    show_address_at(static_cast<uint16_t>(k));
    return;
  }
  clear_address_form();
}

// A store that failed leaves the form as typed, so that it can be tried again.
void update_key() {
  collect_address_form();
  uint32_t account = 0;
  parse_account_number(g_address_book.last_read, account);
  const int result = replace_address();
  if (result == kAddressChanged) show_address_as_it_is_now(account);
  if (result == kAddressChanged || result == kAddressNotWritten || result == kAddressNotSaved) return;
  clear_after_storing();
}

void add_key() {
  collect_address_form();
  if (add_address() != 0) return;
  notice(kAddressAddedText, 200);
  clear_after_storing();
}

// The bottom-row messages of the delete dialog: written at row 24, column 8 over
// rows 20-24 blanked, kept for `hundredths`, then blanked again.
void delete_message(const char* text, uint16_t hundredths, int top) {
  fill_rect(0x07, top, 0, 24, 78);
  cursor_goto(24, 8);
  put_text(0x07, 24, 8, text);
  delay(hundredths);
  fill_rect(0x07, top, 0, 24, 78);
}

void delete_key() {
  prompt_place(15, 40);
  if (yes_no_prompt(normal(), reverse(), 0,
                    " OK? You are about to Delete the\noriginal record for this event. ") != 1)
    return;
  AddressBookState& b = g_address_book;
  char text[80];
  if (b.held_position == 0) {
    delete_message("  Deleting this file not permitted ", 300, 24);
    return;
  }
  if (current_address_account() == 0) {
    std::snprintf(text, sizeof text, "  08 - error unable to erase file %6.6s      ", g_member_name);
    delete_message(text, 300, 20);
    return;
  }
  if (delete_address(b.current_index) != kArchiveOk) {
    std::snprintf(text, sizeof text, "  08 - error  unable to erase file %13.13s      ", g_member_name);
    delete_message(text, 300, 20);
    return;
  }
  std::snprintf(text, sizeof text, "  * File deleted =%6.6s     ", g_member_name);
  delete_message(text, 200, 20);
  clear_address_form();
  refresh_addresses();
  b.current_index = 0;
  b.held_position = 0;
  b.find_on = false;
}

void show_setup_failure(const char* text) {
  message_line_set(text);
  message_line_show_row24();
}

void clear_option_key() {
  SetupRecord& shared = g_setup.record;
  const SetupFileStatus loaded = load_setup_record(shared);
  if (loaded == SetupFileStatus::kOpenFailed) {
    show_setup_failure(" 2018 - OPEN FAILED      ");
    return;
  }
  if (loaded == SetupFileStatus::kReadFailed) show_setup_failure(" 2008 - READ FIRST FAILED    ");
  prompt_place(14, 40);
  const int yes = yes_no_prompt(normal(), reverse(), 1, "Clear the screen after \nADD or Update?\n");
  shared.clear_after_add = yes == 1 ? 'Y' : 'N';
  // After a failed read the store fails too: the option then keeps its new value in
  // memory only.
  if (shared.mark == '9' && store_setup_record(shared) != SetupFileStatus::kOk)
    show_setup_failure(" 2012 - WRITE FAILED         ");
}

void find_key(bool first) {
  blank_legends();
  if (first) {
    g_address_book.find_position = 0;
    g_address_form.actions->find_address();
  } else {
    g_address_form.actions->find_next_address();
  }
  blank_bottom_rows();
  write_address_legends();
}

void print_key() {
  blank_legends();
  g_address_form.actions->address_print_menu();
  write_address_legends();
}

// The edit buffers hold the text without its trailing blanks, so that End and typing in
// insert mode work on the text; the screen shows the field blank-padded all the same, and
// collect pads it again.
void trim_trailing_blanks(char* text) {
  size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == ' ') --n;
  text[n] = '\0';
}

}  // namespace

void show_address_in_form() {
  const AddressRecord& r = g_address_record;
  for (int k = 0; k < kAddressFieldCount; ++k) {
    const AddressFieldSpec& layout = kAddressFields[k];
    if (k == kAddressStateField) {
      address_state_for_form(r, buffer(k));
      buffer(k)[layout.width] = '\0';
    } else {
      read_address_slot(r, layout.slot, buffer(k));
    }
    trim_trailing_blanks(buffer(k));
  }
  redraw_fields();
}

void clear_address_form() {
  for (int k = 0; k < kAddressFieldCount; ++k) buffer(k)[0] = '\0';
  redraw_fields();
}

void collect_address_form() {
  for (int k = 0; k < kAddressFieldCount; ++k)
    write_address_slot(g_address_record, kAddressFields[k].slot, buffer(k));
}

void address_field_padded(int k, char* out) {
  if (k < 0 || k >= kAddressFieldCount) {
    out[0] = '\0';
    return;
  }
  const size_t width = static_cast<size_t>(kAddressFields[k].width);
  const size_t len = strnlen(buffer(k), width);
  std::memcpy(out, buffer(k), len);
  std::memset(out + len, ' ', width - len);
  out[width] = '\0';
}

const char* address_field_text(int k) {
  if (k < 0 || k >= kAddressFieldCount) return "";
  return buffer(k);
}

void write_address_legends() {
  put_centred(highlight(), kAddressLegendTopRow, 40, kAddressLegendTop);
  put_centred(highlight(), kAddressLegendBottomRow, 39, kAddressLegendBottom);
}

KeyCode address_legend_key(int row, int col) {
  // Row 14's zones sit a few columns right of their labels; kept as the keeper always
  // had them.
  static constexpr LegendZone kTop[] = {{16, 22, kKeyF1}, {25, 33, kKeyF2}, {36, 48, kKeyF3},
                                        {51, 57, kKeyF4}, {60, 70, kKeyF5}};
  static constexpr LegendZone kBottom[] = {{3, 8, kKeyF6},   {11, 21, kKeyF7},  {24, 30, kKeyF8},
                                           {33, 45, kKeyF9}, {48, 57, kKeyF10}, {60, 75, kKeyAltF6}};
  if (row == kAddressLegendTopRow) return legend_key_at(kTop, col);
  if (row == kAddressLegendBottomRow) return legend_key_at(kBottom, col);
  return 0;
}

int address_command_handler(FormState& s) {
  const int answer = default_field_handler(s);
  KeyCode key = 0;
  bool clicked = false;
  if (answer == kNavPressElsewhere) {
    const int row = g_mouse.left_press_row;
    if (row != kAddressLegendTopRow && row != kAddressLegendBottomRow) return answer;
    key = address_legend_key(row, g_mouse.left_press_col);
    take_left_press();  // the press is used up: no field takes it
    clicked = true;
  } else if (s.message == kFieldUnusedKey) {
    key = s.key;
  } else {
    return answer;
  }
  if (key == 0) return answer;
  s.key = 0;
  switch (key) {
    case kKeyEsc:
    case kKeyF3:
      return kNavLeave;
    case kKeyF1:
      blank_legends();
      show_help();
      write_address_legends();
      break;
    case kKeyF2:
      update_key();
      break;
    case kKeyF4:
      find_key(true);
      break;
    case kKeyF5:
      find_key(false);
      break;
    case kKeyF6:
      add_key();
      break;
    case kKeyF7:
      if (clicked) delay(20);
      previous_key();
      break;
    case kKeyF8:
      if (clicked) delay(20);
      next_key();
      break;
    case kKeyF9:
      print_key();
      break;
    case kKeyF10:
      delete_key();
      break;
    case kKeyAltF6:
      clear_option_key();
      break;
    default:
      break;
  }
  return answer;
}

void address_keeper(const AddressActions& actions) {
  g_address_book = AddressBookState{};
  g_address_form.actions = &actions;
  fill_rect(0x07, 0, 0, 24, 79);
  draw_window(normal(), g_display.frame_type, 0, 0, 16, 78, g_display.grow != 0,
              g_display.shadow != 0);
  refresh_addresses();
  g_address_book.current_index = 0;
  g_address_book.find_on = false;

  AddressFormState& s = g_address_form;
  prepare_fields();
  clear_address_form();
  form(kFormClear, s.table, s.form);
  form(kFormColours, s.table, s.form, normal(), reverse());
  form(kFormPrepare, s.table, s.form);
  put_centred(normal(), 0, 40, "* Address menu *");
  write_address_legends();
  s.open = true;
  clear_address_form();
  form(kFormRun, s.table, s.form);
  s.open = false;
}

}  // namespace kelmor
