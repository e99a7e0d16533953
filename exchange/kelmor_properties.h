// The X-KELMOR properties of an exported VEVENT, which carry what the standard ones
// cannot: the exact schedule with the record's own frequency character, date fields and
// added flag (X-KELMOR-RULE), the eight bytes of EventTime and clock (X-KELMOR-TIME),
// and the tie between the VEVENTs of a Multi interval event written one per day
// (X-KELMOR-SERIES). The import uses them only where they agree with DTSTART and the
// rule, so an event moved on a phone keeps its new day and time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "storage/archive_header.h"

namespace kelmor {

constexpr std::string_view kRuleProperty = "X-KELMOR-RULE";
constexpr std::string_view kTimeProperty = "X-KELMOR-TIME";
constexpr std::string_view kSeriesProperty = "X-KELMOR-SERIES";

// Format note: "CODE=7 START=19940803 WEEKDAY=3 END=20661231 INTERVALS=0.0.0.0 CHAR=37
// DATE=3.3.8.1994 ADDED=1". Days are YYYYMMDD, or the bare number for a value that is
// no date; CHAR is the frequency byte in hex; DATE the record's day, weekday, month and
// year fields as numbers. Blanks and dots, never commas or semicolons: a server that
// rewrites the file (Radicale through vobject) reads an unknown property as TEXT, and
// keeps only what comes before the first comma.
struct KelmorRule {
  Schedule schedule;
  uint8_t frequency_char = 0;
  uint16_t date_fields[4] = {0, 0, 0, 0};  // day, weekday, month, year
  uint8_t added = 0;
};
std::string format_kelmor_rule(const KelmorRule& rule);
bool parse_kelmor_rule(std::string_view text, KelmorRule& out);

// "SLOT=2 BASE=KELMOR-CEVENT01-00012": slot 0 is the start, 1..4 the interval.
std::string format_kelmor_series(std::string_view base_uid, int slot);
bool parse_kelmor_series(std::string_view text, std::string& base_uid, int& slot);

// YYYYMMDD of a DayNumber; the bare number for 0 and values past 31 December 2077.
std::string format_day(uint16_t d);
bool parse_day(std::string_view text, uint16_t& d);

}  // namespace kelmor
