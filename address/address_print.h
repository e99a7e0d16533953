// Labels, envelopes and address lists: the print menu of F9 in the address keeper. The
// label, the envelopes and the listing of one address are laid out in the shared
// PageBuffer from what the form shows and go through print_text; the list of all
// addresses is written straight to GADDRESS.PRT from the records themselves.
#pragma once

#include <string>

#include "address/address_record.h"
#include "print/printing.h"

namespace kelmor {

// Menu choices, 1-based as popup_menu returns them.
constexpr int kPrintLabel = 1, kPrintEnvelopeSmall = 2, kPrintEnvelopeMedium = 3,
              kPrintEnvelopeLarge = 4, kPrintEnvelopeCustom = 5, kPrintListing = 6,
              kPrintAllAddresses = 7, kPrintMenuReturn = 8;

// Where the delivery block of a label or envelope starts, and its file name suffix.
struct EnvelopePlace {
  int lines_down;  // L: first line of the block
  int offset;      // C: its column
  bool return_address;
  const char* suffix;  // "P1" ... "P5"
};

// Choices 1 to 5. The custom envelope takes its place from the setup record, each value
// kept within its accepted range (6-49, 2-36; anything else counts as the default), so
// the block and the one blank line after it always stay inside the PageBuffer.
EnvelopePlace envelope_place(int choice);

// The custom item's text after the menu set it ("Custom size  6 X  2" by default).
extern char g_custom_size_item[20];
// The custom size item, the placement dialog and the print's work record as at the
// program's start.
void reset_address_print();
// Writes Lines down and Offset spaces into the item from its 13th character.
void update_custom_size_item();

// The city line: City, State/Prov and Zip, each taken up to its first zero byte within
// its width, with white space folded to single blanks and none at either end.
std::string address_city_line(const char* city, int city_width, const char* state, int state_width,
                              const char* zip, int zip_width);
// Copies the city line into line n from `col`, without a terminator. A line too long
// for the columns left is cut after column 77, the last text column, so it never runs
// into the line's CR LF or the next line.
void put_city_line(PageBuffer& page, int n, int col, const std::string& text);

// The layouts alone (for the menu and the tests); neither blanks the page first.
// The return address of the setup record at column 1, lines 0 to 3.
void lay_out_return_address(PageBuffer& page);
// The delivery address from the form's fields at line L, column C.
void lay_out_delivery_address(PageBuffer& page, int lines_down, int offset);
// The twelve labelled fields on lines 2 to 13.
void lay_out_address_listing(PageBuffer& page);
// One address of print_all_addresses on lines 0 to 5, from a record.
void lay_out_address_block(PageBuffer& page, const AddressRecord& r);

// F9: the menu of eight choices; returns when the chosen print is done or on Return/Esc.
void address_print_menu();
// Choices 1 to 5: the label or envelope, and for 5 the question whether to change its
// placement first.
void print_address_envelope(int choice);
// Choice 6: "Print this address " (17 lines).
void print_address_listing();
// Choice 7: every address of the directory, 480 bytes each, into GADDRESS.PRT (an
// earlier file is overwritten). A record that cannot be read shows its read error and
// is left out. Every write and the close are checked: a failure shows the 0106 message
// instead of the success notice. The record buffer, the form and the address-book
// state keep what they held.
void print_all_addresses();

// The custom placement dialog. Returns false when the print of this envelope is
// cancelled: left with Esc after a refusal. Valid values with F6 are stored in the
// setup record and in CSETUP.IDB.
bool envelope_placement_dialog();

// The file of print_all_addresses and its bytes per address.
constexpr const char* kAllAddressesFileName = "GADDRESS.PRT";
constexpr int kAddressBlockLines = 6;
constexpr size_t kAddressBlockBytes = kAddressBlockLines * kPageLineBytes;  // 480
constexpr int kAddressListingLines = 17;

// Texts, exactly.
extern const char kAddressPrintRefusedFormat[];
extern const char kAddressesPrintedText[];
extern const char kPlacementQuestion[];
extern const char kLinesDownHint[];
extern const char kOffsetHint[];
extern const char kLinesDownError[];
extern const char kOffsetError[];

}  // namespace kelmor
