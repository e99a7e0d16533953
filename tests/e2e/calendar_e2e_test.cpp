// The calendar in a real terminal (tmux, see tmux_support.h). An event added on today
// with "Same Day each week" and the default end lights every later matching day of this
// month and all of them in the next (attribute 70h, read back from the terminal's
// colours); a change made in the day browser survives an exit and a new start; the
// event file then holds the template and exactly one live event. A blank EventApptFile
// name sends the calendar back to the menu and never becomes a file.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/tmux_support.h"

namespace {

using namespace kelmor_e2e;
using CalendarEndToEnd = KelmorEndToEnd;

constexpr const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kMonthTitles[] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                                        "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
constexpr int kHighlighted = 0x70;
constexpr int kDefaultEnd = 60996;  // 31 December 2066
constexpr const char* kMonthLegend = "F1=Help F2=Process F3=Quit F4=Find F6=Add F9=Print";

struct Date {
  int day, month, year;
  bool operator==(const Date&) const = default;
};

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in(int year, int month) {
  static const int n[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && leap(year) ? 29 : n[month - 1];
}

// Counted from 1 January 1900 = 1, a Monday, so the weekday (0 = Sunday) is n mod 7.
int day_number(const Date& d) {
  int n = 0;
  for (int y = 1900; y < d.year; ++y) n += leap(y) ? 366 : 365;
  for (int m = 1; m < d.month; ++m) n += days_in(d.year, m);
  return n + d.day;
}

int weekday(const Date& d) { return day_number(d) % 7; }

// A test that starts just before midnight waits for the new day, so that "today" is the
// same for the test and for the program from start to end.
Date today_clear_of_midnight() {
  const LocalDate d = kelmor_e2e::today_clear_of_midnight();
  return {d.day, d.month, d.year};
}

// "Wed 23 Dec 2026", as the event form's title and the browser's header write a date.
std::string short_date(const Date& d) {
  char s[32];
  std::snprintf(s, sizeof s, "%s %02d %s %04d", kWeekdays[weekday(d)], d.day, kMonths[d.month - 1], d.year);
  return s;
}

using CellPlace = MonthCell;

CellPlace place_of(int month, int year, int day) { return month_view_cell(month, year, day); }

// The day whose cell blinks (the current day), or 0.
int blinking_day(const StyledScreen& s, int month, int year) {
  for (int day = 1; day <= days_in(year, month); ++day) {
    CellPlace p = place_of(month, year, day);
    if ((s.attr(p.row, p.col) & 0x80) && (s.attr(p.row, p.col + 1) & 0x80)) return day;
  }
  return 0;
}

// What differs between the screen and a month view of `month` `year` in which exactly
// the days `lit` are in 70h and `current` blinks; empty when nothing does.
std::string month_differences(const StyledScreen& s, int month, int year, const std::set<int>& lit, int current,
                              int count_on_current) {
  std::ostringstream out;
  std::string title = s.text(2, 27, 27);
  char year_text[8];
  std::snprintf(year_text, sizeof year_text, "%d", year);
  if (title.find(kMonthTitles[month - 1]) != 0 || s.text(2, 47, 4) != year_text)
    out << "title is '" << title << "'; ";
  char count[64];
  std::snprintf(count, sizeof count, "  %d Scheduled events on this day ", count_on_current);
  if (s.text(13, 0, 80).find(count) == std::string::npos) out << "row 13 is '" << s.text(13, 0, 80) << "'; ";
  if (s.text(22, 0, 80).find("Busy") != std::string::npos) out << "still busy; ";
  const int normal = s.attr(4, 26);  // the "S" of the weekday header
  if (normal == kHighlighted) out << "the header itself is in 70h; ";
  for (int day = 1; day <= days_in(year, month); ++day) {
    CellPlace p = place_of(month, year, day);
    char text[12];
    std::snprintf(text, sizeof text, "%2d", day);
    if (s.text(p.row, p.col, 2) != text) {
      out << "day " << day << " reads '" << s.text(p.row, p.col, 2) << "'; ";
      continue;
    }
    int a = s.attr(p.row, p.col), b = s.attr(p.row, p.col + 1);
    if (a != b) out << "day " << day << " has two attributes; ";
    if (day == current) {
      if (!(a & 0x80)) out << "current day " << day << " does not blink (" << std::hex << a << std::dec << "); ";
    } else if (lit.count(day)) {
      if (a != kHighlighted) out << "day " << day << " is " << std::hex << a << std::dec << ", not 70h; ";
    } else if (a != normal) {
      out << "day " << day << " is " << std::hex << a << ", not the normal " << normal << std::dec << "; ";
    }
  }
  return out.str();
}

// The days of `month` `year` from `from` on that fall on `wd`.
std::set<int> weekdays_from(int month, int year, int wd, int from) {
  std::set<int> days;
  for (int day = from; day <= days_in(year, month); ++day)
    if (weekday({day, month, year}) == wd) days.insert(day);
  return days;
}

// Waits for the month view to look as described and checks it on a fresh capture.
void expect_month_view(Tmux& t, int month, int year, const std::set<int>& lit, int current, int count) {
  t.wait_for([&] { return month_differences(t.styled_screen(), month, year, lit, current, count).empty(); });
  EXPECT_EQ(month_differences(t.styled_screen(), month, year, lit, current, count), "") << t.screen();
}

// Moves the current day of the shown month to `day` with Left and Right.
void go_to_day(Tmux& t, int month, int year, int day) {
  for (int step = 0; step < 62; ++step) {
    int now = 0;
    t.wait_for([&] { return (now = blinking_day(t.styled_screen(), month, year)) != 0; });
    if (now == 0 || now == day) return;
    t.keys(now < day ? "Right" : "Left");
    t.wait_for([&] { return blinking_day(t.styled_screen(), month, year) != now; });
  }
}

// In the event form, from the time field: the first description line, typed over.
void type_first_line(Tmux& t, const std::string& text) {
  t.keys("Tab");
  t.keys("Tab");
  t.literal(text);
  ASSERT_TRUE(t.wait_for_text(text)) << t.screen();
}

// Leaves the event form, chooses "Same Day each week" and accepts the default end.
void save_weekly(Tmux& t) {
  t.keys("F3");
  ASSERT_TRUE(t.wait_for_text("Same Day each week   ")) << "the Frequency menu\n" << t.screen();
  t.literal("w");
  ASSERT_TRUE(t.wait_for_text("EventAppt end date dd/mm/yyyy. Default:31/12/2066")) << t.screen();
  EXPECT_NE(t.screen().find(" Same Day each week "), std::string::npos) << "the rule's label";
  t.keys("F6");
  ASSERT_TRUE(t.wait_for([&] {
    std::string s = t.screen();
    return s.find(kMonthLegend) != std::string::npos && s.find("EventAppt end date") == std::string::npos &&
           s.find("* Event on") == std::string::npos;
  })) << t.screen();
}

int exit_status(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

std::vector<std::string> folder_names(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(CalendarEndToEnd, WeeklyEventLightsItsDaysAndItsChangeSurvivesANewStart) {
  const Date d = today_clear_of_midnight();
  if (d.year < 1980 || d.year > 2065)
    GTEST_SKIP() << "the system date lies outside the years the calendar shows with a next month";
  ASSERT_FALSE(arc_bin_.empty()) << "no kelmor-arc: KELMOR_ARC_BIN is not set and none lies beside KELMOR_BIN";
  const std::string arc = Tmux::quote(arc_bin_);
  const int wd = weekday(d);
  const std::set<int> lit_now = weekdays_from(d.month, d.year, wd, d.day);
  const int next_month = d.month == 12 ? 1 : d.month + 1;
  const int next_year = d.month == 12 ? d.year + 1 : d.year;
  const std::set<int> lit_next = weekdays_from(next_month, next_year, wd, 1);
  const std::string date = short_date(d);

  {
    Tmux t(folder_);
    ASSERT_NO_FATAL_FAILURE(first_start_to_main_menu(t, command()));
    t.keys("Enter");  // Calendar, where the bar starts
    ASSERT_TRUE(t.wait_for_text(kMonthLegend)) << t.screen();
    expect_month_view(t, d.month, d.year, {}, d.day, 0);

    t.keys("F6");
    ASSERT_TRUE(t.wait_for_text("* Event on " + date + " *")) << t.screen();
    type_first_line(t, "Harbour board meeting");
    save_weekly(t);
    // Today is the current day and blinks; every later day on its weekday is lit.
    expect_month_view(t, d.month, d.year, lit_now, d.day, 1);
    // Off today, its own cell shows 70h too.
    const int after = d.day == days_in(d.year, d.month) ? 1 : d.day + 1;
    t.keys("Right");
    expect_month_view(t, d.month, d.year, lit_now, after, 0);
    {
      CellPlace p = place_of(d.month, d.year, d.day);
      EXPECT_EQ(t.styled_screen().attr(p.row, p.col), kHighlighted) << "today's cell\n" << t.screen();
    }

    // PgDn keeps the year (December goes to January of the same year), so "+" follows.
    t.keys("PageDown");
    if (d.month == 12) t.keys("+");
    const int current_next = after > days_in(next_year, next_month) ? 1 : after;
    expect_month_view(t, next_month, next_year, lit_next, current_next,
                      weekday({current_next, next_month, next_year}) == wd ? 1 : 0);

    t.keys("PageUp");
    if (d.month == 12) t.keys("-");
    ASSERT_TRUE(t.wait_for([&] { return t.styled_screen().text(2, 27, 10).find(kMonthTitles[d.month - 1]) == 0; }))
        << t.screen();
    go_to_day(t, d.month, d.year, d.day);
    expect_month_view(t, d.month, d.year, lit_now, d.day, 1);

    t.keys("F2");
    ASSERT_TRUE(t.wait_for_text("{   1 of  1 Scheduled Event on " + date + "   }")) << t.screen();
    std::string browser = t.screen();
    EXPECT_TRUE(std::regex_search(browser, std::regex("EventTime [0-2][0-9]:[0-5][0-9] HR " + date +
                                                      "   Same Day each week ")))
        << browser;
    EXPECT_NE(browser.find(" End date: Fri 31 Dec 2066 "), std::string::npos) << browser;
    EXPECT_NE(browser.find("Harbour board meeting"), std::string::npos) << browser;

    t.keys("F6");
    ASSERT_TRUE(t.wait_for_text("* Event on " + date + " *")) << t.screen();
    type_first_line(t, "Quayside board meeting");
    save_weekly(t);
    expect_month_view(t, d.month, d.year, lit_now, d.day, 1);

    t.keys("F3");
    ASSERT_TRUE(t.wait_for_text("* Main Menu *")) << t.screen();
    t.keys("Up");  // the bar wraps to "Exit to DOS"
    t.keys("Enter");
    ASSERT_TRUE(ended(t)) << t.screen();
    EXPECT_EQ(exit_line(), "EXIT=0\n");
  }

  // The archive: the template and one live event, whatever the change left marked deleted.
  const std::string file = path("CEVENT01.CDB");
  int status = 0;
  std::string listing = run(arc + " list " + Tmux::quote(file), &status);
  ASSERT_EQ(exit_status(status), 0) << listing;
  std::vector<std::string> live;
  std::string event_line;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(" state=live ") == std::string::npos) continue;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(line, m, std::regex("name=(\\S+)"))) << line;
    live.push_back(m[1]);
    if (m[1].str()[0] == 'C') event_line = line;
  }
  EXPECT_EQ(live, (std::vector<std::string>{"A00000", "C00001"})) << listing;
  EXPECT_NE(event_line.find(" start=" + std::to_string(day_number(d)) + " "), std::string::npos) << event_line;
  EXPECT_NE(event_line.find(" frequency=6 "), std::string::npos) << event_line;
  EXPECT_NE(event_line.find(" weekday=" + std::to_string(wd) + " "), std::string::npos) << event_line;
  EXPECT_NE(event_line.find(" end=" + std::to_string(kDefaultEnd) + " "), std::string::npos) << event_line;
  std::string check = run(arc + " check " + Tmux::quote(file), &status);
  EXPECT_EQ(exit_status(status), 0) << check;
  std::string body = run(arc + " extract " + Tmux::quote(file) + " C00001", &status);
  ASSERT_EQ(exit_status(status), 0);
  ASSERT_EQ(body.size(), 1848u);
  EXPECT_EQ(body[1], '6') << "frequency character";
  EXPECT_EQ(body.substr(2, 5), "00001");
  EXPECT_EQ(body.substr(194, 22), "Quayside board meeting");
  EXPECT_EQ(body.find("Harbour"), std::string::npos);

  // A new start finds the event and the change.
  std::remove(path("exit").c_str());
  Tmux next(folder_);
  ASSERT_TRUE(next.start(command()));
  ASSERT_TRUE(next.wait_for_text("...Touch a key...")) << next.screen();
  EXPECT_EQ(next.screen().find("* Setup menu *"), std::string::npos);
  next.keys("Enter");
  ASSERT_TRUE(next.wait_for_text("* Main Menu *")) << next.screen();
  next.keys("Enter");
  ASSERT_TRUE(next.wait_for_text(kMonthLegend)) << next.screen();
  expect_month_view(next, d.month, d.year, lit_now, d.day, 1);
  next.keys("F2");
  ASSERT_TRUE(next.wait_for_text("{   1 of  1 Scheduled Event on " + date + "   }")) << next.screen();
  EXPECT_NE(next.screen().find("Quayside board meeting"), std::string::npos) << next.screen();
  EXPECT_EQ(next.screen().find("Harbour"), std::string::npos) << next.screen();
  next.keys("F3");
  ASSERT_TRUE(next.wait_for([&] { return next.screen().find("Scheduled Event on") == std::string::npos; }));
  next.keys("F3");
  ASSERT_TRUE(next.wait_for_text("* Main Menu *")) << next.screen();
  next.keys("Escape");
  ASSERT_TRUE(ended(next));
  EXPECT_EQ(exit_line(), "EXIT=0\n");
}

// An event file whose second event's header has its compressed size set to FFFFFFFFh:
// the month view still lights the third event's days, a new event is refused with
// 0715 on row 24 and KELMOR goes on; the file stays byte for byte as it was.
TEST_F(CalendarEndToEnd, ASaveIntoAFileDamagedInTheMiddleIsRefusedOnRow24AndKelmorGoesOn) {
  const Date d = today_clear_of_midnight();
  if (d.year < 1980 || d.year > 2065) GTEST_SKIP() << "the system date lies outside the calendar's years";
  ASSERT_FALSE(arc_bin_.empty()) << "no kelmor-arc: KELMOR_ARC_BIN is not set and none lies beside KELMOR_BIN";
  const std::string arc = Tmux::quote(arc_bin_);
  const std::string file = path("CEVENT01.CDB");
  {
    Tmux t(folder_);
    ASSERT_NO_FATAL_FAILURE(first_start_to_main_menu(t, command()));
    t.keys("Escape");
    ASSERT_TRUE(ended(t));
  }
  // Three weekly events on today's weekday, added with kelmor-arc.
  {
    std::ofstream body(path("body"), std::ios::binary);
    body << std::string(1848, ' ');
  }
  const int start = day_number(d);
  int status = 0;
  for (const char* name : {"C00001", "C00002", "C00003"}) {
    run(arc + " add " + Tmux::quote(file) + " " + name + " " + Tmux::quote(path("body")) + " --start " +
            std::to_string(start) + " --frequency 6 --end " + std::to_string(kDefaultEnd),
        &status);
    ASSERT_EQ(exit_status(status), 0) << name;
  }
  std::string bytes;
  {
    std::ifstream in(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The template, C00001, then C00002: its size field.
  size_t third = 0;
  for (int k = 0; k < 2; ++k)
    third += 50 + (static_cast<unsigned char>(bytes[third + 5]) | static_cast<unsigned char>(bytes[third + 6]) << 8);
  bytes.replace(third + 5, 4, "\xFF\xFF\xFF\xFF");
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  std::remove(path("exit").c_str());

  Tmux t(folder_);
  ASSERT_TRUE(t.start(command()));
  ASSERT_TRUE(t.wait_for_text("...Touch a key...")) << t.screen();
  t.keys("Enter");
  ASSERT_TRUE(t.wait_for_text("* Main Menu *")) << t.screen();
  t.keys("Enter");
  ASSERT_TRUE(t.wait_for_text(kMonthLegend)) << t.screen();
  // All three are there: today counts three events.
  ASSERT_TRUE(t.wait_for_text("3 Scheduled events on this day")) << t.screen();
  t.keys("F6");
  ASSERT_TRUE(t.wait_for_text("* Event on " + short_date(d) + " *")) << t.screen();
  type_first_line(t, "Not saved");
  t.keys("F3");
  ASSERT_TRUE(t.wait_for_text("Same Day each week   ")) << t.screen();
  t.literal("o");
  const std::string text = " 0715 - Damaged archive, not saved. Run: kelmor-arc salvage CEVENT01.CDB ";
  ASSERT_TRUE(t.wait_for_text(text.substr(0, text.size() - 1))) << t.screen();  // captures lose trailing blanks
  EXPECT_EQ(t.styled_screen().text(24, 1, static_cast<int>(text.size())), text);
  t.keys("Enter");
  ASSERT_TRUE(t.wait_for([&] { return t.screen().find("0715") == std::string::npos; })) << t.screen();
  ASSERT_TRUE(t.wait_for_text(kMonthLegend)) << t.screen();
  EXPECT_NE(t.screen().find("3 Scheduled events on this day"), std::string::npos) << t.screen();
  t.keys("F3");
  ASSERT_TRUE(t.wait_for_text("* Main Menu *")) << t.screen();
  t.keys("Escape");
  ASSERT_TRUE(ended(t)) << t.screen();
  EXPECT_EQ(exit_line(), "EXIT=0\n");
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), bytes);
}

// A blank name is no file: the calendar says so and the program goes on (it used to end
// in the "Can't open" stop with exit code 44, on every start).
TEST_F(CalendarEndToEnd, BlankEventFileNameSendsTheCalendarBackToTheMenuAndMakesNoFile) {
  Tmux t(folder_);
  ASSERT_TRUE(t.start(command()));
  ASSERT_TRUE(t.wait_for_text("EventApptFile:EVENT01")) << t.screen();
  for (int i = 0; i < 8; ++i) t.keys("Tab");
  for (int i = 0; i < 7; ++i) t.keys("DC");
  ASSERT_TRUE(t.wait_for([&] { return t.screen().find("EVENT01") == std::string::npos; })) << t.screen();
  t.keys("Escape");
  ASSERT_TRUE(t.wait_for_text("...Touch a key...")) << t.screen();
  {
    std::ifstream in(path("CSETUP.IDB"), std::ios::binary);
    std::string record((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(record.size(), 424u);
    EXPECT_EQ(record.substr(341, 7), "???????") << "the blank name is stored as seven \"?\"";
  }
  t.keys("Enter");
  ASSERT_TRUE(t.wait_for_text("* Main Menu *")) << t.screen();
  t.keys("Enter");  // Calendar
  ASSERT_TRUE(t.wait_for_text("No EventApptFile chosen: choose one in Setup with F4")) << t.screen();
  t.keys("Enter");
  ASSERT_TRUE(t.wait_for_text("* Main Menu *")) << t.screen();
  t.keys("Escape");
  ASSERT_TRUE(ended(t)) << t.screen();
  EXPECT_EQ(exit_line(), "EXIT=0\n");
  // "pid" and "exit" are the harness's own.
  EXPECT_EQ(folder_names(folder_), (std::vector<std::string>{"CADDRESS.ADB", "CSETUP.IDB", "exit", "pid"}));
  expect_terminal_given_back(t);
}

// A paste of 709 bytes, far past the 256-key queue: ten 70-character lines separated
// by Tab, into the description lines of a new event, each whole on its line and in the
// saved member.
TEST_F(CalendarEndToEnd, PasteOfTenTabSeparatedLinesFillsTenDescriptionLinesExactly) {
  ASSERT_FALSE(arc_bin_.empty()) << "no kelmor-arc: KELMOR_ARC_BIN is not set and none lies beside KELMOR_BIN";
  std::vector<std::string> lines;
  std::string pasted;
  for (int n = 1; n <= 10; ++n) {
    std::string line = "Line " + std::to_string(n) + ":";
    for (int i = 0; line.size() < 70; ++i) line += static_cast<char>(i % 9 == 8 ? ' ' : 'a' + (n * 7 + i) % 26);
    line.back() = '.';
    lines.push_back(line);
    pasted += (n > 1 ? "\t" : "") + line;
  }
  ASSERT_EQ(pasted.size(), 709u);

  Tmux t(folder_);
  ASSERT_NO_FATAL_FAILURE(first_start_to_main_menu(t, command()));
  t.keys("Enter");  // Calendar
  ASSERT_TRUE(t.wait_for_text(kMonthLegend)) << t.screen();
  t.keys("F6");
  ASSERT_TRUE(t.wait_for_text("* Event on ")) << t.screen();
  t.keys("Tab");
  t.keys("Tab");  // from the time field to the first description line
  t.paste(pasted);
  // Line n of the form is row 1 + n, from column 1, 77 wide.
  auto shown = [&](int n) { return t.styled_screen().text(1 + n, 1, 77); };
  t.wait_for([&] { return shown(10) == lines[9] + "       "; });
  for (int n = 1; n <= 10; ++n) EXPECT_EQ(shown(n), lines[n - 1] + "       ") << "line " << n << "\n" << t.screen();
  EXPECT_EQ(shown(11), std::string(77, ' ')) << "nothing ran on into line 11";

  t.keys("F3");
  ASSERT_TRUE(t.wait_for_text("Same Day each week   ")) << "the Frequency menu\n" << t.screen();
  t.literal("o");  // Once: saved at once
  ASSERT_TRUE(t.wait_for([&] {
    std::string s = t.screen();
    return s.find(kMonthLegend) != std::string::npos && s.find("* Event on") == std::string::npos;
  })) << t.screen();
  t.keys("F3");
  ASSERT_TRUE(t.wait_for_text("* Main Menu *")) << t.screen();
  t.keys("Escape");
  ASSERT_TRUE(ended(t)) << t.screen();
  EXPECT_EQ(exit_line(), "EXIT=0\n");

  int status = 0;
  std::string body = run(Tmux::quote(arc_bin_) + " extract " + Tmux::quote(path("CEVENT01.CDB")) + " C00001", &status);
  ASSERT_EQ(exit_status(status), 0);
  ASSERT_EQ(body.size(), 1848u);
  for (int n = 1; n <= 10; ++n)
    EXPECT_EQ(body.substr(194 + 78 * (n - 1), 77), lines[n - 1] + "       ") << "stored line " << n;
}

TEST(StyledCapture, TmuxChangesOnlyAreFollowedAcrossCellsAndLines) {
  // As tmux writes them: the state runs on into the next line, and 0 resets it.
  StyledScreen s = parse_styled_capture(
      "\x1b[97m\x1b[44mab\x1b[30m\x1b[47m 6\x1b[97m\x1b[44mc\n"
      "d\x1b[5m\x1b[34m\x1b[47m23\x1b[0m\x1b[97m\x1b[44m\xe2\x95\x91\x1b[0;1;31;44me\x1b[7mf\n",
      3, 80);
  EXPECT_EQ(s.text(0, 0, 5), "ab 6c");
  EXPECT_EQ(s.attr(0, 0), 0x1F);
  EXPECT_EQ(s.attr(0, 2), 0x70);
  EXPECT_EQ(s.attr(0, 3), 0x70);
  EXPECT_EQ(s.attr(0, 4), 0x1F);
  EXPECT_EQ(s.attr(1, 0), 0x1F) << "carried over from the line before";
  EXPECT_EQ(s.attr(1, 1), 0xF1) << "blink, blue on light grey";
  EXPECT_EQ(s.text(1, 3, 1), "\xe2\x95\x91") << "one cell per UTF-8 character";
  EXPECT_EQ(s.attr(1, 3), 0x1F);
  EXPECT_EQ(s.attr(1, 4), 0x1C) << "bold red on blue: light red";
  EXPECT_EQ(s.attr(1, 5), 0x49) << "reverse: blue on red, the intensity stays";
  EXPECT_EQ(s.attr(2, 0), 0x07) << "nothing sent reads as a blank in 07h";
  EXPECT_EQ(s.text(2, 0, 1), " ");
}

}  // namespace
