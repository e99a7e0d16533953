// The address prints, byte for byte in the files they write: the label and the three
// envelopes with the return address, the custom envelope with its placement dialog
// (range checks, Esc and F3 after a refusal, the legend's mouse zones), the city line
// and its cut at column 77, the listing of one address, the refusal without a current
// address, and GADDRESS.PRT with its unreadable records and failed writes.
#include "address/address_print.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "address/address_book.h"
#include "address/address_form.h"
#include "address/address_actions.h"
#include "print/printing.h"
#include "platform/files.h"
#include "platform/printer.h"
#include "storage/archive.h"
#include "storage/storage_state.h"
#include "storage/client_array.h"
#include "tests/address/address_screen_support.h"

namespace kelmor::testing {
namespace {

// Sets only the six fields that make up an address block. Phone, FAX and notes keep their
// defaults, so a test that needs them sets them on the result.
AddressFields fields(const std::string& company, const std::string& name, const std::string& street,
                     const std::string& city, const std::string& state, const std::string& zip) {
  AddressFields f;
  f.company = company;
  f.name = name;
  f.street = street;
  f.city = city;
  f.state = state;
  f.zip = zip;
  return f;
}

// One page line as it reaches a print file: 78 text bytes and CR LF.
std::string line(const std::string& text = "") { return padded(text, 78) + "\r\n"; }
// Gives n lines of 80 bytes each, and an empty string when n is zero or less. The expected pages
// use it for the gap above the address block and for trailing blank lines.
std::string blank_lines(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += line();
  return s;
}
// Copies each byte as it stands, zeros and line ends included, so sizes and offsets in the
// resulting string are those of the file.
std::string text_of(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Fills a fixed-width record field the way the records hold text: blanks up to the width and no
// terminating zero. Text longer than the field is cut at its width, so the neighbouring field is
// never written.
void set_text(char* field, size_t width, const std::string& text) {
  std::memset(field, ' ', width);
  std::memcpy(field, text.data(), std::min(width, text.size()));
}

// Gives each test a setup record with a known return address, an empty print state and an address
// file to store into. The helpers queue keys in the console script first and then run the menu,
// which takes them in that order.
class AddressPrintTest : public AddressTest {
 protected:
  void SetUp() override {
    AddressTest::SetUp();
    // Page, print state, printer settings and noted pauses are globals that outlive a test, so
    // they are put back here. A pause left from an earlier test would otherwise satisfy a later
    // check for the same notice.
    pauses.clear();
    g_page_buffer = PageBuffer{};
    g_print = PrintState{};
    g_printer = PrinterSettings{};
    actions = kAddressActions;
    SetupRecord& r = g_setup.record;
    r.layout = 'A';
    set_text(r.company, sizeof r.company, "Kelmor Supply Co");
    set_text(r.owner, sizeof r.owner, "Ann Owner");
    set_text(r.address, sizeof r.address, "1 Main St");
    set_text(r.city, sizeof r.city, "Salem");
    set_text(r.state, sizeof r.state, "OR");
    set_text(r.zip, sizeof r.zip, "97301");
    // The same record goes to disk as is held in memory, so tests that compare read_setup() with
    // g_setup start from equal values.
    write_setup(r);
    make_address_file();
  }

  // Entry k on the form as F8 leaves it: read, shown, current.
  void show(uint32_t k) {
    // The list is refreshed before the index is set and the record read. The print files take
    // their number from the current index: entry 2 gives names beginning with G00002.
    run([k] {
      refresh_addresses();
      g_address_book.current_index = static_cast<uint16_t>(k);
      read_address(k);
      show_address_in_form();
    });
  }
  void show_first() { show(1); }

  // The result is 0 when the menu returned by itself, and kScriptEnded when it was still waiting
  // after the last scripted key. Tests that only look at the screen queue no keys and expect the
  // latter.
  int print_menu() {
    return run([] { address_print_menu(); });
  }
  // The menu choice by its hot letter, then File and the offered name.
  int print_to_file(uint16_t hot) {
    // Three keys are used: the item's letter, F for File in the destination menu, and Enter to
    // take the offered name. The custom item asks a question in between, so its tests queue their
    // keys themselves.
    con.key(hot).key('F').key(kKeyEnter);
    return print_menu();
  }

  static bool exists(const std::string& name) { return std::filesystem::exists(name); }

  // The yes/no prompt drops keys typed ahead of it: its answer comes after a pause.
  void answer_prompt(uint16_t key) { con.pause().key(key); }
  // Values typed over the dialog's two fields. A field filled to its two characters
  // moves on by itself; a shorter entry is left with Tab.
  void type_placement(const std::string& lines, const std::string& offset) {
    // "12" fills the lines field and lands in the offset field unaided, while "5" needs the Tab.
    // Sending Tab after a full field would move on once too often.
    con.type(lines);
    if (lines.size() < 2) con.key(kKeyTab);
    con.type(offset);
  }
};

const AddressFields kBob = fields("Acme Tools", "Bob Smith", "12 Elm St", "Portland", "OR", "97201");

// --- Labels and envelopes.

TEST_F(AddressPrintTest, ALabelWithABlankCompanyNameStartsWithABlankLine) {
  // The blank name keeps its line, so the person's name stays on the second line instead of moving
  // up.
  AddressFields f = kBob;
  f.company = "";
  store(1, f);
  show_first();
  EXPECT_EQ(print_to_file('L'), 0);
  EXPECT_EQ(text_of(read_file("G00001P1.PRT")),
            line() + line(" Bob Smith") + line(" 12 Elm St") + line(" Portland OR 97201") + line());
}

TEST_F(AddressPrintTest, TheLargeEnvelopePutsTheBlockOnLine17Column35In22Lines) {
  // A first record that is not printed shows that both the text and the number in the file name
  // follow the current address.
  store(1, fields("Other", "", "", "", "", ""));
  store(2, kBob);
  show(2);
  EXPECT_EQ(print_to_file('v'), 0);
  const std::string pad(35, ' ');
  EXPECT_EQ(text_of(read_file("G00002P4.PRT")),
            line(" Kelmor Supply Co") + line(" Ann Owner") + line(" 1 Main St") + line(" Salem OR 97301") +
                blank_lines(13) + line(pad + "Acme Tools") + line(pad + "Bob Smith") + line(pad + "12 Elm St") +
                line(pad + "Portland OR 97201") + line());
}

struct PlaceCase {
  uint16_t hot;
  const char* file;
  int lines;        // printed
  // Counted from zero. The block takes four lines and one blank line follows, so lines is
  // block_line plus 5 in each case, for example 10 + 5 = 15.
  int block_line;   // where Company Name lands
  int block_col;
  bool return_address;
};

TEST_F(AddressPrintTest, EachLayoutHasItsPlaceLengthAndFileName) {
  const PlaceCase cases[] = {
      {'L', "G00001P1.PRT", 5, 0, 1, false},
      {'E', "G00001P2.PRT", 15, 10, 18, true},
      {'n', "G00001P3.PRT", 18, 13, 35, true},
      {'v', "G00001P4.PRT", 22, 17, 35, true},
  };
  store(1, kBob);
  for (const PlaceCase& c : cases) {
    show_first();
    ASSERT_EQ(print_to_file(c.hot), 0) << c.file;
    const std::string text = text_of(read_file(c.file));
    // Each printed line takes 80 bytes, so the five-line label must be exactly 400 bytes and line
    // n starts at byte n * 80.
    ASSERT_EQ(text.size(), static_cast<size_t>(c.lines) * 80) << c.file;
    EXPECT_EQ(text.substr(static_cast<size_t>(c.block_line) * 80, 80),
              line(std::string(static_cast<size_t>(c.block_col), ' ') + "Acme Tools"))
        << c.file;
    EXPECT_EQ(text.substr(0, 80), c.return_address ? line(" Kelmor Supply Co") : line(std::string(" Acme Tools")))
        << c.file;
    EXPECT_EQ(text.substr(text.size() - 80), line()) << c.file;
  }
}

TEST_F(AddressPrintTest, AnOlderRecordPrintsItsTwoCharacterState) {
  AddressRecord r = make_record(1, kBob);
  // A blank in the layout byte marks the older form of the record, whose state is in the
  // two-character slot. The record was made with OR, so WA in the output proves which slot was
  // read.
  r.bytes[kAddressLayoutOffset] = ' ';
  std::memcpy(r.bytes + kOldStateSlot.offset, "WA", 2);
  store(1, r);
  show_first();
  EXPECT_EQ(print_to_file('L'), 0);
  EXPECT_EQ(text_of(read_file("G00001P1.PRT")).substr(3 * 80, 80), line(" Portland WA 97201"));
}

TEST_F(AddressPrintTest, NoCurrentAddressIsRefusedAndNothingIsPrinted) {
  store(1, kBob);
  // Refreshing lists the stored address but makes none current, which is the condition under test.
  run([] { refresh_addresses(); });
  con.key('L').key('F').key(kKeyEnter);
  EXPECT_EQ(print_menu(), 0);
  // pause_showing gives the length of the pause during which the text was on the screen, or -1 if
  // there was none.
  EXPECT_EQ(pause_showing("     - error unable to Print file "), 300);
  // The destination menu never came: its two keys are still waiting.
  EXPECT_EQ(con.script_left(), 2u);
  EXPECT_FALSE(exists("G00000P1.PRT"));
  EXPECT_FALSE(exists("G00001P1.PRT"));
  // The notice must be wiped from columns 0 to 78. The last column is compared with itself, so its
  // content is left open.
  EXPECT_EQ(row(24), std::string(79, ' ') + row(24).substr(79));
}

TEST_F(AddressPrintTest, PrintThisAddressLists17LinesOfLabelsAndFields) {
  AddressFields f = kBob;
  f.phone = "555 0100";
  f.notes[0] = "Closed on Mondays";
  f.notes[3] = "Ask for Bob";
  store(1, f);
  show_first();
  EXPECT_EQ(print_to_file('P'), 0);
  // Two blank lines, eight labelled fields, four note lines and three blank lines make the 17.
  // Empty notes keep their lines, and notes after the first are indented by 14, the width of
  // "Reminder/Note:".
  EXPECT_EQ(text_of(read_file("G00001P6.PRT")),
            blank_lines(2) + line(" Company Name:Acme Tools") + line("         Name:Bob Smith") +
                line("      Address:12 Elm St") + line("         City:Portland") + line("   State/Prov:OR") +
                line("          Zip:97201") + line("        Phone:555 0100") + line("          FAX:") +
                line("Reminder/Note:Closed on Mondays") + line(std::string(14, ' ')) + line(std::string(14, ' ')) +
                line(std::string(14, ' ') + "Ask for Bob") + blank_lines(3));
}

TEST_F(AddressPrintTest, TheMenuShowsItsEightItemsAndTheCustomSize) {
  // With no keys queued the run ends while the menu is still open, which leaves it on the screen
  // to be read.
  EXPECT_EQ(print_menu(), kScriptEnded);
  EXPECT_EQ(con.text(2, 30, 8, 19),
            "Label              \n"
            "Env 3 5/8 X 6 1/2  \n"
            "Env 4 1/8 X 9 1/2  \n"
            "Env 4 3/4 X 11     \n"
            "Custom size  6 X  2\n"
            "Print this address \n"
            "Print all addresses\n"
            "Return             ");
}

// --- The city line.

struct CityCase {
  const char* city;
  const char* state;
  const char* zip;
  const char* line;
};

// Runs of blanks inside or around a part shrink to one, and an empty part brings no separator: a
// blank city gives "OR 97201" without a leading space.
TEST_F(AddressPrintTest, TheCityLineFoldsWhiteSpaceBetweenItsParts) {
  const CityCase cases[] = {
      {"Portland", "OR                  ", "97201", "Portland OR 97201"},
      {"Santa Monica", "CA", "90401     ", "Santa Monica CA 90401"},
      {"   ", "OR", "97201", "OR 97201"},
      {"New  York", "  NY  ", "", "New York NY"},
      {"", "", "", ""},
  };
  for (const CityCase& c : cases)
    EXPECT_EQ(address_city_line(c.city, 30, c.state, 20, c.zip, 10), c.line) << c.city;
  // Each part ends at its width or at its first zero byte.
  EXPECT_EQ(address_city_line("Bend\0Junk", 30, "ORXX", 2, "97701", 10), "Bend OR 97701");
}

TEST_F(AddressPrintTest, ACityLineTooLongForItsLineIsCutAfterColumn77) {
  PageBuffer page;
  put_page_field(page, 11, 0, 5, "next");
  put_city_line(page, 10, 36, std::string(50, 'x'));
  const std::string ten(reinterpret_cast<const char*>(page.lines[10]), 80);
  // From column 36 there is room for 42 characters, up to column 77. Columns 78 and 79 must still
  // hold CR LF.
  EXPECT_EQ(ten, std::string(36, ' ') + std::string(42, 'x') + "\r\n");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(page.lines[11]), 4), "next");
}

TEST_F(AddressPrintTest, TheFarthestCustomEnvelopeStaysInsideThePage) {
  g_setup.record.lines_down.set(49);
  g_setup.record.offset_spaces.set(36);
  store(1, fields("Acme Tools", "Bob Smith", "12 Elm St", std::string(30, 'C'), std::string(20, 'S'),
                  std::string(10, '9')));
  show_first();
  con.key('C');
  // No skips the placement dialog and prints with the values already in the setup record.
  answer_prompt(kKeyNo);
  con.key('F').key(kKeyEnter);
  EXPECT_EQ(print_menu(), 0);
  const std::string text = text_of(read_file("G00001P5.PRT"));
  ASSERT_EQ(text.size(), 54u * 80);
  // The full city line is 30 + 1 + 20 + 1 + 10 = 62 characters. Starting at column 36, only the
  // first 42 of them fit.
  const std::string city = std::string(30, 'C') + " " + std::string(20, 'S') + " " + std::string(10, '9');
  EXPECT_EQ(text.substr(52 * 80, 80), std::string(36, ' ') + city.substr(0, 42) + "\r\n");
  EXPECT_EQ(text.substr(53 * 80, 80), line());
}

TEST_F(AddressPrintTest, PlacementValuesOutsideTheirRangesCountAsTheDefaults) {
  // One value lies above its range and the other below. Both are set in memory without passing
  // through the dialog, so the print itself has to fall back to 6 and 2.
  g_setup.record.lines_down.set(200);
  g_setup.record.offset_spaces.set(1);
  store(1, kBob);
  show_first();
  con.key('C');
  answer_prompt(kKeyNo);
  con.key('F').key(kKeyEnter);
  EXPECT_EQ(print_menu(), 0);
  EXPECT_STREQ(g_custom_size_item, "Custom size  6 X  2");
  const std::string text = text_of(read_file("G00001P5.PRT"));
  // The default of 6 lines down plus four block lines and a closing blank line gives 11 lines.
  ASSERT_EQ(text.size(), 11u * 80);
  EXPECT_EQ(text.substr(6 * 80, 80), line("  Acme Tools"));
}

// --- The custom envelope's placement dialog.

TEST_F(AddressPrintTest, StoringTwelveAndTwentyShowsThemInTheCustomItemAndTheFile) {
  store(1, kBob);
  show_first();
  // Custom, Yes, "12" over the 6, "20" over the 2, F6, then File and its name.
  con.key('C');
  answer_prompt(kKeyYes);
  type_placement("12", "20");
  con.key(kKeyF6).key('F').key(kKeyEnter);
  EXPECT_EQ(print_menu(), 0);
  // Accepting must change the record in memory as well as the one on disk; the menu item and the
  // print that follows show the new values.
  EXPECT_EQ(g_setup.record.lines_down.get(), 12);
  EXPECT_EQ(g_setup.record.offset_spaces.get(), 20);
  const SetupRecord on_disk = read_setup();
  EXPECT_EQ(on_disk.lines_down.get(), 12);
  EXPECT_EQ(on_disk.offset_spaces.get(), 20);
  EXPECT_EQ(std::string(on_disk.company, 16), "Kelmor Supply Co");  // the rest as it was

  const std::string text = text_of(read_file("G00001P5.PRT"));
  // 12 lines down, four block lines and a closing blank line make 17, with the company starting at
  // column 20.
  ASSERT_EQ(text.size(), 17u * 80);
  EXPECT_EQ(text.substr(12 * 80, 80), line(std::string(20, ' ') + "Acme Tools"));
  EXPECT_EQ(text.substr(0, 80), line(" Kelmor Supply Co"));

  // The menu opened again shows the stored values.
  EXPECT_EQ(print_menu(), kScriptEnded);
  EXPECT_EQ(con.text(6, 30, 1, 19), "Custom size 12 X 20");
}

// The cases sit on both sides of each limit: 6 to 49 for lines down and 2 to 36 for the offset. In
// the last one both values are wrong, and each must get its own error.
struct RangeCase {
  const char* lines;   // typed over the 6
  const char* offset;  // typed over the 2
  bool accepted;
  bool lines_refused, offset_refused;
};

TEST_F(AddressPrintTest, ThePlacementDialogAcceptsOnlyValuesInTheirRanges) {
  const RangeCase cases[] = {
      {"5", "2", false, true, false},  {"6", "2", true, false, false},  {"49", "36", true, false, false},
      {"50", "2", false, true, false}, {"6", "1", false, false, true},  {"6", "37", false, false, true},
      {"0", "99", false, true, true},
  };
  for (const RangeCase& c : cases) {
    // Each case needs a fresh fixture. Otherwise 49 and 36, stored by an accepted case, would
    // still be on disk when the next case expects 6 and 2, and earlier error pauses would count
    // again.
    TearDown();
    SetUp();
    type_placement(c.lines, c.offset);
    con.key(kKeyF6);
    bool printed = false;
    const int code = run([&] { printed = envelope_placement_dialog(); });
    const std::string what = std::string(c.lines) + "/" + c.offset;
    // A refusal keeps the dialog open, which then waits for more keys.
    EXPECT_EQ(code, c.accepted ? 0 : kScriptEnded) << what;
    // Compares two truths, so it also fails when an error appears that the case does not expect.
    EXPECT_EQ(pause_showing(kLinesDownError) == 300, c.lines_refused) << what;
    EXPECT_EQ(pause_showing(kOffsetError) == 300, c.offset_refused) << what;
    const SetupRecord on_disk = read_setup();
    EXPECT_EQ(on_disk.lines_down.get(), c.accepted ? std::stoi(c.lines) : 6) << what;
    EXPECT_EQ(on_disk.offset_spaces.get(), c.accepted ? std::stoi(c.offset) : 2) << what;
    if (c.accepted) {
      EXPECT_TRUE(printed) << what;
      // Rows 20-24 are blank again.
      EXPECT_EQ(con.text(20, 0, 5, 80), std::string(80, ' ') + "\n" + std::string(80, ' ') + "\n" +
                                             std::string(80, ' ') + "\n" + std::string(80, ' ') + "\n" +
                                             std::string(80, ' '))
          << what;
    } else {
      EXPECT_EQ(con.text(21, 24, 1, 2), padded(c.lines, 2)) << what;  // the fields redrawn
    }
  }
}

TEST_F(AddressPrintTest, TheDialogShowsItsFrameLegendAndTheHintOfTheCurrentField) {
  // The script is empty, so the dialog stays open with the first field current. The second run
  // sends one Tab and stops on the offset field, whose hint replaces the first.
  EXPECT_EQ(run([] { envelope_placement_dialog(); }), kScriptEnded);
  EXPECT_EQ(con.text(20, 25, 1, 30), "* Delivery address placement *");
  EXPECT_EQ(con.text(21, 24, 1, 36), "6   Lines down and offset 2  spaces.");
  EXPECT_EQ(con.text(22, 27, 1, 26), " F3/ESC=Cancel  F6=Accept ");
  EXPECT_EQ(con.text(23, 16, 1, 47), kLinesDownHint);
  con.key(kKeyTab);
  EXPECT_EQ(run([] { envelope_placement_dialog(); }), kScriptEnded);
  EXPECT_EQ(con.text(23, 16, 1, 47), kOffsetHint);
}

TEST_F(AddressPrintTest, FiveLinesDownIsRefusedAndEscThenPrintsNothing) {
  store(1, kBob);
  show_first();
  con.key('C');
  answer_prompt(kKeyYes);
  // F6 is pressed from the first field and refuses the 5. Esc after that refusal cancels the whole
  // print, so F and Enter must remain unread.
  con.type("5").key(kKeyF6).key(kKeyEsc).key('F').key(kKeyEnter);
  EXPECT_EQ(print_menu(), 0);
  EXPECT_EQ(pause_showing("* Error - Re-specify Lines down value.         "), 300);
  EXPECT_EQ(con.script_left(), 2u);  // no destination menu took them
  EXPECT_FALSE(exists("G00001P5.PRT"));
  EXPECT_EQ(read_setup().lines_down.get(), 6);
}

// After the same refusal F3 closes the dialog but lets the print go on, unlike Esc. The refused 5
// is dropped and the stored 6 is used, which gives 6 + 5 = 11 lines.
TEST_F(AddressPrintTest, F3AfterARefusalStillPrintsWithTheValuesAsTheyWere) {
  store(1, kBob);
  show_first();
  con.key('C');
  answer_prompt(kKeyYes);
  con.type("5").key(kKeyF6).key(kKeyF3).key('F').key(kKeyEnter);
  EXPECT_EQ(print_menu(), 0);
  // The destination menu did open here and took both F and Enter.
  EXPECT_TRUE(con.script_empty());
  const std::string text = text_of(read_file("G00001P5.PRT"));
  ASSERT_EQ(text.size(), 11u * 80);
  EXPECT_EQ(text.substr(6 * 80, 80), line("  Acme Tools"));
  EXPECT_EQ(read_setup().lines_down.get(), 6);
}

TEST_F(AddressPrintTest, EscWithoutARefusalDoesNotCancelThePrint) {
  store(1, kBob);
  show_first();
  con.key('C');
  answer_prompt(kKeyYes);
  // The 9 is within range but never accepted. Esc with no refusal before it leaves only the
  // dialog, and the page has 11 lines, not the 14 that 9 would give.
  con.type("9").key(kKeyEsc).key('F').key(kKeyEnter);
  EXPECT_EQ(print_menu(), 0);
  EXPECT_EQ(text_of(read_file("G00001P5.PRT")).size(), 11u * 80);
  EXPECT_EQ(g_setup.record.lines_down.get(), 6);  // nothing was stored
}

// One mouse click on the legend row, with the outcome expected for its column.
struct ClickCase {
  int col;
  int result;  // 0: the dialog closed; kScriptEnded: it is still open
  int stored_lines;
};

TEST_F(AddressPrintTest, ThePlacementLegendsLabelsActAsF3AndF6BoundsIncluded) {
  // The legend starts at column 27 with a blank, so "F3/ESC=Cancel" covers columns 28 to 40 and
  // "F6=Accept" columns 43 to 51. The cases click both ends of each label and the blanks beside
  // them.
  const ClickCase cases[] = {
      {27, kScriptEnded, 6}, {28, 0, 6},  {40, 0, 6},  {41, kScriptEnded, 6}, {42, kScriptEnded, 6},
      {43, 0, 12},           {51, 0, 12}, {52, kScriptEnded, 6},
  };
  for (const ClickCase& c : cases) {
    TearDown();
    SetUp();
    // Typing 12 first tells the two labels apart: accepting stores 12, while cancelling leaves 6
    // on disk.
    con.type("12").click(c.col, 22);
    EXPECT_EQ(run([] { envelope_placement_dialog(); }), c.result) << c.col;
    EXPECT_EQ(read_setup().lines_down.get(), c.stored_lines) << c.col;
  }
}

// --- Print all addresses.

TEST_F(AddressPrintTest, PrintAllWrites480BytesPerAddressOverAnEarlierFile) {
  store(1, kBob);
  AddressRecord older = make_record(2, fields("Harbour Supplies", "Ann Lee", "3 Beach Rd", "Olympia", "", "98501"));
  older.bytes[kAddressLayoutOffset] = ' ';
  // The newer state slot is given junk that must not be printed, because the blank layout byte
  // sends the reader to the old slot with WA.
  std::memcpy(older.bytes + kStateSlot.offset, "JUNK", 4);
  std::memcpy(older.bytes + kOldStateSlot.offset, "WA", 2);
  store(2, older);
  store(3, fields("Blue Door", "Tom Hill", "9 Oak Ave", "Salem", "OR", "97301"));
  // The earlier file is longer than the new output of 3 * 480 = 1440 bytes, so any tail left from
  // it would show in the size.
  write_file(kAllAddressesFileName, Bytes(5000, 'X'));

  // Printing all reads each record in turn. Address 2 is made current and its record, book state,
  // form and member name are saved, to check that the loop puts them back.
  show(2);
  const AddressRecord record_before = g_address_record;
  const AddressBookState book_before = g_address_book;
  std::vector<std::string> form_before;
  for (int k = 0; k < kAddressFieldCount; ++k) form_before.push_back(address_field_text(k));
  const std::string member_before = g_member_name;

  // This item asks for no destination, so a single key is enough for the menu to finish.
  con.key('a');
  EXPECT_EQ(print_menu(), 0);
  const std::string text = text_of(read_file(kAllAddressesFileName));
  ASSERT_EQ(text.size(), 3u * 480);
  // Each address takes six lines of 80 bytes: four of text, starting at column 0, and two blank
  // ones.
  EXPECT_EQ(text.substr(0, 480),
            line("Acme Tools") + line("Bob Smith") + line("12 Elm St") + line("Portland OR 97201") + blank_lines(2));
  EXPECT_EQ(text.substr(480 + 3 * 80, 80), line("Olympia WA 98501"));
  EXPECT_EQ(text.substr(960, 80), line("Blue Door"));
  EXPECT_EQ(pause_showing("* Address records printed to GADDRESS.PRT *"), 300);
  // The notice is wiped from its row once its pause is over.
  EXPECT_EQ(con.text(17, 16, 1, 50), std::string(50, ' '));

  // The keeper's state is as it was.
  EXPECT_EQ(std::memcmp(g_address_record.bytes, record_before.bytes, kAddressRecordSize), 0);
  EXPECT_EQ(g_address_book.current_index, book_before.current_index);
  EXPECT_EQ(g_address_book.held_position, book_before.held_position);
  EXPECT_STREQ(g_address_book.last_read, book_before.last_read);
  for (int k = 0; k < kAddressFieldCount; ++k) EXPECT_EQ(address_field_text(k), form_before[k]) << k;
  EXPECT_EQ(std::string(g_member_name), member_before);
}

TEST_F(AddressPrintTest, PrintAllLeavesOutARecordThatCannotBeReadAndShowsItsError) {
  store(1, kBob);
  // A member of 100 bytes of x stands between two good addresses in place of an address record.
  store_raw("G00002KA.MNU", Bytes(100, 'x'), kAddressFrequency);
  store(3, fields("Blue Door", "Tom Hill", "9 Oak Ave", "Salem", "OR", "97301"));
  run([] { refresh_addresses(); });
  con.key('a');
  EXPECT_EQ(print_menu(), 0);
  EXPECT_EQ(pause_showing(" - Error reading/File not found=G00002  verror=3"), 400);
  const std::string text = text_of(read_file(kAllAddressesFileName));
  // The unreadable address leaves no gap: the third one follows the first directly at byte 480.
  // The error is shown in passing, and the run still ends with the success notice.
  ASSERT_EQ(text.size(), 2u * 480);
  EXPECT_EQ(text.substr(0, 80), line("Acme Tools"));
  EXPECT_EQ(text.substr(480, 80), line("Blue Door"));
  EXPECT_EQ(pause_showing("* Address records printed to GADDRESS.PRT *"), 300);
}

TEST_F(AddressPrintTest, AFailedWriteShowsPrintFailedInsteadOfTheSuccessNotice) {
  store(1, kBob);
  store(2, kBob);
  run([] { refresh_addresses(); });
  reset_file_faults();
  // The fault is set only after both addresses are stored and listed, so it strikes during the
  // printing and not while the test prepares its data.
  g_file_faults.no_space_at = 2;  // the second address
  con.key('a');
  EXPECT_EQ(print_menu(), kScriptEnded);  // waits on the failure's key
  EXPECT_EQ(con.text(10, 1, 1, 35), " 0106 - print failed... touch a key");
  // -1 means that the success notice was never on the screen during a pause.
  EXPECT_EQ(pause_showing("* Address records printed"), -1);
}

TEST_F(AddressPrintTest, AFileThatCannotBeCreatedShowsPrintFailed) {
  store(1, kBob);
  run([] { refresh_addresses(); });
  // A directory that already has the print file's name makes opening it for writing fail, so the
  // error comes before any address is written.
  ASSERT_EQ(::mkdir(kAllAddressesFileName, 0700), 0);
  con.key('a');
  EXPECT_EQ(print_menu(), kScriptEnded);
  EXPECT_EQ(con.text(10, 1, 1, 35), " 0106 - print failed... touch a key");
  EXPECT_EQ(pause_showing("* Address records printed"), -1);
}

}  // namespace
}  // namespace kelmor::testing
