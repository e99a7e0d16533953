// The address keeper in a real terminal (tmux, see tmux_support.h): an event on today,
// then two addresses typed in and added, browsed with the keys and a legend click, one
// found by its city, and every address printed to GADDRESS.PRT. From outside, the
// address file holds the template and the two addresses, the list file holds their
// blocks byte for byte, and the event file is untouched; the calendar opens its own file
// both in the same run and after a new start.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/tmux_support.h"

namespace {

using namespace kelmor_e2e;
using AddressEndToEnd = KelmorEndToEnd;

constexpr const char* kMonthLegend = "F1=Help F2=Process F3=Quit F4=Find F6=Add F9=Print";
constexpr const char* kAddressLegend = " F6=Add  F7=Previous  F8=Next  F9=Print/file  F10=Delete  Alt+F6=ClearScr";
constexpr const char* kFindPrompt = "Enter 2 to 8 letters of the event information to find or ESC to cancel";
constexpr const char* kPrinted = "* Address records printed to GADDRESS.PRT *";

// What the form's fields hold, row by row (rows 1 to 12, fields at column 15).
struct Address {
  std::string company, name, street, city, state, zip, phone, fax, note;
};

constexpr int kWidths[] = {40, 40, 30, 30, 20, 10, 30, 30, 63};

std::vector<std::string> fields_of(const Address& a) {
  return {a.company, a.name, a.street, a.city, a.state, a.zip, a.phone, a.fax, a.note};
}

std::string pad(const std::string& s, size_t width) { return s + std::string(width - s.size(), ' '); }

const Address kAda{"Tidewick Marine Supplies", "Ada Fenwick", "12 Quay Road", "Portland", "OR", "97201",
                   "503 555 0142", "", "Sails every Tuesday"};
const Address kBo{"Harbour Pacific Ltd", "Bo Quillan", "4 Pier Street", "Santa Monica", "CA", "90401",
                  "310 555 0199", "310 555 0100", ""};
const Address kEmpty{};

// What differs between the form on screen and `a`; empty when nothing does.
std::string form_differences(const StyledScreen& s, const Address& a) {
  std::ostringstream out;
  std::vector<std::string> want = fields_of(a);
  for (size_t k = 0; k < want.size(); ++k) {
    std::string got = s.text(1 + static_cast<int>(k), 15, kWidths[k]);
    if (got != pad(want[k], kWidths[k])) out << "row " << 1 + k << " reads '" << got << "'; ";
  }
  for (int row = 10; row <= 12; ++row)
    if (s.text(row, 15, 63) != std::string(63, ' ')) out << "note row " << row << " is not blank; ";
  return out.str();
}

void expect_form(Tmux& t, const Address& a, const char* what) {
  t.wait_for([&] { return form_differences(t.styled_screen(), a).empty(); });
  EXPECT_EQ(form_differences(t.styled_screen(), a), "") << what << "\n" << t.screen();
}

int cursor_row(Tmux& t) { return std::atoi(t.display("#{cursor_y}").c_str()); }

// Shift-Tab until the cursor stands in the Company Name field (row 1).
void go_to_company(Tmux& t) {
  for (int step = 0; step < 12 && cursor_row(t) != 1; ++step) {
    int before = cursor_row(t);
    t.keys("BTab");
    t.wait_for([&] { return cursor_row(t) != before; }, 2000);
  }
  ASSERT_EQ(cursor_row(t), 1) << t.screen();
}

// From the Company Name field: every field typed, Tab after each.
void type_address(Tmux& t, const Address& a) {
  for (const std::string& field : fields_of(a)) {
    if (!field.empty()) t.literal(field);
    t.keys("Tab");
  }
  expect_form(t, a, "typed in");
}

// F6, the notice, then the form empty again (the clear-after option starts as "Y").
void add_shown_address(Tmux& t) {
  t.keys("F6");
  ASSERT_TRUE(t.wait_for_text(" ** Address Added ** ")) << t.screen();
  ASSERT_TRUE(t.wait_for([&] { return t.screen().find("Address Added") == std::string::npos; })) << t.screen();
  expect_form(t, kEmpty, "cleared after the add");
}

// The browsing keys end in "discard pending keys", so each waits for its screen.
void browse(Tmux& t, const char* key, const Address& shown, const char* what) {
  t.keys(key);
  expect_form(t, shown, what);
}

std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  return out.good();
}

int exit_status(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

struct Member {
  std::string name, frequency;
};

// The live members of `kelmor-arc list`.
std::vector<Member> live_members(const std::string& listing) {
  std::vector<Member> live;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (line.find(" state=live ") != std::string::npos &&
        std::regex_search(line, m, std::regex("name=(\\S+) .* frequency=(\\d+)")))
      live.push_back({m[1], m[2]});
  }
  return live;
}

std::string names_of(const std::vector<Member>& members) {
  std::string s;
  for (const Member& m : members) s += m.name + " ";
  return s;
}

// One address's block of GADDRESS.PRT: six lines of 78 columns and CR LF.
std::string printed_block(const Address& a) {
  std::string block;
  for (const std::string& line :
       {a.company, a.name, a.street, a.city + " " + a.state + " " + a.zip, std::string(), std::string()})
    block += pad(line, 78) + "\r\n";
  return block;
}

// The month view with today's count on row 13, read from whatever file it opened.
void expect_month_with_today_count(Tmux& t, int count) {
  const std::string row13 = "  " + std::to_string(count) + " Scheduled events on this day ";
  ASSERT_TRUE(t.wait_for([&] {
    StyledScreen s = t.styled_screen();
    return s.text(24, 0, 80).find(kMonthLegend) != std::string::npos &&
           s.text(13, 0, 80).find(row13) != std::string::npos && s.text(22, 0, 80).find("Busy") == std::string::npos;
  })) << t.screen();
}

TEST_F(AddressEndToEnd, TwoAddressesAddedBrowsedFoundPrintedAndTheCalendarKeepsItsFile) {
  today_clear_of_midnight();
  ASSERT_FALSE(arc_bin_.empty()) << "no kelmor-arc: KELMOR_ARC_BIN is not set and none lies beside KELMOR_BIN";
  const std::string arc = Tmux::quote(arc_bin_);
  // A longer list file from an earlier run, which the print must replace.
  ASSERT_TRUE(write_bytes(path("GADDRESS.PRT"), std::string(5000, 'x')));

  std::string events_before;
  {
    Tmux t(folder_);
    ASSERT_TRUE(t.start(command()));
    pass_first_setup(t);
    ASSERT_TRUE(t.wait_for_text("...Touch a key...")) << t.screen();
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for_text("* Main Menu *")) << t.screen();

    // One event on today, so that a calendar that read the address file would show 0.
    t.keys("Enter");  // Calendar
    expect_month_with_today_count(t, 0);
    t.keys("F6");
    ASSERT_TRUE(t.wait_for_text("EventTime")) << t.screen();
    t.keys("Tab");
    t.keys("Tab");
    t.literal("Dock inspection");
    ASSERT_TRUE(t.wait_for_text("Dock inspection")) << t.screen();
    t.keys("F3");
    ASSERT_TRUE(t.wait_for_text("Same Date each year")) << "the Frequency menu\n" << t.screen();
    t.keys("Enter");  // Once
    expect_month_with_today_count(t, 1);
    t.keys("F3");
    ASSERT_TRUE(t.wait_for_text("* Main Menu *")) << t.screen();
    events_before = read_bytes(path("CEVENT01.CDB"));
    ASSERT_GT(events_before.size(), 0u);

    t.keys("Down");
    t.keys("Down");
    t.keys("Enter");  // Address keeper
    ASSERT_TRUE(t.wait_for_text("* Address menu *")) << t.screen();
    ASSERT_TRUE(t.wait_for_text(kAddressLegend)) << t.screen();
    expect_form(t, kEmpty, "the keeper opens with an empty form");
    ASSERT_EQ(cursor_row(t), 1) << "the cursor starts in Company Name";

    type_address(t, kAda);
    add_shown_address(t);
    go_to_company(t);
    type_address(t, kBo);
    add_shown_address(t);

    // The address just added is the current one (its form was cleared), so F7 goes to the
    // one before it; from the empty start the keys walk the file in account order, and F8
    // at the last address keeps it.
    browse(t, "F7", kAda, "F7 after adding the second address");
    browse(t, "F7", kEmpty, "F7 at the first address empties the form");
    browse(t, "F8", kAda, "F8 from the empty start shows the lowest account");
    browse(t, "F8", kBo, "the second F8");
    t.keys("F8");
    // "*** Last  address **" is up for 50 ms only and may fall between two captures; the
    // keys pressed meanwhile are discarded, so the next key waits until it is gone.
    bool last_seen = t.wait_for_text("*** Last  address **", 1000);
    ASSERT_TRUE(t.wait_for([&] { return t.screen().find("Last  address") == std::string::npos; })) << t.screen();
    std::cout << "[ info ] the Last address notice was " << (last_seen ? "" : "not ") << "captured\n";
    expect_form(t, kBo, "F8 at the last address keeps it");
    // F7 goes back one from there, so the index stayed on the last address.
    browse(t, "F7", kAda, "F7 after the last address");
    // A click inside "F8=Next" on row 15 acts as F8 after its short pause.
    ASSERT_TRUE(t.wait_for([&] { return t.display("#{mouse_sgr_flag}") == "1"; })) << "SGR mouse on";
    t.literal("\x1b[<0;28;16M\x1b[<0;28;16m");  // row 15, column 27 (SGR counts from 1)
    expect_form(t, kBo, "a click on F8=Next");
    browse(t, "F7", kAda, "back to the first address before the find");

    // Find by a piece of the second address's city, typed in another case.
    t.keys("F4");
    ASSERT_TRUE(t.wait_for_text(kFindPrompt)) << t.screen();
    t.literal("MONICA");
    t.keys("Enter");
    expect_form(t, kBo, "F4 'MONICA'");
    ASSERT_TRUE(t.wait_for_text(kAddressLegend)) << "legends back after the find\n" << t.screen();
    t.keys("F5");
    ASSERT_TRUE(t.wait_for_text("  <   MONICA > Text not found. Press a key...")) << t.screen();
    t.keys("Space");
    ASSERT_TRUE(t.wait_for([&] { return t.screen().find("Text not found") == std::string::npos; })) << t.screen();
    expect_form(t, kBo, "the not-found message leaves the form");

    t.keys("F9");
    ASSERT_TRUE(t.wait_for_text("Print all addresses")) << t.screen();
    t.literal("a");
    ASSERT_TRUE(t.wait_for_text(kPrinted)) << t.screen();
    ASSERT_TRUE(t.wait_for([&] { return t.screen().find(kPrinted) == std::string::npos; })) << t.screen();
    ASSERT_TRUE(t.wait_for_text(kAddressLegend)) << t.screen();
    expect_form(t, kBo, "print all keeps the form");

    t.keys("Escape");
    ASSERT_TRUE(t.wait_for_text("* Main Menu *")) << t.screen();
    // Same run: leaving the keeper gave the calendar its own file back.
    t.keys("Enter");  // the bar starts on Calendar again
    expect_month_with_today_count(t, 1);
    t.keys("F3");
    ASSERT_TRUE(t.wait_for_text("* Main Menu *")) << t.screen();
    t.keys("Escape");
    EXPECT_TRUE(reminder_then_end(t)) << "the backup reminder shows before the end";
    ASSERT_TRUE(ended(t)) << t.screen();
    EXPECT_EQ(exit_line(), "EXIT=0\n");
  }

  // The address file: the template and the two addresses, in account order.
  const std::string addresses = path("CADDRESS.ADB");
  int status = 0;
  std::string listing = run(arc + " list " + Tmux::quote(addresses), &status);
  ASSERT_EQ(exit_status(status), 0) << listing;
  std::vector<Member> live = live_members(listing);
  ASSERT_EQ(names_of(live), "A00000 G00001 G00002 ") << listing;
  EXPECT_EQ(live[1].frequency, "16") << "address members carry repetition code 16";
  EXPECT_EQ(live[2].frequency, "16");
  std::string check = run(arc + " check " + Tmux::quote(addresses), &status);
  EXPECT_EQ(exit_status(status), 0) << check;

  struct Stored {
    const char* member;
    const char* number;
    const Address* address;
  };
  for (const Stored& s : {Stored{"G00001", "00001", &kAda}, Stored{"G00002", "00002", &kBo}}) {
    SCOPED_TRACE(s.member);
    std::string body = run(arc + " extract " + Tmux::quote(addresses) + " " + s.member, &status);
    ASSERT_EQ(exit_status(status), 0);
    ASSERT_EQ(body.size(), 620u);
    const Address& a = *s.address;
    EXPECT_EQ(body.substr(2, 5), s.number);
    EXPECT_EQ(body[8], 'A') << "layout mark";
    EXPECT_EQ(body.substr(28, 40), pad(a.company, 40));
    EXPECT_EQ(body.substr(69, 40), pad(a.name, 40));
    EXPECT_EQ(body.substr(110, 30), pad(a.street, 30));
    EXPECT_EQ(body.substr(141, 20), pad(a.state, 20));
    EXPECT_EQ(body.substr(172, 30), pad(a.city, 30));
    EXPECT_EQ(body.substr(206, 10), pad(a.zip, 10));
    EXPECT_EQ(body.substr(217, 30), pad(a.phone, 30));
    EXPECT_EQ(body.substr(248, 30), pad(a.fax, 30));
    EXPECT_EQ(body.substr(279, 63), pad(a.note, 63));
  }

  // The list file: 480 bytes per address, in account order, the earlier file replaced.
  const std::string printed = read_bytes(path("GADDRESS.PRT"));
  EXPECT_EQ(printed.size(), 2u * 480u);
  EXPECT_EQ(printed, printed_block(kAda) + printed_block(kBo));

  // The event file: untouched by the address keeper and by the exit, still sound.
  const std::string events = path("CEVENT01.CDB");
  EXPECT_EQ(read_bytes(events), events_before);
  listing = run(arc + " list " + Tmux::quote(events), &status);
  ASSERT_EQ(exit_status(status), 0) << listing;
  EXPECT_EQ(names_of(live_members(listing)), "A00000 C00001 ") << listing;
  check = run(arc + " check " + Tmux::quote(events), &status);
  EXPECT_EQ(exit_status(status), 0) << check;

  // A new start: the calendar opens its event file (no exit 44) and shows today's event.
  const std::string addresses_before = read_bytes(addresses);
  std::remove(path("exit").c_str());
  Tmux next(folder_);
  ASSERT_TRUE(next.start(command()));
  ASSERT_TRUE(next.wait_for_text("...Touch a key...")) << next.screen();
  next.keys("Enter");
  ASSERT_TRUE(next.wait_for_text("* Main Menu *")) << next.screen();
  next.keys("Enter");  // Calendar
  expect_month_with_today_count(next, 1);
  next.keys("F3");
  ASSERT_TRUE(next.wait_for_text("* Main Menu *")) << next.screen();
  next.keys("Escape");
  ASSERT_TRUE(ended(next)) << next.screen();
  EXPECT_EQ(exit_line(), "EXIT=0\n");
  EXPECT_EQ(read_bytes(events), events_before) << "viewing the month writes nothing";
  EXPECT_EQ(read_bytes(addresses), addresses_before);
}

// With the clear-after option "Y" (the default) the form is empty after F6, while the
// address just added stays the held record. F2 on that empty form must not store the
// blanks over the address the user has just typed in.
TEST_F(AddressEndToEnd, UpdateOnTheFormEmptiedAfterAnAddKeepsTheAddedAddress) {
  ASSERT_FALSE(arc_bin_.empty()) << "no kelmor-arc: KELMOR_ARC_BIN is not set and none lies beside KELMOR_BIN";
  {
    Tmux t(folder_);
    ASSERT_TRUE(t.start(command()));
    pass_first_setup(t);
    ASSERT_TRUE(t.wait_for_text("...Touch a key...")) << t.screen();
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for_text("* Main Menu *")) << t.screen();
    t.keys("Down");
    t.keys("Down");
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for_text(kAddressLegend)) << t.screen();
    type_address(t, kAda);
    add_shown_address(t);

    t.keys("F2");
    // Either answer ends with the notice gone and the form empty.
    ASSERT_TRUE(t.wait_for([&] {
      std::string s = t.screen();
      return s.find("Address Updated") != std::string::npos || s.find("Update not permitted") != std::string::npos;
    })) << t.screen();
    std::cout << "[ info ] F2 answered: "
              << (t.screen().find("Address Updated") != std::string::npos ? "Address Updated" : "Update not permitted")
              << "\n";
    ASSERT_TRUE(t.wait_for([&] {
      std::string s = t.screen();
      return s.find("Address Updated") == std::string::npos && s.find("Update not permitted") == std::string::npos;
    })) << t.screen();
    t.keys("Escape");
    ASSERT_TRUE(t.wait_for_text("* Main Menu *")) << t.screen();
    t.keys("Escape");
    ASSERT_TRUE(ended(t)) << t.screen();
    EXPECT_EQ(exit_line(), "EXIT=0\n");
  }
  const std::string addresses = path("CADDRESS.ADB");
  int status = 0;
  std::string listing = run(Tmux::quote(arc_bin_) + " list " + Tmux::quote(addresses), &status);
  ASSERT_EQ(exit_status(status), 0) << listing;
  ASSERT_EQ(names_of(live_members(listing)), "A00000 G00001 ") << listing;
  std::string body = run(Tmux::quote(arc_bin_) + " extract " + Tmux::quote(addresses) + " G00001", &status);
  ASSERT_EQ(exit_status(status), 0);
  ASSERT_EQ(body.size(), 620u);
  EXPECT_EQ(body.substr(28, 40), pad(kAda.company, 40)) << "the address just added was blanked by F2";
  EXPECT_EQ(body.substr(69, 40), pad(kAda.name, 40));
  EXPECT_EQ(body.substr(172, 30), pad(kAda.city, 30));
}

}  // namespace
