// Printing: the event print byte for byte, File and Append on disk, the day print's batch
// switches, the file name carried between callers, the refused names, the failure line on
// row 10 and the printer path through a stand-in lp.
#include "calendar/event_print.h"
#include "print/printing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "print_find_fixture.h"

namespace kelmor {
namespace {

using test::EventText;
using test::make_event;
using test::mode_of;
using test::slurp;
using test::spit;

// One print line: the text padded with blanks to 78 bytes, then CR LF.
std::string line(const std::string& text) {
  std::string s = text.substr(0, kPageTextWidth);
  s.resize(kPageTextWidth, ' ');
  return s + "\r\n";
}

const EventText kDentist = {12, 9, 15, 1994, "10:30", "AM",
                            {"Dentist, Dr Pay", "Bring the x-rays", "", "", "", "", "", "", "", "",
                             "line eleven", "", "", "last line"},
                            "Pay club dues"};

// The weekday comes from the date itself: 15 September 1994 was a Thursday, whatever the
// worked example of the layout says (it names a Wednesday).

// The 1520 bytes the event print of kDentist sends.
std::string dentist_print() {
  std::string s = line("") + line("* EventTime 10:30 AM on Thu 15 Sep 1994 *");
  for (size_t i = 0; i < 14; ++i) s += line(kDentist.lines[i]);
  s += line("") + line("Note:Pay club dues") + line("");
  return s;
}

class PrintingTest : public test::PrintFindFixture {
 protected:
  // Prints the event in the shared record with the keys already scripted.
  int print_event_with(const EventText& e) {
    g_event_record = make_event(e);
    return run([] { print_event(); });
  }
  // Deletes the offered name and types `name` in the file-name box.
  void type_file_name(const std::string& name) {
    for (int i = 0; i < kPrintFileNameWidth; ++i) con.key(kKeyDel);
    con.type(name).key(kKeyEnter);
  }
  std::string fake_lp(const std::string& body) {
    const std::string path = file("fake-lp");
    spit(path, "#!/bin/sh\nOUT='" + dir_ + "'\n" + body + "\n");
    ::chmod(path.c_str(), 0700);
    return path;
  }
};

TEST_F(PrintingTest, PageBufferStartsAsSixtyBlankLinesEndingInCrLf) {
  const PageBuffer page;
  const std::string all(reinterpret_cast<const char*>(&page.lines[0][0]), kPageBytes);
  std::string expected;
  for (int n = 0; n < kPageLines; ++n) expected += line("");
  EXPECT_EQ(all, expected);
}

TEST_F(PrintingTest, EventPrintIsByteExactWithLineOneAsInTheExample) {
  con.type("F").key(kKeyEnter);
  ASSERT_EQ(print_event_with(kDentist), 0);
  EXPECT_TRUE(con.script_empty());
  const std::string got = slurp(file("CxxxxxKA.PRT"));
  ASSERT_EQ(got.size(), kEventPrintBytes);
  EXPECT_EQ(got.substr(80, 80), line("* EventTime 10:30 AM on Thu 15 Sep 1994 *"));
  EXPECT_EQ(got, dentist_print());
}

TEST_F(PrintingTest, ShortFieldsLeaveZerosInThePageButSendBlanks) {
  EventRecord r = make_event(kDentist);
  // Fields ended early by zero bytes, as a record from another tool may hold them.
  std::memcpy(r.bytes + kTimeOffset, "9:05\0", 5);
  std::memcpy(r.bytes + kClockOffset, "P\0", 2);
  std::memcpy(r.bytes + kLinesOffset, "Short\0", 6);
  g_event_record = r;
  con.type("F").key(kKeyEnter);
  ASSERT_EQ(run([] { print_event(); }), 0);

  const uint8_t* l1 = g_page_buffer.lines[1];
  EXPECT_EQ(l1[16], 0);  // after "9:05"
  EXPECT_EQ(l1[19], 0);  // after "P"
  EXPECT_EQ(l1[41], 0);  // the formatted date's own terminator
  EXPECT_EQ(g_page_buffer.lines[2][5], 0);

  const std::string got = slurp(file("CxxxxxKA.PRT"));
  ASSERT_EQ(got.size(), kEventPrintBytes);
  EXPECT_EQ(got.find('\0'), std::string::npos);
  EXPECT_EQ(got.substr(80, 80), line("* EventTime 9:05  P  on Thu 15 Sep 1994 *"));
  EXPECT_EQ(got.substr(160, 80), line("Short"));
}

TEST_F(PrintingTest, AnInvalidDateShowsBlanksForTheNames) {
  EventText e = kDentist;
  EventRecord r = make_event(e);
  r.bytes[kMonthOffset] = 13;  // no such month: no weekday, no month name
  g_event_record = r;
  con.type("F").key(kKeyEnter);
  ASSERT_EQ(run([] { print_event(); }), 0);
  EXPECT_EQ(slurp(file("CxxxxxKA.PRT")).substr(80, 80),
            line("* EventTime 10:30 AM on     15     1994 *"));
}

TEST_F(PrintingTest, FileTwiceLeavesOneCopyAppendTwiceLeavesTwo) {
  con.type("F").key(kKeyEnter).type("F").key(kKeyEnter);
  ASSERT_EQ(print_event_with(kDentist), 0);
  ASSERT_EQ(run([] { print_event(); }), 0);
  EXPECT_EQ(slurp(file("CxxxxxKA.PRT")), dentist_print());
  EXPECT_EQ(mode_of(file("CxxxxxKA.PRT")), 0600u);

  con.type("A").key(kKeyEnter).type("A").key(kKeyEnter);
  ASSERT_EQ(run([] { print_event(); }), 0);
  ASSERT_EQ(run([] { print_event(); }), 0);
  EXPECT_EQ(slurp(file("CxxxxxKA.PRT")), dentist_print() + dentist_print() + dentist_print());
  EXPECT_TRUE(con.script_empty());
}

// The month view's day print, as it drives the switches.
void day_print(const std::vector<EventText>& events) {
  set_print_file_name(0, "CFULLDAY", 8);
  set_print_batch(1, 0);
  for (const EventText& e : events) {
    g_event_record = make_event(e);
    print_event();
    set_print_batch(1, 1);
  }
  set_print_batch(0, 0);
}

std::vector<EventText> three_events() {
  std::vector<EventText> v;
  for (uint32_t a = 1; a <= 3; ++a) {
    EventText e = kDentist;
    e.account = a;
    e.lines = {"event number " + std::to_string(a)};
    v.push_back(e);
  }
  return v;
}

std::string print_of(const EventText& e) {
  std::string s = line("") + line("* EventTime 10:30 AM on Thu 15 Sep 1994 *");
  for (size_t i = 0; i < 14; ++i) s += line(i < e.lines.size() ? e.lines[i] : "");
  return s + line("") + line("Note:" + e.note) + line("");
}

TEST_F(PrintingTest, DayPrintToFileHoldsExactlyTheDaysEventsWhateverWasThere) {
  spit(file("CFULLDAY.PRT"), std::string(9999, 'x'));
  const auto events = three_events();
  con.type("F");  // one menu, no file-name box
  ASSERT_EQ(run([&] { day_print(events); }), 0);
  EXPECT_TRUE(con.script_empty());
  const std::string got = slurp(file("CFULLDAY.PRT"));
  ASSERT_EQ(got.size(), 3 * kEventPrintBytes);
  EXPECT_EQ(got, print_of(events[0]) + print_of(events[1]) + print_of(events[2]));
  EXPECT_EQ(g_print.reuse_destination, 0);
  EXPECT_EQ(g_print.fixed_name, 0);
  EXPECT_STREQ(g_print.file_name, "CFULLDAY.PRT");
}

TEST_F(PrintingTest, DayPrintWithAppendKeepsWhatTheFileHeld) {
  spit(file("CFULLDAY.PRT"), "before\r\n");
  const auto events = three_events();
  con.type("A");
  ASSERT_EQ(run([&] { day_print(events); }), 0);
  EXPECT_EQ(slurp(file("CFULLDAY.PRT")),
            "before\r\n" + print_of(events[0]) + print_of(events[1]) + print_of(events[2]));
}

TEST_F(PrintingTest, ReturnOrEscPrintsNothingAndADayPrintReusesThatChoice) {
  const auto events = three_events();
  con.type("R");
  ASSERT_EQ(run([&] { day_print(events); }), 0);
  con.key(kKeyEsc);
  ASSERT_EQ(run([&] { day_print(events); }), 0);
  EXPECT_TRUE(con.script_empty());
  EXPECT_FALSE(std::filesystem::exists(file("CFULLDAY.PRT")));
  EXPECT_EQ(g_print.destination, -1);
}

TEST_F(PrintingTest, DestinationMenuSitsAtRowOneColumnFour) {
  g_event_record = make_event(kDentist);
  // The script ends while the menu waits, leaving it on the screen.
  EXPECT_EQ(run([] { print_event(); }), kScriptEnded);
  EXPECT_EQ(con.text(1, 4, 6, 10),
            "\u2552\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2555\n"
            "\u2502Printer \u2502\n\u2502File    \u2502\n\u2502Append  \u2502\n\u2502Return  \u2502\n"
            "\u2514\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2518");
  // Normal for the box, Reverse for the current item, Highlight for the hot letters.
  EXPECT_EQ(con.attrs(2, 4, 2, 10, {{0x1F, 'N'}, {0x71, 'R'}, {0x4B, 'H'}}), "NRRRRRRRNN\nNHNNNNNNNN");
  EXPECT_EQ(con.text(2, 5, 4, 7), "Printer\nFile   \nAppend \nReturn ");
}

TEST_F(PrintingTest, EventPrintBlanksLeftoversOfAnAddressPrintInItsOwnLinesOnly) {
  // An address layout left text in lines 0, 16, 18 and 19.
  for (int n : {0, 16, 18, 19}) put_page_field(g_page_buffer, n, 0, 20, "Mrs Jones, 1 Elm St");
  con.type("F").key(kKeyEnter);
  ASSERT_EQ(print_event_with(kDentist), 0);
  EXPECT_EQ(slurp(file("CxxxxxKA.PRT")), dentist_print());
  // Line 19 is not the event print's: it keeps the address, and a 20-line print sends it.
  con.type("F");
  type_file_name("ADDR.PRT");
  ASSERT_EQ(run([] { print_text(20 * kPageLineBytes, g_page_buffer.bytes()); }), 0);
  const std::string got = slurp(file("ADDR.PRT"));
  EXPECT_EQ(got.substr(0, kEventPrintBytes), dentist_print());
  EXPECT_EQ(got.substr(kEventPrintBytes), line("Mrs Jones, 1 Elm St"));
}

TEST_F(PrintingTest, PrintTextNeverClearsThePageBuffer) {
  put_page_field(g_page_buffer, 0, 0, 10, "left");
  con.type("F");
  type_file_name("ONE.PRT");
  ASSERT_EQ(run([] { print_text(kPageLineBytes, g_page_buffer.bytes()); }), 0);
  EXPECT_EQ(slurp(file("ONE.PRT")), line("left"));
  // The zeros after "left" are still zeros: only what was sent had blanks.
  EXPECT_EQ(g_page_buffer.lines[0][4], 0);
  EXPECT_EQ(g_page_buffer.lines[0][9], 0);
  EXPECT_EQ(g_page_buffer.lines[0][10], ' ');
}

TEST_F(PrintingTest, TheFileNameCarriesOverBetweenCallersAndPrints) {
  // The day browser offers "C" + account + "EV.PRT".
  set_print_file_name(0, "C00012", 6);
  set_print_file_name(6, "EV", 2);
  g_event_record = make_event(kDentist);
  con.type("F");
  // The script ends while the box waits, leaving it on the screen.
  EXPECT_EQ(run([] { print_event(); }), kScriptEnded);
  EXPECT_NE(con.row_text(11).find("Filename"), std::string::npos);
  EXPECT_NE(con.row_text(12).find("C00012EV.PRT"), std::string::npos);

  cursor_stack_clear();
  con.type("F");
  type_file_name("MY.TXT");
  ASSERT_EQ(run([] { print_event(); }), 0);
  EXPECT_EQ(slurp(file("MY.TXT")), dentist_print());
  EXPECT_STREQ(g_print.file_name, "MY.TXT");

  // The next caller that sets nothing (the find) is offered the same name.
  con.type("F");
  EXPECT_EQ(run([] { print_event(); }), kScriptEnded);
  EXPECT_NE(con.row_text(12).find("MY.TXT"), std::string::npos);
  EXPECT_EQ(con.row_text(12).find("C00012"), std::string::npos);
}

TEST_F(PrintingTest, ACallersNameEndsInPrtWhateverNameWasTypedBefore) {
  g_event_record = make_event(kDentist);
  // A name typed in the box, longer and then shorter than the eight-character stem.
  for (const char* typed : {"NOTES.TXT", "A.PRT"}) {
    con.type("F");
    type_file_name(typed);
    ASSERT_EQ(run([] { print_event(); }), 0) << typed;
    EXPECT_STREQ(g_print.file_name, typed);

    // The day print offers no box: its file must be CFULLDAY.PRT.
    std::remove(file("CFULLDAY.PRT").c_str());
    con.type("F");
    ASSERT_EQ(run([] { day_print(three_events()); }), 0) << typed;
    EXPECT_STREQ(g_print.file_name, "CFULLDAY.PRT") << typed;
    EXPECT_EQ(slurp(file("CFULLDAY.PRT")).size(), 3 * kEventPrintBytes) << typed;
  }
  con.type("F");
  type_file_name("A.PRT");
  ASSERT_EQ(run([] { print_event(); }), 0);
  // The day browser sets "C" + account, then "EV".
  set_print_file_name(0, "C00012", 6);
  set_print_file_name(6, "EV", 2);
  EXPECT_STREQ(g_print.file_name, "C00012EV.PRT");
}

TEST_F(PrintingTest, EscInTheFileNameBoxStillWritesTheFile) {
  set_print_file_name(0, "CABCDEFG", 8);
  con.type("F").key(kKeyEsc);
  ASSERT_EQ(print_event_with(kDentist), 0);
  EXPECT_EQ(slurp(file("CABCDEFG.PRT")), dentist_print());
}

TEST_F(PrintingTest, RefusesTheProgramsOwnFilesWhateverTheCase) {
  struct Case {
    const char* name;
    bool refused;
  };
  const Case cases[] = {
      {"CSETUP.IDB", true},   {"csetup.idb", true},   {"CADDRESS.ADB", true}, {"Caddress.adb", true},
      {"CEVENT01.CDB", true}, {"cevent01.cdb", true}, {"CX.CDB", true},       {"CTEST001.BAD", true},
      {".", true},            {"..", true},           {"a/b.prt", true},      {"kelmor-AbC123.tmp", true},
      {"CFULLDAY.PRT", false}, {"C00012EV.PRT", false}, {"EVENT.CDB", false}, {"CSETUP.TXT", false},
      {"MY.TXT", false},
  };
  for (const Case& c : cases) EXPECT_EQ(print_file_name_refused(c.name), c.refused) << c.name;

  // Neither File nor Append touches a refused file.
  spit(file("CEVENT01.CDB"), "archive");
  const uint8_t text[] = "junk";
  EXPECT_NE(write_new_file("CEVENT01.CDB", text, 4), 0);
  EXPECT_NE(append_to_file("cevent01.cdb", text, 4), 0);
  EXPECT_EQ(slurp(file("CEVENT01.CDB")), "archive");
}

// A name with an empty stem or a leading dot is never written: it would be a hidden file.
TEST_F(PrintingTest, RefusesNamesThatStartWithADot) {
  for (const char* name : {"", ".PRT", ".prt", "..x.prt", ".hidden", ". "})
    EXPECT_TRUE(print_file_name_refused(name)) << "'" << name << "'";
  for (const char* name : {"X.PRT", "x", "A.B.C", "x."}) EXPECT_FALSE(print_file_name_refused(name)) << name;
}

// The file-name box: typing past its twelve characters takes nothing (it used to replace
// the last one), and what is left of "../x.prt" or a bare ".PRT" is refused with the 0106
// line instead of becoming a hidden file.
TEST_F(PrintingTest, TheFileNameBoxKeepsTwelveCharactersAndNeverWritesADotName) {
  con.type("F");
  type_file_name("ABCDEFGHIJKLMNOP");
  ASSERT_EQ(print_event_with(kDentist), 0);
  EXPECT_EQ(slurp(file("ABCDEFGHIJKL")), dentist_print());
  EXPECT_FALSE(std::filesystem::exists(file("ABCDEFGHIJKP")));

  for (const char* typed : {"../x.prt", ".PRT"}) {
    SCOPED_TRACE(typed);
    con.type("F");
    type_file_name(typed);
    // The script ends at the failure line's wait.
    EXPECT_EQ(print_event_with(kDentist), kScriptEnded);
    EXPECT_EQ(con.row_text(10).substr(1, 35), " 0106 - print failed... touch a key");
  }
  for (const auto& f : std::filesystem::directory_iterator(dir_))
    EXPECT_NE(f.path().filename().string()[0], '.') << f.path();
}

TEST_F(PrintingTest, ARefusedNameShowsThePrintFailedLine) {
  spit(file("CSETUP.IDB"), "setup");
  con.type("F");
  type_file_name("csetup.idb");
  g_event_record = make_event(kDentist);
  // The script ends at the failure line's wait.
  EXPECT_EQ(run([] { print_event(); }), kScriptEnded);
  EXPECT_EQ(con.row_text(10).substr(1, 35), " 0106 - print failed... touch a key");
  EXPECT_EQ(slurp(file("CSETUP.IDB")), "setup");
}

TEST_F(PrintingTest, PrintFailedUsesRowTenInSeventyAndGivesItBack) {
  const auto fail = [] {
    fill_rect(0x1F, 10, 0, 10, 79);
    put_text(0x1F, 10, 0, "row ten before the message, kept");
    cursor_goto(3, 7);
    print_failed(kPrintFailedText);
  };
  // The script ends at the wait for a key, with the message on the screen.
  EXPECT_EQ(run(fail), kScriptEnded);
  EXPECT_EQ(con.text(10, 0, 1, 36), "r 0106 - print failed... touch a key");
  EXPECT_EQ(con.attrs(10, 0, 1, 80, {{0x70, 'R'}, {0x1F, 'N'}, {0x07, '.'}}),
            "N" + std::string(78, 'R') + "N");
  EXPECT_GE(con.cursor_shape() & kCursorHidden, 1);

  cursor_stack_clear();
  con.key('x');
  EXPECT_EQ(run(fail), 0);
  EXPECT_EQ(con.text(10, 0, 1, 36), "row ten before the message, kept    ");
  EXPECT_EQ(con.attrs(10, 0, 1, 80, {{0x1F, 'N'}}), std::string(80, 'N'));
  int row = 0, col = 0;
  con.cursor(row, col);
  EXPECT_EQ(row, 3);
  EXPECT_EQ(col, 7);
}

TEST_F(PrintingTest, ShortWritesAndFullDisksAreFailures) {
  const uint8_t text[] = "0123456789";
  g_file_faults.short_write_at = 1;
  EXPECT_EQ(write_new_file("SHORT.PRT", text, 10), kFileShortWrite);
  reset_file_faults();
  g_file_faults.no_space_at = 1;
  EXPECT_NE(append_to_file("SHORT.PRT", text, 10), 0);
  reset_file_faults();

  // Through print_text the failure is shown.
  g_file_faults.short_write_at = 1;
  con.type("F");
  type_file_name("SHORT.PRT");
  g_event_record = make_event(kDentist);
  EXPECT_EQ(run([] { print_event(); }), kScriptEnded);
  EXPECT_NE(con.row_text(10).find("0106 - print failed..."), std::string::npos);

  cursor_stack_clear();
  reset_file_faults();
  g_file_faults.short_write_at = 1;
  con.type("F");
  type_file_name("SHORT.PRT");
  con.key('x');  // answers the message
  ASSERT_EQ(run([] { print_event(); }), 0);
  EXPECT_EQ(g_print.last_status, kFileShortWrite);
}

TEST_F(PrintingTest, AppendThatCannotOpenSaysSoOnStandardError) {
  ASSERT_TRUE(std::filesystem::create_directory(file("DIR.PRT")));
  const uint8_t text[] = "x";
  ::testing::internal::CaptureStderr();
  const int status = append_to_file("DIR.PRT", text, 1);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(status, 0);
  EXPECT_EQ(err, "Can't open DIR.PRT\n");
}

TEST_F(PrintingTest, PrinterGetsUtf8TextAndAFormFeedPerPrint) {
  g_printer.command = fake_lp("cat >> \"$OUT/input\"");
  EventText e = kDentist;
  e.note = "Caf\x82 \xB3";
  con.type("P");
  ASSERT_EQ(print_event_with(e), 0);
  const std::string page = print_of(e);
  const std::string one = printer_text(reinterpret_cast<const uint8_t*>(page.data()), page.size());
  EXPECT_NE(one.find("Note:Caf\xC3\xA9 \xE2\x94\x82"), std::string::npos);
  EXPECT_EQ(slurp(file("input")), one + "\f");
  EXPECT_EQ(g_print.last_status, 0);

  // A day print to the printer: one menu, one job and one page eject per event.
  std::remove(file("input").c_str());
  const auto events = three_events();
  con.type("P");
  ASSERT_EQ(run([&] { day_print(events); }), 0);
  std::string expected;
  for (const EventText& ev : events) {
    const std::string page = print_of(ev);
    expected += printer_text(reinterpret_cast<const uint8_t*>(page.data()), page.size()) + "\f";
  }
  EXPECT_EQ(slurp(file("input")), expected);
  EXPECT_TRUE(con.script_empty());
}

TEST_F(PrintingTest, AFailingOrMissingPrinterShowsTheMessageOnceAndGoesOn) {
  g_printer.command = fake_lp("cat > /dev/null; exit 1");
  con.type("P").key('x');  // the key answers the one message
  ASSERT_EQ(print_event_with(kDentist), 0);
  EXPECT_TRUE(con.script_empty());
  EXPECT_NE(g_print.last_status, 0);
  EXPECT_EQ(con.row_text(10).find("0106"), std::string::npos);  // given back

  g_printer.command = file("no-such-lp");
  con.type("P");
  EXPECT_EQ(run([] { print_event(); }), kScriptEnded);
  EXPECT_EQ(con.row_text(10).substr(1, 35), " 0106 - print failed... touch a key");
  con.key('x');
  g_print = PrintState{};
  con.type("P").key('x');
  ASSERT_EQ(run([] { print_event(); }), 0);
  EXPECT_TRUE(con.script_empty());
}

TEST_F(PrintingTest, TheMonthViewsActionsReachThePrinting) {
  kCalendarActions.set_print_file_name(0, "CFULLDAY", 8);
  kCalendarActions.set_print_batch(1, 1);
  EXPECT_STREQ(g_print.file_name, "CFULLDAY.PRT");
  EXPECT_EQ(g_print.fixed_name, 1);
  EXPECT_EQ(g_print.reuse_destination, 1);
  g_print.destination = kPrintAppend;
  g_event_record = make_event(kDentist);
  ASSERT_EQ(run([] { kCalendarActions.print_event(); }), 0);
  EXPECT_EQ(slurp(file("CFULLDAY.PRT")), dentist_print());
}

}  // namespace
}  // namespace kelmor
