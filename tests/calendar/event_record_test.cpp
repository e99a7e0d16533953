// The EventRecord's byte layout, its bounded field access, the rule table and the name
// tables, and a record that goes through the archive engine and back byte for byte.
#include "calendar/event_record.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/exit.h"
#include "platform/headless_console.h"
#include "storage/archive.h"
#include "storage/storage_state.h"
#include "storage/storage_state.h"
#include "tests/support/scratch_folder.h"

namespace kelmor {
namespace {

// A record whose every byte is distinct from its neighbours, so a stray write shows.
EventRecord patterned() {
  EventRecord r;
  // The values run from 0x80 to 0xE0 and then repeat, so no pattern byte can equal an ASCII
  // character, a blank or a zero that a setter writes. The period of 97 is no divisor of the
  // 78-byte line stride, so neighbouring line slots also differ.
  for (size_t i = 0; i < kEventRecordSize; ++i) r.bytes[i] = static_cast<uint8_t>(0x80 + i % 97);
  return r;
}

// The explicit length keeps zero bytes inside the result, which the binary fields need. Nothing is
// range-checked here: at + n must stay within kEventRecordSize.
std::string bytes_at(const EventRecord& r, size_t at, size_t n) {
  return std::string(reinterpret_cast<const char*>(r.bytes + at), n);
}

struct SetterCase {
  const char* what;
  // A std::function rather than a plain function pointer, because the first-line case captures
  // line_text.
  std::function<void(EventRecord&)> set;
  size_t offset;
  std::string expected;  // the bytes from `offset` on; nothing else may change
};

TEST(EventRecordLayout, EachSetterWritesOnlyItsOwnSlot) {
  const std::string line_text = "Dentist at the corner";
  const SetterCase cases[] = {
      {"frequency character", [](EventRecord& r) { set_event_frequency_char(r, 'A'); }, 1, "A"},
      {"account digits", [](EventRecord& r) { set_event_account(r, 12); }, 2, "00012"},
      {"time", [](EventRecord& r) { set_event_time(r, "10:30"); }, 78, "10:30"},
      {"clock", [](EventRecord& r) { set_event_clock(r, "PM"); }, 84, "PM"},
      {"short time is padded with blanks", [](EventRecord& r) { set_event_time(r, "9"); }, 78,
       "9    "},
      {"date 15 September 1994, a Thursday",
       [](EventRecord& r) { set_event_date(r, date_to_day_number(9, 15, 1994)); }, 106,
       std::string("\x0f\x00\x04\x00\x09\x00\xca\x07", 8)},
      {"end 31 December 2066", [](EventRecord& r) { set_event_end(r, kDefaultEndDay); }, 134,
       std::string("\x44\xee", 2)},
      {"added flag", [](EventRecord& r) { set_event_added_flag(r, 1); }, 156, std::string("\x01", 1)},
      {"first line", [&](EventRecord& r) { set_event_line(r, 0, line_text); }, 194,
       line_text + std::string(77 - line_text.size(), ' ') + std::string(1, '\0')},
      {"last line", [](EventRecord& r) { set_event_line(r, 13, "x"); }, 194 + 13 * 78,
       "x" + std::string(76, ' ') + std::string(1, '\0')},
      {"note", [](EventRecord& r) { set_event_note(r, "Bring the forms"); }, 1286,
       "Bring the forms" + std::string(72 - 15, ' ') + std::string(1, '\0')},
  };
  for (const SetterCase& c : cases) {
    SCOPED_TRACE(c.what);
    const EventRecord before = patterned();
    EventRecord r = before;
    // Each case starts from a fresh pattern, so a stray write is charged to the setter that made
    // it and not to an earlier one.
    c.set(r);
    EXPECT_EQ(bytes_at(r, c.offset, c.expected.size()), c.expected);
    for (size_t i = 0; i < kEventRecordSize; ++i) {
      // Bytes inside the expected range were compared above; every other byte of the record must
      // still hold the pattern. The ASSERT ends the whole test at the first stray byte, so later
      // cases do not run after it.
      if (i >= c.offset && i < c.offset + c.expected.size()) continue;
      ASSERT_EQ(r.bytes[i], before.bytes[i]) << "byte " << i << " changed";
    }
  }
}

TEST(EventRecordLayout, LongTextsAreCutAtTheirSlotAndLeaveTheNextSlotAlone) {
  EventRecord r = patterned();
  const EventRecord before = r;
  const std::string long_text(200, 'q');
  set_event_line(r, 3, long_text);
  EXPECT_EQ(event_line(r, 3), std::string(77, 'q'));
  EXPECT_EQ(r.bytes[194 + 3 * 78 + 77], 0);
  EXPECT_EQ(bytes_at(r, 194 + 4 * 78, 78), bytes_at(before, 194 + 4 * 78, 78));

  set_event_note(r, long_text);
  EXPECT_EQ(event_note(r), std::string(72, 'q'));
  // The note holds 72 characters and a zero, 73 bytes from 1286, so everything from 1359 to the
  // end of the record must be unchanged.
  EXPECT_EQ(bytes_at(r, 1286 + 73, kEventRecordSize - 1359), bytes_at(before, 1359, kEventRecordSize - 1359));

  set_event_time(r, "12:345678");
  EXPECT_EQ(event_time(r), "12:34");
  // The time slot is bytes 78 to 82 and has no terminator; byte 83 is the first one a long text
  // would spill into.
  EXPECT_EQ(r.bytes[83], before.bytes[83]);
  set_event_clock(r, "AMX");
  EXPECT_EQ(event_clock(r), "AM");
  // Bytes 86 to 105 lie between the clock and the date fields at 106.
  EXPECT_EQ(bytes_at(r, 86, 20), bytes_at(before, 86, 20));

  // Lines outside 0..13 are no slot at all.
  set_event_line(r, 14, "z");
  EXPECT_EQ(bytes_at(r, 1286, 1), "q");
  EXPECT_EQ(event_line(r, 14), "");
}

TEST(EventRecordLayout, TextsWithoutTerminatorsAreReadWithinTheirSlots) {
  // Another tool's record: no zero byte anywhere.
  EventRecord r;
  std::memset(r.bytes, 'x', sizeof r.bytes);
  EXPECT_EQ(event_time(r), "xxxxx");
  EXPECT_EQ(event_clock(r), "xx");
  // 77 and not 78: the slot's last byte belongs to the terminator and is not read as text even
  // when it holds something else.
  for (size_t n = 0; n < kLineCount; ++n) EXPECT_EQ(event_line(r, n).size(), 77u) << n;
  EXPECT_EQ(event_note(r).size(), 72u);
  // A zero byte inside a slot ends its text there.
  r.bytes[194 + 78 + 5] = 0;
  EXPECT_EQ(event_line(r, 1), "xxxxx");
  // Byte 80 is the third of the time slot, which leaves two characters.
  r.bytes[80] = 0;
  EXPECT_EQ(event_time(r), "xx");
}

TEST(EventRecordLayout, DateFieldsReadBackAndNoDateGivesZerosWithWeekdaySeven) {
  EventRecord r = patterned();
  // 2000 is a leap year because it divides by 400, so this day exists.
  const DayNumber d = date_to_day_number(2, 29, 2000);
  set_event_date(r, d);
  EXPECT_EQ(event_day(r), 29);
  EXPECT_EQ(event_weekday(r), 2);  // a Tuesday
  EXPECT_EQ(event_month(r), 2);
  EXPECT_EQ(event_year(r), 2000);
  EXPECT_EQ(event_date(r), d);

  for (DayNumber none : {DayNumber{0}, DayNumber{65015}, DayNumber{65535}}) {
    SCOPED_TRACE(none);
    set_event_date(r, none);
    // Day, month and year become 0 and the weekday 7, because 0 would already mean Sunday. All
    // eight bytes are rewritten, so nothing of the earlier date remains.
    EXPECT_EQ(bytes_at(r, 106, 8), std::string("\0\0\x07\0\0\0\0\0", 8));
    EXPECT_EQ(event_date(r), 0);
  }
  // Fields that form no date, as another tool may leave them.
  set_event_date(r, d);
  // Byte 110 is the low byte of the month, after the day at 106 and the weekday at 108. Month 13
  // makes the reader answer 0 instead of a day number.
  r.bytes[110] = 13;
  EXPECT_EQ(event_date(r), 0);
}

TEST(EventRecordLayout, AccountDigitsAndMemberNames) {
  EventRecord r;
  set_event_account(r, 65535);
  uint32_t n = 0;
  EXPECT_TRUE(event_account(r, n));
  EXPECT_EQ(n, 65535u);
  // Byte 4 is the third of the five digits at 2 to 6. One bad character fails the whole read, and
  // n is set to 0 rather than keeping 65535.
  r.bytes[4] = 'x';
  EXPECT_FALSE(event_account(r, n));
  EXPECT_EQ(n, 0u);

  // Twelve characters of name plus the terminating zero.
  char name[13];
  make_event_member_name(12, name);
  EXPECT_STREQ(name, "C00012KA.MNU");
  make_event_member_name(0, name);
  EXPECT_STREQ(name, "C00000KA.MNU");
  // Starting from a different first letter shows that the name is written whole, not just its
  // digits.
  std::strcpy(g_member_name, "G00001KA.MNU");
  set_event_member_name(99999);
  EXPECT_STREQ(g_member_name, "C99999KA.MNU");
}

struct RuleCase {
  uint16_t code;
  char character;
  const char* menu_item;
  const char* label;
};

TEST(RepetitionRules, TheTenRulesWithTheirCharactersMenuItemsAndLabels) {
  // Codes 1 to 9 use their own digit; code 10 needs 'A' because the record keeps a single
  // character. Both texts are 21 wide, the menu item aligned left and the label centred.
  const RuleCase cases[] = {
      {1, '1', "Once                 ", "         Once        "},
      {2, '2', "Same Date each year  ", " Same Date each year "},
      {3, '3', "Same Day each month  ", " Same Day each month "},
      {4, '4', "Same Date each month ", "Same Date each month "},
      {5, '5', "Last Day of the month", "Last Day of the month"},
      {6, '6', "Same Day each week   ", " Same Day each week  "},
      {7, '7', "BiWeekly             ", "       BiWeekly      "},
      {8, '8', "Quarterly            ", "      Quarterly      "},
      {9, '9', "Fixed interval days  ", " Fixed interval days "},
      {10, 'A', "Multi interval days  ", " Multi interval days "},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.code);
    const RepetitionRule* rule = rule_for_code(c.code);
    // Fatal, because the pointer is dereferenced next.
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->code, c.code);
    EXPECT_EQ(rule->character, c.character);
    EXPECT_STREQ(rule->menu_item, c.menu_item);
    EXPECT_STREQ(rule->display_label, c.label);
    EXPECT_EQ(frequency_character(c.code), c.character);
    const DisplayRule shown = display_rule(static_cast<uint8_t>(c.character));
    // Compares addresses: looking up by character must reach the same table entry as looking up by
    // code.
    EXPECT_EQ(shown.rule, rule);
    EXPECT_EQ(shown.end, DisplayEnd::kRecordEnd);
  }
  for (uint16_t code : {0, 11, 16, 65535}) {
    EXPECT_EQ(rule_for_code(code), nullptr) << code;
    EXPECT_EQ(frequency_character(code), ' ') << code;
  }
}

TEST(RepetitionRules, YShowsAsYearlyToTheDefaultEndAndStrangeCharactersAsOnce) {
  const DisplayRule y = display_rule('Y');
  EXPECT_EQ(y.rule->code, kSameDateEachYear);
  EXPECT_EQ(y.end, DisplayEnd::kDefaultEnd);
  // These sit around the valid characters: '0' just below '1', 'B' just after 'A', 'Z' just after
  // 'Y', and lower case, which is not folded. The int{} wrappers give the list one element type.
  for (int c : {0, int{' '}, int{'0'}, int{'a'}, int{'B'}, int{'y'}, int{'Z'}, 0xFF}) {
    const DisplayRule other = display_rule(static_cast<uint8_t>(c));
    EXPECT_EQ(other.rule->code, kOnce) << c;
    EXPECT_EQ(other.end, DisplayEnd::kRecordDate) << c;
  }
}

TEST(NameTables, NamesInRangeAndBlanksOutsideIt) {
  const char* weekdays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  for (int i = 0; i < 7; ++i) EXPECT_STREQ(weekday_name(i), weekdays[i]);
  EXPECT_STREQ(weekday_name(7), "0");  // the placeholder of a missing interval day
  const char* months[] = {"January", "February", "March",     "April",   "May",      "June",
                          "July",    "August",   "September", "October", "November", "December"};
  for (int i = 1; i <= 12; ++i) EXPECT_STREQ(month_name(i), months[i - 1]);
  EXPECT_STREQ(month_title(1), "JANUARY   ");
  EXPECT_STREQ(month_title(9), "SEPTEMBER ");
  EXPECT_STREQ(month_title(12), "DECEMBER  ");

  // Values another tool may have stored: each reads as blanks in a title's fields.
  for (int bad : {-1, 8, 255, 65535}) {
    char out[8];
    // The format both pads and cuts to three characters, so an empty name and a longer run of
    // blanks would print alike.
    std::snprintf(out, sizeof out, "[%3.3s]", weekday_name(bad));
    EXPECT_STREQ(out, "[   ]") << bad;
  }
  // Months count from 1, so 0 is out of range here although it is Sunday for weekdays.
  for (int bad : {-1, 0, 13, 65535}) {
    char out[8];
    std::snprintf(out, sizeof out, "[%3.3s]", month_name(bad));
    EXPECT_STREQ(out, "[   ]") << bad;
    EXPECT_STREQ(month_title(bad), "          ") << bad;
  }
}

// An archive in a private folder, made with the engine.
class EventRecordArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_storage_state();
    // A fatal failure here keeps the test body from running, so no archive is written outside the
    // private folder.
    ASSERT_TRUE(folder_.enter());
  }
  void TearDown() override {
    // Runs before the fixture's members are destroyed, so folder_ still exists during the cleanup.
    TempCleanup();
    clear_exit_handlers();
  }
  testing::ScratchFolder folder_{"event-record"};  // the current folder while the test runs
  HeadlessConsole screen_;
};

TEST_F(EventRecordArchiveTest, ReservedBytesSurviveAnAddAndAnExtract) {
  EventRecord r = patterned();
  // Only these four fields are set; the remaining bytes keep the pattern and stand for reserved
  // content that must come back unchanged.
  set_event_frequency_char(r, '6');
  set_event_account(r, 7);
  set_event_date(r, date_to_day_number(8, 10, 1994));
  set_event_line(r, 0, "Weekly meeting");
  // A separate copy, so the final comparison would also notice the add altering r itself.
  const EventRecord written = r;

  EventRecord back;
  const int code = run_headless(screen_, [&] {
    g_schedule.start_day = date_to_day_number(8, 10, 1994);
    g_schedule.frequency = kSameDayEachWeek;
    g_schedule.end_day = kDefaultEndDay;
    // Fills g_member_name with C00007KA.MNU, which both the add and the extract below use.
    set_event_member_name(7);
    // An ASSERT in the lambda leaves only the lambda; the checks after run_headless still go on.
    ASSERT_EQ(archive_add("CTEST001.CDB", g_member_name, r.bytes, g_schedule).status, kArchiveOk);
    ASSERT_EQ(archive_extract("CTEST001.CDB", g_member_name, 0, back.bytes, kEventRecordSize, g_schedule).status,
              kArchiveOk);
  });
  ASSERT_EQ(code, 0);
  EXPECT_EQ(std::memcmp(back.bytes, written.bytes, kEventRecordSize), 0);
  EXPECT_EQ(event_line(back, 0).substr(0, 14), "Weekly meeting");
}

}  // namespace
}  // namespace kelmor
