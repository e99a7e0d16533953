// The month view on the headless screen: the grid of a six-row and a four-row month with
// its highlighted and blinking days, navigation and its normalisation, the mouse on the
// days, the arrows and the key legend, the function keys with their failure paths, the
// help page, and the date rules on their own.
#include "calendar/month_view.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "calendar/day_browser.h"
#include "calendar/event_store.h"
#include "tests/calendar/calendar_screen_fixture.h"
#include "tests/storage/archive_fixture.h"
#include "tests/platform/unprivileged_child.h"
#include "tests/ui/screen_fixture.h"

namespace kelmor::testing {
namespace {

// Drives the month view with scripted keys and mouse events on a headless console and compares the
// text, colours and global state it leaves. Tests that need events first make an event file and
// save events into it, then queue input on con and call run_month_view with a start date. A result
// of kScriptEnded means the queued input ran out while something still waited for more; 0 means
// the view itself returned. Results are then read from the screen and from globals such as
// g_month_view, g_storage and g_event_record, which outlive a run, so a test resets any log or
// flag it relies on.
class MonthViewTest : public CalendarScreenTest {
 protected:
  // Reads the control block the view leaves behind, so it is meaningful after a run has ended. The
  // values are ordered month, day, year, like the Date literals in the tests.
  Date shown() const {
    const CalendarControl& c = g_month_view.control;
    return {c.month, c.day, c.year};
  }
  // The calendar box of the month view: rows 1-12, columns 23-54.
  std::string box() const { return con.text(1, 23, 12, 32); }
  // Gives one letter per cell for the same rectangle as box(), so a position in one string matches
  // the other. N is the normal colour, H a day with events, C the blinking current day. The 15th
  // at offset 27 of its row is therefore screen column 23 + 27 = 50.
  std::string box_attrs() const { return con.attrs(1, 23, 12, 32, kColourLetters); }
};

// --- The grid.

// The third header's compressed size set to FFFFFFFFh once hid every later event: now
// every day keeps its highlight, the damaged event's too (its header still names it and
// its days), and reading that one takes the read-failure path.
TEST_F(MonthViewTest, EveryEventAroundADamagedHeaderKeepsItsDay) {
  make_event_file();
  // The account number equals the day, so a lost highlight points straight at the event that was
  // dropped. Each event starts and ends on its own day and cannot light up a neighbour.
  for (uint32_t k = 1; k <= 23; ++k) save(k, kOnce, dn({1, int(k), 2022}), dn({1, int(k), 2022}), "day");
  const std::string archive = std::string(g_storage.archive_name);
  test::Bytes file = test::read_file(archive);
  const std::vector<uint64_t> at = test::member_offsets(file);
  // The template member comes first, so 23 events make 24 members, and index k in the offsets is
  // the event with account k. The assertion stops the test before at[2] is used on a file of
  // another shape.
  ASSERT_EQ(at.size(), 24u);
  test::damage_size(file, at[2]);  // C00002
  test::write_file(archive, file);

  // The 31st is chosen as the current day because a blinking day shows C instead of H; on a day
  // from 1 to 23 it would hide one of the highlights under test.
  EXPECT_EQ(run_month_view({1, 31, 2022}), kScriptEnded);
  // The template is not counted, and the damaged event still is.
  EXPECT_EQ(g_client_array.count, 23u);
  for (int day = 1; day <= 23; ++day) {
    const auto [r, c] = cell_of(day);
    EXPECT_EQ(con.attrs(r, c, 1, 2, kColourLetters), "HH") << day;
  }
  // The first day without an event serves as the control: it shows that the highlights above come
  // from events and not from a grid that is lit throughout.
  EXPECT_EQ(con.attrs(cell_of(24).first, cell_of(24).second, 1, 2, kColourLetters), "NN");
  int status = -1;
  // Entries of this array are used from index 1 up to count, so entries[2] is account 2 and
  // entries[23] the last one. The expansion array read in a later test is walked from 0 instead.
  run([&] { status = extract_event(2, g_client_array.entries[2].offset); });
  EXPECT_EQ(status, kArchiveHeaderDamaged);
  // An event far behind the damaged header must still be readable through its stored offset, and
  // its date proves that the right member was extracted.
  run([&] { status = extract_event(23, g_client_array.entries[23].offset); });
  EXPECT_EQ(status, kArchiveOk);
  EXPECT_EQ(event_date(g_event_record), dn({1, 23, 2022}));
}

// The 1st falls in the seventh column, so six empty cells and 31 days need 37 cells, more than the
// 35 of five rows. This is the layout that fills the last grid row, screen row 11.
TEST_F(MonthViewTest, AMonthStartingOnSaturdayWithThirtyOneDaysUsesAllSixRows) {
  make_event_file();
  // Starting on Monday the 3rd with an open end, the weekly event falls on the 3rd, 10th, 17th,
  // 24th and 31st, which gives one highlighted cell in each of the five lower rows.
  save(1, kSameDayEachWeek, dn({1, 3, 2022}), kDefaultEndDay, "Mondays");
  save(2, kOnce, dn({1, 15, 2022}), dn({1, 15, 2022}), "On the 15th");
  save(3, kOnce, dn({1, 15, 2022}), dn({1, 15, 2022}), "Also on the 15th");
  EXPECT_EQ(run_month_view({1, 15, 2022}), kScriptEnded);

  EXPECT_EQ(box(),
            "╔═══▲═══════════════════▲══════╗\n"
            "║   JANUARY             2022   ║\n"
            "╠═══▼═══════════════════▼══════╣\n"
            "║  Sun Mon Tue Wed Thu Fri Sat ║\n"
            "║                              ║\n"
            "║                           1  ║\n"
            "║   2   3   4   5   6   7   8  ║\n"
            "║   9  10  11  12  13  14  15  ║\n"
            "║  16  17  18  19  20  21  22  ║\n"
            "║  23  24  25  26  27  28  29  ║\n"
            "║  30  31                      ║\n"
            "╚══════════════════════════════╝");
  // The Mondays carry 70h; the 15th has events too but blinks as the current day.
  EXPECT_EQ(box_attrs(),
            "NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN\n"
            "NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN\n"
            "NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN\n"
            "NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN\n"
            "NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN\n"
            "NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN\n"
            "NNNNNNNHHNNNNNNNNNNNNNNNNNNNNNNN\n"
            "NNNNNNNHHNNNNNNNNNNNNNNNNNNCCNNN\n"
            "NNNNNNNHHNNNNNNNNNNNNNNNNNNNNNNN\n"
            "NNNNNNNHHNNNNNNNNNNNNNNNNNNNNNNN\n"
            "NNNNNNNHHNNNNNNNNNNNNNNNNNNNNNNN\n"
            "NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN");
  // 33 characters centred on column 39: from column 23.
  EXPECT_EQ(row(13), std::string(23, ' ') + "  2 Scheduled events on this day " + std::string(24, ' '));
  EXPECT_EQ(con.attrs(13, 0, 1, 80, kColourLetters), std::string(80, 'N'));
  EXPECT_EQ(g_month_view.day_count, 2);
  // The leading blanks are part of the expected text, so this checks the column of the legend as
  // well as its wording; trailing blanks are dropped.
  EXPECT_EQ(trimmed(23), "                     Arrow Keys=DAY PgUp/PgDn=Month +-=YEAR");
  EXPECT_EQ(trimmed(24), "               F1=Help F2=Process F3=Quit F4=Find F6=Add F9=Print");
  // The legend text takes columns 15 to 64. The 52 coloured cells from column 14 take in one blank
  // on either side of it.
  EXPECT_EQ(con.attrs(24, 14, 1, 52, kColourLetters), std::string(52, 'L'));
  // Row 22 carried the busy text during the load and is blank again.
  EXPECT_EQ(trimmed(22), "");
}

// Starting on a Sunday with 28 days, the month fills exactly four rows. The two lower rows must
// come out blank, which also checks that the drawing does not run past the last day.
TEST_F(MonthViewTest, ACommonYearFebruaryStartingOnSundayUsesFourRows) {
  make_event_file();
  // The start date supplies the weekday to repeat: 27 January 2026 is the last Tuesday of its
  // month, so the event falls on 24 February, although it began before the month on show.
  save(1, kLastDayOfMonth, dn({1, 27, 2026}), kDefaultEndDay, "Last Tuesday");
  EXPECT_EQ(run_month_view({2, 1, 2026}), kScriptEnded);
  EXPECT_EQ(box(),
            "╔═══▲═══════════════════▲══════╗\n"
            "║   FEBRUARY            2026   ║\n"
            "╠═══▼═══════════════════▼══════╣\n"
            "║  Sun Mon Tue Wed Thu Fri Sat ║\n"
            "║                              ║\n"
            "║   1   2   3   4   5   6   7  ║\n"
            "║   8   9  10  11  12  13  14  ║\n"
            "║  15  16  17  18  19  20  21  ║\n"
            "║  22  23  24  25  26  27  28  ║\n"
            "║                              ║\n"
            "║                              ║\n"
            "╚══════════════════════════════╝");
  // The 1st blinks; the last Tuesday, the 24th, is highlighted.
  EXPECT_EQ(con.attrs(6, 23, 4, 32, kColourLetters),
            "NNNCCNNNNNNNNNNNNNNNNNNNNNNNNNNN\n"
            "NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN\n"
            "NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN\n"
            "NNNNNNNNNNNHHNNNNNNNNNNNNNNNNNNN");
  // The count belongs to the current day, the 1st, and not to the month, so the event on the 24th
  // does not enter it.
  EXPECT_EQ(trimmed(13), "                         0 Scheduled events on this day");
}

TEST_F(MonthViewTest, ADayWithThreeEventsCountsThreeAndNumbersThemInArrayOrder) {
  make_event_file();
  save(4, kOnce, dn({8, 10, 1994}), dn({8, 10, 1994}), "A");
  // Accounts 4, 7 and 9 reach the 10th by different rules: a single date, a weekly repeat from
  // Wednesday the 3rd, and a monthly repeat that started in July.
  save(7, kSameDayEachWeek, dn({8, 3, 1994}), kDefaultEndDay, "B");
  save(9, kSameDateEachMonth, dn({7, 10, 1994}), kDefaultEndDay, "C");
  EXPECT_EQ(run_month_view({8, 10, 1994}), kScriptEnded);
  EXPECT_EQ(trimmed(13), "                         3 Scheduled events on this day");
  std::vector<std::pair<uint32_t, int>> of_the_tenth;
  const EventArray& events = g_expansion.events;
  for (int i = 0; i < events.count; ++i)
    if (events.entries[i].day_of_month == 10)
      of_the_tenth.push_back({events.entries[i].account, events.entries[i].ordinal});
  // The ordinal counts the events within one day. Account 7 also falls on the 3rd, and that entry
  // must not push its number on the 10th above 2.
  EXPECT_EQ(of_the_tenth, (std::vector<std::pair<uint32_t, int>>{{4, 1}, {7, 2}, {9, 3}}));
}

TEST_F(MonthViewTest, TheBusyTextShowsWhileTheMonthLoadsAndTheOverflowWarningAfter) {
  make_event_file();
  // 101 weekly events on the five Wednesdays of August 1994: 505 shadows.
  for (uint32_t account = 1; account <= 101; ++account)
    save(account, kSameDayEachWeek, dn({8, 3, 1994}), kDefaultEndDay, "W");
  EXPECT_EQ(run_month_view({8, 3, 1994}), kScriptEnded);
  // The run ended while the overflow box waited for its key, in the middle of the load.
  EXPECT_EQ(trimmed(22), std::string(16, ' ') + "Busy creating the calendar setup.  please wait....");
  EXPECT_TRUE(screen_has("Event array is full. All events for"));

  // The Enter is queued before the second run, so the warning box finds its key at once and the
  // load can finish. Only then is row 22 cleared and the lasting warning put on row 0.
  con.key(kKeyEnter);
  EXPECT_EQ(run_month_view({8, 3, 1994}), kScriptEnded);
  EXPECT_EQ(trimmed(22), "");
  EXPECT_EQ(trimmed(0), std::string(18, ' ') + "* WARNING: Incomplete EventAppt Display *");
}

// --- Navigation.

struct StepCase {
  Date start;
  std::vector<KeyCode> keys;
  Date expected;
  const char* what;
};

// Each key changes one part of the date by a fixed step, and the result is then normalised. Down
// adds 7, so 28 February becomes 35, which is beyond the month and goes to the 1st. Up takes 7
// away, so 3 May becomes -4, which is below 1 and goes to the 31st. A month step leaves the year
// alone, even across December and January.
TEST_F(MonthViewTest, NavigationKeysStepAndNormaliseInTheStatedOrder) {
  const StepCase cases[] = {
      {{12, 15, 2000}, {kKeyPgDn}, {1, 15, 2000}, "PgDn from December keeps the year"},
      {{1, 15, 2000}, {kKeyPgUp}, {12, 15, 2000}, "PgUp from January keeps the year"},
      {{1, 31, 2001}, {kKeyRight}, {1, 1, 2001}, "Right from the last day wraps to the 1st"},
      {{3, 1, 2000}, {kKeyLeft}, {3, 31, 2000}, "Left from the 1st wraps to the last day"},
      {{2, 28, 2001}, {kKeyDown}, {2, 1, 2001}, "Down on 28 February 2001 (day 35)"},
      {{5, 3, 2001}, {kKeyUp}, {5, 31, 2001}, "Up on 3 May (day -4)"},
      {{5, 3, 2001}, {grey(kKeyUp)}, {5, 31, 2001}, "the grey Up key"},
      {{5, 10, 2001}, {grey(kKeyDown), grey(kKeyLeft), grey(kKeyRight)}, {5, 17, 2001}, "grey keys"},
      {{5, 10, 2001}, {grey(kKeyPgDn), grey(kKeyPgUp), grey(kKeyPgUp)}, {4, 10, 2001}, "grey pages"},
      {{6, 1, 1980}, {0x0C2D}, {6, 1, 1980}, "- in 1980 keeps 1980"},
      {{6, 1, 1980}, {kKeyPadMinus}, {6, 1, 1980}, "keypad - in 1980 keeps 1980"},
      {{6, 1, 2066}, {0x0D2B}, {6, 1, 2066}, "+ in 2066 keeps 2066"},
      {{6, 1, 2066}, {kKeyPadPlus}, {6, 1, 2066}, "keypad + in 2066 keeps 2066"},
      {{6, 1, 2000}, {0x0D2B, kKeyPadPlus, 0x0C2D}, {6, 1, 2001}, "+ + - from 2000"},
      {{2, 29, 1980}, {0x0C2D}, {2, 1, 1980}, "29 February checked against February 1979"},
      {{2, 29, 2000}, {kKeyPadPlus}, {2, 1, 2001}, "29 February to a common year wraps"},
      {{7, 4, 2070}, {kKeyRight}, {7, 5, 2066}, "a 2070 system date: the first step clamps"},
  };
  for (const StepCase& c : cases) {
    // The fixture is set up and torn down by hand for each case so that no file, queued key or
    // date carries over. The framework's own pair still runs around the whole test, so both
    // methods have to stand being called repeatedly.
    SetUp();
    make_event_file();
    for (KeyCode k : c.keys) con.key(k);
    EXPECT_EQ(run_month_view(c.start), kScriptEnded) << c.what;
    EXPECT_EQ(shown(), c.expected) << c.what;
    char year[8];
    std::snprintf(year, sizeof year, "%d", c.expected.year);
    // The month title is padded to ten columns. Checking ten more blanks behind it shows that
    // nothing from another title is left between the month and the year.
    EXPECT_EQ(con.text(2, 27, 1, 20), std::string(month_title(c.expected.month)) + "          ")
        << c.what;
    EXPECT_EQ(con.text(2, 47, 1, 4), year) << c.what;
    TearDown();
  }
}

// The starting date comes from the system clock and is not held to the range that navigation uses.
// The year 2070 is therefore shown as it is, and comes down to 2066 once a key normalises the
// date.
TEST_F(MonthViewTest, ASystemDateIn2070ShowsThatMonth) {
  make_event_file();
  EXPECT_EQ(run_month_view({7, 4, 2070}), kScriptEnded);
  EXPECT_EQ(shown(), (Date{7, 4, 2070}));
  EXPECT_EQ(con.text(2, 27, 1, 25), "JULY                2070 ");
}

TEST_F(MonthViewTest, ASystemDateOutsideTheDayNumbersIsClampedInsteadOfLooping) {
  make_event_file();
  con.set_clock(CalendarDate{0, 29, 2, 2090}, TimeOfDay{});
  // Tests that call month_view directly, without run_month_view, set both the clock and this flag
  // themselves before the run.
  g_storage.relist_flag = 1;
  EXPECT_EQ(run([this] { month_view(actions); }), kScriptEnded);
  // The year is brought down to 2066 first and the day is then fitted to that February, so the
  // 29th becomes the 28th instead of wrapping to the 1st as it would after a navigation key.
  EXPECT_EQ(shown(), (Date{2, 28, 2066}));  // 2066 is a common year
  EXPECT_EQ(con.text(2, 27, 1, 25), "FEBRUARY            2066 ");
}

TEST_F(MonthViewTest, EscapeAndF3LeaveWithTheScreenCleared) {
  for (KeyCode k : {kKeyEsc, kKeyF3}) {
    SetUp();
    make_event_file();
    con.key(k);
    EXPECT_EQ(run_month_view({1, 15, 2022}), 0);
    // Attribute 07h maps to a dot, so any other character found here is a cell still in one of the
    // view's colours. The text check below would miss that, since a coloured blank is still a
    // blank.
    EXPECT_EQ(con.attrs(0, 0, 25, 80, {{0x07, '.'}}).find_first_not_of(".\n"), std::string::npos);
    EXPECT_EQ(con.screen_text().find_first_not_of(" \n"), std::string::npos);
    TearDown();
  }
}

// --- The mouse.

TEST_F(MonthViewTest, APressOnADayMakesItCurrentAndASecondPressAtTheSameColumnProcessesIt) {
  make_event_file();
  save(1, kOnce, dn({1, 20, 2022}), dn({1, 20, 2022}), "On the 20th");
  // Learn where the 20th lies: row 9, cells four columns wide from column 42.
  EXPECT_EQ(run_month_view({1, 15, 2022}), kScriptEnded);
  // cell_of gives the row first, while click takes the column first. The pair has to be swapped
  // when it is passed on.
  const auto [r, c] = cell_of(20);
  ASSERT_EQ(r, 9);
  ASSERT_EQ(c, 42);

  // The digits of the 20th are in columns 42 and 43 and its cell reaches to column 45, so this
  // press lands on a blank that still belongs to the day.
  con.click(c + 3, r);  // the last column of the cell still hits it
  EXPECT_EQ(run_month_view({1, 15, 2022}), kScriptEnded);
  EXPECT_EQ(shown(), (Date{1, 20, 2022}));
  EXPECT_EQ(con.attrs(9, 42, 1, 2, kColourLetters), "CC");
  EXPECT_EQ(con.attrs(8, 50, 1, 2, kColourLetters), "NN");  // the 15th no longer blinks
  EXPECT_EQ(trimmed(13), "                         1 Scheduled events on this day");

  // The second press at the column of the first release opens the day browser.
  con.click(c + 3, r).click(c + 3, r);
  EXPECT_EQ(run_month_view({1, 15, 2022}), kScriptEnded);
  EXPECT_TRUE(screen_has("{   1 of  1 Scheduled Event on Thu 20 Jan 2022   }"));
  EXPECT_TRUE(screen_has("On the 20th"));
}

TEST_F(MonthViewTest, ASecondPressOnADayWithoutEventsShowsTheProcessBox) {
  make_event_file();
  // Column 43 is the second digit of the 20th. The first press moves there and the second asks to
  // process the day, which has no events, so a box appears and waits for a key.
  con.click(43, 9).click(43, 9);
  EXPECT_EQ(run_month_view({1, 15, 2022}), kScriptEnded);
  EXPECT_EQ(shown(), (Date{1, 20, 2022}));
  EXPECT_TRUE(screen_has("F2=Process - No event previously added"));
  EXPECT_TRUE(screen_has("the F2=Process function. Touch a Key.."));
}

TEST_F(MonthViewTest, PressesOnEmptyCellsAndTheFrameChangeNothing) {
  make_event_file();
  // Before the 1st of January 2022 (a Saturday) the first row is empty; then the frame,
  // the title and the weekday header.
  con.click(27, 6).click(23, 7).click(30, 2).click(30, 4);
  EXPECT_EQ(run_month_view({1, 15, 2022}), kScriptEnded);
  EXPECT_EQ(shown(), (Date{1, 15, 2022}));
  EXPECT_FALSE(screen_has("F2=Process - No event"));
}

// The position is given as column then row, in the order click expects.
struct ArrowCase {
  int col, row;
  Date expected;
};

// The arrows lie at offsets 4 and 24 of the box, so at screen columns 27 and 47, on the top border
// and on the divider. A hit needs the exact cell: one column to the side already counts as frame.
TEST_F(MonthViewTest, TheFourArrowsStepTheMonthAndTheYear) {
  const ArrowCase cases[] = {
      {27, 1, {12, 15, 2022}},  // up arrow over the month name: previous month, same year
      {47, 1, {1, 15, 2021}},   // up arrow over the year: previous year
      {27, 3, {2, 15, 2022}},   // down arrow on the divider: next month
      {47, 3, {1, 15, 2023}},   // down arrow under the year: next year
      {28, 1, {1, 15, 2022}},   // beside an arrow: the frame, nothing
      {46, 3, {1, 15, 2022}},
  };
  for (const ArrowCase& a : cases) {
    SetUp();
    make_event_file();
    con.click(a.col, a.row);
    EXPECT_EQ(run_month_view({1, 15, 2022}), kScriptEnded) << a.col << "," << a.row;
    EXPECT_EQ(shown(), a.expected) << a.col << "," << a.row;
    TearDown();
  }
}

TEST_F(MonthViewTest, HoldingTheButtonOnAnArrowKeepsSteppingUntilItIsReleased) {
  make_event_file();
  RecordingConsole rec(con);
  // Pressed, then three polls with nothing new, then released: one step per poll while held.
  con.mouse(kMouseLeftPress, 27, 3).pause().pause().pause().mouse(kMouseLeftRelease, 27, 3);
  con.set_clock(CalendarDate{6, 15, 1, 2022}, TimeOfDay{});
  g_storage.relist_flag = 1;
  const uint64_t before = con.now();
  EXPECT_EQ(run_headless(con, [&] {
              // The recording console is put in place inside the run, so the view's calls go
              // through it while the script and the clock stay with con.
              set_console(&rec);
              mouse_init(false);
              month_view(actions);
            }),
            kScriptEnded);
  EXPECT_EQ(shown(), (Date{5, 15, 2022}));
  // Each step paused 25 hundredths: about four steps a second.
  EXPECT_GE(con.now() - before, 4u * 25u);
  // Four pauses of 25 make 100 hundredths. The upper bound of 125 fails as soon as a fifth pause,
  // and with it an extra step, slips in.
  EXPECT_LT(con.now() - before, 5u * 25u);
}

// With both bounds excluded, neighbouring zones can share the blank between two labels without
// either owning it. F1 covers columns 15 to 21 and F2 columns 23 to 32, so column 22 gives 0.
// Moving a label in the legend text means moving its bounds too.
TEST(MonthViewLegend, EachLabelOfRowTwentyFourStandsForItsKeyWithBothBoundsExcluded) {
  struct Zone {
    int from, to;
    KeyCode key;
  };
  const Zone zones[] = {{14, 22, kKeyF1}, {22, 33, kKeyF2}, {33, 41, kKeyF3},
                        {41, 49, kKeyF4}, {49, 56, kKeyF6}, {56, 65, kKeyF9}};
  // Every column of the row is tried, so gaps, both margins and all the boundaries are covered,
  // not just one hit per label.
  for (int col = 0; col < 80; ++col) {
    KeyCode expected = 0;
    for (const Zone& z : zones)
      if (z.from < col && col < z.to) expected = z.key;
    EXPECT_EQ(month_view_legend_key(col), expected) << "column " << col;
  }
  EXPECT_EQ(month_view_legend_key(56), 0);
  EXPECT_EQ(month_view_legend_key(57), kKeyF9);
  EXPECT_EQ(month_view_legend_key(64), kKeyF9);
  EXPECT_EQ(month_view_legend_key(65), 0);
}

// Print actions that record what the day print asked for.
struct PrintLog {
  std::vector<std::string> calls;
};
// The log is global because the print actions are plain functions with no object to write to. The
// fixture empties it before each test.
PrintLog g_print_log;

// Takes the account from the shared event record, so the log shows which event was loaded at the
// moment of printing.
void log_print_event() {
  uint32_t account = 0;
  event_account(g_event_record, account);
  g_print_log.calls.push_back("print " + std::to_string(account));
}
// The text is taken by its length, so it need not end in a null character.
void log_file_name(int offset, const char* text, int count) {
  g_print_log.calls.push_back("name " + std::to_string(offset) + " " + std::string(text, count));
}
// Writes the two flags as adjacent digits: "batch 10" means fixed_name 1 and reuse 0.
void log_batch(uint16_t fixed_name, uint16_t reuse) {
  g_print_log.calls.push_back("batch " + std::to_string(fixed_name) + std::to_string(reuse));
}

class MonthViewPrintTest : public MonthViewTest {
 protected:
  // The base set-up runs first, so that it cannot replace the logging actions put in afterwards.
  void SetUp() override {
    MonthViewTest::SetUp();
    g_print_log = PrintLog{};
    actions.print_event = log_print_event;
    actions.set_print_file_name = log_file_name;
    actions.set_print_batch = log_batch;
  }
};

TEST_F(MonthViewPrintTest, AClickOnF9PrintsTheDayAndTheColumnsBesideItDoNothing) {
  make_event_file();
  save(3, kOnce, dn({1, 15, 2022}), dn({1, 15, 2022}), "First");
  save(5, kOnce, dn({1, 16, 2022}), dn({1, 16, 2022}), "Another day");
  save(8, kSameDayEachWeek, dn({1, 1, 2022}), kDefaultEndDay, "Saturdays");

  // Columns 56 and 65 are the excluded bounds of the F9 zone, one on each side of the label.
  con.click(56, 24).click(65, 24);
  EXPECT_EQ(run_month_view({1, 15, 2022}), kScriptEnded);
  EXPECT_TRUE(g_print_log.calls.empty());
  EXPECT_EQ(shown(), (Date{1, 15, 2022}));

  con.click(57, 24);
  EXPECT_EQ(run_month_view({1, 15, 2022}), kScriptEnded);
  // The sequence shows the protocol: the name is set, the batch opens without reuse, reuse is
  // switched on after each printed event, and both flags are cleared at the end. The 15th is a
  // Saturday, so the weekly event 8 prints too, while event 5 on the 16th stays out.
  EXPECT_EQ(g_print_log.calls,
            (std::vector<std::string>{"name 0 CFULLDAY", "batch 10", "print 3", "batch 11",
                                      "print 8", "batch 11", "batch 00"}));
  EXPECT_EQ(trimmed(24), "               F1=Help F2=Process F3=Quit F4=Find F6=Add F9=Print");
}

TEST_F(MonthViewPrintTest, F9OnADayWithoutEventsShowsThePrintBoxAndPrintsNothing) {
  make_event_file();
  con.key(kKeyF9);
  EXPECT_EQ(run_month_view({1, 15, 2022}), kScriptEnded);
  EXPECT_TRUE(screen_has("F9=Print - No event previously added"));
  EXPECT_TRUE(screen_has("the F9=Print function.   Touch a Key.."));
  // Naming the file or setting the batch flags is allowed here; only a call that begins with
  // "print" would mean an event was printed.
  for (const std::string& call : g_print_log.calls) EXPECT_EQ(call.rfind("print", 0), std::string::npos);
}

// Prints like log_print_event, and while printing event 3 deletes event 8 behind the
// month view's back, so that reading 8 fails.
void print_and_delete_eight() {
  log_print_event();
  uint32_t account = 0;
  event_account(g_event_record, account);
  if (account != 3) return;
  archive_delete(g_storage.archive_name, "C00008KA.MNU", g_schedule);
}

TEST_F(MonthViewPrintTest, AnEventThatCannotBeReadIsReportedAndTheOthersStillPrint) {
  make_event_file();
  save(3, kOnce, dn({1, 15, 2022}), dn({1, 15, 2022}), "First");
  save(8, kOnce, dn({1, 15, 2022}), dn({1, 15, 2022}), "Goes away");
  save(9, kSameDayEachWeek, dn({1, 1, 2022}), kDefaultEndDay, "Saturdays");
  actions.print_event = print_and_delete_eight;
  RecordingConsole rec(con);
  con.key(kKeyF9);
  con.set_clock(CalendarDate{6, 15, 1, 2022}, TimeOfDay{});
  g_storage.relist_flag = 1;
  EXPECT_EQ(run_headless(con, [&] {
              set_console(&rec);
              month_view(actions);
            }),
            kScriptEnded);
  // Event 8 leaves neither a print nor a batch call, so a failed read skips straight to the next
  // event, and the closing "batch 00" still comes.
  EXPECT_EQ(g_print_log.calls,
            (std::vector<std::string>{"name 0 CFULLDAY", "batch 10", "print 3", "batch 11",
                                      "print 9", "batch 11", "batch 00"}));
  bool reported = false;
  // The error text stands on the screen only for the length of a pause. The recorder keeps a
  // picture of each pause, and all of them are searched because the message need not be in the
  // last.
  for (const std::string& shot : rec.sleep_snapshots)
    if (shot.find("   0901 - Error reading/File not found C00008KA.MNU verror=2") != std::string::npos)
      reported = true;
  EXPECT_TRUE(reported);
}

TEST_F(MonthViewPrintTest, EscapeWhilePrintingTheDayStopsThePrintButNotTheMonthView) {
  make_event_file();
  save(3, kOnce, dn({1, 15, 2022}), dn({1, 15, 2022}), "First");
  // The Escape is already waiting when the print starts and is noticed before the first event, so
  // nothing is printed. The flags are still cleared, and the view goes on to wait for input.
  con.key(kKeyF9).key(kKeyEsc);
  EXPECT_EQ(run_month_view({1, 15, 2022}), kScriptEnded);
  EXPECT_EQ(g_print_log.calls, (std::vector<std::string>{"name 0 CFULLDAY", "batch 10", "batch 00"}));
  EXPECT_EQ(trimmed(24), "               F1=Help F2=Process F3=Quit F4=Find F6=Add F9=Print");
}

TEST_F(MonthViewTest, AClickOnF3LeavesAndAClickOnF1ShowsTheHelp) {
  make_event_file();
  // Column 18 lies in the F1 zone and column 37, further down, in the F3 zone. The help keeps
  // waiting for a key, while F3 ends the view with 0.
  con.click(18, 24);
  EXPECT_EQ(run_month_view({1, 15, 2022}), kScriptEnded);
  EXPECT_EQ(row(14), " ╔  Key                Function" + std::string(48, ' ') + "╗");
  EXPECT_TRUE(screen_has("<Blinking date   >|The blinking date is your current location in the"));

  con.click(37, 24);
  EXPECT_EQ(run_month_view({1, 15, 2022}), 0);
}

// --- F1.

TEST_F(MonthViewTest, TheHelpPageOpensUnderTheCalendarAndGivesTheLegendsBack) {
  make_event_file();
  con.key(kKeyF1);
  EXPECT_EQ(run_month_view({1, 15, 2022}), kScriptEnded);
  EXPECT_EQ(con.text(15, 2, 1, 69),
            "<Blinking date   >|The blinking date is your current location in the ");
  // The help window shows seven lines at a time, on rows 15 to 21, and this is the last of them
  // before any scrolling.
  EXPECT_EQ(con.text(21, 2, 1, 19), "* WARNING:        |");  // the seventh line
  EXPECT_EQ(trimmed(24), std::string(27, ' ') + "F3/ESC=Return  ↕=To scroll");
  // The corner character takes three bytes in UTF-8, so this compares one cell and shows that the
  // calendar above the help is still there.
  EXPECT_EQ(box().substr(0, 3), "╔");

  con.key(kKeyF1).key(kKeyEsc);
  // Escape closes the help and not the view, which is why the run ends for want of input instead
  // of returning 0.
  EXPECT_EQ(run_month_view({1, 15, 2022}), kScriptEnded);
  EXPECT_EQ(trimmed(15), "");
  EXPECT_EQ(con.attrs(15, 0, 1, 80, kColourLetters), std::string(80, 'N'));
  EXPECT_EQ(trimmed(23), "                     Arrow Keys=DAY PgUp/PgDn=Month +-=YEAR");
  EXPECT_EQ(trimmed(24), "               F1=Help F2=Process F3=Quit F4=Find F6=Add F9=Print");
}

// The page is a table that ends in a null pointer, with lines of equal shape: 18 characters for
// the key, the bar, 57 of text and a newline, 77 in all. The characters are single bytes of the PC
// character set, so a byte position is also a column.
TEST(MonthViewHelp, HasSixtyOneLinesOfKeyColumnBarAndTextWithTheMarch2022Drawing) {
  const char* const* page = month_view_help_page();
  int n = 0;
  for (; page[n] != nullptr; ++n) {
    const std::string line = page[n];
    ASSERT_EQ(line.size(), 77u) << n;
    EXPECT_EQ(line[18], '|') << n;
    EXPECT_EQ(line.back(), '\n') << n;
  }
  EXPECT_EQ(n, kMonthViewHelpLines);
  EXPECT_EQ(n, 61);

  // Returns the first line that contains the text, or -1, which is why the checks ask for 0 or
  // more.
  auto find = [&](const std::string& text) {
    for (int i = 0; i < n; ++i)
      if (std::string(page[i]).find(text) != std::string::npos) return i;
    return -1;
  };
  EXPECT_EQ(std::string(page[0], 19), "<Blinking date   >|");
  EXPECT_GE(find("<Highlighted date>|"), 0);
  EXPECT_GE(find("* WARNING:"), 0);
  EXPECT_GE(find("Plus or Minus will change the Year from 1980 thru 2066"), 0);
  EXPECT_GE(find("Maximum Events you may Add per Database Est. 5000"), 0);
  EXPECT_GE(find("Maximum Event that will be displayed per Month Est. 500"), 0);
  // Each key name is padded to the full 18 columns before the bar is added, so a match also proves
  // that the bar is in its place.
  for (const char* key : {" Arrow Keys=Day", " PgUp/PgDn=Month", " + -=Year", " F2=Process",
                          " F3=Quit", " F4=Find", " F6=Add", " F9=Print"})
    EXPECT_GE(find(std::string(key) + std::string(18 - std::strlen(key), ' ') + "|"), 0) << key;

  // The drawing: March 2022 begins on a Tuesday and has 31 days, laid out as the grid.
  const int title = find("MARCH               2022");
  // The lines around the title are reached by adding to this index, so a missing title has to stop
  // the test here.
  ASSERT_GT(title, 0);
  // Skips the 19 characters of key column and bar and the drawing's indent of 3. What remains is
  // 32 wide, like the box on the screen.
  const std::string box_column = std::string(page[title]).substr(19 + 3, 32);
  EXPECT_EQ(box_column, "\xB3   MARCH               2022   \xB3");
  auto drawn = [&](int line) { return std::string(page[line]).substr(19 + 3, 32); };
  EXPECT_EQ(drawn(title - 1), "\xDA\xC4\xC4\xC4\x1E" + std::string(19, '\xC4') + "\x1E" +
                                  std::string(6, '\xC4') + "\xBF");
  EXPECT_EQ(drawn(title + 1).substr(4, 1), "\x1F");
  EXPECT_EQ(drawn(title + 1).substr(24, 1), "\x1F");
  EXPECT_EQ(drawn(title + 2), "\xB3  Sun Mon Tue Wed Thu Fri Sat \xB3");
  EXPECT_EQ(drawn(title + 4), "\xB3           1   2   3   4   5  \xB3");
  EXPECT_EQ(drawn(title + 5), "\xB3   6   7   8   9  10  11  12  \xB3");
  EXPECT_EQ(drawn(title + 8), "\xB3  27  28  29  30  31          \xB3");
  EXPECT_EQ(drawn(title + 10).substr(0, 1), "\xC0");
  // The arrows are named.
  EXPECT_NE(std::string(page[title - 2]).find("Month"), std::string::npos);
  EXPECT_NE(std::string(page[title - 2]).find("Year"), std::string::npos);
}

// --- F6.

struct AddLog {
  int calls = 0;
  std::string template_line;
  uint16_t day = 0, month = 0, year = 0, weekday = 0;
};
AddLog g_add_log;

// Stands in for add_event: notes what it was given and saves a Once event on that day.
int add_for_test() {
  AddLog& log = g_add_log;
  ++log.calls;
  log.template_line = std::string(event_line(g_event_record, 0));
  // Cuts the padding of the fixed-width line. For a line of blanks the search gives npos, which
  // becomes 0 when 1 is added, so the whole text is erased.
  log.template_line.erase(log.template_line.find_last_not_of(' ') + 1);
  log.day = event_day(g_event_record);
  log.month = event_month(g_event_record);
  log.year = event_year(g_event_record);
  log.weekday = event_weekday(g_event_record);
  const DayNumber d = event_date(g_event_record);
  // The member name has to be set before the archive call below, which saves the record under
  // g_member_name.
  set_event_member_name(g_expansion.next_account);
  Schedule s;
  s.start_day = d;
  s.frequency = kOnce;
  s.start_weekday = static_cast<uint8_t>(d % 7);
  s.end_day = d;
  g_schedule = s;
  return archive_add(g_storage.archive_name, g_member_name, g_event_record.bytes, g_schedule).status;
}

TEST_F(MonthViewTest, F6ReadsTheTemplateWithTheCurrentDateAndShowsTheNewEventAtOnce) {
  make_event_file("TEMPLATE LINE");
  g_add_log = AddLog{};
  actions.add_event = add_for_test;
  // Moving to the 16th first proves that the template receives the view's current date and not the
  // system date, which stays at the 15th.
  con.key(kKeyRight).key(kKeyF6);
  EXPECT_EQ(run_month_view({1, 15, 2022}), kScriptEnded);
  EXPECT_EQ(g_add_log.calls, 1);
  EXPECT_EQ(g_add_log.template_line, "TEMPLATE LINE");
  EXPECT_EQ(g_add_log.day, 16);
  EXPECT_EQ(g_add_log.month, 1);
  EXPECT_EQ(g_add_log.year, 2022);
  EXPECT_EQ(g_add_log.weekday, 0);  // Sunday
  // The draw after the add reloaded the month: the 16th has its event.
  EXPECT_EQ(trimmed(13), "                         1 Scheduled events on this day");
  ASSERT_EQ(live_events().size(), 1u);
  EXPECT_EQ(live_events()[0].account, 1u);

  // On another day, the new event is highlighted.
  con.key(kKeyLeft);
  // The current day's blinking hides a highlight, so the run starts on the 16th and steps left to
  // the 15th. The 16th opens screen row 9 at column 26 and can then show H.
  EXPECT_EQ(run_month_view({1, 16, 2022}), kScriptEnded);
  EXPECT_EQ(con.attrs(9, 26, 1, 2, kColourLetters), "HH");
}

TEST_F(MonthViewTest, F6WithNoAccountNumberLeftRefusesWith1002And1001AndEndsTheView) {
  make_event_file();
  // 65535 is the largest 16-bit number, so taking it leaves no next account to hand out.
  save(65535, kOnce, dn({1, 3, 2022}), dn({1, 3, 2022}), "The last number");
  g_add_log = AddLog{};
  actions.add_event = add_for_test;
  RecordingConsole rec(con);
  con.key(kKeyF6);
  con.set_clock(CalendarDate{6, 15, 1, 2022}, TimeOfDay{});
  g_storage.relist_flag = 1;
  EXPECT_EQ(run_headless(con, [&] {
              set_console(&rec);
              month_view(actions);
            }),
            0);
  // The refusal comes before the add action is called, so no form is opened for an event that
  // could not be stored.
  EXPECT_EQ(g_add_log.calls, 0);
  ASSERT_FALSE(rec.sleep_snapshots.empty());
  const std::string at_pause = rec.sleep_snapshots.back();
  EXPECT_NE(at_pause.find("   1002 - Data base did not accept this EventAppt entry."), std::string::npos);
  EXPECT_NE(at_pause.find("   1001 - Client ID data base is full... Please Start a new data base."),
            std::string::npos);
  EXPECT_EQ(live_events().size(), 1u);
  EXPECT_EQ(con.screen_text().find_first_not_of(" \n"), std::string::npos);  // back to the menu
}

TEST_F(MonthViewTest, F6WithoutTheTemplateMemberShows1005AndEndsTheView) {
  // An event file whose first member is an event, not the template.
  g_storage.new_archive = 1;
  save(1, kOnce, dn({1, 3, 2022}), dn({1, 3, 2022}), "No template here");
  g_storage.new_archive = 0;
  g_add_log = AddLog{};
  actions.add_event = add_for_test;
  RecordingConsole rec(con);
  con.key(kKeyF6);
  con.set_clock(CalendarDate{6, 15, 1, 2022}, TimeOfDay{});
  g_storage.relist_flag = 1;
  EXPECT_EQ(run_headless(con, [&] {
              set_console(&rec);
              month_view(actions);
            }),
            0);
  EXPECT_EQ(g_add_log.calls, 0);
  ASSERT_FALSE(rec.sleep_snapshots.empty());
  const std::string at_pause = rec.sleep_snapshots.back();
  // The picture of the screen has its rows separated by newlines, so the text after the last one
  // is row 24.
  const size_t row24 = at_pause.rfind('\n') + 1;
  EXPECT_EQ(at_pause.substr(row24, 53), " 1005 - Error reading/File not found A00000  verror=2");
}

// --- F4.

uint16_t found_on_5_march_2023() {
  set_event_date(g_event_record, date_to_day_number(3, 5, 2023));
  set_event_member_name(4);
  return 1;
}
uint16_t nothing_found() { return 0; }

struct ChangeLog {
  int calls = 0;
  DayNumber date = 0;
  uint16_t weekday = 0;
  std::string member;
};
ChangeLog g_change_log;
int change_for_test() {
  ++g_change_log.calls;
  g_change_log.date = event_date(g_event_record);
  g_change_log.weekday = event_weekday(g_event_record);
  g_change_log.member = g_member_name;
  return 0;
}

// After a hit, the view moves to the event's month and calls the change action once, with the
// weekday of the new date filled in. Without a hit, the date stays as it was and the change action
// is not called.
TEST_F(MonthViewTest, F4MovesToTheFoundEventsDateAndChangesItThere) {
  make_event_file();
  g_change_log = ChangeLog{};
  actions.find_in_events = found_on_5_march_2023;
  actions.change_event = change_for_test;
  con.key(kKeyF4);
  EXPECT_EQ(run_month_view({1, 15, 2022}), kScriptEnded);
  EXPECT_EQ(shown(), (Date{3, 5, 2023}));
  EXPECT_EQ(con.text(2, 27, 1, 25), "MARCH               2023 ");
  EXPECT_EQ(g_change_log.calls, 1);
  EXPECT_EQ(g_change_log.date, date_to_day_number(3, 5, 2023));
  EXPECT_EQ(g_change_log.weekday, 0);  // a Sunday
  EXPECT_EQ(g_change_log.member, "C00004KA.MNU");
  EXPECT_EQ(trimmed(24), "               F1=Help F2=Process F3=Quit F4=Find F6=Add F9=Print");

  g_change_log = ChangeLog{};
  actions.find_in_events = nothing_found;
  con.key(kKeyF4);
  EXPECT_EQ(run_month_view({1, 15, 2022}), kScriptEnded);
  EXPECT_EQ(shown(), (Date{1, 15, 2022}));
  EXPECT_EQ(g_change_log.calls, 0);
}

// --- The date rules.

struct NormaliseCase {
  Date in, out;
};

// The day is checked against the year as it was entered, before that year is clamped. 29 February
// 1979 is beyond a 28-day month, so it becomes the 1st and then moves to 1980. Clamping first
// would keep the 29th, since 1980 is a leap year.
TEST(CalendarDates, NormalisingWrapsTheMonthThenTheDayThenClampsTheYear) {
  const NormaliseCase cases[] = {
      {{13, 5, 2000}, {1, 5, 2000}},   {{0, 5, 2000}, {12, 5, 2000}},
      {{1, 32, 2001}, {1, 1, 2001}},   {{3, 0, 2000}, {3, 31, 2000}},
      {{2, 35, 2001}, {2, 1, 2001}},   {{5, -4, 2001}, {5, 31, 2001}},
      {{2, 29, 1979}, {2, 1, 1980}},   {{2, 29, 2067}, {2, 1, 2066}},
      {{2, 0, 2067}, {2, 28, 2066}},   {{12, 31, 1979}, {12, 31, 1980}},
      {{4, 31, 2000}, {4, 1, 2000}},   {{2, 29, 2000}, {2, 29, 2000}},
      {{7, 4, 2070}, {7, 4, 2066}},
  };
  for (const NormaliseCase& c : cases) {
    // The date is changed in place through its three arguments, so the case is copied and its
    // input stays intact for the failure message.
    int m = c.in.month, d = c.in.day, y = c.in.year;
    normalise_calendar_date(m, d, y);
    EXPECT_EQ((Date{m, d, y}), c.out) << c.in;
  }
}

struct TodayCase {
  CalendarDate system;
  Date shown;
};

// Unlike navigation, this rule limits the day instead of wrapping it: 29 February 2096 becomes 28
// February 2066, and day 0 of month 13 becomes 1 January. Years such as 1900 and 2077 stay, while
// 1850 rises to 1980 and 2100 falls to 2066. The clock dates give the day before the month, the
// expected ones the month first.
TEST(CalendarDates, TodayKeepsEveryYearADayNumberCanHoldAndClampsTheRest) {
  const TodayCase cases[] = {
      {{0, 4, 7, 2070}, {7, 4, 2070}},   {{0, 31, 12, 2077}, {12, 31, 2077}},
      {{0, 1, 1, 1900}, {1, 1, 1900}},   {{0, 15, 6, 2100}, {6, 15, 2066}},
      {{0, 29, 2, 2096}, {2, 28, 2066}}, {{0, 15, 6, 1850}, {6, 15, 1980}},
      {{0, 0, 13, 2000}, {1, 1, 2000}},
  };
  for (const TodayCase& c : cases) {
    HeadlessConsole con;
    con.set_clock(c.system, TimeOfDay{});
    set_console(&con);
    int m, d, y;
    calendar_today(m, d, y);
    // The console lives for one pass of the loop, so the global pointer is cleared before it is
    // destroyed.
    set_console(nullptr);
    EXPECT_EQ((Date{m, d, y}), c.shown) << c.system.day << "/" << c.system.month << "/" << c.system.year;
  }
}

// A named event file that cannot be opened still stops with exit code 44 and the same
// screen text; the copy on stderr now also says why.
TEST_F(MonthViewTest, AnEventFileThatCannotBeOpenedStopsWith44AndSaysWhyOnStderr) {
  make_event_file();
  // The folder is opened to other users so that the child can reach the file, and the file then
  // loses all its permissions. The child has to be unprivileged because the superuser could open
  // the file regardless.
  ASSERT_EQ(::chmod(folder_.path.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(g_storage.archive_name, 0), 0);
  const test::ChildResult r = test::run_unprivileged([&](std::string& report) {
    // Empties what was collected earlier, so that the report holds just the text of this stop.
    take_stop_texts();
    const int code = run_month_view({1, 15, 2022});
    report = row(23) + "\n" + take_stop_texts();
    return code;
  });
  EXPECT_EQ(r.exit_code, 44);
  const std::string text = " ** Can't open EventApptFile  'CTEST001.CDB'" + std::string(31, ' ');
  // The text is 75 characters wide. One blank before it and four behind make up the 80 columns of
  // the screen row, and the stderr copy follows without that padding but with the reason on a line
  // of its own.
  EXPECT_EQ(r.report, " " + text + "    \n" + text + "\nCTEST001.CDB: permission denied\n");  // row 23 from column 1
}

// An event file name that no file can have ("C???????.CDB", as the setup keeps it after
// the current event file was deleted) used to end the program with exit code 44 on every
// start; it is no missing file: the calendar says so and goes back to the menu.
TEST_F(MonthViewTest, WithNoEventFileChosenItSaysSoAndGoesBack) {
  std::strcpy(g_storage.archive_name, "C???????.CDB");
  EXPECT_EQ(run_month_view({1, 15, 2022}), kScriptEnded);  // the message waits for its key
  EXPECT_EQ(trimmed(24), "  No EventApptFile chosen: choose one in Setup with F4");
  EXPECT_EQ(con.attrs(24, 1, 1, 3, kColourLetters), "LLL");
  // With a key to acknowledge the message, the same call returns 0, so the earlier kScriptEnded
  // came from the message waiting and not from the calendar having opened.
  con.key(kKeyEnter);
  EXPECT_EQ(run_month_view({1, 15, 2022}), 0);
  // Nothing was written as a stop text, so this path goes back in the normal way and not through
  // the exit with code 44.
  EXPECT_EQ(take_stop_texts(), "");
  EXPECT_TRUE(std::filesystem::is_empty(folder_.path)) << "no file is made";
}

}  // namespace
}  // namespace kelmor::testing
