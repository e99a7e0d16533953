// Shared fixture of the address tests: a fresh folder per test holding CSETUP.IDB and a
// small CADDRESS.ADB made with the archive engine (the template member and whatever
// addresses a test stores), every process-wide record back to its start, the archive
// engine switched to the address file, and a headless console that keeps the screen of
// every pause, so that notices shown for a moment can be checked.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "address/address_actions.h"
#include "address/address_record.h"
#include "platform/headless_console.h"
#include "setup/setup_record.h"
#include "tests/support/scratch_folder.h"

namespace kelmor::testing {

using Bytes = std::vector<uint8_t>;

// Stand-ins for the find and the prints: each shows kStandInNotice centred on row 13
// for two seconds, so that a test sees the keeper hand on to them.
extern const char kStandInNotice[];
extern const AddressActions kStandInAddressActions;

// Y and N with their scan codes, as the yes/no prompt reads them.
constexpr uint16_t kKeyYes = 0x1579, kKeyNo = 0x316E;

// One pause of the program: how long, and the whole screen as it stood.
struct Pause {
  uint32_t hundredths = 0;
  std::string screen;
};

// The fields of a fixture address; the record is laid out as the keeper writes it.
struct AddressFields {
  std::string company, name, street, city, state, zip, phone, fax;
  std::string notes[4];
};

// A fixture address with only its company and name.
inline AddressFields company_and_name(const std::string& company, const std::string& name = "") {
  AddressFields f;
  f.company = company;
  f.name = name;
  return f;
}

// Member names of an archive with their deleted marks, in file order.
struct MemberInfo {
  std::string name;  // six characters
  bool deleted = false;
  uint16_t frequency = 0;
};

class AddressTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // CADDRESS.ADB holding only the template member, as the setup form creates it.
  void make_address_file();
  // A record with blanks in every slot, the layout mark "A", `account` at bytes 2-6 and
  // `f` in its slots. Other bytes are zero.
  static AddressRecord make_record(uint32_t account, const AddressFields& f);
  // Stores `r` as "G" + account + "KA.MNU" with the address code 16, through the engine.
  void store(uint32_t account, const AddressRecord& r);
  void store(uint32_t account, const AddressFields& f) { store(account, make_record(account, f)); }
  // Stores a member of any name and body size (for damaged fixtures).
  void store_raw(const std::string& name, const Bytes& body, uint16_t frequency);

  // The setup record in CSETUP.IDB, written as a file.
  static void write_setup(const SetupRecord& r);
  static SetupRecord read_setup();
  static Bytes read_file(const std::string& name);
  static void write_file(const std::string& name, const Bytes& bytes);

  std::vector<MemberInfo> members() const;
  // Names of the live address members, in file order.
  std::vector<std::string> live_addresses() const;
  // The content of the live member of `account`; empty when it cannot be extracted.
  Bytes body_of(uint32_t account) const;
  static std::string slot_text(const Bytes& body, const AddressSlot& s);

  // Runs `body` as the program would (mouse installed), recording every pause.
  int run(const std::function<void()>& body);
  // The address keeper as the main menu starts it.
  int run_keeper();

  // Whether any pause, or the final screen, showed `text`.
  bool paused_with(const std::string& text) const;
  // The hundredths of the first pause whose screen showed `text`; -1 when none did.
  long pause_showing(const std::string& text) const;
  bool screen_has(const std::string& text) const;
  std::string row(int r) const { return con.row_text(r); }
  // The text of form field k as the screen shows it (width cells from column 15).
  std::string field_on_screen(int k) const;

  HeadlessConsole con;
  AddressActions actions = kStandInAddressActions;  // what F4, F5 and F9 hand on to
  std::vector<Pause> pauses;
  ScratchFolder folder_{"address"};  // the current folder while the test runs
};

std::string padded(const std::string& text, size_t width);

}  // namespace kelmor::testing
