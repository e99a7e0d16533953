// Labels, envelopes and address lists; see address_print.h. Every layout writes fixed
// lines and columns, so a blank field leaves its line blank rather than closing up.
#include "address/address_print.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "address/address_book.h"
#include "address/address_form.h"
#include "platform/files.h"
#include "platform/printer.h"
#include "setup/setup_record.h"
#include "storage/archive.h"
#include "storage/storage_state.h"
#include "storage/client_array.h"
#include "ui/form.h"
#include "ui/input.h"
#include "ui/message_line.h"
#include "ui/popup_menu.h"
#include "ui/prompts.h"
#include "ui/screen.h"
#include "ui/settings.h"
#include "ui/text_field.h"

namespace kelmor {

// Holds 19 characters and the terminator. The fifth menu item points at this array, so rewriting
// the digits in place is enough to change what the menu shows; the item table is not rebuilt.
char g_custom_size_item[20] = "Custom size 00 X 00";

const char kAddressPrintRefusedFormat[] = "     - error unable to Print file %6.6s      ";
const char kAddressesPrintedText[] = "* Address records printed to GADDRESS.PRT *";
const char kPlacementQuestion[] = "   Change the Custom Envelope    \n Delivery address placement?\n";
const char kLinesDownHint[] = "* Lines down   : Acceptable values are  6 - 49 ";
const char kOffsetHint[] = "* Offset spaces: Acceptable values are  2 - 36 ";
const char kLinesDownError[] = "* Error - Re-specify Lines down value.         ";
const char kOffsetError[] = "* Error - Re-specify Offset spaces value.      ";

namespace {

constexpr Attribute kPlainAttr = 0x07;
constexpr int kLastTextColumn = kPageTextWidth - 1;  // 77
constexpr int kCityWorkWidth = 107;

constexpr int kLinesDownMin = 6, kLinesDownMax = 49, kLinesDownDefault = 6;
constexpr int kOffsetMin = 2, kOffsetMax = 36, kOffsetDefault = 2;

Attribute normal() { return static_cast<Attribute>(g_display.normal); }
Attribute reverse() { return static_cast<Attribute>(g_display.reverse); }
Attribute highlight() { return static_cast<Attribute>(g_display.highlight); }

int within(int value, int low, int high, int fallback) {
  return value < low || value > high ? fallback : value;
}

int setup_lines_down() {
  return within(g_setup.record.lines_down.get(), kLinesDownMin, kLinesDownMax, kLinesDownDefault);
}
int setup_offset() {
  return within(g_setup.record.offset_spaces.get(), kOffsetMin, kOffsetMax, kOffsetDefault);
}

// Text of at most `width` characters, ending at the first zero byte.
std::string_view bounded(const char* text, int width) {
  // Record slots are blank-padded and may fill their width without a terminator, so the search
  // must stop at the width; strlen could run on into the next slot. The view refers to the
  // caller's text and must not outlive it.
  const void* zero = std::memchr(text, 0, static_cast<size_t>(width));
  return std::string_view(text, zero ? static_cast<size_t>(static_cast<const char*>(zero) - text)
                                     : static_cast<size_t>(width));
}

void reset_page() {
  for (int n = 0; n < kPageLines; ++n) blank_page_line(g_page_buffer, n);
}

// --- The menu.

PopupItem g_menu_items[8] = {
    {2, 30, "Label              ", 'L'}, {3, 30, "Env 3 5/8 X 6 1/2  ", 'E'},
    {4, 30, "Env 4 1/8 X 9 1/2  ", 'n'}, {5, 30, "Env 4 3/4 X 11     ", 'v'},
    {6, 30, g_custom_size_item, 'C'},    {7, 30, "Print this address ", 'P'},
    {8, 30, "Print all addresses", 'a'}, {9, 30, "Return             ", 'R'},
};
// Rows 1 to 10 by columns 29 to 49 at two bytes a cell: 10 x 21 x 2 = 420 bytes. The bounds repeat
// those given to PopupMenu in run_menu, so moving or enlarging the menu means changing both.
uint8_t g_menu_save[(10 - 1 + 1) * (49 - 29 + 1) * 2];

int run_menu() {
  PopupMenu m{1, 29, 10, 49, 8, g_menu_save, g_menu_items};
  return popup_menu(normal(), reverse(), highlight(), m);
}

// The refusal when no address is current. True when printing may go on.
bool address_is_current() {
  if (current_address_account() != 0) return true;
  fill_rect(kPlainAttr, 20, 0, 24, 78);
  cursor_goto(24, 8);
  char text[80];
  std::snprintf(text, sizeof text, kAddressPrintRefusedFormat, g_member_name);
  put_text(kPlainAttr, 24, 8, text);
  delay(300);
  fill_rect(kPlainAttr, 20, 0, 24, 78);
  cursor_normal();
  return false;
}

// "G" + the current account number + the suffix, over the first eight characters.
void name_print_file(const char* suffix) {
  char name[9];
  name[0] = 'G';
  // The number fills positions 1 to 5 and the suffix positions 6 and 7. The suffix is written
  // afterwards so that it replaces a terminator left behind the number.
  format_account_number(current_address_account(), name + 1);
  name[6] = suffix[0];
  name[7] = suffix[1];
  name[8] = '\0';
  set_print_file_name(0, name, 8);
}

// --- The placement dialog.

struct PlacementDialog {
  // Two digits and a terminator each. The text fields edit these buffers directly and
  // placement_handler receives just the form's state, so the dialog lives in the static
  // g_placement, where the handler can reach the texts and leave its outcome.
  char lines_text[3] = {};
  char offset_text[3] = {};
  TextField lines, offset;
  FieldEntry table[3];
  FormState state;
  enum class Outcome { kCancelled, kEscaped, kStored } outcome = Outcome::kCancelled;
  bool refused = false;
};
PlacementDialog g_placement;

constexpr int kPlacementLegendRow = 22;
constexpr int kPlacementMessageRow = 23, kPlacementMessageCol = 16, kPlacementMessageEnd = 65;

// Leading blanks, then digits, up to the field's width or its zero byte.
int field_number(const char* text, int width) {
  // An empty or blank field gives 0, which lies below both accepted ranges and is therefore
  // refused on F6. Reading ends at the first character that is not a digit, so " 7" and "7 " both
  // give 7. Two digits cannot overflow.
  int i = 0;
  while (i < width && text[i] == ' ') ++i;
  int value = 0;
  while (i < width && text[i] >= '0' && text[i] <= '9') value = value * 10 + (text[i++] - '0');
  return value;
}

// The legend's labels, bounds included: "F3/ESC=Cancel" and "F6=Accept".
KeyCode placement_legend_key(int col) {
  // These columns follow from the legend text drawn by envelope_placement_dialog: 26 characters
  // centred on column 40 start at 27, which puts the 13 characters of the first label at 28 to 40
  // and the 9 of the second at 43 to 51. A changed legend needs new columns here.
  if (col >= 28 && col <= 40) return kKeyF3;
  if (col >= 43 && col <= 51) return kKeyF6;
  return 0;
}

KeyCode placement_key(const FormState& s) {
  // A mouse press on a legend label is turned into the key it names, so the handler treats mouse
  // and keyboard alike. The press is taken only when it hits a label. 0 means that the event
  // carries no command.
  if (s.message == kFieldClickOutside) {
    if (g_mouse.left_down && g_mouse.left_press_row == kPlacementLegendRow) {
      const KeyCode key = placement_legend_key(g_mouse.left_press_col);
      if (key != 0) take_left_press();
      return key;
    }
    return 0;
  }
  if (s.message == kFieldUnusedKey || s.message == kFieldExitKey) return s.key;
  return 0;
}

void placement_message(const char* text) {
  put_text(normal(), kPlacementMessageRow, kPlacementMessageCol, text);
}

void refuse_placement(const char* text) {
  placement_message(text);
  delay(300);
  // Blanks columns 16 to 65, 50 cells, which stops just short of the window's right frame at
  // column 66.
  put_run(normal(), kPlacementMessageRow, kPlacementMessageCol, kPlacementMessageEnd - kPlacementMessageCol + 1,
          ' ');
}

// Stores both values in the shared record, then in the file's record as Alt+F6 does:
// read the first record, rewrite it in place when it is a setup record. The file is
// read into a buffer of its own, so a failed read never spoils the shared record.
void store_placement(int lines_down, int offset) {
  // The shared record is changed first, so the envelope about to be printed uses the new placement
  // even when the file cannot be read or written.
  g_setup.record.lines_down.set(static_cast<uint16_t>(lines_down));
  g_setup.record.offset_spaces.set(static_cast<uint16_t>(offset));
  static SetupRecord on_disk;
  const SetupFileStatus loaded = load_setup_record(on_disk);
  if (loaded != SetupFileStatus::kOk) {
    message_line_set(loaded == SetupFileStatus::kOpenFailed ? " 2018 - OPEN FAILED      "
                                                            : " 2008 - READ FIRST FAILED    ");
    message_line_show_row24();
    return;
  }
  // Just the two placement values are changed in the record read from disk. Other settings in the
  // shared record that differ from the file are not saved along with them.
  on_disk.lines_down.set(static_cast<uint16_t>(lines_down));
  on_disk.offset_spaces.set(static_cast<uint16_t>(offset));
  if (store_setup_record(on_disk) != SetupFileStatus::kOk) {
    message_line_set(" 2012 - WRITE FAILED         ");
    message_line_show_row24();
  }
}

int placement_handler(FormState& s) {
  PlacementDialog& d = g_placement;
  // The default handler runs for every message, and its answer stands unless one of the dialog's
  // own keys decides otherwise below.
  const int answer = default_field_handler(s);
  if (s.message == kFormBeforeRun) {
    placement_message(s.current == 0 ? kLinesDownHint : kOffsetHint);
    return answer;
  }
  const KeyCode key = placement_key(s);
  if (key == kKeyF3) {
    d.outcome = PlacementDialog::Outcome::kCancelled;
    return kNavLeave;
  }
  if (key == kKeyEsc) {
    d.outcome = PlacementDialog::Outcome::kEscaped;
    return kNavLeave;
  }
  if (key == kKeyF6) {
    const int lines_down = field_number(d.lines_text, 2);
    const int offset = field_number(d.offset_text, 2);
    // Both values are checked before leaving, so 50 lines with offset 1 shows the two error texts
    // one after the other.
    bool refused = false;
    if (lines_down < kLinesDownMin || lines_down > kLinesDownMax) {
      refuse_placement(kLinesDownError);
      refused = true;
    }
    if (offset < kOffsetMin || offset > kOffsetMax) {
      refuse_placement(kOffsetError);
      refused = true;
    }
    if (refused) {
      // Stays set until the dialog is opened again, even if valid values follow. It matters only
      // together with Esc, as the return value of envelope_placement_dialog shows.
      d.refused = true;
      form(kFormRedraw, d.table, d.state);
      return kNavStay;
    }
    store_placement(lines_down, offset);
    d.outcome = PlacementDialog::Outcome::kStored;
    return kNavLeave;
  }
  // The default handler's wish to leave is turned into staying, so the dialog ends through F3, Esc
  // or an accepted F6, and outcome is set on each of those ways out.
  return answer == kNavLeave ? kNavStay : answer;
}

void set_number_field(TextField& f, const char* label, int label_col, int col, char* buffer) {
  set_up_text_field(f, label, 21, label_col, 21, col, 2, kClassDigits, buffer, nullptr);
}

// --- print_all_addresses.

AddressRecord g_print_work;

// One page line as it goes to the file: zero bytes of the fields as blanks, like every
// other print file.
int write_address_block(File& f) {
  uint8_t out[kAddressBlockBytes];
  const uint8_t* page = g_page_buffer.bytes();
  // The blanks go into a copy, so the shared page keeps its zero bytes.
  for (size_t i = 0; i < kAddressBlockBytes; ++i) out[i] = page[i] == 0 ? ' ' : page[i];
  return file_write(f, out, sizeof out);
}

}  // namespace

EnvelopePlace envelope_place(int choice) {
  switch (choice) {
    case kPrintLabel:
      return {0, 1, false, "P1"};
    case kPrintEnvelopeSmall:
      return {10, 18, true, "P2"};
    case kPrintEnvelopeMedium:
      return {13, 35, true, "P3"};
    case kPrintEnvelopeLarge:
      return {17, 35, true, "P4"};
    // Every choice other than 1 to 4 lands here, not just the custom envelope. The setup record is
    // read at the time of the call, so values just stored by the dialog take effect at once.
    default:
      return {setup_lines_down(), setup_offset(), true, "P5"};
  }
}

void update_custom_size_item() {
  char text[16];
  // Each number is padded to two places, so 6 and 2 give " 6 X  2". Since both values have at most
  // two digits the text is exactly 7 characters, filling positions 12 to 18 of the item.
  std::snprintf(text, sizeof text, "%2.1d X %2.1d", setup_lines_down(), setup_offset());
  std::memcpy(g_custom_size_item + 12, text, 7);
  g_custom_size_item[19] = '\0';
}

std::string address_city_line(const char* city, int city_width, const char* state, int state_width,
                              const char* zip, int zip_width) {
  // Format note: a work line of 107 blanks receives each part followed by blanks; the
  // folding then leaves one blank between the parts.
  char work[kCityWorkWidth];
  std::memset(work, ' ', sizeof work);
  size_t at = 0;
  for (const std::string_view part : {bounded(city, city_width), bounded(state, state_width), bounded(zip, zip_width)}) {
    // Each part is cut to the space left, and the position moves one past it, leaving a blank
    // between parts. "Salem", "OR" and "97301" start at 0, 6 and 9. With an empty state the zip
    // starts at 7, and folding reduces the two blanks before it to one. The callers' widest parts,
    // 30, 20 and 10, use at most 63 positions.
    const size_t n = std::min(part.size(), sizeof work - at);
    std::memcpy(work + at, part.data(), n);
    at = std::min(at + n + 1, sizeof work);
  }
  return normalise_text(work, sizeof work);
}

void put_city_line(PageBuffer& page, int n, int col, const std::string& text) {
  if (n < 0 || n >= kPageLines || col < 0 || col > kLastTextColumn) return;
  // From column 35 there is room for 77 - 35 + 1 = 43 characters, while a full city line can reach
  // 62, so long ones are cut there.
  const size_t room = static_cast<size_t>(kLastTextColumn - col + 1);
  std::memcpy(page.lines[n] + col, text.data(), std::min(text.size(), room));
}

void lay_out_return_address(PageBuffer& page) {
  const SetupRecord& r = g_setup.record;
  put_page_field(page, 0, 1, 35, bounded(r.company, 35));
  put_page_field(page, 1, 1, 30, bounded(r.owner, 30));
  put_page_field(page, 2, 1, 20, bounded(r.address, 20));
  put_city_line(page, 3, 1, city_line(r));
}

void lay_out_delivery_address(PageBuffer& page, int lines_down, int offset) {
  // The layout is judged from the record buffer, although the text comes from the form. Without
  // layout A just the first two characters of the state field are printed, so "Ohio" would come
  // out as "Oh".
  const int state_width = address_has_layout_a(g_address_record) ? 20 : 2;
  put_page_field(page, lines_down, offset, 40, bounded(address_field_text(0), 40));
  put_page_field(page, lines_down + 1, offset, 40, bounded(address_field_text(1), 40));
  put_page_field(page, lines_down + 2, offset, 30, bounded(address_field_text(2), 30));
  put_city_line(page, lines_down + 3, offset,
                address_city_line(address_field_text(3), 30, address_field_text(kAddressStateField), state_width,
                                  address_field_text(5), 10));
}

void lay_out_address_listing(PageBuffer& page) {
  for (int k = 0; k < kAddressFieldCount; ++k) {
    const AddressFieldSpec& layout = kAddressFields[k];
    put_page_field(page, 2 + k, 0, 14, layout.label);
    // The text is taken from the form's edit buffers, so changes typed but not yet saved are
    // printed too.
    put_page_field(page, 2 + k, 14, layout.width, bounded(address_field_text(k), layout.width));
  }
}

void lay_out_address_block(PageBuffer& page, const AddressRecord& r) {
  const char* bytes = reinterpret_cast<const char*>(r.bytes);
  for (int n = 0; n < kAddressBlockLines; ++n) blank_page_line(page, n);
  put_page_field(page, 0, 0, 40, bounded(bytes + kCompanySlot.offset, 40));
  put_page_field(page, 1, 0, 40, bounded(bytes + kNameSlot.offset, 40));
  put_page_field(page, 2, 0, 30, bounded(bytes + kStreetSlot.offset, 30));
  // Offset and width must come from the same slot, since the two layouts keep the state in
  // different places.
  const AddressSlot state = address_has_layout_a(r) ? kStateSlot : kOldStateSlot;
  put_city_line(page, 3, 0,
                address_city_line(bytes + kCitySlot.offset, 30, bytes + state.offset, state.width,
                                  bytes + kZipSlot.offset, 10));
}

bool envelope_placement_dialog() {
  PlacementDialog& d = g_placement;
  // The dialog object is reused, so the result of an earlier visit has to be cleared before the
  // form runs.
  d.outcome = PlacementDialog::Outcome::kCancelled;
  d.refused = false;
  // The fields start from the range-checked setup values, so pressing F6 without editing is
  // accepted even if the setup record held something out of range.
  std::snprintf(d.lines_text, sizeof d.lines_text, "%d", setup_lines_down());
  std::snprintf(d.offset_text, sizeof d.offset_text, "%d", setup_offset());

  cursor_push();
  draw_window(normal(), static_cast<FrameType>(g_display.frame_type), 20, 14, 24, 66, g_display.grow != 0,
              g_display.shadow != 0);
  put_centred(normal(), 20, 40, "* Delivery address placement *");
  put_centred(normal(), kPlacementLegendRow, 40, " F3/ESC=Cancel  F6=Accept ");

  set_number_field(d.lines, "Lines down and offset ", 28, 24, d.lines_text);
  set_number_field(d.offset, "spaces.", 53, 50, d.offset_text);
  d.table[0] = text_field_entry(d.lines, placement_handler);
  d.table[1] = text_field_entry(d.offset, placement_handler);
  // The empty entry ends the table for the form engine.
  d.table[2] = FieldEntry{};
  form(kFormClear, d.table, d.state);
  form(kFormColours, d.table, d.state, normal(), reverse());
  form(kFormPrepare, d.table, d.state);
  form(kFormRun, d.table, d.state);

  fill_rect(kPlainAttr, 20, 0, 24, 79);
  cursor_pop();
  // F3 returns true even after a refusal, and so does Esc when nothing was refused: the envelope
  // is then printed with the placement already in the setup record.
  return !(d.refused && d.outcome == PlacementDialog::Outcome::kEscaped);
}

void print_address_envelope(int choice) {
  if (choice == kPrintEnvelopeCustom) {
    const PromptPlace saved = g_prompt_place;
    // The prompt position is shared by other screens, so it is moved for this question and put
    // back straight after the answer.
    prompt_place(14, 40);
    const int yes = yes_no_prompt(normal(), reverse(), 0, kPlacementQuestion);
    g_prompt_place = saved;
    if (yes == 1 && !envelope_placement_dialog()) return;
  }
  // Must follow the dialog, because a custom place is read from the setup record that the dialog
  // may just have changed. The page is not blanked here; address_print_menu has done so, and
  // another caller has to do it first.
  const EnvelopePlace place = envelope_place(choice);
  if (place.return_address) lay_out_return_address(g_page_buffer);
  lay_out_delivery_address(g_page_buffer, place.lines_down, place.offset);
  if (!address_is_current()) return;
  name_print_file(place.suffix);
  print_text(static_cast<size_t>(place.lines_down + 5) * kPageLineBytes, g_page_buffer.bytes());
}

void print_address_listing() {
  reset_page();
  lay_out_address_listing(g_page_buffer);
  if (!address_is_current()) return;
  name_print_file("P6");
  // Two blank lines, twelve fields and three blank lines: 17 x 80 = 1360 bytes.
  print_text(static_cast<size_t>(kAddressListingLines) * kPageLineBytes, g_page_buffer.bytes());
}

void print_all_addresses() {
  File f;
  if (print_file_create(kAllAddressesFileName, f) != kFileOk) {
    char note[64];
    std::snprintf(note, sizeof note, "Can't open %s\n", kAllAddressesFileName);
    print_file_note(note);
    // The note is dropped while the terminal is the standard error stream; the screen
    // has to tell the user too.
    print_failed(kPrintFailedText);
    return;
  }
  // The member name is the keeper's too (the refusal texts show it): it comes back.
  char saved_name[sizeof g_member_name];
  std::memcpy(saved_name, g_member_name, sizeof saved_name);
  int status = kFileOk;
  // The count is held to the array's capacity, so a larger stored count cannot lead the loop
  // beyond it. Records are numbered from 1. With no records the file is created empty and the
  // success notice still appears.
  const uint32_t count = std::min(g_client_array.count, kClientArrayCapacity);
  for (uint32_t k = 1; k <= count && status == kFileOk; ++k) {
    // A failed read leaves status alone, so the remaining addresses are still printed and the
    // success notice can follow. A failed write ends the loop through its condition.
    if (const int read = extract_address(k, g_print_work); read != kArchiveOk) {
      show_address_read_error(read);
      continue;
    }
    lay_out_address_block(g_page_buffer, g_print_work);
    status = write_address_block(f);
  }
  // The file is closed after a failed write as well. The close result counts only when the writes
  // succeeded, so the first error is the one kept.
  const int closed = file_close(f);
  if (status == kFileOk) status = closed;
  std::memcpy(g_member_name, saved_name, sizeof saved_name);
  if (status != kFileOk) {
    print_failed(kPrintFailedText);
    return;
  }
  cursor_goto(17, 16);
  put_text(normal(), 17, 16, kAddressesPrintedText);
  delay(300);
  fill_rect(kPlainAttr, 17, 16, 17, 65);
}

void address_print_menu() {
  cursor_hide();
  // The item text and the blank page must be ready before the menu runs: the menu shows the item,
  // and the envelope layouts write onto the page without blanking it.
  update_custom_size_item();
  reset_page();
  const int choice = run_menu();
  switch (choice) {
    case kPrintLabel:
    case kPrintEnvelopeSmall:
    case kPrintEnvelopeMedium:
    case kPrintEnvelopeLarge:
    case kPrintEnvelopeCustom:
      print_address_envelope(choice);
      break;
    case kPrintListing:
      print_address_listing();
      break;
    case kPrintAllAddresses:
      print_all_addresses();
      break;
    // Return, and leaving the menu without a choice, print nothing but still reach the cursor call
    // below.
    default:
      break;
  }
  cursor_normal();
}

void reset_address_print() {
  // The array size of 20 includes the literal's terminator, so the item is restored whole.
  std::memcpy(g_custom_size_item, "Custom size 00 X 00", sizeof g_custom_size_item);
  g_placement = PlacementDialog{};
  g_print_work = AddressRecord{};
}

}  // namespace kelmor
