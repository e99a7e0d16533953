// The address keeper on the headless screen over small address files: the layout, both
// legends and their mouse zones, browsing in account order with the First and Last
// notices, update, add with and without the clear-after option, delete with its
// refusals, an older record stored again in layout "A", replace right after an add, a
// failed read, the help page, the find and print actions, and Alt+F6 with its failures.
#include "address/address_form.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "address/address_book.h"
#include "address/address_actions.h"
#include "platform/files.h"
#include "setup/setup_record.h"
#include "storage/archive_recovery.h"
#include "storage/client_array.h"
#include "tests/address/address_screen_support.h"
#include "ui/keys.h"

namespace kelmor::testing {
namespace {

// What a probe action saw each time the keeper called it: the Company and Name fields as
// the screen showed them, and the find position.
struct Probe {
  std::string company, name;
  uint16_t find_position = 0;
};
HeadlessConsole* g_probe_console = nullptr;
std::vector<Probe> g_probes;
void probe() {
  g_probes.push_back({g_probe_console->text(1, 15, 1, 40), g_probe_console->text(2, 15, 1, 40),
                      g_address_book.find_position});
}

std::string row_of(const std::string& screen, int r) {
  size_t start = 0;
  for (int i = 0; i < r; ++i) start = screen.find('\n', start) + 1;
  return screen.substr(start, screen.find('\n', start) - start);
}

class AddressFormTest : public AddressTest {
 protected:
  void SetUp() override {
    AddressTest::SetUp();
    g_probe_console = &con;
    g_probes.clear();
    actions.find_address = probe;
  }

  void three_addresses() {
    make_address_file();
    store(7, company_and_name("Seven Seas Ltd", "Sam Seven"));
    store(3, company_and_name("Three Rivers Inc", "Tess Three"));
    store(5, company_and_name("Five Points", "Fay Five"));
  }
  void set_clear_after(char option) {
    g_setup.record.clear_after_add = option;
    write_setup(g_setup.record);
  }
  // The screen row of the first pause that showed `text`; empty when none did.
  std::string pause_row(const std::string& text, int r) const {
    for (const Pause& p : pauses)
      if (p.screen.find(text) != std::string::npos) return row_of(p.screen, r);
    return "";
  }
};

TEST_F(AddressFormTest, OpensOnAnEmptyFormWithBothLegends) {
  three_addresses();
  run_keeper();
  EXPECT_EQ(con.text(0, 0, 16, 79),
            "╔═══════════════════════════════* Address menu *══════════════════════════════╗\n"
            "║ Company Name:                                                               ║\n"
            "║         Name:                                                               ║\n"
            "║      Address:                                                               ║\n"
            "║         City:                                                               ║\n"
            "║   State/Prov:                                                               ║\n"
            "║          Zip:                                                               ║\n"
            "║        Phone:                                                               ║\n"
            "║          FAX:                                                               ║\n"
            "║Reminder/Note:                                                               ║\n"
            "║                                                                             ║\n"
            "║                                                                             ║\n"
            "║                                                                             ║\n"
            "║                                                                             ║\n"
            "║            F1=Help  F2=Update  F3/ESC=Cancel  F4=Find  F5=FindNext          ║\n"
            "║   F6=Add  F7=Previous  F8=Next  F9=Print/file  F10=Delete  Alt+F6=ClearScr  ║");
  const std::vector<std::pair<uint8_t, char>> roles = {{0x1F, 'N'}, {0x71, 'R'}, {0x4B, 'L'}};
  EXPECT_EQ(con.attrs(1, 0, 1, 79, roles), "N" + std::string(14, 'N') + std::string(40, 'R') + std::string(24, 'N'));
  EXPECT_EQ(con.attrs(9, 14, 1, 65, roles), "N" + std::string(63, 'R') + "N");
  EXPECT_EQ(con.attrs(14, 11, 1, 59, roles), "N" + std::string(57, 'L') + "N");
  EXPECT_EQ(con.attrs(15, 2, 1, 75, roles), "N" + std::string(73, 'L') + "N");
  EXPECT_EQ(g_client_array.count, 3u);
  EXPECT_EQ(g_address_book.current_index, 0);
}

TEST_F(AddressFormTest, OnAFreshFileEveryCommandIsRefused) {
  make_address_file();
  con.key(kKeyF8).pause().key(kKeyF7).pause().key(kKeyF2).key(kKeyF10).pause().key(kKeyYes);
  con.key(kKeyF3);
  EXPECT_EQ(run_keeper(), 0);
  EXPECT_EQ(pause_showing(" *** Last  address ** "), 5);
  EXPECT_EQ(pause_showing(" *** First address ** "), 5);
  EXPECT_EQ(pause_showing(" ** Address Update not permitted for this record ** "), 250);
  EXPECT_EQ(pause_showing("  Deleting this file not permitted "), 300);
  EXPECT_EQ(pause_row("Deleting this file", 24).substr(8, 35), "  Deleting this file not permitted ");
  EXPECT_EQ(live_addresses().size(), 0u);
  EXPECT_EQ(members().size(), 1u);
}

TEST_F(AddressFormTest, F8WalksTheAddressesInAccountOrderAndKeepsTheLastOne) {
  three_addresses();
  for (int i = 0; i < 4; ++i) con.key(kKeyF8).pause().key(kKeyF4);
  run_keeper();
  ASSERT_EQ(g_probes.size(), 4u);
  EXPECT_EQ(g_probes[0].company, padded("Three Rivers Inc", 40));
  EXPECT_EQ(g_probes[1].company, padded("Five Points", 40));
  EXPECT_EQ(g_probes[2].company, padded("Seven Seas Ltd", 40));
  EXPECT_EQ(g_probes[3].company, padded("Seven Seas Ltd", 40));  // the fourth F8 keeps it
  EXPECT_EQ(g_probes[3].name, padded("Sam Seven", 40));
  EXPECT_EQ(pause_showing(" *** Last  address ** "), 5);
  // F7 walks back and empties the form at the first.
  g_probes.clear();
  pauses.clear();
  con.key(kKeyF8).pause().key(kKeyF8).pause().key(kKeyF7).pause().key(kKeyF4);
  con.key(kKeyF7).pause().key(kKeyF4);
  run_keeper();
  ASSERT_EQ(g_probes.size(), 2u);
  EXPECT_EQ(g_probes[0].company, padded("Three Rivers Inc", 40));
  EXPECT_EQ(g_probes[1].company, std::string(40, ' '));
  EXPECT_EQ(pause_showing(" *** First address ** "), 5);
}

TEST_F(AddressFormTest, F2AfterTheLastAddressNoticeStillReplacesTheThird) {
  three_addresses();
  set_clear_after('N');
  for (int i = 0; i < 4; ++i) con.key(kKeyF8).pause();
  con.key(kKeyTab).key(kKeyEnd).type(" Jr.").key(kKeyF2);
  run_keeper();
  EXPECT_EQ(slot_text(body_of(7), kNameSlot), padded("Sam Seven Jr.", 40));
  EXPECT_EQ(slot_text(body_of(7), kCompanySlot), padded("Seven Seas Ltd", 40));
  EXPECT_EQ(slot_text(body_of(5), kNameSlot), padded("Fay Five", 40));
  EXPECT_EQ(pause_showing(" ** Address Updated ** "), 200);
  EXPECT_EQ(live_addresses(), (std::vector<std::string>{"G00003", "G00005", "G00007"}));
  // With the option "N" the form keeps what was stored.
  EXPECT_EQ(field_on_screen(1), padded("Sam Seven Jr.", 40));
}

TEST_F(AddressFormTest, WithClearAfterNoTwoF6AddTwoMembersWithTheSameContent) {
  make_address_file();
  set_clear_after('N');
  con.type("Acme Anvils").key(kKeyTab).type("Wile E.").key(kKeyF6).key(kKeyF6);
  run_keeper();
  EXPECT_EQ(live_addresses(), (std::vector<std::string>{"G00001", "G00002"}));
  for (uint32_t account : {1u, 2u}) {
    EXPECT_EQ(slot_text(body_of(account), kCompanySlot), padded("Acme Anvils", 40)) << account;
    EXPECT_EQ(slot_text(body_of(account), kNameSlot), padded("Wile E.", 40)) << account;
  }
  EXPECT_EQ(slot_text(body_of(2), {2, 5, 5}), "00002");
  EXPECT_EQ(pause_showing(" ** Address Added ** "), 200);
  EXPECT_EQ(field_on_screen(0), padded("Acme Anvils", 40));
}

TEST_F(AddressFormTest, WithClearAfterYesTheFormIsEmptiedAfterAnAdd) {
  make_address_file();
  set_clear_after('Y');
  con.type("Acme Anvils").key(kKeyF6);
  run_keeper();
  EXPECT_EQ(live_addresses(), (std::vector<std::string>{"G00001"}));
  EXPECT_EQ(field_on_screen(0), std::string(40, ' '));
}

// Showing or clearing the form prepares it again, so the user goes on typing in the first
// field, whichever field held the cursor when the key was pressed.
TEST_F(AddressFormTest, ClearingOrShowingTheFormPutsTheCursorBackInTheFirstField) {
  make_address_file();
  store(3, company_and_name("Three Rivers Inc", "Tess Three"));
  set_clear_after('Y');
  // F6 pressed in the Name field: the cleared form takes the next typing in Company Name.
  con.type("Acme").key(kKeyTab).type("Wile").key(kKeyF6).type("Next");
  run_keeper();
  EXPECT_EQ(live_addresses(), (std::vector<std::string>{"G00003", "G00004"}));
  EXPECT_EQ(field_on_screen(0), padded("Next", 40));
  EXPECT_EQ(field_on_screen(1), std::string(40, ' '));
  int cursor_row = -1, cursor_col = -1;
  con.cursor(cursor_row, cursor_col);
  EXPECT_EQ(cursor_row, 1);
  EXPECT_EQ(cursor_col, 19);

  // F7 at the first address clears the form from the City field; F8 shows an address
  // from the Zip field, with the cursor at the start of Company Name.
  pauses.clear();
  con.key(kKeyF8).pause().key(kKeyTab).key(kKeyTab).key(kKeyTab).key(kKeyF7).pause().type("Q");
  run_keeper();
  EXPECT_EQ(field_on_screen(0), padded("Q", 40));
  EXPECT_EQ(field_on_screen(3), std::string(30, ' '));
  pauses.clear();
  for (int i = 0; i < 5; ++i) con.key(kKeyTab);
  con.key(kKeyF8).pause().type("Z");
  run_keeper();
  EXPECT_EQ(field_on_screen(0), padded("ZThree Rivers Inc", 40));
  EXPECT_EQ(field_on_screen(5), std::string(10, ' '));
}

TEST_F(AddressFormTest, F2OnTheFormClearedAfterAnAddOrAnUpdateNeverBlanksAnAddress) {
  make_address_file();
  store(1, company_and_name("One Way Street", "Olive One"));
  set_clear_after('Y');
  // An add clears the form; F2 on it must not store the blanks over the added address.
  con.type("Acme Anvils").key(kKeyF6).key(kKeyF2).pause();
  // Read 1, update it (the form clears), then F2 again on the empty form.
  con.key(kKeyF7).pause().key(kKeyF7).pause().key(kKeyF8).pause().key(kKeyF2).pause().key(kKeyF2);
  run_keeper();
  // The update of 1 appended it anew, with the content the form showed.
  EXPECT_EQ(live_addresses(), (std::vector<std::string>{"G00002", "G00001"}));
  EXPECT_EQ(slot_text(body_of(2), kCompanySlot), padded("Acme Anvils", 40));
  EXPECT_EQ(slot_text(body_of(1), kCompanySlot), padded("One Way Street", 40));
  EXPECT_EQ(slot_text(body_of(1), kNameSlot), padded("Olive One", 40));
  EXPECT_NE(pause_showing(" ** Address Update not permitted for this record ** "), -1);
}

TEST_F(AddressFormTest, AfterADeleteTheFormIsEmptyAndF8StartsFromTheLowest) {
  three_addresses();
  con.key(kKeyF8).pause().key(kKeyF8).pause().key(kKeyF10).pause().key(kKeyYes);
  con.key(kKeyF4).key(kKeyF8).pause().key(kKeyF4);
  run_keeper();
  EXPECT_EQ(pause_showing("  * File deleted =G00005     "), 200);
  EXPECT_EQ(pause_row("File deleted", 24).substr(8, 29), "  * File deleted =G00005     ");
  ASSERT_EQ(g_probes.size(), 2u);
  EXPECT_EQ(g_probes[0].company, std::string(40, ' '));
  EXPECT_EQ(g_probes[1].company, padded("Three Rivers Inc", 40));
  EXPECT_EQ(live_addresses(), (std::vector<std::string>{"G00007", "G00003"}));
  EXPECT_FALSE(g_address_book.find_on);
}

TEST_F(AddressFormTest, DeleteAnsweredNoDeletesNothing) {
  three_addresses();
  con.key(kKeyF8).pause().key(kKeyF10).pause().key(kKeyNo).key(kKeyF4);
  run_keeper();
  EXPECT_EQ(live_addresses().size(), 3u);
  ASSERT_EQ(g_probes.size(), 1u);
  EXPECT_EQ(g_probes[0].company, padded("Three Rivers Inc", 40));
  EXPECT_EQ(pause_showing("File deleted"), -1);
}

TEST_F(AddressFormTest, AnOlderRecordShowsItsTwoCharacterStateAndIsStoredInLayoutA) {
  make_address_file();
  AddressRecord older = make_record(2, company_and_name("Old Timer Co"));
  older.bytes[kAddressLayoutOffset] = ' ';
  std::memcpy(older.bytes + 141, "not shown in this   ", 20);
  std::memcpy(older.bytes + 203, "CA", 2);
  store(2, older);
  set_clear_after('N');
  con.key(kKeyF8).pause().key(kKeyF2);
  run_keeper();
  EXPECT_EQ(field_on_screen(kAddressStateField), padded("CA", 20));
  const Bytes b = body_of(2);
  EXPECT_EQ(b[kAddressLayoutOffset], 'A');
  EXPECT_EQ(slot_text(b, kStateSlot), padded("CA", 20));
  EXPECT_EQ(slot_text(b, kOldStateSlot), "CA");
  EXPECT_EQ(slot_text(b, kCompanySlot), padded("Old Timer Co", 40));
}

TEST_F(AddressFormTest, ReplaceRightAfterAnAddUpdatesTheAddedAddress) {
  make_address_file();
  store(3, company_and_name("Three Rivers Inc", "Tess Three"));
  set_clear_after('N');
  // Read 3, type a new company over it, add it as 4, then correct it and update.
  con.key(kKeyF8).pause().type("New ").key(kKeyF6).type("X").key(kKeyF2);
  run_keeper();
  EXPECT_EQ(live_addresses(), (std::vector<std::string>{"G00003", "G00004"}));
  EXPECT_EQ(slot_text(body_of(4), kCompanySlot), padded("New XThree Rivers Inc", 40));
  EXPECT_EQ(slot_text(body_of(3), kCompanySlot), padded("Three Rivers Inc", 40));
  EXPECT_EQ(pause_showing("not permitted"), -1);
}

// An address changed with F2 is brought back by kelmor-arc's restore --replace (here its
// call into the engine): the form shows the earlier text again.
TEST_F(AddressFormTest, AnAddressChangedHereAndRestoredShowsTheEarlierTextAgain) {
  make_address_file();
  store(3, company_and_name("Three Rivers Inc", "Tess Three"));
  set_clear_after('N');
  con.key(kKeyF8).pause().type("New ").key(kKeyF2);
  run_keeper();
  ASSERT_EQ(slot_text(body_of(3), kCompanySlot), padded("New Three Rivers Inc", 40));
  RestoreRequest request;
  ASSERT_TRUE(parse_account_name("G00003", request.account));
  request.mode = RestoreMode::kReplace;
  const ArchiveRestore r = archive_restore(kAddressFileName, request);
  ASSERT_EQ(r.status, kArchiveOk) << r.reason;
  EXPECT_TRUE(r.replaced);
  ArchiveInspection in;
  EXPECT_EQ(archive_check(kAddressFileName, in), kArchiveOk);
  g_storage.relist_flag = 1;
  con.key(kKeyF8);
  run_keeper();
  EXPECT_EQ(field_on_screen(0), padded("Three Rivers Inc", 40));
  EXPECT_EQ(live_addresses(), (std::vector<std::string>{"G00003"}));
}

TEST_F(AddressFormTest, OnAFreshFileF2RightAfterF6UpdatesTheAddedAddress) {
  make_address_file();
  set_clear_after('N');
  con.type("Acme").key(kKeyF6).key(kKeyTab).type("Road Runner").key(kKeyF2);
  run_keeper();
  EXPECT_EQ(live_addresses(), (std::vector<std::string>{"G00001"}));
  EXPECT_EQ(slot_text(body_of(1), kNameSlot), padded("Road Runner", 40));
  EXPECT_EQ(pause_showing("not permitted"), -1);
}

TEST_F(AddressFormTest, AFailedReadEmptiesTheFormAndF2IsThenRefused) {
  make_address_file();
  store(1, company_and_name("One Way Street"));
  store_raw("G00002KA.MNU", Bytes(100, 'x'), 16);
  con.key(kKeyF8).pause().key(kKeyF8).pause().key(kKeyF4).key(kKeyF2);
  run_keeper();
  EXPECT_EQ(pause_showing(" - Error reading/File not found=G00002  verror=3"), 400);
  ASSERT_EQ(g_probes.size(), 1u);
  EXPECT_EQ(g_probes[0].company, std::string(40, ' '));
  EXPECT_EQ(pause_showing(" ** Address Update not permitted for this record ** "), 250);
  EXPECT_EQ(slot_text(body_of(1), kCompanySlot), padded("One Way Street", 40));
  EXPECT_EQ(live_addresses().size(), 2u);
}

TEST_F(AddressFormTest, F6RefusesWhenNoAccountNumberIsLeft) {
  make_address_file();
  store(65535, company_and_name("The last one"));
  con.type("Acme").key(kKeyF6);
  run_keeper();
  EXPECT_TRUE(paused_with("1001 - Client ID data base is full... Please Start a new data base."));
  EXPECT_EQ(pause_showing("Address Added"), -1);
  EXPECT_EQ(live_addresses(), (std::vector<std::string>{"G65535"}));
}

// A full disk at F6 or F2 used to end the program with the typed address: now the message
// and its reason show on rows 23 and 24, the form keeps what was typed, and the same key
// stores it once there is room. The file is never touched meanwhile.
TEST_F(AddressFormTest, AFullDiskShowsWhyAndKeepsTheTypedAddressToTryAgain) {
  make_address_file();
  set_clear_after('Y');
  con.type("Acme Anvils").key(kKeyTab).type("Wile E.").key(kKeyF6);
  reset_file_faults();
  g_file_faults.no_space_at = 1;
  EXPECT_EQ(run_keeper(), kScriptEnded);  // the message waits for its key
  EXPECT_EQ(row(23), padded(" 1601 - Unable to write: the disk may be full", 80));
  EXPECT_EQ(row(24), padded(" CADDRESS.ADB: no space left on the device. Touch a key", 80));
  EXPECT_TRUE(live_addresses().empty());

  con.type("Acme Anvils").key(kKeyTab).type("Wile E.").key(kKeyF6).key(kKeyEnter);
  reset_file_faults();
  g_file_faults.no_space_at = 1;
  EXPECT_EQ(run_keeper(), kScriptEnded);
  EXPECT_EQ(field_on_screen(0), padded("Acme Anvils", 40));
  EXPECT_EQ(field_on_screen(1), padded("Wile E.", 40));
  EXPECT_EQ(row(24).find("no space"), std::string::npos);

  con.type("Acme Anvils").key(kKeyTab).type("Wile E.").key(kKeyF6).key(kKeyEnter).key(kKeyF6);
  reset_file_faults();
  g_file_faults.no_space_at = 1;
  run_keeper();
  EXPECT_EQ(live_addresses(), (std::vector<std::string>{"G00001"}));
  EXPECT_EQ(slot_text(body_of(1), kCompanySlot), padded("Acme Anvils", 40));
  EXPECT_EQ(slot_text(body_of(1), kNameSlot), padded("Wile E.", 40));
  EXPECT_EQ(pause_showing(" ** Address Added ** "), 200);

  // The same for an update of the address read: the change stays in the form.
  const Bytes stored = body_of(1);
  con.key(kKeyF8).pause().key(kKeyTab).type("Road Runner ").key(kKeyF2).key(kKeyEnter);
  reset_file_faults();
  g_file_faults.no_space_at = 2;  // the member's body
  EXPECT_EQ(run_keeper(), kScriptEnded);
  EXPECT_EQ(body_of(1), stored);
  EXPECT_EQ(field_on_screen(1), padded("Road Runner Wile E.", 40));
  reset_file_faults();
}

TEST_F(AddressFormTest, LegendPressesActByColumnWithTheBoundsExcluded) {
  struct Case {
    int row, col;
    KeyCode key;
  };
  const Case cases[] = {
      {14, 16, 0},        {14, 17, kKeyF1},  {14, 21, kKeyF1}, {14, 22, 0},         {14, 23, 0},
      {14, 26, kKeyF2},   {14, 40, kKeyF3},  {14, 55, kKeyF4}, {14, 69, kKeyF5},    {14, 70, 0},
      {15, 3, 0},         {15, 4, kKeyF6},   {15, 8, 0},       {15, 15, kKeyF7},    {15, 25, kKeyF8},
      {15, 44, kKeyF9},   {15, 49, kKeyF10}, {15, 61, kKeyAltF6}, {15, 74, kKeyAltF6}, {15, 75, 0},
      {13, 17, 0},        {16, 17, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(address_legend_key(c.row, c.col), c.key) << "row " << c.row << " column " << c.col;
}

TEST_F(AddressFormTest, AClickOnF7ActsAfterAShortPauseAndAClickBetweenZonesDoesNothing) {
  three_addresses();
  con.key(kKeyF8).pause().click(23, 14).key(kKeyF4);
  run_keeper();
  ASSERT_EQ(g_probes.size(), 1u);
  EXPECT_EQ(g_probes[0].company, padded("Three Rivers Inc", 40));
  for (const Pause& p : pauses) EXPECT_NE(p.hundredths, 20u);

  g_probes.clear();
  pauses.clear();
  con.key(kKeyF8).pause().key(kKeyF8).pause().click(15, 15).pause().key(kKeyF4);
  run_keeper();
  ASSERT_EQ(g_probes.size(), 1u);
  EXPECT_EQ(g_probes[0].company, padded("Three Rivers Inc", 40));  // back from 5 to 3
  ASSERT_FALSE(pauses.empty());
  EXPECT_EQ(pauses[0].hundredths, 20u);
}

TEST_F(AddressFormTest, F1ShowsTheHelpPageAndWritesTheLegendsAgain) {
  make_address_file();
  con.key(kKeyF1);
  run_keeper();
  EXPECT_NE(row(17).find("  Key                    Function"), std::string::npos);
  EXPECT_TRUE(screen_has("** N O T E  **        |The addresses are entered and accessed in random"));
  EXPECT_EQ(con.text(14, 1, 2, 77), std::string(77, ' ') + "\n" + std::string(77, ' '));

  con.key(kKeyF1).key(kKeyEsc);
  run_keeper();
  EXPECT_NE(row(14).find("F1=Help  F2=Update"), std::string::npos);
  EXPECT_NE(row(15).find("Alt+F6=ClearScr"), std::string::npos);
  for (int r = 17; r <= 24; ++r) EXPECT_EQ(row(r), std::string(80, ' ')) << r;
}

void scribble_on_legends() {
  g_probe_console->cells()[14 * 80 + 20].ch = 'Z';
  g_probes.push_back({"print", "", g_address_book.find_position});
}
void next_find_moves_position() { g_address_book.find_position = 9; }

TEST_F(AddressFormTest, F4F5AndF9HandOnToTheirActionsAndF4StartsTheAttemptCount) {
  make_address_file();
  actions.find_next_address = next_find_moves_position;
  actions.address_print_menu = scribble_on_legends;
  con.key(kKeyF5).key(kKeyF4).key(kKeyF9);
  run_keeper();
  ASSERT_EQ(g_probes.size(), 2u);
  EXPECT_EQ(g_probes[0].find_position, 0);  // F5 had left 9
  EXPECT_EQ(g_probes[1].company, "print");
  EXPECT_NE(row(14).find(" F1=Help  F2=Update  F3/ESC=Cancel  F4=Find  F5=FindNext "), std::string::npos);

  // The stand-ins only show a notice.
  actions = kStandInAddressActions;
  pauses.clear();
  con.key(kKeyF9);
  run_keeper();
  EXPECT_EQ(pause_showing(kStandInNotice), 200);
}

TEST_F(AddressFormTest, AltF6StoresTheAnswerInByte364OfTheSetupFile) {
  make_address_file();
  set_clear_after('Y');
  con.key(kKeyAltF6).pause().key(kKeyNo).type("Acme").key(kKeyF6);
  run_keeper();
  EXPECT_EQ(read_setup().clear_after_add, 'N');
  EXPECT_EQ(g_setup.record.clear_after_add, 'N');
  EXPECT_EQ(field_on_screen(0), padded("Acme", 40));  // not cleared after the add
  EXPECT_EQ(read_file("CSETUP.IDB").size(), 424u);

  con.key(kKeyAltF6).pause().key(kKeyYes);
  run_keeper();
  EXPECT_EQ(read_setup().clear_after_add, 'Y');
}

TEST_F(AddressFormTest, AltF6WithoutASetupFileShowsOpenFailedAndDoesNotAsk) {
  make_address_file();
  ASSERT_EQ(::unlink("CSETUP.IDB"), 0);
  con.key(kKeyAltF6);
  run_keeper();  // ends waiting for the message's key
  EXPECT_EQ(con.text(24, 1, 1, 25), " 2018 - OPEN FAILED      ");
  EXPECT_FALSE(screen_has("Clear the screen after"));
  EXPECT_FALSE(screen_has("2012"));
}

TEST_F(AddressFormTest, AltF6OnAnUnreadableSetupFileAsksAndKeepsTheAnswerInMemoryOnly) {
  make_address_file();
  set_clear_after('Y');
  write_file("CSETUP.IDB", {});
  con.key(kKeyAltF6);
  run_keeper();
  EXPECT_EQ(con.text(24, 1, 1, 29), " 2008 - READ FIRST FAILED    ");

  con.key(kKeyAltF6).key('x').pause().key(kKeyNo);
  run_keeper();
  EXPECT_EQ(con.text(24, 1, 1, 29), " 2012 - WRITE FAILED         ");
  EXPECT_EQ(g_setup.record.clear_after_add, 'N');
  EXPECT_EQ(g_setup.record.mark, '9');  // the failed read left the record whole
  EXPECT_TRUE(read_file("CSETUP.IDB").empty());
}

TEST_F(AddressFormTest, EscAndF3LeaveWithoutStoringAnything) {
  make_address_file();
  con.type("Typed but never stored").key(kKeyEsc);
  EXPECT_EQ(run_keeper(), 0);  // left, not stopped by the end of the script
  con.type("Typed again").key(kKeyF3);
  EXPECT_EQ(run_keeper(), 0);
  EXPECT_TRUE(live_addresses().empty());
  EXPECT_EQ(members().size(), 1u);
}

}  // namespace
}  // namespace kelmor::testing
