// Find text in events: the matcher as tables and against a plain search, the fields
// searched (all fourteen lines, then the note, never across two), and the find's screens
// run headless over a real archive: prompt, short entry, busy notice and progress bar,
// found display with its keys and legend clicks, "Text not found", Esc between events.
#include "calendar/event_print.h"
#include "calendar/find.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "calendar/day_browser.h"
#include "print_find_fixture.h"

namespace kelmor {
namespace {

using test::EventText;
using test::make_event;
using test::slurp;

int find(const std::string& pattern, const std::string& text) {
  compile_pattern(pattern.c_str());
  return find_pattern(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()));
}

// The leftmost match, folding a-z only, the slow way.
int plain_find(const std::string& pattern, const std::string& text) {
  const auto fold = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; };
  if (pattern.empty()) return -1;
  for (size_t at = 0; at + pattern.size() <= text.size(); ++at) {
    size_t i = 0;
    while (i < pattern.size() && fold(text[at + i]) == fold(pattern[i])) ++i;
    if (i == pattern.size()) return static_cast<int>(at);
  }
  return -1;
}

TEST(SearchPatternTest, FindsTheLeftmostMatchWithoutRegardToLetterCase) {
  struct Case {
    const char* pattern;
    std::string text;
    int at;
    const char* what;
  };
  const Case cases[] = {
      {"pay", "Pay club dues", 0, "at the start, other case"},
      {"pay", "REPAYMENT", 2, "inside, all capitals"},
      {"PAY", "repayment", 2, "capital pattern, small text"},
      {"dues", "Pay club dues", 9, "at the very end of the text"},
      {"tennis", "TeNnIs", 0, "exactly as long as the text"},
      {"tennis", "tennix", -1, "as long, last letter differs"},
      {"tennis", "xennis", -1, "as long, first letter differs"},
      {"tennis", "tenni", -1, "text shorter than the pattern"},
      {"ab", "", -1, "empty text"},
      {"aa", "aaa", 0, "overlapping candidates"},
      {"aa", "baaa", 1, "overlap after a miss"},
      {"moom", "momoom", 2, "last letter also earlier: the short shift"},
      {"moom", "moomoom", 0, "twice, overlapping"},
      {"moom", "mooxmoom", 4, "after a near miss"},
      {"moom", "moo", -1, "shorter"},
      {"ab", "xxxxxxxxab", 8, "found after skips"},
      {"ab", "abxxxxxxxx", 0, "found before skips"},
      {"ab", "xxxxxxxxxx", -1, "the skips run off the end"},
      {"b c", "a B C d", 2, "blanks are plain bytes"},
      {"\x82t", "caf\x82T", 3, "a CP437 letter compares exactly"},
      {"\x82t", "caf\x90T", -1, "\x82 and its capital \x90 are different bytes"},
      {"a@", "A`", -1, "@ and ` differ by 32 but are not letters"},
      {"[x", "{X", -1, "[ and { are not letters either"},
      {"z{", "Z{", 0, "a non-letter last character"},
      {"\xE1\xE1", "x\xE1\xE1", 1, "bytes above 127 as last character"},
      {"y", "xyz", 1, "a one-character pattern"},
  };
  for (const Case& c : cases) EXPECT_EQ(find(c.pattern, c.text), c.at) << c.what;
}

TEST(SearchPatternTest, CompilesTheSkipTableTheSentinelAndTheMismatchShift) {
  compile_pattern("moom");
  const SearchPattern& p = g_search_pattern;
  EXPECT_EQ(p.length, 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.folded), 4), "MOOM");
  EXPECT_EQ(p.skip['O'], 1);  // the rightmost O before the last position
  EXPECT_EQ(p.skip['o'], 1);
  EXPECT_EQ(p.skip['M'], kSearchLarge);
  EXPECT_EQ(p.skip['m'], kSearchLarge);
  EXPECT_EQ(p.skip['x'], 4);
  EXPECT_EQ(p.mismatch_shift, 3);

  compile_pattern("aa");
  EXPECT_EQ(g_search_pattern.mismatch_shift, 1);
  compile_pattern("abbB");  // the rightmost earlier B wins
  EXPECT_EQ(g_search_pattern.mismatch_shift, 1);
  EXPECT_EQ(g_search_pattern.skip['b'], kSearchLarge);
  compile_pattern("pay");
  EXPECT_EQ(g_search_pattern.skip['P'], 2);
  EXPECT_EQ(g_search_pattern.skip['a'], 1);
  EXPECT_EQ(g_search_pattern.skip['y'], kSearchLarge);
  EXPECT_EQ(g_search_pattern.skip[0x82], 3);
  EXPECT_EQ(g_search_pattern.mismatch_shift, 3);

  compile_pattern("1a");  // a digit has no twin
  EXPECT_EQ(g_search_pattern.skip['1'], 1);
  EXPECT_EQ(g_search_pattern.skip['1' + 32], 2);
  EXPECT_EQ(g_search_pattern.skip['a'], kSearchLarge);
  EXPECT_EQ(g_search_pattern.skip['A'], kSearchLarge);
}

TEST(SearchPatternTest, AgreesWithAPlainSearchOnRandomTexts) {
  // Few symbols, so that matches, near misses and overlaps are common.
  const std::string symbols = "aAbB@`\x82\x90 m";
  std::mt19937 random(1994);
  for (int round = 0; round < 20000; ++round) {
    std::string pattern(1 + random() % 8, ' '), text(random() % 78, ' ');
    for (char& c : pattern) c = symbols[random() % symbols.size()];
    for (char& c : text) c = symbols[random() % symbols.size()];
    ASSERT_EQ(find(pattern, text), plain_find(pattern, text))
        << "pattern \"" << pattern << "\" text \"" << text << "\"";
  }
}

TEST(SearchPatternTest, LongTextsAreSearchedInPiecesWithoutLosingAMatch) {
  // Far longer than the sentinel allows in one go, with matches on and after the seams.
  std::string text(70000, 'x');
  EXPECT_EQ(find("needle", text), -1);
  for (int at : {16380, 16383, 32760, 69994}) {
    std::string t = text;
    t.replace(at, 6, "NEEDLE");
    EXPECT_EQ(find("needle", t), at) << at;
  }
}

TEST(SearchPatternTest, AnEmptyPatternMatchesNothing) {
  EXPECT_EQ(find("", "anything"), -1);
}

TEST(EventSearchTest, SearchesAllFourteenLinesAndTheNoteButNeverAcrossFields) {
  for (int field = 0; field <= 14; ++field) {  // lines 1..14, then the note
    EventText e;
    e.lines.assign(14, "");
    if (field < 14)
      e.lines[field] = "we play tennis today";
    else
      e.note = "we play tennis today";
    const EventRecord r = make_event(e);
    compile_pattern("TENNIS");
    EXPECT_TRUE(event_holds_pattern(r)) << "field " << field;
    compile_pattern("tennix");
    EXPECT_FALSE(event_holds_pattern(r)) << "field " << field;
  }

  // Split between two lines, or between the last line and the note: no match.
  EventText split;
  split.lines.assign(14, "");
  split.lines[9] = std::string(71, '.') + "ten";
  split.lines[10] = "nis at ten";
  split.lines[13] = "ten";
  split.note = "nis";
  compile_pattern("tennis");
  EXPECT_FALSE(event_holds_pattern(make_event(split)));

  // The very end of a full line and of a full note.
  EventText full;
  full.lines.assign(14, "");
  full.lines[4] = std::string(71, '.') + "tennis";
  EXPECT_TRUE(event_holds_pattern(make_event(full)));
  EventText note;
  note.note = std::string(66, '.') + "tennis";
  EXPECT_TRUE(event_holds_pattern(make_event(note)));
}

TEST(EventSearchTest, AFieldEndsAtItsZeroByte) {
  EventRecord r = make_event(EventText{});
  // "ten", a zero, then "nis": the text after the zero is no part of the line.
  std::memcpy(r.bytes + kLinesOffset, "tennis", 6);
  r.bytes[kLinesOffset + 3] = 0;
  compile_pattern("tennis");
  EXPECT_FALSE(event_holds_pattern(r));
  compile_pattern("ten");
  EXPECT_TRUE(event_holds_pattern(r));
}

TEST(FindLegendTest, EachLabelLiesInsideItsZoneWithBoundsExcluded) {
  struct Case {
    int col;
    KeyCode key;
  };
  const Case cases[] = {{10, 0},      {11, kKeyF1}, {17, kKeyF1}, {18, 0},      {19, kKeyF2},
                        {29, kKeyF2}, {30, 0},      {31, kKeyF3}, {39, kKeyF3}, {40, 0},
                        {41, kKeyF4}, {47, kKeyF4}, {48, 0},      {49, kKeyF5}, {59, kKeyF5},
                        {60, 0},      {61, kKeyF9}, {68, kKeyF9}, {69, 0},      {0, 0}, {79, 0}};
  for (const Case& c : cases) EXPECT_EQ(find_legend_key(c.col), c.key) << c.col;
}

// ---- The find on the screen ----

const char kPromptRow[] =
    " Enter 2 to 8 letters of the event information to find or ESC to cancel";

class FindScreenTest : public test::PrintFindFixture {
 protected:
  void SetUp() override {
    test::PrintFindFixture::SetUp();
    make_archive();
    CalendarControl& c = g_month_view.control;
    c.month = 9;
    c.day = 1;
    c.year = 1994;
    g_expansion.displayed_month = 9;
    g_expansion.displayed_year = 1994;
  }

  // Events 1..n with the given first lines, on 1, 2, 3 ... September 1994.
  void save_events(const std::vector<std::string>& first_lines) {
    uint32_t account = 1;
    for (const std::string& l : first_lines) {
      EventText e;
      e.account = account;
      e.day = static_cast<int>(account);
      e.lines = {l};
      save(e);
      ++account;
    }
  }

  int find_run(uint16_t& result) {
    result = 99;
    return run([&] {
      mouse_init(false);
      result = find_in_events();
    });
  }

  // The scan reads and drops a key that is waiting when it comes to an event, so a key
  // meant for the display must wait until the events before it were read.
  HeadlessConsole& after_events(int n) {
    for (int i = 0; i < n; ++i) con.pause();
    return con;
  }

  std::string row(int r) const { return con.row_text(r); }
  // The found display's text lines (rows 15..21 inside the box).
  std::string shown() const { return con.text(15, 2, 7, 75); }
};

TEST_F(FindScreenTest, PromptSitsOnRow24AndEscReturnsAtOnce) {
  save_events({"Pay club dues"});
  uint16_t result;
  EXPECT_EQ(find_run(result), kScriptEnded);  // waiting at the prompt
  EXPECT_EQ(row(24).substr(0, 71), kPromptRow);
  EXPECT_EQ(con.attrs(24, 1, 1, 78, {{0x07, '.'}, {0x70, 'F'}}),
            std::string(70, '.') + std::string(8, 'F'));

  con.key(kKeyEsc);
  EXPECT_EQ(find_run(result), 0);
  EXPECT_EQ(result, 0);
}

TEST_F(FindScreenTest, FewerThanTwoCharactersShowTheMessageAndPromptAgain) {
  save_events({"Pay club dues"});
  uint16_t result;
  con.type("a").key(kKeyEnter);
  EXPECT_EQ(find_run(result), kScriptEnded);  // waiting on the message
  EXPECT_EQ(row(24).substr(1, 78), kFindShortEntryText);
  EXPECT_EQ(con.attrs(24, 1, 1, 78, {{0x4B, 'H'}}), std::string(78, 'H'));

  cursor_stack_clear();
  // Enter on the empty field, then one letter, then a real search left with Esc.
  con.key(kKeyEnter).key('x').type("q").key(kKeyEnter).key('x').key(kKeyEsc);
  EXPECT_EQ(find_run(result), 0);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(con.script_empty());
}

TEST_F(FindScreenTest, ShowsTheFirstMatchWithItsDateAndLegend) {
  save_events({"nothing here", "Pay club dues", "REPAYMENT"});
  uint16_t result;
  con.type("pay").key(kKeyEnter);
  EXPECT_EQ(find_run(result), kScriptEnded);  // waiting in the display
  EXPECT_NE(row(14).find("* Event on Fri 02 Sep 1994 *"), std::string::npos) << row(14);
  EXPECT_NE(shown().find("Pay club dues"), std::string::npos);
  EXPECT_NE(shown().find("EventTime 10:30 AM"), std::string::npos);
  EXPECT_EQ(row(24).substr(11, 59), kFindLegend);
  EXPECT_EQ(row(24).substr(0, 11), std::string(11, ' '));
  EXPECT_EQ(con.attrs(24, 11, 1, 59, {{0x4B, 'H'}}), std::string(59, 'H'));
}

TEST_F(FindScreenTest, F5GoesToTheNextMatchThenSaysTextNotFound) {
  save_events({"Pay club dues", "nothing", "REPAYMENT", "other"});
  uint16_t result;
  con.type("pay").key(kKeyEnter);
  after_events(1).key(kKeyF5);
  EXPECT_EQ(find_run(result), kScriptEnded);
  EXPECT_NE(shown().find("REPAYMENT"), std::string::npos);
  EXPECT_NE(row(14).find("Sat 03 Sep 1994"), std::string::npos);

  cursor_stack_clear();
  con.type("pay").key(kKeyEnter);
  after_events(1).key(kKeyF5);
  after_events(2).key(kKeyF5);
  EXPECT_EQ(find_run(result), kScriptEnded);  // waiting on the not-found line
  EXPECT_EQ(row(24).substr(1, 46), " <      pay > Text not found. Press a key...  ");
  EXPECT_EQ(row(14), std::string(80, ' '));  // busy notice gone
  EXPECT_EQ(row(15), std::string(80, ' '));

  // The key leads back to the prompt.
  cursor_stack_clear();
  con.type("pay").key(kKeyEnter);
  after_events(1).key(kKeyF5);
  after_events(2).key(kKeyF5);
  after_events(1).key('x');
  EXPECT_EQ(find_run(result), kScriptEnded);
  EXPECT_EQ(row(24).substr(0, 71), kPromptRow);
}

TEST_F(FindScreenTest, F5OnAMatchInTheLastEventGoesBackToThePromptWithoutTheMessage) {
  save_events({"other", "Pay club dues"});
  uint16_t result;
  con.type("pay").key(kKeyEnter);
  after_events(2).key(kKeyF5);
  EXPECT_EQ(find_run(result), kScriptEnded);
  EXPECT_EQ(row(24).substr(0, 71), kPromptRow);
  EXPECT_EQ(con.screen_text().find("Text not found"), std::string::npos);
}

TEST_F(FindScreenTest, F4StartsANewSearchFromTheFirstEvent) {
  save_events({"Pay club dues", "golf", "REPAYMENT"});
  uint16_t result;
  // F4 on the second match, then a new search finds the first event again.
  con.type("pay").key(kKeyEnter);
  after_events(1).key(kKeyF5);
  after_events(2).key(kKeyF4).type("pay").key(kKeyEnter);
  EXPECT_EQ(find_run(result), kScriptEnded);
  EXPECT_NE(shown().find("Pay club dues"), std::string::npos);
  EXPECT_EQ(con.screen_text().find("Text not found"), std::string::npos);
}

TEST_F(FindScreenTest, TheTextIsRightAlignedInEightInTheNotFoundLine) {
  save_events({"golf"});
  uint16_t result;
  con.type("tennis").key(kKeyEnter);
  EXPECT_EQ(find_run(result), kScriptEnded);
  EXPECT_EQ(row(24).substr(1, 46), " <   tennis > Text not found. Press a key...  ");
}

TEST_F(FindScreenTest, AnEmptyFileSaysTextNotFoundAtOnce) {
  uint16_t result;
  con.type("ab").key(kKeyEnter);
  EXPECT_EQ(find_run(result), kScriptEnded);
  EXPECT_EQ(g_client_array.count, 0u);
  EXPECT_EQ(row(24).substr(1, 46), " <       ab > Text not found. Press a key...  ");
  con.type("ab").key(kKeyEnter).key('x').key(kKeyEsc);
  cursor_stack_clear();
  EXPECT_EQ(find_run(result), 0);
  EXPECT_EQ(result, 0);
}

TEST_F(FindScreenTest, EscDuringTheScanStopsAtTheNextEventBoundary) {
  save_events({"one", "two", "zz three", "zz four"});
  uint16_t result;
  // Two events are read with no key waiting; Esc is seen before the third.
  con.type("zz").key(kKeyEnter).pause().pause().key(kKeyEsc).key('q');
  EXPECT_EQ(find_run(result), 0);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(con.script_left(), 1u);  // the 'q' was never read
  EXPECT_EQ(con.screen_text().find("zz three"), std::string::npos);
  EXPECT_EQ(con.attrs(13, 1, 11, 79, {{0x07, '.'}}),
            std::string(79, '.') + ("\n" + std::string(79, '.')) + ("\n" + std::string(79, '.')) +
                ("\n" + std::string(79, '.')) + ("\n" + std::string(79, '.')) +
                ("\n" + std::string(79, '.')) + ("\n" + std::string(79, '.')) +
                ("\n" + std::string(79, '.')) + ("\n" + std::string(79, '.')) +
                ("\n" + std::string(79, '.')) + ("\n" + std::string(79, '.')));
}

TEST_F(FindScreenTest, AnotherKeyDuringTheScanIsDropped) {
  save_events({"one", "zz two"});
  uint16_t result;
  con.type("zz").key(kKeyEnter).key('k');
  EXPECT_EQ(find_run(result), kScriptEnded);  // in the display, 'k' gone
  EXPECT_NE(shown().find("zz two"), std::string::npos);
  EXPECT_TRUE(con.script_empty());
}

TEST_F(FindScreenTest, F3OrEscLeavesWithTheMonthLegend) {
  save_events({"Pay club dues"});
  for (KeyCode leave : {kKeyF3, kKeyEsc}) {
    uint16_t result;
    cursor_stack_clear();
    con.type("pay").key(kKeyEnter);
    after_events(1).key(leave);
    EXPECT_EQ(find_run(result), 0);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(row(24).substr(20, 40), " Arrow Keys=DAY PgUp/PgDn=Month +-=YEAR ");
    EXPECT_EQ(con.text(13, 1, 11, 79).find_first_not_of(" \n"), std::string::npos);
  }
}

TEST_F(FindScreenTest, F2LeavesWithTheEventAndItsDate) {
  save_events({"golf", "Pay club dues"});
  uint16_t result;
  con.type("club").key(kKeyEnter);
  after_events(2).key(kKeyF2);
  EXPECT_EQ(find_run(result), 0);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(g_month_view.control.day, 2);
  EXPECT_EQ(g_month_view.control.month, 9);
  EXPECT_EQ(g_month_view.control.year, 1994);
  EXPECT_EQ(event_line(g_event_record, 0).substr(0, 13), "Pay club dues");
  EXPECT_STREQ(g_member_name, "C00002KA.MNU");
}

TEST_F(FindScreenTest, LegendClicksActAsTheirKeys) {
  save_events({"Pay club dues", "REPAYMENT"});
  uint16_t result;
  // A press between labels does nothing; one on "F5=FindNext" goes on; one on
  // "F2=Accessit" leaves with the event.
  con.type("pay").key(kKeyEnter);
  after_events(1).click(18, 24).click(54, 24);
  after_events(1).click(24, 24);
  EXPECT_EQ(find_run(result), 0);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(g_month_view.control.day, 2);  // the press at 18 did not act as F2
}

TEST_F(FindScreenTest, F1ShowsTheHelpAndComesBackToTheEvent) {
  save_events({"Pay club dues"});
  uint16_t result;
  con.type("pay").key(kKeyEnter);
  after_events(1).key(kKeyF1);
  EXPECT_EQ(find_run(result), kScriptEnded);  // in the help
  const std::string help = con.text(14, 0, 10, 80);
  EXPECT_NE(help.find("Key                Function"), std::string::npos);
  EXPECT_NE(help.find(" F2=Accessit"), std::string::npos);
  EXPECT_NE(help.find(" F2=Accessit          |Allow you to access and/or change the displayed"),
            std::string::npos);
  EXPECT_NE(help.find("                      |event."), std::string::npos);

  cursor_stack_clear();
  con.type("pay").key(kKeyEnter);
  after_events(1).click(14, 24).key(kKeyEsc);
  EXPECT_EQ(find_run(result), kScriptEnded);  // back in the display
  EXPECT_NE(shown().find("Pay club dues"), std::string::npos);
  EXPECT_EQ(row(24).substr(11, 59), kFindLegend);
}

TEST_F(FindScreenTest, F9PrintsTheEventUnderTheCurrentNameAndStays) {
  save_events({"Pay club dues"});
  uint16_t result;
  con.type("pay").key(kKeyEnter);
  after_events(1).key(kKeyF9).type("F").key(kKeyEnter).key(kKeyF3);
  EXPECT_EQ(find_run(result), 0);
  EXPECT_EQ(result, 0);
  const std::string printed = slurp(file("CxxxxxKA.PRT"));
  ASSERT_EQ(printed.size(), kEventPrintBytes);
  EXPECT_EQ(printed.substr(160, 13), "Pay club dues");
  EXPECT_TRUE(con.script_empty());
}

TEST_F(FindScreenTest, TheProgressBarMovesOnlyBeyond300Events) {
  save_events({"one"});
  // Relist once, then make the Client array name event 1 many times over, with an entry
  // at the end that cannot be read: the scan stops there with the bar on the screen.
  int list_status = run([] {
    g_expansion.pass_mode = kMonthMode;
    load_month_occurrences();
    g_expansion.pass_mode = 0;
  });
  ASSERT_EQ(list_status, 0);
  ASSERT_EQ(g_client_array.count, 1u);
  const auto fill = [](uint32_t count) {
    for (uint32_t k = 2; k <= count; ++k) {
      g_client_array.entries[k] = g_client_array.entries[1];
      g_client_array.accounts[k] = g_client_array.accounts[1];
    }
    g_client_array.accounts[count] = 777;  // no such member
    g_client_array.count = count;
  };

  for (uint32_t count : {300u, 302u}) {
    fill(count);
    cursor_stack_clear();
    uint16_t result;
    con.type("zz").key(kKeyEnter);
    EXPECT_EQ(find_run(result), 0) << count;
    EXPECT_EQ(row(24).substr(3, 48), "0901 - Error reading/File not found C00777KA.MNU");
    EXPECT_EQ(row(14).substr(14, 52), kFindBusyText);
    const std::string bar = con.text(15, 10, 1, 60);
    // 301 of 302 read: 59 of the 60 cells; with 300 events the bar stays empty.
    const std::string done = "\u2588", left = "\u2591";
    std::string expected;
    const int filled = count > 300 ? 59 : 0;
    for (int i = 0; i < 60; ++i) expected += i < filled ? done : left;
    EXPECT_EQ(bar, expected) << count;
  }
}

TEST_F(FindScreenTest, TheMonthViewsActionsReachTheFind) {
  save_events({"Pay club dues"});
  uint16_t result = 0;
  con.type("pay").key(kKeyEnter);
  after_events(1).key(kKeyF2);
  EXPECT_EQ(run([&] { result = kCalendarActions.find_in_events(); }), 0);
  EXPECT_EQ(result, 1);
}

// The month view's F4 with the find wired in: F2 leads to the change of the found event
// on its own date.
DayNumber g_changed_on = 0;
int g_change_calls = 0;
int record_change() {
  g_changed_on = event_date(g_event_record);
  ++g_change_calls;
  return 0;
}

TEST_F(FindScreenTest, AccessitFromTheMonthViewOpensTheChangeOnTheEventsDate) {
  EventText far;
  far.account = 1;
  far.month = 3;
  far.day = 17;
  far.year = 1995;
  far.lines = {"Pay club dues"};
  save(far);
  actions.find_in_events = kCalendarActions.find_in_events;
  actions.change_event = record_change;
  g_change_calls = 0;
  g_changed_on = 0;
  con.key(kKeyF4).type("pay").key(kKeyEnter);
  after_events(1).key(kKeyF2).key(kKeyEsc);
  (void)run([this] { month_view(actions); });
  EXPECT_EQ(g_change_calls, 1);
  EXPECT_EQ(g_changed_on, date_to_day_number(3, 17, 1995));
  EXPECT_EQ(g_month_view.control.month, 3);
  EXPECT_EQ(g_month_view.control.day, 17);
  EXPECT_EQ(g_month_view.control.year, 1995);
}

}  // namespace
}  // namespace kelmor
