// The repetition dialogs: date texts parsed and repaired as tables, the end-date dialog
// with its refusals, repairs and the F6 of a date still being typed, the fixed and
// multi interval dialogs with their live lines, the legend clicks, the quarterly
// warnings and the Frequency menu with its hot letters and help.
#include "calendar/repetition_dialogs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "calendar/event_record.h"
#include "storage/archive_header.h"
#include "tests/ui/control_fixture.h"
#include "ui/keys.h"
#include "ui/message_box.h"

namespace kelmor {
namespace {

using testing::ControlTest;

// Takes the parts in the order the date texts show them, while date_to_day_number wants the month
// first. All three are plain ints, so a swapped pair would still compile: dn(5, 3, 1994) is 5
// March.
DayNumber dn(int day, int month, int year) { return date_to_day_number(month, day, year); }

// --- Date texts.

struct ParseCase {
  const char* text;
  // Either kDateValid or the one part that is blamed, even when several parts of the text are
  // wrong.
  int result;
  // The numbers read from the text, expected even when the date is refused: "15/13/2000" still
  // yields month 13.
  int day, month, year;
};

// The parts are judged in the order year, month, day, and the first failure ends the search. The
// accepted years run from 1980 to 2066, tested on both sides of each limit. The day is judged last
// because its upper limit depends on the other two: 29/02 passes in 1996 and fails in 1995.
TEST(DateTextTest, ParsesPartsAndNamesTheFirstPartThatFails) {
  const ParseCase cases[] = {
      {"29/02/1996", kDateValid, 29, 2, 1996},   // leap year
      {"29/02/1995", kDatePartDay, 29, 2, 1995}, // common year
      {"31/04/1995", kDatePartDay, 31, 4, 1995}, // April has 30 days
      {"01/01/1980", kDateValid, 1, 1, 1980},
      {"31/12/2066", kDateValid, 31, 12, 2066},
      {"01/01/1979", kDatePartYear, 1, 1, 1979},
      {"01/01/2067", kDatePartYear, 1, 1, 2067},
      {"15/13/2000", kDatePartMonth, 15, 13, 2000},
      {"12/00/2000", kDatePartMonth, 12, 0, 2000},
      {"00/05/2000", kDatePartDay, 0, 5, 2000},
      {"  /  /    ", kDatePartYear, 0, 0, 0},     // blanks are 0, and the year is tested first
      {"99/99/1000", kDatePartYear, 99, 99, 1000},
      {"31/13/2000", kDatePartMonth, 31, 13, 2000},  // month before day
      {" 1/ 5/2000", kDateValid, 1, 5, 2000},    // leading blanks
      {"1 /5 /2000", kDateValid, 1, 5, 2000},    // digits, then blanks
      {"05/06/19", kDatePartYear, 5, 6, 19},     // cut short: nothing read past the end
      {"05/0", kDatePartYear, 5, 0, 0},
  };
  for (const ParseCase& c : cases) {
    // Declared inside the loop so that numbers read from one case cannot satisfy the checks of the
    // next.
    DateParts p;
    EXPECT_EQ(parse_date_text(c.text, p), c.result) << c.text;
    EXPECT_EQ(p.day, c.day) << c.text;
    EXPECT_EQ(p.month, c.month) << c.text;
    EXPECT_EQ(p.year, c.year) << c.text;
  }
  EXPECT_EQ(date_text_day_number("29/02/1996"), dn(29, 2, 1996));
  // An invalid text gives day number 0, so callers can use 0 as "no date".
  EXPECT_EQ(date_text_day_number("29/02/1995"), 0);
}

struct RepairCase {
  const char* text;
  int part;
  const char* repaired;
};

// A repair overwrites just the part it is told about, with that part of the default end
// 31/12/2066. The all-blank date therefore gets a year while its day and month stay blank, and a
// day repair writes 31 whatever the month is.
TEST(DateTextTest, RepairTakesTheFailedPartFromTheDefaultDate) {
  const RepairCase cases[] = {
      {"01/01/1979", kDatePartYear, "01/01/2066"},
      {"15/13/2000", kDatePartMonth, "15/12/2000"},
      {"30/02/1995", kDatePartDay, "31/02/1995"},
      {"  /  /    ", kDatePartYear, "  /  /2066"},
      {"07/08/1999", kDateValid, "07/08/1999"},  // nothing failed: nothing changes
      {"05/0", kDatePartYear, "05/0 /2066"},     // a cut text gets its slashes back
  };
  for (const RepairCase& c : cases) {
    // The array starts as zeros and strncpy copies at most kDateTextLength characters, so the last
    // byte stays a terminator. For the short "05/0" the rest of the text is zero bytes, which the
    // repair has to turn into blanks, slashes and the year.
    char text[kDateTextLength + 1] = {};
    std::strncpy(text, c.text, kDateTextLength);
    repair_date_text(text, c.part);
    EXPECT_STREQ(text, c.repaired) << c.text;
  }
  // Each repair turns the failed part into one that passes its own test.
  char text[] = "01/01/1979";
  // The repair edits the caller's buffer in place, hence a writable array here and not a pointer
  // to a literal. 1979 fails as the year, becomes 2066, and 01/01/2066 then parses as valid.
  repair_date_text(text, kDatePartYear);
  DateParts p;
  EXPECT_EQ(parse_date_text(text, p), kDateValid);
  char month[] = "15/13/2000";
  repair_date_text(month, kDatePartMonth);
  EXPECT_EQ(parse_date_text(month, p), kDateValid);
}

TEST(DateTextTest, FormatsDatesAndIntervals) {
  char text[kDateTextLength + 1];
  format_date_text(dn(5, 3, 1994), text);
  EXPECT_STREQ(text, "05/03/1994");
  format_date_text(kDefaultEndDay, text);
  EXPECT_STREQ(text, "31/12/2066");
  // Day number 0 is no date and formats as zeros in the usual ten-character layout, with its
  // slashes.
  format_date_text(0, text);
  EXPECT_STREQ(text, "00/00/0000");

  // Leading blanks are skipped and reading stops at the first blank after a digit, so "1 2 " is 1
  // and not 12. A field of blanks counts as 0, and a text shorter than the four-character field
  // ends at its terminator.
  EXPECT_EQ(parse_interval_text("90  "), 90);
  EXPECT_EQ(parse_interval_text("  12"), 12);
  EXPECT_EQ(parse_interval_text("    "), 0);
  EXPECT_EQ(parse_interval_text("9999"), 9999);
  EXPECT_EQ(parse_interval_text("1 2 "), 1);
  EXPECT_EQ(parse_interval_text("12"), 12);
}

// --- Dialogs on the headless screen.

class DialogTest : public ControlTest {
 protected:
  // The schedule and the message box are global, so they outlast a single test. A script that ends
  // while a box waits for its key leaves that box open, which is why it is closed both here and in
  // TearDown.
  void SetUp() override {
    ControlTest::SetUp();
    g_schedule = Schedule{};
    message_box_close();
  }
  void TearDown() override {
    message_box_close();
    g_schedule = Schedule{};
    ControlTest::TearDown();
  }
  std::string row(int r) const { return con.row_text(r); }
  // Cells of one row from `col`, `width` long.
  std::string cells(int r, int col, int width) const { return con.text(r, col, 1, width); }
};

// No key is scripted, so finishes returns false at the dialog's first wait and the screen can be
// read as the user would see it. The date field covers columns 52 to 61: two Normal cells from
// column 50, ten Reverse ones, then Normal again.
TEST_F(DialogTest, EndDateDialogShowsRuleDefaultAndLegend) {
  g_schedule.start_day = dn(15, 1, 1995);
  g_schedule.end_day = 0;  // before the start: the default is offered
  g_schedule.frequency = kSameDayEachWeek;
  EXPECT_FALSE(finishes([] { end_date_dialog(); }));
  EXPECT_EQ(con.text(10, 2, 3, 68),
            "                           Same Day each week                       \n"
            "           EventAppt end date dd/mm/yyyy. Default:31/12/2066        \n"
            "                        F3/ESC=Cancel  F6=Accept                    ");
  EXPECT_EQ(con.attrs(11, 50, 1, 13, testing::kRoles), "NNRRRRRRRRRRN");
  // The default is written to the schedule when the dialog opens, before anything is accepted.
  EXPECT_EQ(g_schedule.end_day, kDefaultEndDay);
}

// Eight digits fill the ten-character field because typing passes over the slashes, and the last
// digit leaves the field and triggers the check. Enter only answers the message. The cursor is
// then back on the day, so "30" turns 31/04/1995 into 30/04/1995.
TEST_F(DialogTest, EndDateDialogRefusesAnInvalidDateRepairsItAndTakesTheCorrection) {
  g_schedule.start_day = dn(15, 1, 1995);
  g_schedule.end_day = kDefaultEndDay;
  g_schedule.frequency = kSameDateEachMonth;
  // 31/04/1995 is refused when the last character is typed; the repaired day (31) still
  // does not fit April, so the user types 30, and F6 takes that date.
  con.type("31041995").key(kKeyEnter).type("30").key(kKeyF6);
  // A value the dialog is not expected to return, so a result that was never assigned cannot pass
  // for an answer.
  int result = -1;
  ASSERT_TRUE(finishes([&] { result = end_date_dialog(); }));
  EXPECT_EQ(result, kDialogAccepted);
  EXPECT_EQ(g_schedule.end_day, dn(30, 4, 1995));
  EXPECT_EQ(cells(13, 2, 68), std::string(68, ' '));  // the message was blanked
}

// With no key left to answer it, the message stays on row 13. It quotes the date as typed, before
// any repair.
TEST_F(DialogTest, EndDateDialogShowsTheRefusalWithTheTypedText) {
  g_schedule.start_day = dn(15, 1, 1995);
  g_schedule.end_day = kDefaultEndDay;
  g_schedule.frequency = kSameDateEachMonth;
  con.type("31041995");  // the script ends while the message waits for its key
  EXPECT_FALSE(finishes([] { end_date_dialog(); }));
  EXPECT_EQ(cells(13, 6, 62), " Invalid date 31/04/1995. Enter dd/mm/yyyy  touch a key...    ");
  EXPECT_EQ(g_schedule.end_day, kDefaultEndDay);  // nothing taken from a refused date
}

struct RepairFlow {
  const char* typed;     // ends on the last character, which leaves the field
  const char* repaired;  // what the field shows afterwards
};

TEST_F(DialogTest, EachFailedPartIsRepairedInTheField) {
  const RepairFlow flows[] = {
      {"01011979", "01/01/2066"},
      {"01012067", "01/01/2066"},
      {"15132000", "15/12/2000"},
      {"30021995", "31/02/1995"},
  };
  for (const RepairFlow& f : flows) {
    SCOPED_TRACE(f.typed);
    g_schedule = Schedule{};
    g_schedule.start_day = dn(1, 1, 1990);
    g_schedule.end_day = kDefaultEndDay;
    g_schedule.frequency = kSameDateEachYear;
    // Enter answers the refusal, and the script then runs out with the dialog waiting on the
    // repaired field. That is why finishes is expected to return false below.
    con.type(f.typed).key(kKeyEnter);
    EXPECT_FALSE(finishes([] { end_date_dialog(); }));
    EXPECT_EQ(cells(11, 52, 10), f.repaired);
    EXPECT_EQ(cells(13, 6, 20), "                    ");
  }
}

TEST_F(DialogTest, F6TakesTheDateStillBeingTyped) {
  g_schedule.start_day = dn(15, 1, 1995);
  g_schedule.end_day = kDefaultEndDay;
  g_schedule.frequency = kBiWeekly;
  // "3006" over "31/12/2066" leaves the cursor inside the year; F6 must still take it.
  con.type("3006").key(kKeyF6);
  int result = -1;
  ASSERT_TRUE(finishes([&] { result = end_date_dialog(); }));
  EXPECT_EQ(result, kDialogAccepted);
  // Only the day and month were typed, so the year 2066 comes from the text the field already
  // held.
  EXPECT_EQ(g_schedule.end_day, dn(30, 6, 2066));
}

TEST_F(DialogTest, F6RefusesAnInvalidDateStillBeingTyped) {
  g_schedule.start_day = dn(15, 1, 1995);
  g_schedule.end_day = kDefaultEndDay;
  g_schedule.frequency = kBiWeekly;
  // 31/06 is refused at F6 (June has 30 days): the dialog stays, with the message.
  con.type("3106").key(kKeyF6);
  EXPECT_FALSE(finishes([] { end_date_dialog(); }));
  EXPECT_EQ(cells(13, 6, 58), " Invalid date 31/06/2066. Enter dd/mm/yyyy  touch a key...");
  EXPECT_EQ(g_schedule.end_day, kDefaultEndDay);
}

// A refusal at F6 follows the same path as one on leaving the field. The day of 31/06/2066 is
// repaired to 31 again, the cursor returns to it, and "30" makes 30/06/2066, which the second F6
// takes.
TEST_F(DialogTest, AfterARefusalAtF6TheCorrectedDateIsTaken) {
  g_schedule.start_day = dn(15, 1, 1995);
  g_schedule.end_day = kDefaultEndDay;
  g_schedule.frequency = kBiWeekly;
  // The key after the message, then 30 over the repaired day, and F6 again.
  con.type("3106").key(kKeyF6).key(kKeyEnter).type("30").key(kKeyF6);
  int result = -1;
  ASSERT_TRUE(finishes([&] { result = end_date_dialog(); }));
  EXPECT_EQ(result, kDialogAccepted);
  EXPECT_EQ(g_schedule.end_day, dn(30, 6, 2066));
}

TEST_F(DialogTest, AnEndBeforeTheStartShowsItsMessage) {
  g_schedule.start_day = dn(15, 6, 1995);
  g_schedule.end_day = kDefaultEndDay;
  g_schedule.frequency = kSameDayEachMonth;
  con.type("01011990");  // valid, but before the start; the message waits for a key
  EXPECT_FALSE(finishes([] { end_date_dialog(); }));
  EXPECT_EQ(cells(13, 6, 57), " EventAppt end date less than start date?   touch a key..");
}

// The earlier end, 1 August 1995, was valid but is not restored: an end before the start is
// replaced by the default. The field must follow the schedule, or the user would accept a date
// other than the one shown.
TEST_F(DialogTest, AnEndBeforeTheStartBecomesTheDefaultAndTheTextShowsIt) {
  g_schedule.start_day = dn(15, 6, 1995);
  g_schedule.end_day = dn(1, 8, 1995);
  g_schedule.frequency = kSameDayEachMonth;
  con.type("01011990").key(kKeyEnter);
  EXPECT_FALSE(finishes([] { end_date_dialog(); }));
  EXPECT_EQ(g_schedule.end_day, kDefaultEndDay);
  EXPECT_EQ(cells(11, 52, 10), "31/12/2066");  // the end that is kept, not the typed date
  EXPECT_EQ(cells(13, 6, 57), std::string(57, ' '));
}

// F6 on such a date corrects it and keeps the dialog open, so the user sees the replacement before
// agreeing to it. The first run stops there; the second repeats the keys on a fresh console and
// adds the F6 that accepts.
TEST_F(DialogTest, F6OnAnEndBeforeTheStartShowsTheDefaultAndASecondF6AcceptsIt) {
  g_schedule.start_day = dn(15, 6, 1997);
  g_schedule.end_day = dn(1, 8, 1997);
  g_schedule.frequency = kSameDayEachMonth;
  // "0101199" over "01/08/1997" makes 01/01/1997, still being typed, before the start.
  con.type("0101199").key(kKeyF6).key(kKeyEnter);
  EXPECT_FALSE(finishes([] { end_date_dialog(); }));
  EXPECT_EQ(g_schedule.end_day, kDefaultEndDay);
  EXPECT_EQ(cells(11, 52, 10), "31/12/2066");

  HeadlessConsole h;
  // The console is handed over by address and h is local to this test, so the fixture's console
  // has to be put back before h goes out of scope.
  set_console(&h);
  mouse_init(false);
  // The first run left the default here. Without this line "0101199" would be typed over
  // 31/12/2066 and make 01/01/1996 instead of 01/01/1997.
  g_schedule.end_day = dn(1, 8, 1997);
  h.type("0101199").key(kKeyF6).key(kKeyEnter).key(kKeyF6);
  int result = -1;
  ASSERT_TRUE(finishes([&] { result = end_date_dialog(); }));
  EXPECT_EQ(result, kDialogAccepted);
  EXPECT_EQ(g_schedule.end_day, kDefaultEndDay);
  set_console(&con);
}

TEST_F(DialogTest, EscAndF3CancelAndLeaveTheEnd) {
  for (KeyCode key : {kKeyEsc, kKeyF3}) {
    HeadlessConsole c;
    set_console(&c);
    mouse_init(false);
    g_schedule.start_day = dn(15, 1, 1995);
    g_schedule.end_day = dn(1, 6, 1995);
    g_schedule.frequency = kQuarterly;
    // Over 01/06/1995 this makes 01/07/1995, a valid end after the start. An unchanged end
    // therefore shows that cancelling dropped the date, not that a check refused it.
    c.type("0107").key(key);
    int result = -1;
    ASSERT_TRUE(finishes([&] { result = end_date_dialog(); }));
    EXPECT_EQ(result, kDialogCancelled);
    EXPECT_EQ(g_schedule.end_day, dn(1, 6, 1995)) << "a date still being typed is not taken";
  }
  set_console(&con);
}

struct LegendClick {
  // Screen column of the press. The row belongs to each dialog's own legend, 12 for the end date
  // and 11 for the fixed interval.
  int col;
  int result;  // -1: the click does nothing and the dialog goes on
};

// Columns 27 to 38 cancel and 41 to 49 accept. Each range is pressed at both of its ends and on
// the column just outside them, so a limit moved by one fails a case.
TEST_F(DialogTest, LegendClicksStandForF3AndF6WithBothBoundsExcluded) {
  const LegendClick clicks[] = {{27, kDialogCancelled}, {38, kDialogCancelled},
                                {41, kDialogAccepted},  {49, kDialogAccepted},
                                {26, -1},               {39, -1},
                                {40, -1},               {50, -1}};
  for (const LegendClick& k : clicks) {
    SCOPED_TRACE(k.col);
    HeadlessConsole c;
    set_console(&c);
    mouse_init(false);
    g_schedule.start_day = dn(15, 1, 1995);
    g_schedule.end_day = dn(1, 6, 1995);
    g_schedule.frequency = kSameDateEachYear;
    c.click(k.col, 12);
    int result = -1;
    // False means the script ran out with the dialog still waiting, which is how a press that hit
    // nothing shows itself.
    const bool done = finishes([&] { result = end_date_dialog(); });
    EXPECT_EQ(done, k.result != -1);
    if (done) {
      EXPECT_EQ(result, k.result);
    }
    // The press must be used up even where it hits nothing; otherwise the next wait would see the
    // same click again.
    EXPECT_EQ(g_mouse.left_down, 0);
  }
  set_console(&con);
}

// The two fields are stored at different moments. The end is taken when the eighth digit leaves
// the date field, the interval when F6 closes the dialog. "90" over "7   " leaves "90  ", which
// reads as 90.
TEST_F(DialogTest, FixedIntervalDialogTakesIntervalAtF6AndEndFromTheDate) {
  g_schedule.start_day = dn(15, 1, 1995);
  g_schedule.end_day = dn(1, 2, 1995);
  g_schedule.frequency = kFixedInterval;
  g_schedule.intervals[0] = 7;
  // Over "7   ": 90, Tab to the date, a whole date (which leaves the field), then F6.
  con.type("90").key(kKeyTab).type("15041995").key(kKeyF6);
  int result = -1;
  ASSERT_TRUE(finishes([&] { result = fixed_interval_dialog(); }));
  EXPECT_EQ(result, kDialogAccepted);
  EXPECT_EQ(g_schedule.intervals[0], 90);
  EXPECT_EQ(g_schedule.end_day, dn(15, 4, 1995));
  EXPECT_EQ(con.text(8, 4, 4, 69),
            "                           Fixed interval days                       \n"
            "                                                                     \n"
            "  EventAppt every 90   days, end date dd/mm/yyyy. default:15/04/1995 \n"
            "                      F3/ESC=Cancel  F6=Accept                       ");
}

// Unlike the end-date dialog, this one replaces even a valid end, here 1 February 1995, with the
// default as it opens. Esc does not bring the old end back.
TEST_F(DialogTest, FixedIntervalDialogStartsFromTheDefaultEndAndEscKeepsTheInterval) {
  g_schedule.start_day = dn(15, 1, 1995);
  g_schedule.end_day = dn(1, 2, 1995);
  g_schedule.intervals[0] = 30;
  con.type("45").key(kKeyEsc);
  int result = -1;
  ASSERT_TRUE(finishes([&] { result = fixed_interval_dialog(); }));
  EXPECT_EQ(result, kDialogCancelled);
  EXPECT_EQ(g_schedule.intervals[0], 30);  // only F6 takes the interval
  EXPECT_EQ(g_schedule.end_day, kDefaultEndDay);
}

// "3102" over the default 31/12/2066 gives 31/02/2066. This dialog covers rows 8 to 11, so its
// message goes on row 12, one above the row the end-date dialog uses.
TEST_F(DialogTest, FixedIntervalDialogRefusesAnInvalidDateOnItsOwnRow) {
  g_schedule.start_day = dn(15, 1, 1995);
  g_schedule.intervals[0] = 90;
  con.key(kKeyTab).type("3102");  // 31/02/2066 at F6
  con.key(kKeyF6);
  EXPECT_FALSE(finishes([] { fixed_interval_dialog(); }));
  EXPECT_EQ(con.text(12, 4, 1, 69),
            "    Invalid date 31/02/2066. Enter dd/mm/yyyy  touch a key...        ");

  // Then the dialog stays on the date, repaired; typing 28 and F6 accepts.
  HeadlessConsole c;
  set_console(&c);
  mouse_init(false);
  c.key(kKeyTab).type("3102").key(kKeyF6).key(kKeyEnter).type("28").key(kKeyF6);
  int result = -1;
  ASSERT_TRUE(finishes([&] { result = fixed_interval_dialog(); }));
  EXPECT_EQ(result, kDialogAccepted);
  EXPECT_EQ(g_schedule.end_day, dn(28, 2, 2066));
  // The interval field was only passed with Tab, so F6 stores the 90 it was offering.
  EXPECT_EQ(g_schedule.intervals[0], 90);
  set_console(&con);
}

// The limits are this dialog's own: column 26 already cancels here, while the end-date dialog
// ignores it.
TEST_F(DialogTest, FixedIntervalLegendClicks) {
  const LegendClick clicks[] = {{26, kDialogCancelled}, {38, kDialogCancelled},
                                {45, kDialogAccepted},  {25, -1}, {39, -1}, {50, -1}};
  for (const LegendClick& k : clicks) {
    SCOPED_TRACE(k.col);
    HeadlessConsole c;
    set_console(&c);
    mouse_init(false);
    g_schedule.start_day = dn(15, 1, 1995);
    c.click(k.col, 11);
    int result = -1;
    const bool done = finishes([&] { result = fixed_interval_dialog(); });
    EXPECT_EQ(done, k.result != -1);
    if (done) {
      EXPECT_EQ(result, k.result);
    }
  }
  set_console(&con);
}

// Each line counts from the start date, not from the line above. From Monday 1 August 1994, 15
// days lead to 16 August, 30 to 31 August, 45 to 15 September and 123 to 2 December. The last
// interval is still being typed when F6 arrives and must be taken too.
TEST_F(DialogTest, MultiIntervalDialogShowsEachEffectiveDayAsTyped) {
  g_schedule.start_day = dn(1, 8, 1994);  // a Monday
  g_schedule.end_day = kDefaultEndDay;
  con.type("15").key(kKeyEnter).type("30").key(kKeyEnter).type("45").key(kKeyEnter)
      .type("123").key(kKeyF6);
  int result = -1;
  ASSERT_TRUE(finishes([&] { result = multi_interval_dialog(); }));
  EXPECT_EQ(result, kDialogAccepted);
  EXPECT_EQ(g_schedule.intervals[0], 15);
  EXPECT_EQ(g_schedule.intervals[1], 30);
  EXPECT_EQ(g_schedule.intervals[2], 45);
  EXPECT_EQ(g_schedule.intervals[3], 123);
  EXPECT_EQ(g_schedule.end_day, kDefaultEndDay);
  EXPECT_EQ(con.text(8, 4, 6, 60),
            "                           Multi interval days              \n"
            " EventAppt every 15   days, effective: Tue, 16 Aug, 1994    \n"
            "           every 30   days, effective: Wed, 31 Aug, 1994    \n"
            "           every 45   days, effective: Thu, 15 Sep, 1994    \n"
            "           every 123  days, effective: Fri, 02 Dec, 1994    \n"
            "                        F3/ESC=Cancel  F6=Accept            ");
}

// An interval of 0 shows the start itself. Ten days after 31 December 2066 is still shown as 10
// January 2067, although the date field accepts no year after 2066. For 9999 only the display
// gives up: the interval is stored as entered.
TEST_F(DialogTest, MultiIntervalDialogShowsTheStartForZeroAndAPlaceholderPast2077) {
  g_schedule.start_day = dn(31, 12, 2066);
  g_schedule.intervals[0] = 0;
  g_schedule.intervals[1] = 9999;  // 2094: no date, and no wrapped one either
  g_schedule.intervals[2] = 10;
  g_schedule.intervals[3] = 0;
  con.key(kKeyF6);
  ASSERT_TRUE(finishes([] { multi_interval_dialog(); }));
  EXPECT_EQ(con.text(9, 21, 4, 40),
            "0    days, effective: Fri, 31 Dec, 2066 \n"
            "9999 days, effective:   0, 00    , 0000 \n"
            "10   days, effective: Mon, 10 Jan, 2067 \n"
            "0    days, effective: Fri, 31 Dec, 2066 ");
  EXPECT_EQ(g_schedule.intervals[1], 9999);
}

TEST_F(DialogTest, MultiIntervalDialogCancelKeepsNoTypedIntervalOnlyWhatTheLinesShowed) {
  g_schedule.start_day = dn(1, 8, 1994);
  g_schedule.intervals[0] = 5;
  con.click(30, 13);  // on "F3/ESC=Cancel"
  int result = -1;
  ASSERT_TRUE(finishes([&] { result = multi_interval_dialog(); }));
  EXPECT_EQ(result, kDialogCancelled);

  HeadlessConsole c;
  set_console(&c);
  mouse_init(false);
  // "7" replaces the 5 in the field, and the click on the legend takes an interval still being
  // typed just as F6 does.
  c.type("7").click(45, 13);  // on "F6=Accept"
  ASSERT_TRUE(finishes([&] { result = multi_interval_dialog(); }));
  EXPECT_EQ(result, kDialogAccepted);
  EXPECT_EQ(g_schedule.intervals[0], 7);
  set_console(&con);
}

// --- Quarterly check.

struct QuarterCase {
  // Day number of the first event; the quarters checked are those that follow it.
  DayNumber start;
  std::vector<std::string> warnings;  // the first line of each box, in order
};

// The day of the start is looked for three, six and nine months on. From 31 January that means
// April, July and October, and only April lacks a 31st. From 31 March it means June, September and
// December, so two boxes follow each other.
TEST_F(DialogTest, QuarterlyCheckWarnsOnceForEachQuarterWithoutTheDay) {
  const QuarterCase cases[] = {
      {dn(31, 1, 1995), {"** Warning 31 Apr 1995 is an invalid"}},
      {dn(30, 11, 1995), {"** Warning 30 Feb 1995 is an invalid"}},
      {dn(31, 3, 1995), {"** Warning 31 Jun 1995 is an invalid", "** Warning 31 Sep 1995 is an invalid"}},
      {dn(29, 11, 1996), {}},  // 29 February 1996 exists
      {dn(29, 11, 1995), {"** Warning 29 Feb 1995 is an invalid"}},
      {dn(15, 1, 1995), {}},
      {0, {}},  // no start: nothing to check
  };
  for (const QuarterCase& c : cases) {
    SCOPED_TRACE(c.start);
    // Stop at each box in turn to read it, then run with all keys to count them.
    for (size_t shown = 0; shown < c.warnings.size(); ++shown) {
      HeadlessConsole h;
      set_console(&h);
      g_schedule.start_day = c.start;
      // One Enter for each earlier box, so the script runs out exactly at box number `shown`. For
      // 31 March the second pass closes the June box and stops on the September one.
      for (size_t k = 0; k < shown; ++k) h.key(kKeyEnter);
      EXPECT_FALSE(finishes([] { quarterly_check(); }));
      EXPECT_NE(h.text(7, 20, 1, 40).find(c.warnings[shown]), std::string::npos)
          << h.text(6, 19, 7, 42);
      // The stopped run left its box open; it has to go before the next run starts.
      message_box_close();
    }
    HeadlessConsole h;
    set_console(&h);
    g_schedule.start_day = c.start;
    // More keys than any case has boxes. Each box uses one, so the keys left over count the boxes:
    // 31 March must leave 3 of the 5, and a start without warnings all 5.
    h.keys({kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter});
    ASSERT_TRUE(finishes([] { quarterly_check(); }));
    EXPECT_EQ(h.script_left(), 5 - c.warnings.size());
    EXPECT_FALSE(message_box_is_open());
  }
  set_console(&con);
}

// The function only formats the parts it is given; deciding that the date is invalid is left to
// its caller. The five lines are 39 characters plus a newline each, 200 in all, which fits the
// buffer with its terminator.
TEST(QuarterlyWarningTest, TextNamesDayMonthAndYear) {
  char text[256];
  quarterly_warning_text(31, 4, 1995, text);
  EXPECT_STREQ(text,
               "** Warning 31 Apr 1995 is an invalid   \n"
               "date,insure when scheduling your events\n"
               "the date will fall on a valid date for \n"
               "all quarters. You may Reschedule this  \n"
               "event if you like. Touch a Key.. Thanks\n");
}

// --- Frequency menu.

struct MenuCase {
  std::vector<KeyCode> keys;
  // Position of the item counted from 1 at "Once"; 0 stands for Cancel, Esc or a press outside the
  // box.
  int result;
};

// Since 'm' goes to item 10, "Same Date each month" is reached here with the arrows: three times
// Down from "Once" is item 4. Either case of a hot letter chooses at once, without Enter.
TEST_F(DialogTest, FrequencyMenuChoosesByHotLetterArrowsAndEnter) {
  const MenuCase cases[] = {
      {{'o'}, 1}, {{'O'}, 1}, {{'y'}, 2}, {{'d'}, 3}, {{'l'}, 5}, {{'w'}, 6},
      {{'b'}, 7}, {{'q'}, 8}, {{'f'}, 9},
      {{'m'}, 10}, {{'M'}, 10},  // the last item with the letter wins over "Same Date each month"
      {{kKeyDown, kKeyDown, kKeyDown, kKeyEnter}, 4},
      {{kKeyEnter}, 1},
      {{'c'}, 0}, {{kKeyEsc}, 0},
      {{kKeyUp, kKeyEnter}, 0},  // Up from the first item wraps to Cancel
  };
  for (const MenuCase& c : cases) {
    HeadlessConsole h;
    set_console(&h);
    mouse_init(false);
    for (KeyCode k : c.keys) h.key(k);
    int result = -1;
    ASSERT_TRUE(finishes([&] { result = frequency_menu(); })) << c.keys[0];
    EXPECT_EQ(result, c.result) << c.keys[0];
  }
  set_console(&con);
}

TEST_F(DialogTest, FrequencyMenuDrawsItsTitleAndItemsAndBlanksTheTitleAfterwards) {
  EXPECT_FALSE(finishes([] { frequency_menu(); }));
  EXPECT_EQ(con.text(2, 28, 15, 23),
            "       Frequency       \n"
            "╒═════════════════════╕\n"
            "│Once                 │\n"
            "│Same Date each year  │\n"
            "│Same Day each month  │\n"
            "│Same Date each month │\n"
            "│Last Day of the month│\n"
            "│Same Day each week   │\n"
            "│BiWeekly             │\n"
            "│Quarterly            │\n"
            "│Fixed interval days  │\n"
            "│Multi interval days  │\n"
            "│Help                 │\n"
            "│Cancel               │\n"
            "└─────────────────────┘");
  // The hot letter of an item not highlighted is in the highlight colour.
  EXPECT_EQ(con.attrs(13, 29, 1, 5, testing::kRoles), "HNNNN");
  // On the current item the bar covers the hot letter's colour as well, so all five cells are
  // Reverse.
  EXPECT_EQ(con.attrs(4, 29, 1, 5, testing::kRoles), "RRRRR");

  HeadlessConsole h;
  set_console(&h);
  mouse_init(false);
  h.key('b');
  ASSERT_TRUE(finishes([] { frequency_menu(); }));
  EXPECT_EQ(h.text(2, 34, 1, 11), std::string(11, ' '));
  // Only the title's characters are blanked; its cells keep the Reverse colour.
  EXPECT_EQ(h.attrs(2, 34, 1, 11, testing::kRoles), "RRRRRRRRRRR");
  set_console(&con);
}

TEST_F(DialogTest, FrequencyMenuItemsCanBeClicked) {
  // click takes the column first, the opposite of text and attrs. The items start on row 4, so row
  // 12 is the ninth.
  con.click(35, 12);  // "Fixed interval days  "
  int result = -1;
  ASSERT_TRUE(finishes([&] { result = frequency_menu(); }));
  EXPECT_EQ(result, 9);

  HeadlessConsole h;
  set_console(&h);
  mouse_init(false);
  h.click(10, 20);  // outside the box: cancelled, and the press is used up
  ASSERT_TRUE(finishes([&] { result = frequency_menu(); }));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(g_mouse.left_down, 0);
  set_console(&con);
}

TEST_F(DialogTest, FrequencyMenuHelpShowsThePageUnderTheMenuAndComesBack) {
  con.key('h');
  EXPECT_FALSE(finishes([] { frequency_menu(); }));
  EXPECT_EQ(con.text(19, 1, 1, 40), "  Selecting              Function       ");
  EXPECT_NE(con.text(20, 0, 1, 79).find("** N O T E  **        |Function keys may also be clicked"),
            std::string::npos)
      << con.text(19, 0, 6, 80);
  EXPECT_NE(con.row_text(24).find("F3/ESC=Return"), std::string::npos);
  EXPECT_NE(con.row_text(5).find("Same Date each year"), std::string::npos);  // menu still up

  HeadlessConsole h;
  set_console(&h);
  mouse_init(false);
  // Each key proves where input goes. If 'b' reached the menu the result would be 7, and if Esc
  // closed more than the help it would be 0. Only 'q', pressed after the help is gone, may choose.
  h.key('h').key('b').key(kKeyEsc).key('q');
  int result = -1;
  ASSERT_TRUE(finishes([&] { result = frequency_menu(); }));
  EXPECT_EQ(result, 8);
  for (int r = 19; r <= 24; ++r) {  // the help area is given back blank
    EXPECT_EQ(h.row_text(r), std::string(80, ' ')) << r;
    EXPECT_EQ(h.attrs(r, 0, 1, 80, testing::kRoles), std::string(80, '.')) << r;
  }
  set_console(&con);
}

TEST(FrequencyHelpTest, HasSixtyThreeLinesWithTheTopicsInOrder) {
  HelpPage page = frequency_help_page();
  // The page is an array of lines ended by a null pointer, so the loop finds the length itself and
  // compares it with the constant afterwards.
  int count = 0;
  std::vector<std::string> topics;
  for (; page[count] != nullptr; ++count) {
    const std::string line = page[count];
    // An assertion that stops the test, because the checks below index into the line and rely on
    // its 77 characters plus newline.
    ASSERT_EQ(line.size(), 78u) << count;
    EXPECT_EQ(line.back(), '\n');
    const std::string topic = line.substr(0, 22);
    // Only the first line of a topic has text in the left 22 columns; continuation lines leave
    // them blank and are not counted. The trim always finds a character, as the wholly blank case
    // has just been excluded.
    if (topic != std::string(22, ' ')) topics.push_back(topic.substr(0, topic.find_last_not_of(' ') + 1));
    // Separator lines that are blank throughout carry no bar, so the check of column 22 skips
    // them.
    if (line.substr(0, 77) != std::string(77, ' ')) {
      EXPECT_EQ(line[22], '|') << count;
    }
  }
  EXPECT_EQ(count, kFrequencyHelpLines);
  EXPECT_EQ(topics, (std::vector<std::string>{"** N O T E  **", "Once", "Same Date each Year",
                                               "Same Day each month", "Last Day of the month",
                                               "Same Day each week", "BiWeekly", "Quarterly",
                                               "Fixed interval days", "Multi interval days", "Help",
                                               "Cancel"}));
  EXPECT_EQ(std::string(kFrequencyHelpTitle).size(), 79u);
}

}  // namespace
}  // namespace kelmor
