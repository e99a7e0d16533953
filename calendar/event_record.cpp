// EventRecord field access, the rule table and the name tables; see event_record.h.
#include "calendar/event_record.h"

#include <cstring>

#include "storage/client_array.h"
#include "storage/storage_state.h"

namespace kelmor {

// Maps the raw bytes of an event record to typed fields and back, and looks up rules and names.
// Text passes through slot_text and put_slot and 16-bit numbers through get16 and put16, while the
// public accessors supply the offset and width of their field. Frequency codes and frequency
// characters both lead into one rule table. The shared record defined here and the shared member
// name are used by other modules too, so a write to either is visible there at once.
EventRecord g_event_record;

// Row order is part of the lookup: rule_for_code indexes by code - 1 and display_rule by character
// - '1', so a moved or inserted row would pair codes with the wrong labels.
const RepetitionRule kRepetitionRules[kRuleCount] = {
    {kOnce, '1', "Once                 ", "         Once        "},
    {kSameDateEachYear, '2', "Same Date each year  ", " Same Date each year "},
    {kSameDayEachMonth, '3', "Same Day each month  ", " Same Day each month "},
    {kSameDateEachMonth, '4', "Same Date each month ", "Same Date each month "},
    {kLastDayOfMonth, '5', "Last Day of the month", "Last Day of the month"},
    {kSameDayEachWeek, '6', "Same Day each week   ", " Same Day each week  "},
    {kBiWeekly, '7', "BiWeekly             ", "       BiWeekly      "},
    {kQuarterly, '8', "Quarterly            ", "      Quarterly      "},
    {kFixedInterval, '9', "Fixed interval days  ", " Fixed interval days "},
    {kMultiInterval, 'A', "Multi interval days  ", " Multi interval days "},
};

namespace {

// The eighth entry answers weekday 7, which set_event_date stores when there is no date.
constexpr const char* kWeekdayNames[8] = {"Sunday",   "Monday", "Tuesday",  "Wednesday",
                                          "Thursday", "Friday", "Saturday", "0"};
constexpr const char* kMonthNames[13] = {"",        "January",  "February", "March",  "April",
                                         "May",     "June",     "July",     "August", "September",
                                         "October", "November", "December"};
constexpr const char* kMonthTitles[13] = {"          ", "JANUARY   ", "FEBRUARY  ", "MARCH     ",
                                          "APRIL     ", "MAY       ", "JUNE      ", "JULY      ",
                                          "AUGUST    ", "SEPTEMBER ", "OCTOBER   ", "NOVEMBER  ",
                                          "DECEMBER  "};

// Low byte first, put together by shifts, so the result does not depend on the host's byte order
// or on alignment: 2066 is stored as 0x12, 0x08.
uint16_t get16(const EventRecord& r, size_t at) {
  return static_cast<uint16_t>(r.bytes[at] | (r.bytes[at + 1] << 8));
}
void put16(EventRecord& r, size_t at, uint16_t v) {
  r.bytes[at] = static_cast<uint8_t>(v);
  r.bytes[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Up to `width` bytes from `at`, ending early at a zero byte.
std::string_view slot_text(const EventRecord& r, size_t at, size_t width) {
  const char* p = reinterpret_cast<const char*>(r.bytes + at);
  // The search is bounded by width, so a slot without a zero byte yields its full width. The view
  // points into the record and keeps trailing blanks; a later write to the slot changes what it
  // shows.
  const void* zero = std::memchr(p, 0, width);
  return std::string_view(p, zero ? static_cast<size_t>(static_cast<const char*>(zero) - p) : width);
}

void put_slot(EventRecord& r, size_t at, size_t width, std::string_view text) {
  const size_t n = text.size() < width ? text.size() : width;
  // The text must not overlap the slot being written, because memcpy does not allow it. A time of
  // "9:05" is stored as "9:05 ".
  std::memcpy(r.bytes + at, text.data(), n);
  std::memset(r.bytes + at + n, ' ', width - n);
}

}  // namespace

const RepetitionRule* rule_for_code(uint16_t code) {
  if (code < 1 || code > kRuleCount) return nullptr;
  return &kRepetitionRules[code - 1];
}

DisplayRule display_rule(uint8_t character) {
  if (character >= '1' && character <= '9') return {&kRepetitionRules[character - '1'], DisplayEnd::kRecordEnd};
  // 'A' does not directly follow '9' in the character set, so the subtraction above cannot reach
  // the tenth row.
  if (character == 'A') return {&kRepetitionRules[kMultiInterval - 1], DisplayEnd::kRecordEnd};
  if (character == 'Y') return {&kRepetitionRules[kSameDateEachYear - 1], DisplayEnd::kDefaultEnd};
  // The blank that frequency_character returns for an unknown code ends up here.
  return {&kRepetitionRules[kOnce - 1], DisplayEnd::kRecordDate};
}

char frequency_character(uint16_t code) {
  const RepetitionRule* rule = rule_for_code(code);
  return rule ? rule->character : ' ';
}

const char* weekday_name(int weekday) {
  return weekday >= 0 && weekday <= 7 ? kWeekdayNames[weekday] : "";
}

const char* month_name(int month) { return month >= 0 && month <= 12 ? kMonthNames[month] : ""; }

const char* month_title(int month) { return month >= 0 && month <= 12 ? kMonthTitles[month] : kMonthTitles[0]; }

uint8_t event_frequency_char(const EventRecord& r) { return r.bytes[kFrequencyCharOffset]; }
void set_event_frequency_char(EventRecord& r, uint8_t character) { r.bytes[kFrequencyCharOffset] = character; }

bool event_account(const EventRecord& r, uint32_t& number) {
  return parse_account_number(reinterpret_cast<const char*>(r.bytes + kAccountOffset), number);
}
void set_event_account(EventRecord& r, uint32_t number) {
  format_account_number(number, reinterpret_cast<char*>(r.bytes + kAccountOffset));
}

std::string_view event_time(const EventRecord& r) { return slot_text(r, kTimeOffset, kTimeWidth); }
void set_event_time(EventRecord& r, std::string_view text) { put_slot(r, kTimeOffset, kTimeWidth, text); }
std::string_view event_clock(const EventRecord& r) { return slot_text(r, kClockOffset, kClockWidth); }
void set_event_clock(EventRecord& r, std::string_view text) { put_slot(r, kClockOffset, kClockWidth, text); }

std::string_view event_line(const EventRecord& r, size_t n) {
  if (n >= kLineCount) return {};
  return slot_text(r, kLinesOffset + n * kLineSlot, kLineWidth);
}
void set_event_line(EventRecord& r, size_t n, std::string_view text) {
  if (n >= kLineCount) return;
  const size_t at = kLinesOffset + n * kLineSlot;
  put_slot(r, at, kLineWidth, text);
  // put_slot has filled all 77 characters, so the ending zero goes into the 78th byte.
  r.bytes[at + kLineWidth] = 0;
}

std::string_view event_note(const EventRecord& r) { return slot_text(r, kNoteOffset, kNoteWidth); }
void set_event_note(EventRecord& r, std::string_view text) {
  put_slot(r, kNoteOffset, kNoteWidth, text);
  r.bytes[kNoteOffset + kNoteWidth] = 0;
}

uint16_t event_day(const EventRecord& r) { return get16(r, kDayOffset); }
uint16_t event_weekday(const EventRecord& r) { return get16(r, kWeekdayOffset); }
uint16_t event_month(const EventRecord& r) { return get16(r, kMonthOffset); }
uint16_t event_year(const EventRecord& r) { return get16(r, kYearOffset); }

DayNumber event_date(const EventRecord& r) {
  return date_to_day_number(event_month(r), event_day(r), event_year(r));
}

void set_event_date(EventRecord& r, DayNumber d) {
  // These values stay in place for 0 and for numbers past kLastDayNumber; the four fields are then
  // still written together, so no part of an earlier date remains.
  int month = 0, day = 0, year = 0, weekday = 7;
  if (d != 0 && d <= kLastDayNumber) day_number_to_date(d, month, day, year, weekday);
  put16(r, kDayOffset, static_cast<uint16_t>(day));
  put16(r, kWeekdayOffset, static_cast<uint16_t>(weekday));
  put16(r, kMonthOffset, static_cast<uint16_t>(month));
  put16(r, kYearOffset, static_cast<uint16_t>(year));
}

DayNumber event_end(const EventRecord& r) { return get16(r, kEndDayOffset); }
// Independent of set_event_date: moving the date does not move the end. The field must be read as
// unsigned, since the default end 60996 is above 32767.
void set_event_end(EventRecord& r, DayNumber d) { put16(r, kEndDayOffset, d); }

uint8_t event_added_flag(const EventRecord& r) { return r.bytes[kAddedFlagOffset]; }
void set_event_added_flag(EventRecord& r, uint8_t value) { r.bytes[kAddedFlagOffset] = value; }

void make_event_member_name(uint32_t account, char out[13]) {
  out[0] = 'C';
  format_account_number(account, out + 1);
  // The letter takes index 0 and the digits 1 to 5, so account 42 gives C00042KA.MNU, 12
  // characters plus the zero byte.
  std::memcpy(out + 6, "KA.MNU", 6);
  out[12] = '\0';
}

void set_event_member_name(uint32_t account) { make_event_member_name(account, g_member_name); }

}  // namespace kelmor
