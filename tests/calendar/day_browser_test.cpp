// The day browser on the headless screen, opened from the month view with F2 over small
// event files made with the engine: browsing a day's events with F7/F8 and the mouse,
// reschedule (move and clone, with the refusal when no account number is left), change,
// print, delete with its prompt, and the event display on its own, records from other
// tools included.
#include "calendar/day_browser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "calendar/event_entry.h"
#include "calendar/month_view.h"
#include "storage/archive_recovery.h"
#include "tests/calendar/calendar_screen_fixture.h"
#include "tests/ui/screen_fixture.h"

namespace kelmor::testing {
namespace {

constexpr KeyCode kKeyYes = 0x1579, kKeyNo = 0x316E;

class DayBrowserTest : public CalendarScreenTest {
 protected:
  void SetUp() override {
    CalendarScreenTest::SetUp();
    g_reschedule_saves = 0;
    actions.save_rescheduled_event = save_rescheduled_for_test;
  }

  // Three events on Wednesday 10 August 1994, with one on another day between them in
  // the file, so that the day's entries are not next to each other in the EventArray.
  void make_three_events() {
    make_event_file();
    save(4, kOnce, dn({8, 10, 1994}), dn({8, 10, 1994}), "First of the day");
    save(5, kOnce, dn({8, 12, 1994}), dn({8, 12, 1994}), "On the 12th");
    save(7, kSameDayEachWeek, dn({8, 3, 1994}), kDefaultEndDay, "Every Wednesday");
    save(9, kSameDateEachMonth, dn({7, 10, 1994}), kDefaultEndDay, "Every 10th");
  }

  // The month view on 10 August 1994 runs the script; the run ends where it waits.
  int browse() { return run_month_view({8, 10, 1994}); }

  // Runs the month view on a console that keeps the screen of every pause.
  std::vector<std::string> browse_recording(Date today) {
    RecordingConsole rec(con);
    con.set_clock(CalendarDate{dn(today) % 7, today.day, today.month, today.year}, TimeOfDay{});
    g_storage.relist_flag = 1;
    run_headless(con, [&] {
      set_console(&rec);
      mouse_init(false);
      month_view(actions);
    });
    return rec.sleep_snapshots;
  }

  static bool any_has(const std::vector<std::string>& shots, const std::string& text) {
    for (const std::string& s : shots)
      if (s.find(text) != std::string::npos) return true;
    return false;
  }

  std::string header() const { return trimmed(13); }
  // The first description line, as the list shows it on row 16.
  std::string first_line() const {
    std::string s = con.text(16, 2, 1, 77);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
};

// --- Browsing.

struct BrowseCase {
  int next_presses;
  const char* header;
  const char* line;
  const char* notice;  // row 23, columns 0-16
};

TEST_F(DayBrowserTest, F8StepsThroughTheDaysEventsAndPastTheLastShowsTheNotice) {
  const BrowseCase cases[] = {
      {0, "{   1 of  3 Scheduled Event on Wed 10 Aug 1994   }", "First of the day", ""},
      {1, "{   2 of  3 Scheduled Event on Wed 10 Aug 1994   }", "Every Wednesday", ""},
      {2, "{   3 of  3 Scheduled Event on Wed 10 Aug 1994   }", "Every 10th", ""},
      {3, "{   3 of  3 Scheduled Event on Wed 10 Aug 1994   }", "Every 10th", " * Last event * "},
      {5, "{   3 of  3 Scheduled Event on Wed 10 Aug 1994   }", "Every 10th", " * Last event * "},
  };
  for (const BrowseCase& c : cases) {
    SetUp();
    make_three_events();
    con.key(kKeyF2);
    for (int i = 0; i < c.next_presses; ++i) con.key(kKeyF8);
    EXPECT_EQ(browse(), kScriptEnded) << c.next_presses;
    EXPECT_EQ(header(), std::string(15, ' ') + c.header) << c.next_presses;
    EXPECT_EQ(first_line(), c.line) << c.next_presses;
    std::string notice = con.text(23, 0, 1, 17);
    notice.erase(notice.find_last_not_of(' ') + 1);
    EXPECT_EQ(notice, std::string(c.notice).erase(std::string(c.notice).find_last_not_of(' ') + 1))
        << c.next_presses;
    TearDown();
  }
}

TEST_F(DayBrowserTest, TheFirstEventsScreenShowsSummaryTitleLegendAndColours) {
  make_three_events();
  con.key(kKeyF2);
  EXPECT_EQ(browse(), kScriptEnded);
  EXPECT_EQ(con.text(14, 1, 1, 79),
            "╔════════════════════════  End date: Wed 10 Aug 1994 ═════════════════════════╗");
  EXPECT_EQ(con.text(15, 2, 1, 77),
            "EventTime 09:30 AM Wed 10 Aug 1994           Once                            ");
  EXPECT_EQ(row(24), " F1=Help F3=Return F4=Reschedule F6=Change F7=Prev F8=Next F9=Print F10=Delete  ");
  EXPECT_EQ(con.attrs(24, 0, 1, 80, kColourLetters), std::string(80, 'L'));
  EXPECT_EQ(con.attrs(13, 0, 1, 80, kColourLetters), std::string(80, 'N'));
  EXPECT_EQ(con.attrs(15, 2, 1, 77, kColourLetters), std::string(77, 'R'));  // the current line
  EXPECT_EQ(con.attrs(16, 2, 1, 77, kColourLetters), std::string(77, 'N'));
}

TEST_F(DayBrowserTest, F7FromTheSecondGoesBackAndFromTheFirstFlashesTheNotice) {
  make_three_events();
  con.key(kKeyF2).key(kKeyF8).key(kKeyF7);
  EXPECT_EQ(browse(), kScriptEnded);
  EXPECT_EQ(header(), std::string(15, ' ') + "{   1 of  3 Scheduled Event on Wed 10 Aug 1994   }");

  con.key(kKeyF2).key(kKeyF7);
  const std::vector<std::string> shots = browse_recording({8, 10, 1994});
  EXPECT_TRUE(any_has(shots, " * First event * "));
  EXPECT_EQ(con.text(23, 0, 1, 17), std::string(17, ' '));  // overwritten after the flash
  EXPECT_EQ(header(), std::string(15, ' ') + "{   1 of  3 Scheduled Event on Wed 10 Aug 1994   }");
}

TEST_F(DayBrowserTest, ADayWithOneEventStaysOnItForF7AndF8) {
  make_event_file();
  save(2, kOnce, dn({8, 10, 1994}), dn({8, 10, 1994}), "Alone");
  // Each notice flushes the keyboard: the next key comes after a pause.
  con.key(kKeyF2).key(kKeyF7).pause().key(kKeyF8).pause().key(kKeyF7);
  const std::vector<std::string> shots = browse_recording({8, 10, 1994});
  EXPECT_TRUE(any_has(shots, " * First event * "));
  EXPECT_TRUE(any_has(shots, " * Last event * "));
  EXPECT_EQ(header(), std::string(15, ' ') + "{   1 of  1 Scheduled Event on Wed 10 Aug 1994   }");
  EXPECT_EQ(first_line(), "Alone");
}

TEST_F(DayBrowserTest, EscapeReturnsToTheMonthViewWithItsLegends) {
  make_three_events();
  con.key(kKeyF2).key(kKeyEsc);
  EXPECT_EQ(browse(), kScriptEnded);
  // Rows 14-24 were blanked; the month view's next draw shows the day's count again.
  EXPECT_EQ(trimmed(13), "                         3 Scheduled events on this day");
  EXPECT_EQ(trimmed(15), "");
  EXPECT_EQ(trimmed(23), "                     Arrow Keys=DAY PgUp/PgDn=Month +-=YEAR");
  EXPECT_EQ(trimmed(24), "               F1=Help F2=Process F3=Quit F4=Find F6=Add F9=Print");
  // The month view runs on: a step moves the day.
  con.key(kKeyF2).key(kKeyEsc).key(kKeyRight);
  EXPECT_EQ(browse(), kScriptEnded);
  EXPECT_EQ(trimmed(13), "                         0 Scheduled events on this day");
}

TEST_F(DayBrowserTest, AShadowShowsTheViewedDayInTheHeaderAndTheStartInTheSummary) {
  make_event_file();
  save(7, kSameDayEachWeek, dn({8, 3, 1994}), kDefaultEndDay, "Every Wednesday");
  con.key(kKeyF2);
  EXPECT_EQ(run_month_view({8, 24, 1994}), kScriptEnded);
  EXPECT_EQ(header(), std::string(15, ' ') + "{   1 of  1 Scheduled Event on Wed 24 Aug 1994   }");
  EXPECT_EQ(con.text(15, 2, 1, 60), "EventTime 09:30 AM Wed 03 Aug 1994   Same Day each week     ");
}

TEST_F(DayBrowserTest, TheMouseOnF8StepsAndHoldingItKeepsStepping) {
  make_three_events();
  con.key(kKeyF2).click(54, 24);
  EXPECT_EQ(browse(), kScriptEnded);
  EXPECT_EQ(header(), std::string(15, ' ') + "{   2 of  3 Scheduled Event on Wed 10 Aug 1994   }");

  // Held over three more views: to the third, then past the last.
  con.key(kKeyF2).mouse(kMouseLeftPress, 54, 24).pause().pause().pause().mouse(kMouseLeftRelease, 54, 24);
  EXPECT_EQ(browse(), kScriptEnded);
  EXPECT_EQ(header(), std::string(15, ' ') + "{   3 of  3 Scheduled Event on Wed 10 Aug 1994   }");
  EXPECT_EQ(con.text(23, 0, 1, 16), " * Last event * ");

  // F7=Prev by the mouse, and F3=Return.
  con.key(kKeyF2).key(kKeyF8).key(kKeyF8).click(46, 24);
  EXPECT_EQ(browse(), kScriptEnded);
  EXPECT_EQ(header(), std::string(15, ' ') + "{   2 of  3 Scheduled Event on Wed 10 Aug 1994   }");
  con.key(kKeyF2).click(12, 24);
  EXPECT_EQ(browse(), kScriptEnded);
  EXPECT_EQ(trimmed(13), "                         3 Scheduled events on this day");
  EXPECT_EQ(trimmed(14), "");
}

TEST(DayBrowserLegend, EachLabelStandsForItsKeyWithBothBoundsExcluded) {
  struct Zone {
    int from, to;
    KeyCode key;
  };
  const Zone zones[] = {{0, 8, kKeyF1},   {8, 18, kKeyF3},  {18, 32, kKeyF4}, {32, 42, kKeyF6},
                        {42, 50, kKeyF7}, {50, 58, kKeyF8}, {58, 67, kKeyF9}, {67, 78, kKeyF10}};
  for (int col = 0; col < 80; ++col) {
    KeyCode expected = 0;
    for (const Zone& z : zones)
      if (z.from < col && col < z.to) expected = z.key;
    EXPECT_EQ(day_browser_legend_key(col), expected) << "column " << col;
  }
}

TEST_F(DayBrowserTest, F1ShowsTheBrowserHelpAndBrowsingGoesOn) {
  make_three_events();
  con.key(kKeyF2).key(kKeyF1);
  EXPECT_EQ(browse(), kScriptEnded);
  EXPECT_NE(row(14).find("  Key                Function"), std::string::npos);
  EXPECT_EQ(con.text(15, 2, 1, 23), " F3=Return            |");
  con.key(kKeyF2).key(kKeyF1).key(kKeyEsc).key(kKeyF8);
  EXPECT_EQ(browse(), kScriptEnded);
  EXPECT_EQ(header(), std::string(15, ' ') + "{   2 of  3 Scheduled Event on Wed 10 Aug 1994   }");

  const char* const* page = day_browser_help_page();
  int n = 0;
  std::string all;
  for (; page[n]; ++n) all += page[n];
  EXPECT_EQ(n, kDayBrowserHelpLines);
  for (const char* topic : {" F3=Return", " F4=Reschedule", " F6=Change", " F7=Previous", " F8=Next",
                            " F9=Print", " F10=Delete", " ** N O T E  **-->"})
    EXPECT_NE(all.find(topic), std::string::npos) << topic;
  EXPECT_NE(all.find("Select a Font that uses Fixed Pitch."), std::string::npos);
  EXPECT_NE(all.find("CFULLDAY.PRT"), std::string::npos);
  // The list shows 77 columns next to its scroll bar: every explanation ends with a
  // blank before the last one, so none is cut off mid-word.
  for (int i = 0; i < n; ++i) EXPECT_EQ(page[i][76], ' ') << page[i];
}

// --- Reschedule.

TEST_F(DayBrowserTest, RescheduleWithNoMovesTheEventToTheNewDate) {
  make_event_file();
  save(4, kOnce, dn({8, 10, 1994}), dn({8, 10, 1994}), "Dentist");
  save(6, kOnce, dn({8, 2, 1994}), dn({8, 2, 1994}), "Other");
  con.key(kKeyF2).key(kKeyF4).type("20081994").pause().key(kKeyNo);
  EXPECT_EQ(browse(), kScriptEnded);
  EXPECT_EQ(g_reschedule_saves, 1);
  const std::vector<LiveEvent> live = live_events();
  ASSERT_EQ(live.size(), 2u);
  EXPECT_EQ(live[0].account, 6u);
  EXPECT_EQ(live[1].account, 4u);  // replaced under its own name, so listed last
  EXPECT_EQ(live[1].start, dn({8, 20, 1994}));
  // Back in the month view: nothing left on the 10th, the 20th is highlighted.
  EXPECT_EQ(trimmed(13), "                         0 Scheduled events on this day");
  const auto [r, c] = cell_of(20);
  EXPECT_EQ(con.attrs(r, c, 1, 2, kColourLetters), "HH");
  EXPECT_EQ(trimmed(24), "               F1=Help F2=Process F3=Quit F4=Find F6=Add F9=Print");
}

TEST_F(DayBrowserTest, RescheduleWithNoToAnotherMonthTakesTheEventOutOfThisOne) {
  make_event_file();
  save(4, kOnce, dn({8, 10, 1994}), dn({8, 10, 1994}), "Dentist");
  con.key(kKeyF2).key(kKeyF4).type("05091994").pause().key(kKeyNo);
  EXPECT_EQ(browse(), kScriptEnded);
  EXPECT_EQ(g_expansion.events.count, 0);
  ASSERT_EQ(live_events().size(), 1u);
  EXPECT_EQ(live_events()[0].start, dn({9, 5, 1994}));
}

TEST_F(DayBrowserTest, RescheduleWithYesAddsACloneUnderTheNextAccountAndKeepsTheOriginal) {
  make_event_file();
  save(4, kOnce, dn({8, 10, 1994}), dn({8, 10, 1994}), "Dentist");
  save(6, kOnce, dn({8, 2, 1994}), dn({8, 2, 1994}), "Other");
  con.key(kKeyF2).key(kKeyF4).type("20081994").pause().key(kKeyYes);
  EXPECT_EQ(browse(), kScriptEnded);
  EXPECT_EQ(g_reschedule_saves, 1);
  const std::vector<LiveEvent> live = live_events();
  ASSERT_EQ(live.size(), 3u);
  EXPECT_EQ(live[0].account, 4u);
  EXPECT_EQ(live[0].start, dn({8, 10, 1994}));
  EXPECT_EQ(live[2].account, 7u);  // the highest account was 6
  EXPECT_EQ(live[2].start, dn({8, 20, 1994}));
  EXPECT_EQ(trimmed(13), "                         1 Scheduled events on this day");
  const auto [r, c] = cell_of(20);
  EXPECT_EQ(con.attrs(r, c, 1, 2, kColourLetters), "HH");

  // The clone has the original's text.
  con.key(kKeyRight);  // leave the 10th ...
  for (int i = 0; i < 9; ++i) con.key(kKeyRight);  // ... for the 20th
  con.key(kKeyF2);
  EXPECT_EQ(browse(), kScriptEnded);
  EXPECT_EQ(first_line(), "Dentist");
  EXPECT_EQ(header(), std::string(15, ' ') + "{   1 of  1 Scheduled Event on Sat 20 Aug 1994   }");
}

TEST_F(DayBrowserTest, ACloneIsRefusedWith1002And1001WhenNoAccountNumberIsLeft) {
  make_event_file();
  save(65535, kOnce, dn({8, 10, 1994}), dn({8, 10, 1994}), "Highest number");
  con.key(kKeyF2).key(kKeyF4).type("20081994").pause().key(kKeyYes);
  const std::vector<std::string> shots = browse_recording({8, 10, 1994});
  EXPECT_EQ(g_reschedule_saves, 0);
  EXPECT_TRUE(any_has(shots, "   1002 - Data base did not accept this EventAppt entry."));
  EXPECT_TRUE(any_has(shots, "   1001 - Client ID data base is full... Please Start a new data base."));
  const std::vector<LiveEvent> live = live_events();
  ASSERT_EQ(live.size(), 1u);
  EXPECT_EQ(live[0].start, dn({8, 10, 1994}));

  // Moving it needs no new number and still works.
  con.key(kKeyF2).key(kKeyF4).type("20081994").pause().key(kKeyNo);
  EXPECT_EQ(browse(), kScriptEnded);
  EXPECT_EQ(g_reschedule_saves, 1);
  ASSERT_EQ(live_events().size(), 1u);
  EXPECT_EQ(live_events()[0].start, dn({8, 20, 1994}));
}

TEST_F(DayBrowserTest, AnInvalidRescheduleDateIsRefusedAndTheFieldStartsAgain) {
  make_event_file();
  save(4, kOnce, dn({8, 10, 1994}), dn({8, 10, 1994}), "Dentist");
  con.key(kKeyF2).key(kKeyF4).type("31041995");
  EXPECT_EQ(browse(), kScriptEnded);
  EXPECT_EQ(con.text(23, 1, 1, 56), "Invalid date. re-enter date as dd/mm/yyyy touch a key.. ");

  // After the key the message is gone, the label and an empty date are back, and a
  // year outside 1980-2066 is refused the same way.
  con.key(kKeyF2).key(kKeyF4).type("31041995").key(kKeyEnter);
  EXPECT_EQ(browse(), kScriptEnded);
  EXPECT_EQ(con.text(23, 10, 1, 58), "F3/ESC=Cancel - Reschedule to Date dd/mm/yyyy:  " "  /  /    ");
  con.key(kKeyF2).key(kKeyF4).type("01012067");
  EXPECT_EQ(browse(), kScriptEnded);
  EXPECT_EQ(con.text(23, 1, 1, 14), "Invalid date. ");

  // Esc then leaves without a save.
  con.key(kKeyF2).key(kKeyF4).type("31041995").key(kKeyEnter).key(kKeyEsc);
  EXPECT_EQ(browse(), kScriptEnded);
  EXPECT_EQ(g_reschedule_saves, 0);
  ASSERT_EQ(live_events().size(), 1u);
  EXPECT_EQ(live_events()[0].start, dn({8, 10, 1994}));
}

TEST_F(DayBrowserTest, APressOnTheCancelLabelLeavesTheRescheduleWithoutASave) {
  make_event_file();
  save(4, kOnce, dn({8, 10, 1994}), dn({8, 10, 1994}), "Dentist");
  // Column 9 is outside the label and does nothing; column 15 is on "F3/ESC=Cancel".
  con.key(kKeyF2).key(kKeyF4).click(9, 23);
  EXPECT_EQ(browse(), kScriptEnded);
  EXPECT_EQ(con.text(23, 10, 1, 13), "F3/ESC=Cancel");
  con.key(kKeyF2).key(kKeyF4).click(15, 23);
  EXPECT_EQ(browse(), kScriptEnded);
  EXPECT_EQ(g_reschedule_saves, 0);
  EXPECT_EQ(trimmed(23), "                     Arrow Keys=DAY PgUp/PgDn=Month +-=YEAR");
}

// --- Change and print.

struct ChangeLog {
  int calls = 0;
  DayNumber date = 0;
  uint16_t weekday = 0;
  std::string member, change_line;
};
ChangeLog g_change_log;
int change_for_test() {
  ++g_change_log.calls;
  g_change_log.date = event_date(g_event_record);
  g_change_log.weekday = event_weekday(g_event_record);
  g_change_log.member = g_member_name;
  g_change_log.change_line = g_event_display.change_line;
  return 0;
}

TEST_F(DayBrowserTest, F6ChangesTheEventUnderItsOwnNameOnTheViewedDay) {
  make_event_file();
  save(3, kOnce, dn({8, 24, 1994}), dn({8, 24, 1994}), "Before");
  save(7, kSameDayEachWeek, dn({8, 3, 1994}), kDefaultEndDay, "Every Wednesday");
  g_change_log = ChangeLog{};
  actions.change_event = change_for_test;
  con.key(kKeyF2).key(kKeyF8).key(kKeyF6);
  EXPECT_EQ(run_month_view({8, 24, 1994}), kScriptEnded);
  EXPECT_EQ(g_change_log.calls, 1);
  EXPECT_EQ(g_change_log.member, "C00007KA.MNU");
  EXPECT_EQ(g_change_log.date, dn({8, 24, 1994}));
  EXPECT_EQ(g_change_log.weekday, 3);
  EXPECT_EQ(g_change_log.change_line.substr(0, 37), "Wed 03 Aug 1994   Same Day each week ");
  // The browser left and the calendar was drawn again with its frame.
  EXPECT_EQ(trimmed(13), "                         2 Scheduled events on this day");
  EXPECT_EQ(trimmed(15), "");
  EXPECT_EQ(con.text(1, 23, 1, 1), "╔");
  EXPECT_EQ(trimmed(24), "               F1=Help F2=Process F3=Quit F4=Find F6=Add F9=Print");
}

// The change form covers rows 0-18 and columns 0-78 only: what the browser drew
// around it (its box down to row 22, its right edge on column 79) must not show
// through while the form is open.
TEST_F(DayBrowserTest, TheChangeFormStartsOnAClearedScreen) {
  make_three_events();
  actions = kCalendarActions;
  con.key(kKeyF2).key(kKeyF6);
  EXPECT_EQ(browse(), kScriptEnded);  // the script ends inside the form
  EXPECT_NE(row(0).find("* Event on Wed 10 Aug 1994 *"), std::string::npos);
  for (int r = 0; r <= 18; ++r) EXPECT_EQ(con.text(r, 79, 1, 1), " ") << "row " << r;
  for (int r = 19; r <= 24; ++r) EXPECT_EQ(trimmed(r), "") << "row " << r;
}

std::vector<std::string> g_print_calls;
void print_for_test() {
  uint32_t account = 0;
  event_account(g_event_record, account);
  g_print_calls.push_back("print " + std::to_string(account));
}
void name_for_test(int offset, const char* text, int count) {
  g_print_calls.push_back("name " + std::to_string(offset) + " " + std::string(text, count));
}

TEST_F(DayBrowserTest, F9PrintsTheShownEventIntoItsOwnPrintFile) {
  make_three_events();
  g_print_calls.clear();
  actions.print_event = print_for_test;
  actions.set_print_file_name = name_for_test;
  con.key(kKeyF2).key(kKeyF8).key(kKeyF9).key(kKeyF8);
  EXPECT_EQ(browse(), kScriptEnded);
  EXPECT_EQ(g_print_calls, (std::vector<std::string>{"name 0 C00007", "name 6 EV", "print 7"}));
  // Browsing went on.
  EXPECT_EQ(header(), std::string(15, ' ') + "{   3 of  3 Scheduled Event on Wed 10 Aug 1994   }");
}

// --- Delete.

TEST_F(DayBrowserTest, DeleteKeepsTheEventOnTheDefaultNoAndRemovesItOnYes) {
  make_three_events();
  con.key(kKeyF2).key(kKeyF8).key(kKeyF10);
  EXPECT_EQ(browse(), kScriptEnded);
  EXPECT_TRUE(screen_has("OK? You are about to Delete the"));
  EXPECT_TRUE(screen_has("original record for this event."));

  con.key(kKeyF2).key(kKeyF8).key(kKeyF10).pause().key(kKeyEnter);
  EXPECT_EQ(browse(), kScriptEnded);
  EXPECT_EQ(header(), std::string(15, ' ') + "{   2 of  3 Scheduled Event on Wed 10 Aug 1994   }");
  EXPECT_EQ(live_events().size(), 4u);

  con.key(kKeyF2).key(kKeyF8).key(kKeyF10).pause().key(kKeyYes);
  const std::vector<std::string> shots = browse_recording({8, 10, 1994});
  EXPECT_TRUE(any_has(shots, "          * File deleted =C00007     "));
  const std::vector<LiveEvent> live = live_events();
  ASSERT_EQ(live.size(), 3u);
  for (const LiveEvent& e : live) EXPECT_NE(e.account, 7u);
  // Back in the month view with the month reloaded: the Wednesdays are plain again.
  EXPECT_EQ(trimmed(13), "                         2 Scheduled events on this day");
  EXPECT_EQ(trimmed(24), "               F1=Help F2=Process F3=Quit F4=Find F6=Add F9=Print");
  const auto [r, c] = cell_of(17);
  EXPECT_EQ(con.attrs(r, c, 1, 2, kColourLetters), "NN");
  con.key(kKeyF2);
  EXPECT_EQ(browse(), kScriptEnded);
  EXPECT_EQ(header(), std::string(15, ' ') + "{   1 of  2 Scheduled Event on Wed 10 Aug 1994   }");
}

// An event deleted in the browser is made live again by kelmor-arc's restore (here its
// call into the engine): the browser and the month view show it again, on all its days.
TEST_F(DayBrowserTest, AnEventDeletedHereAndRestoredIsShownAgainOnAllItsDays) {
  make_three_events();
  con.key(kKeyF2).key(kKeyF8).key(kKeyF10).pause().key(kKeyYes);
  browse_recording({8, 10, 1994});
  ASSERT_EQ(live_events().size(), 3u);
  RestoreRequest request;
  ASSERT_TRUE(parse_account_name("C00007", request.account));
  const ArchiveRestore r = archive_restore(g_storage.archive_name, request);
  ASSERT_EQ(r.status, kArchiveOk) << r.reason;
  ArchiveInspection in;
  EXPECT_EQ(archive_check(g_storage.archive_name, in), kArchiveOk);

  con.key(kKeyF2).key(kKeyF8).key(kKeyF8);
  EXPECT_EQ(browse(), kScriptEnded);
  EXPECT_EQ(header(), std::string(15, ' ') + "{   3 of  3 Scheduled Event on Wed 10 Aug 1994   }");
  EXPECT_TRUE(screen_has("Every Wednesday"));
  EXPECT_EQ(browse(), kScriptEnded);  // the month view alone
  for (int day : {3, 17, 24, 31}) {
    const auto [row, col] = cell_of(day);
    EXPECT_EQ(con.attrs(row, col, 1, 2, kColourLetters), "HH") << day;
  }
}

// --- A read failure.

TEST_F(DayBrowserTest, AnEventThatCannotBeReadEndsTheBrowserWith0901) {
  make_event_file();
  save(4, kOnce, dn({8, 10, 1994}), dn({8, 10, 1994}), "Real");
  RecordingConsole rec(con);
  run_headless(con, [&] {
    set_console(&rec);
    g_month_view.control.day = 10;
    g_month_view.control.month = 8;
    g_month_view.control.year = 1994;
    EventArray& a = g_expansion.events;
    a.count = 1;
    a.entries[0] = EventEntry{0, 99, dn({8, 10, 1994}), 10, 1};  // no member C00099
    day_browser(0);
  });
  ASSERT_FALSE(rec.sleep_snapshots.empty());
  const std::string& at_pause = rec.sleep_snapshots.back();
  const size_t row24 = at_pause.rfind('\n') + 1;
  EXPECT_EQ(at_pause.substr(row24, 48), "   0901 - Error reading/File not found C00099KA.");
  EXPECT_NE(at_pause.find("C00099KA.MNU verror=2"), std::string::npos);
}

// --- The event display.

class EventDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(g_event_record.bytes, ' ', sizeof g_event_record.bytes);
    g_schedule = Schedule{};
  }
  void event(uint8_t character, Date start, DayNumber end, Intervals in = {}) {
    EventRecord& r = g_event_record;
    set_event_frequency_char(r, character);
    set_event_date(r, dn(start));
    set_event_end(r, end);
    set_event_time(r, "12:30");
    set_event_clock(r, "PM");
    g_schedule.start_day = dn(start);
    g_schedule.start_weekday = static_cast<uint8_t>(dn(start) % 7);
    for (int i = 0; i < 4; ++i) g_schedule.intervals[i] = in.v[i];
  }
  static std::string line(int n) { return std::string(g_event_display.lines[n]); }
  static std::string summary() { return line(0).substr(0, kSummaryWidth); }
  static std::string title() { return g_event_display.title; }
};

struct SummaryCase {
  uint8_t character;
  Date start;
  DayNumber end;
  Intervals intervals;
  const char* from19;  // what the summary holds from column 19 on (a label from column 36)
  const char* label;
  const char* title;
};

TEST_F(EventDisplayTest, SummaryAndTitleFollowTheRuleOfTheFrequencyCharacter) {
  const DayNumber end66 = kDefaultEndDay;
  const SummaryCase cases[] = {
      {'6', {8, 3, 1994}, end66, {}, "Wed 03 Aug 1994 ", " Same Day each week    ",
       "  End date: Fri 31 Dec 2066 "},
      {'1', {8, 10, 1994}, dn({8, 10, 1994}), {}, "Wed 10 Aug 1994 ", "         Once          ",
       "  End date: Wed 10 Aug 1994 "},
      {'9', {1, 15, 1995}, dn({4, 15, 1995}), {{90, 0, 0, 0}}, "Sun 15 Jan 1995 ",
       " Fixed interval days  (90)", "  End date: Sat 15 Apr 1995 "},
      {'Y', {2, 29, 2000}, dn({3, 1, 2000}), {}, "Tue 29 Feb 2000 ", " Same Date each year   ",
       "  End date: Fri 31 Dec 2066 "},
      {'x', {5, 6, 2001}, end66, {}, "Sun 06 May 2001 ", "         Once          ",
       "  End date: Sun 06 May 2001 "},
      {'A', {8, 1, 1994}, end66, {{10, 20, 0, 0}}, "Mon 01 Aug 1994 Multi interval (10-20-0-0) days",
       nullptr, " (Thu 11 Aug 1994 - Sun 21 Aug 1994 -   0 00     0000 -   0 00     0000)"},
  };
  for (const SummaryCase& c : cases) {
    SetUp();
    event(c.character, c.start, c.end, c.intervals);
    format_event_display();
    const std::string s = summary();
    EXPECT_EQ(s.substr(0, 19), "EventTime 12:30 PM ") << c.character;
    EXPECT_EQ(s.substr(19, std::strlen(c.from19)), c.from19) << c.character;
    std::string written = std::string(c.from19);
    if (c.label) {
      EXPECT_EQ(s.substr(35, 1), " ") << c.character;
      EXPECT_EQ(s.substr(36, std::strlen(c.label)), c.label) << c.character;
      written = std::string(17, '.') + c.label;
    }
    // Everything after what was written is blank up to column 76.
    EXPECT_EQ(line(0).substr(19 + written.size()),
              std::string(kDisplayLineWidth - 19 - written.size(), ' ') + "\n")
        << c.character;
    EXPECT_EQ(title(), c.title) << c.character;
    EXPECT_EQ(std::string(g_event_display.change_line), line(0).substr(19, 56)) << c.character;
  }
}

TEST_F(EventDisplayTest, YAndUnknownCharactersSetTheRecordsEnd) {
  event('Y', {2, 29, 2000}, dn({3, 1, 2000}));
  format_event_display();
  EXPECT_EQ(event_end(g_event_record), kDefaultEndDay);
  event('Q', {5, 6, 2001}, kDefaultEndDay);
  format_event_display();
  EXPECT_EQ(event_end(g_event_record), dn({5, 6, 2001}));
  event('4', {5, 6, 2001}, dn({9, 9, 2009}));
  format_event_display();
  EXPECT_EQ(event_end(g_event_record), dn({9, 9, 2009}));
}

TEST_F(EventDisplayTest, DescriptionLinesAndNoteFillTheirDisplayLines) {
  event('1', {8, 10, 1994}, dn({8, 10, 1994}));
  set_event_line(g_event_record, 0, "Line one");
  set_event_line(g_event_record, 13, std::string(77, 'z'));
  set_event_note(g_event_record, "A note");
  format_event_display();
  EXPECT_EQ(line(1), "Line one" + std::string(69, ' ') + "\n");
  EXPECT_EQ(line(14), std::string(77, 'z') + "\n");
  EXPECT_EQ(line(15), std::string(77, ' ') + "\n");
  EXPECT_EQ(line(16), "Note:A note" + std::string(66, ' ') + "\n");
  EXPECT_EQ(line(17), std::string(77, ' ') + "\n");
  EXPECT_EQ(g_event_display.line_refs[18], nullptr);
  for (int i = 0; i < 18; ++i) EXPECT_EQ(g_event_display.line_refs[i], g_event_display.lines[i]);
}

TEST_F(EventDisplayTest, ARecordFromAnotherToolStaysWithinEveryLine) {
  // Four intervals of 65535 and a start late in the range: the summary would run past
  // its 74 columns and the interval days past 2077.
  event('A', {12, 1, 2077}, kDefaultEndDay, {{65535, 65535, 65535, 65535}});
  std::memset(g_event_record.bytes + kTimeOffset, 0, 8);  // time and clock of zero bytes
  // A description slot without its terminator, and a note without a zero byte.
  std::memset(g_event_record.bytes + kLinesOffset, 'q', kLineSlot * 2);
  std::memset(g_event_record.bytes + kNoteOffset, 'n', kNoteSlot);
  format_event_display();
  // Cut at column 74: the closing ") days" does not fit.
  EXPECT_EQ(summary(), "EventTime          Wed 01 Dec 2077 Multi interval (65535-65535-65535-65535");
  EXPECT_EQ(line(0).size(), 78u);
  EXPECT_EQ(title(),
            " (  0 00     0000 -   0 00     0000 -   0 00     0000 -   0 00     0000)");
  EXPECT_EQ(line(1), std::string(77, 'q') + "\n");
  EXPECT_EQ(line(2), std::string(77, 'q') + "\n");
  EXPECT_EQ(line(16), "Note:" + std::string(72, 'n') + "\n");

  // No date at all in the schedule shows the placeholder rather than a weekday.
  event('1', {8, 10, 1994}, 0);
  g_schedule.start_day = 0;
  format_event_display();
  EXPECT_EQ(summary().substr(19, 16), "  0 00     0000 ");
}

TEST_F(DayBrowserTest, AHeaderOfAOnceRecordWithBadWeekdayAndMonthShowsBlanksForTheNames) {
  make_event_file();
  save(4, kOnce, dn({8, 10, 1994}), dn({8, 10, 1994}), "Odd fields", {}, [](EventRecord& r) {
    r.bytes[kWeekdayOffset] = 9;
    r.bytes[kMonthOffset] = 13;
  });
  con.key(kKeyF2);
  EXPECT_EQ(browse(), kScriptEnded);
  EXPECT_EQ(header(), std::string(15, ' ') + "{   1 of  1 Scheduled Event on     10     1994   }");
}

}  // namespace
}  // namespace kelmor::testing
