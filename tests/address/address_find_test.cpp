// The address find over small CADDRESS.ADB files: the fields it searches and their
// bounds, F4 with its attempt counter, F5 up to the last address and past it, Esc during
// a scan and the F5 that resumes, the progress bar beyond 25 addresses, a member that
// cannot be read, and the found address becoming the one F2 stores, while a find
// without a hit leaves the held address alone.
#include "address/address_find.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "address/address_book.h"
#include "address/address_form.h"
#include "address/address_actions.h"
#include "find/search_pattern.h"
#include "storage/archive.h"
#include "storage/client_array.h"
#include "tests/address/address_screen_support.h"
#include "tests/storage/archive_fixture.h"

namespace kelmor::testing {
namespace {

AddressFields fields(const std::string& company, const std::string& name = "", const std::string& street = "",
                     const std::string& city = "", const std::string& state = "", const std::string& zip = "") {
  AddressFields f;
  f.company = company;
  f.name = name;
  f.street = street;
  f.city = city;
  f.state = state;
  f.zip = zip;
  return f;
}

class AddressFindTest : public AddressTest {
 protected:
  void SetUp() override {
    AddressTest::SetUp();
    pauses.clear();
    g_search_pattern = SearchPattern{};
    actions = kAddressActions;
    make_address_file();
  }

  // F4's prompt answered with `text` and Enter.
  void answer(const std::string& text) { con.type(text).key(kKeyEnter); }
  // The scan looks for a pending key before each address it reads (and drops any but
  // Esc): a key meant for after the scan waits behind one pause per address examined.
  void scan_over(int addresses) {
    for (int i = 0; i < addresses; ++i) con.pause();
  }

  // The directory as F4 leaves it, and the first find.
  int find(const std::string& text) {
    answer(text);
    return run([] { find_address(); });
  }
  int find_next() {
    return run([] { find_next_address(); });
  }

  // Field k's text without the blanks that pad it.
  static std::string shown(int k) {
    std::string s = address_field_text(k);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }
  static std::string shown_company() { return shown(0); }
  uint32_t held_account() const {
    uint32_t n = 0;
    parse_account_number(g_address_book.last_read, n);
    return n;
  }

  // Addresses 1..n whose companies are "Firm 1".."Firm n"; `marked` get "zebra" in their
  // note line 2.
  void store_firms(uint32_t n, const std::vector<uint32_t>& marked) {
    for (uint32_t k = 1; k <= n; ++k) {
      AddressFields f = fields("Firm " + std::to_string(k), "Person", "1 High St", "Salem", "OR", "97301");
      for (uint32_t m : marked)
        if (m == k) f.notes[1] = "ask for the zebra";
      store(k, f);
    }
  }
};

// --- The fields searched.

struct FieldCase {
  const char* what;
  size_t offset;
  std::string_view bytes;  // written at offset, zero bytes included
  bool found;
};

TEST_F(AddressFindTest, EachFieldIsSearchedOnItsOwnWithinItsSlot) {
  const FieldCase cases[] = {
      {"Company Name", 28, "qz", true},
      {"Name", 69, "xx qz", true},
      {"Address", 110, "qz", true},
      {"State/Prov at the end of its 20 bytes", 141 + 18, "qz", true},
      {"City", 172, "Qz", true},
      {"older state", 203, "QZ", true},
      {"Zip", 206, "qz", true},
      {"Phone", 217, "qz", true},
      {"FAX", 248, "qz", true},
      {"note line 1", 279, "qz", true},
      {"note line 4, last characters", 471 + 61, "qz", true},
      // Across two fields: the end of Company Name and the start of Name.
      {"across Company and Name", 28 + 39, std::string_view("q\0z", 3), false},
      // State/Prov has no end byte: the bytes after its 20 are not part of it.
      {"State/Prov and the byte after it", 141 + 19, "qz", false},
      {"older state and the unused byte after it", 204, "qz", false},
      // After the first zero byte of a field.
      {"after a zero byte in Name", 69, std::string_view("ab\0qz", 5), false},
      {"unused bytes 9-27", 9, "qz", false},
      {"unused bytes 535-619", 540, "qz", false},
      {"account number bytes", 2, "qz", false},
  };
  run([] { compile_pattern("qz"); });
  for (const FieldCase& c : cases) {
    AddressRecord r;
    std::memset(r.bytes, ' ', sizeof r.bytes);
    // Every slot ends in its zero end byte, as the keeper stores them.
    for (size_t end : {68u, 109u, 140u, 202u, 216u, 247u, 278u, 342u, 406u, 470u, 534u}) r.bytes[end] = 0;
    std::memcpy(r.bytes + c.offset, c.bytes.data(), c.bytes.size());
    EXPECT_EQ(address_holds_pattern(r), c.found) << c.what;
  }
}

// --- F4.

TEST_F(AddressFindTest, CaFindsTheCityPacificaFirstThenTheStateCa) {
  store(1, fields("Acme Tools", "Bob Smith", "12 Elm St", "Portland", "OR", "97201"));
  store(2, fields("Harbour Supplies", "Ann Lee", "3 Beach Rd", "Pacifica", "", "94044"));
  store(3, fields("Blue Door", "Tom Hill", "9 Oak Ave", "Salem", "OR", "97301"));
  store(5, fields("Sunset Books", "Joe Ortiz", "77 Vine St", "Los Angeles", "CA", "90028"));

  con.key(kKeyF4);
  answer("ca");
  EXPECT_EQ(run_keeper(), kScriptEnded);
  // The form shows the lower account of the two.
  EXPECT_EQ(field_on_screen(3), padded("Pacifica", 30));
  EXPECT_EQ(field_on_screen(0), padded("Harbour Supplies", 40));
  EXPECT_TRUE(g_address_book.find_on);
  EXPECT_EQ(g_address_book.current_index, 2);
  EXPECT_EQ(g_address_book.find_position, 3);
  EXPECT_EQ(held_account(), 2u);
  EXPECT_EQ(g_address_book.held_position, g_client_array.entries[2].offset);

  EXPECT_EQ(find_next(), 0);
  EXPECT_EQ(shown_company(), "Sunset Books");
  EXPECT_EQ(g_address_book.current_index, 4);
  EXPECT_EQ(held_account(), 5u);
}

TEST_F(AddressFindTest, AMatchOnlyInNoteLineFourIsFound) {
  AddressFields quiet = fields("Acme Tools", "Bob Smith", "12 Elm St", "Portland", "OR", "97201");
  AddressFields noted = quiet;
  noted.notes[3] = "Birthday card every March";
  store(1, quiet);
  store(2, noted);
  EXPECT_EQ(find("MARCH"), 0);
  EXPECT_EQ(g_address_book.current_index, 2);
  EXPECT_EQ(shown(11), "Birthday card every March");
}

TEST_F(AddressFindTest, F5ReachesTheLastAddressThenReportsNotFoundAndAsksForF4) {
  store_firms(4, {2, 4});
  EXPECT_EQ(find("zebra"), 0);
  EXPECT_EQ(g_address_book.current_index, 2);

  EXPECT_EQ(find_next(), 0);
  EXPECT_EQ(g_address_book.current_index, 4);
  EXPECT_TRUE(g_address_book.find_on);
  EXPECT_EQ(g_address_book.find_position, 5);

  // One more F5: the message waits for a key, and the find state goes off.
  EXPECT_EQ(find_next(), kScriptEnded);
  EXPECT_EQ(row(24), padded("  <    zebra > Text not found. Press a key...  ", 80));
  EXPECT_FALSE(g_address_book.find_on);
  // The fourth address stays the current one.
  EXPECT_EQ(shown_company(), "Firm 4");
  EXPECT_EQ(g_address_book.current_index, 4);

  EXPECT_EQ(find_next(), kScriptEnded);
  EXPECT_EQ(row(24).substr(3, std::strlen(kAddressFindUseF4Text)), kAddressFindUseF4Text);
}

TEST_F(AddressFindTest, F5BeforeAnyHitAsksForF4AndBlanksTheLineAfterTheKey) {
  store_firms(2, {1});
  EXPECT_EQ(find_next(), kScriptEnded);
  EXPECT_EQ(row(24), "   " + padded(kAddressFindUseF4Text, 77));
  con.key(' ');
  EXPECT_EQ(find_next(), 0);
  EXPECT_EQ(row(24).substr(0, 79), std::string(79, ' '));
  EXPECT_EQ(g_address_book.current_index, 0);
}

TEST_F(AddressFindTest, AFindWithoutAHitShowsTheTextRightAlignedAndLeavesTheStateOff) {
  store_firms(3, {});
  answer("ca");
  EXPECT_EQ(run([] { find_address(); }), kScriptEnded);
  EXPECT_EQ(row(24), padded("  <       ca > Text not found. Press a key...  ", 80));

  // Acknowledged: the line is blanked and the position is 0 again.
  answer("ca");
  scan_over(3);
  con.key(' ');
  EXPECT_EQ(run([] { find_address(); }), 0);
  EXPECT_EQ(row(24).substr(1, 78), std::string(78, ' '));
  EXPECT_FALSE(g_address_book.find_on);
  EXPECT_EQ(g_address_book.find_position, 0);
  EXPECT_EQ(g_address_book.current_index, 0);
}

struct AttemptCase {
  int short_entries;
  bool searched;
};

TEST_F(AddressFindTest, FourShortEntriesEndTheFindWithoutASearch) {
  const AttemptCase cases[] = {{1, true}, {3, true}, {4, false}};
  for (const AttemptCase& c : cases) {
    TearDown();
    SetUp();
    store_firms(2, {2});
    g_address_book.find_position = 0;  // as F4 of the keeper leaves it
    const char letters[] = "xyzw";
    for (int i = 0; i < c.short_entries; ++i) {
      con.type(std::string(1, letters[i])).key(kKeyEnter);
      con.key(' ');  // acknowledges the message
    }
    if (c.searched) answer("zebra");
    // The find returns on its own: a fifth prompt would have run out of script.
    EXPECT_EQ(run([] { find_address(); }), 0) << c.short_entries;
    EXPECT_TRUE(con.script_empty()) << c.short_entries;
    EXPECT_EQ(g_address_book.current_index, c.searched ? 2 : 0) << c.short_entries;
    EXPECT_EQ(g_address_book.find_on, c.searched) << c.short_entries;
    EXPECT_EQ(g_search_pattern.length, c.searched ? 5 : 0) << c.short_entries;
    EXPECT_FALSE(paused_with("Text not found")) << c.short_entries;
    if (!c.searched) {
      EXPECT_EQ(g_address_book.find_position, 4);
    }
  }
}

TEST_F(AddressFindTest, ThePromptAndTheShortEntryMessageReadAsTheCalendarsDo) {
  store_firms(1, {});
  // The script ends while the prompt waits.
  run([] { find_address(); });
  EXPECT_EQ(row(24),
            " Enter 2 to 8 letters of the event information to find or ESC to cancel"
            "         ");
  const std::vector<std::pair<uint8_t, char>> roles = {{0x07, 'P'}, {0x70, 'F'}};
  EXPECT_EQ(con.attrs(24, 1, 1, 78, roles), std::string(70, 'P') + std::string(8, 'F'));
  // One character, then the script ends while the message waits for its key.
  con.type("z").key(kKeyEnter);
  run([] { find_address(); });
  EXPECT_EQ(row(24).substr(0, 80),
            padded(" Please enter from 2 to 8 letters of the event information to find. Press a key", 80));
}

TEST_F(AddressFindTest, EscAtThePromptEndsTheFind) {
  store_firms(2, {1});
  con.type("ze").key(kKeyEsc);
  EXPECT_EQ(run([] { find_address(); }), 0);
  EXPECT_EQ(g_address_book.current_index, 0);
  EXPECT_FALSE(g_address_book.find_on);
  EXPECT_EQ(g_search_pattern.length, 0);
}

TEST_F(AddressFindTest, EscDuringAScanKeepsStateAndPositionAndF5ResumesThere) {
  store_firms(6, {1, 5});
  EXPECT_EQ(find("zebra"), 0);
  ASSERT_EQ(g_address_book.current_index, 1);

  // Addresses 2 and 3 are examined; Esc is seen before address 4 is read.
  con.pause().pause().key(kKeyEsc);
  EXPECT_EQ(find_next(), 0);
  EXPECT_TRUE(g_address_book.find_on);
  EXPECT_EQ(g_address_book.find_position, 4);
  EXPECT_EQ(g_address_book.current_index, 1);
  EXPECT_EQ(shown_company(), "Firm 1");
  EXPECT_EQ(held_account(), 1u);
  EXPECT_FALSE(paused_with("Text not found"));

  EXPECT_EQ(find_next(), 0);
  EXPECT_EQ(g_address_book.current_index, 5);
  EXPECT_EQ(shown_company(), "Firm 5");
  EXPECT_EQ(g_address_book.find_position, 6);
}

TEST_F(AddressFindTest, EscDuringTheFirstScanLeavesTheStateOffSoF5AsksForF4) {
  store_firms(3, {3});
  answer("zebra");
  con.pause().key(kKeyEsc);  // seen before address 2 is read
  EXPECT_EQ(run([] { find_address(); }), 0);
  EXPECT_FALSE(g_address_book.find_on);
  EXPECT_EQ(g_address_book.find_position, 2);
  EXPECT_EQ(g_address_book.current_index, 0);
  EXPECT_EQ(find_next(), kScriptEnded);
  EXPECT_EQ(row(24).substr(3, std::strlen(kAddressFindUseF4Text)), kAddressFindUseF4Text);
}

TEST_F(AddressFindTest, AKeyOtherThanEscDuringTheScanIsDropped) {
  store_firms(4, {4});
  answer("zebra");
  con.key('x');
  EXPECT_EQ(run([] { find_address(); }), 0);
  EXPECT_TRUE(con.script_empty());
  EXPECT_EQ(g_address_book.current_index, 4);
}

struct BarCase {
  uint32_t addresses;
  int filled;  // cells of the bar filled when Esc stops the scan before address 14
};

TEST_F(AddressFindTest, TheProgressBarMovesOnlyBeyondTwentyFiveAddresses) {
  const BarCase cases[] = {{25, 0}, {26, 30}};
  for (const BarCase& c : cases) {
    TearDown();
    SetUp();
    store_firms(c.addresses, {1});
    ASSERT_EQ(find("zebra"), 0);
    // Addresses 2 to 13 are examined, then Esc; the bar stays as the scan left it.
    for (int i = 0; i < 12; ++i) con.pause();
    con.key(kKeyEsc);
    EXPECT_EQ(find_next(), 0);
    EXPECT_EQ(g_address_book.find_position, 14);
    const std::string bar = con.text(19, 10, 1, 60);
    std::string want;
    for (int i = 0; i < 60; ++i) want += i < c.filled ? "█" : "░";
    EXPECT_EQ(bar, want) << c.addresses;
    EXPECT_EQ(con.text(20, 14, 1, 52), " Busy searching please wait....or press ESC to quit ") << c.addresses;
  }
}

TEST_F(AddressFindTest, AMemberThatCannotBeReadEndsTheScanAndLeavesTheHeldAddress) {
  store_firms(1, {});
  // Entry 2 holds a body of the wrong size: the engine refuses it as damaged.
  store_raw("G00002KA.MNU", Bytes(100, 'x'), kAddressFrequency);
  store(3, fields("Zebra Crossing"));
  run([] {
    refresh_addresses();
    g_address_book.current_index = 1;
    read_address(1);
    show_address_in_form();
  });
  const AddressRecord before = g_address_record;

  EXPECT_EQ(find("zebra"), 0);
  EXPECT_EQ(pause_showing("0901 - Error reading/File not found G00002KA.MNU verror=3"), 400);
  EXPECT_FALSE(g_address_book.find_on);
  EXPECT_EQ(g_address_book.find_position, 2);
  // The address read before the find is still the one F2 would store.
  EXPECT_EQ(held_account(), 1u);
  EXPECT_EQ(g_address_book.current_index, 1);
  EXPECT_EQ(std::memcmp(g_address_record.bytes, before.bytes, kAddressRecordSize), 0);
  EXPECT_EQ(shown_company(), "Firm 1");
}

// The third header's compressed size set to FFFFFFFFh: the keeper lists every address,
// reads each intact one, the find passes over the damaged one to a later match, reading
// the damaged one takes its read-failure path, and an add stores nothing.
TEST_F(AddressFindTest, EveryIntactAddressAroundADamagedHeaderIsShownAndFound) {
  store_firms(6, {5});
  Bytes file = read_file(kAddressFileName);
  const std::vector<uint64_t> at = test::member_offsets(file);
  ASSERT_EQ(at.size(), 7u);
  test::damage_size(file, at[2]);  // the template, G00001, then G00002
  write_file(kAddressFileName, file);
  g_storage.relist_flag = 1;
  int status = -1;
  run([&] { status = refresh_addresses(); });
  EXPECT_EQ(status, kArchiveOk);
  ASSERT_EQ(g_client_array.count, 6u);
  for (uint32_t k = 1; k <= 6; ++k) {
    run([&] { status = read_address(k); });
    if (k == 2) {
      EXPECT_EQ(status, kArchiveHeaderDamaged);
      EXPECT_TRUE(paused_with(" - Error reading/File not found=G00002  verror=6"));
    } else {
      EXPECT_EQ(status, kArchiveOk) << k;
      EXPECT_EQ(shown_company(), "") << k;  // read only, not shown
      EXPECT_EQ(slot_text(body_of(k), kCompanySlot).substr(0, 6), "Firm " + std::to_string(k));
    }
  }
  EXPECT_EQ(find("zebra"), 0);
  EXPECT_TRUE(g_address_book.find_on);
  EXPECT_EQ(held_account(), 5u);
  EXPECT_EQ(shown_company(), "Firm 5");

  // The refusal waits on row 24 for a key, then the keeper goes on.
  EXPECT_EQ(run([&] { add_address(); }), kScriptEnded);
  EXPECT_EQ(row(24).substr(1, 73), " 0715 - Damaged archive, not saved. Run: kelmor-arc salvage CADDRESS.ADB ");
  con.key(kKeyEnter);
  EXPECT_EQ(run([&] { status = add_address(); }), 0);
  EXPECT_EQ(status, kAddressNotSaved);
  EXPECT_EQ(read_file(kAddressFileName), file);
}

// --- The found address in the keeper.

TEST_F(AddressFindTest, F2AfterAFindStoresUnderTheFoundAddress) {
  store_firms(3, {2});
  // The first address on the form, then F4 with its answer, then F2.
  con.key(kKeyF8).key(kKeyF4);
  answer("zebra");
  scan_over(2);
  con.key(kKeyF2).key(kKeyEsc);
  EXPECT_EQ(run_keeper(), 0);
  EXPECT_EQ(live_addresses(), (std::vector<std::string>{"G00001", "G00003", "G00002"}));
  EXPECT_EQ(slot_text(body_of(2), kCompanySlot), padded("Firm 2", 40));
  EXPECT_EQ(slot_text(body_of(2), kNoteSlots[1]), padded("ask for the zebra", 63));
}

TEST_F(AddressFindTest, F2AfterAFindWithoutAHitStoresUnderTheAddressShown) {
  store_firms(3, {});
  con.key(kKeyF8);  // address 1 on the form
  con.key(kKeyF4);
  answer("zebra");
  scan_over(3);
  con.key(' ');  // acknowledges "Text not found"
  con.key(kKeyF2).key(kKeyEsc);
  EXPECT_EQ(run_keeper(), 0);
  // Address 1 was replaced (appended anew); the last address the scan read was not.
  EXPECT_EQ(live_addresses(), (std::vector<std::string>{"G00002", "G00003", "G00001"}));
  EXPECT_EQ(slot_text(body_of(1), kCompanySlot), padded("Firm 1", 40));
  EXPECT_EQ(slot_text(body_of(3), kCompanySlot), padded("Firm 3", 40));
}

}  // namespace
}  // namespace kelmor::testing
