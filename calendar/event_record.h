// The body of an event member (the 1848-byte EventRecord), the ten repetition rules with
// their frequency characters and labels, and the weekday and month name tables.
// The record is kept as the raw bytes it was read as, so reserved bytes survive every
// edit; the accessors touch only their own slots and never read past them, whatever a
// record written by another tool holds. No file access here: the engine reads and writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "calendar/day_number.h"

namespace kelmor {

constexpr size_t kEventRecordSize = 1848;  // BodySize of event files

// Offsets and widths of the fields; every byte not named here is reserved.
constexpr size_t kFrequencyCharOffset = 1;   // 1 byte
constexpr size_t kAccountOffset = 2;         // 5 digits
constexpr size_t kAccountWidth = 5;
constexpr size_t kTimeOffset = 78;           // "HH:MM"
constexpr size_t kTimeWidth = 5;
constexpr size_t kTimeBlankOffset = 83;      // 1 blank
constexpr size_t kClockOffset = 84;          // "AM", "PM" or "HR"
constexpr size_t kClockWidth = 2;
constexpr size_t kDayOffset = 106;           // 16-bit day of month
constexpr size_t kWeekdayOffset = 108;       // 16-bit, 0 = Sunday
constexpr size_t kMonthOffset = 110;         // 16-bit, 1..12
constexpr size_t kYearOffset = 112;          // 16-bit
constexpr size_t kEndDayOffset = 134;        // 16-bit DayNumber, equal to the header's end
constexpr size_t kAddedFlagOffset = 156;     // 1 in every event saved by the add form
constexpr size_t kLinesOffset = 194;         // 14 slots of 78 bytes
constexpr size_t kLineCount = 14;
constexpr size_t kLineSlot = 78;
constexpr size_t kLineWidth = 77;            // the 78th byte ends the text
constexpr size_t kNoteOffset = 1286;         // 73 bytes
constexpr size_t kNoteSlot = 73;
constexpr size_t kNoteWidth = 72;            // ended by a zero byte
static_assert(kLinesOffset + kLineCount * kLineSlot == kNoteOffset);
static_assert(kNoteOffset + kNoteSlot <= kEventRecordSize);

// The end every rule but Once gets unless the user picks another: 31 December 2066.
constexpr DayNumber kDefaultEndDay = 60996;

struct EventRecord {
  uint8_t bytes[kEventRecordSize] = {};
};
static_assert(sizeof(EventRecord) == kEventRecordSize);

// The shared event record: the one buffer that extract fills, the entry forms edit,
// add writes, and display, print and find read. Lives for the whole run.
extern EventRecord g_event_record;

// --- Frequency codes and rules.

enum Frequency : uint16_t {
  kOnce = 1,
  kSameDateEachYear = 2,
  kSameDayEachMonth = 3,
  kSameDateEachMonth = 4,
  kLastDayOfMonth = 5,
  kSameDayEachWeek = 6,
  kBiWeekly = 7,
  kQuarterly = 8,
  kFixedInterval = 9,
  kMultiInterval = 10,
};
constexpr int kRuleCount = 10;

struct RepetitionRule {
  uint16_t code;
  char character;             // in the record's frequency byte
  const char* menu_item;      // the Frequency menu's text
  const char* display_label;  // the event display's label, 21 characters
};

// Indexed by code - 1.
extern const RepetitionRule kRepetitionRules[kRuleCount];

// The rule of a header's frequency code; nullptr for codes outside 1..10.
const RepetitionRule* rule_for_code(uint16_t code);

// How the event display reads a record's frequency character. "1".."9" and "A" are
// their rules with the record's end. "Y", which the forms never write, shows as Same Date
// each year ending 31 December 2066; anything else shows as Once ending on the record's
// own date.
enum class DisplayEnd { kRecordEnd, kDefaultEnd, kRecordDate };
struct DisplayRule {
  const RepetitionRule* rule;  // never nullptr
  DisplayEnd end;
};
DisplayRule display_rule(uint8_t character);

// The character the entry forms write for a code; ' ' for codes outside 1..10.
char frequency_character(uint16_t code);

// --- Name tables. Out-of-range values give an empty name, so a "%3.3s" field shows
// blanks rather than reading outside a table.

// "Sunday".."Saturday" for 0..6; 7 is the placeholder "0" of a missing interval day.
const char* weekday_name(int weekday);
// "January".."December" for 1..12.
const char* month_name(int month);
// The month view's title names: "JANUARY   ".."DECEMBER  ", ten characters; ten blanks
// for anything else.
const char* month_title(int month);

// --- Field access. Text getters stop at the first zero byte or the end of the slot,
// whichever comes first; setters cut at the slot's width and pad with blanks.

uint8_t event_frequency_char(const EventRecord& r);
void set_event_frequency_char(EventRecord& r, uint8_t character);

// The five account digits; false when one of them is not a digit (number is then 0).
bool event_account(const EventRecord& r, uint32_t& number);
void set_event_account(EventRecord& r, uint32_t number);

std::string_view event_time(const EventRecord& r);
void set_event_time(EventRecord& r, std::string_view text);
std::string_view event_clock(const EventRecord& r);
void set_event_clock(EventRecord& r, std::string_view text);

// n from 0 to 13; other values give an empty text and are ignored by the setter.
std::string_view event_line(const EventRecord& r, size_t n);
void set_event_line(EventRecord& r, size_t n, std::string_view text);
std::string_view event_note(const EventRecord& r);
void set_event_note(EventRecord& r, std::string_view text);

uint16_t event_day(const EventRecord& r);
uint16_t event_weekday(const EventRecord& r);
uint16_t event_month(const EventRecord& r);
uint16_t event_year(const EventRecord& r);
// The record's date as a DayNumber; 0 when its fields do not form a valid date.
DayNumber event_date(const EventRecord& r);
// Writes day, weekday, month and year of d (all 0, weekday 7, for no date).
void set_event_date(EventRecord& r, DayNumber d);

DayNumber event_end(const EventRecord& r);
void set_event_end(EventRecord& r, DayNumber d);

uint8_t event_added_flag(const EventRecord& r);
void set_event_added_flag(EventRecord& r, uint8_t value);

// --- Member names: "C" + five digits + "KA.MNU".

void make_event_member_name(uint32_t account, char out[13]);
// Puts the name into the shared member-name buffer of the archive engine, the one the
// day browser, the find and change_event all use.
void set_event_member_name(uint32_t account);

}  // namespace kelmor
