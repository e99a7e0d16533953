// The repetition dialogs of an event save: the Frequency menu with its help page, the
// end-date, fixed-interval and multi-interval dialogs, and the quarterly check. Each
// dialog reads and writes the CurrentSchedule (g_schedule) and nothing else; saving the
// screen around a dialog and writing the member are the caller's job (event_entry.h).
#pragma once

#include <cstdint>

#include "calendar/day_number.h"
#include "ui/help_page.h"

namespace kelmor {

// Dialog results; save_event keeps the result as its cancel flag.
constexpr int kDialogAccepted = 0;
constexpr int kDialogCancelled = 10;  // left with F3 or Esc

// --- Date texts "dd/mm/yyyy", as the three date fields hold them.

constexpr int kDateTextLength = 10;
constexpr int kFirstEntryYear = 1980, kLastEntryYear = 2066;

// The result of parse_date_text: valid, or the part code of the first test that failed.
// The part codes are the character positions of the parts: year 6, month 0, day 3
// (tested in this order: year, month, day). Month and day are not where their codes
// point; repair_date_text repairs the part that failed, not the one the code names.
constexpr int kDateValid = -1;
constexpr int kDatePartYear = 6, kDatePartMonth = 0, kDatePartDay = 3;

struct DateParts {
  int day = 0, month = 0, year = 0;
};

// Reads characters 1-2 as the day, 4-5 as the month and 7-10 as the year (leading blanks
// skipped, then digits; a part of blanks is 0) and tests 1980 <= year <= 2066, then the
// month, then the day against the month's length. Reads no further than the text's first
// zero byte or its tenth character.
int parse_date_text(const char* text, DateParts& out);
// The DayNumber of a valid date text, else 0.
DayNumber date_text_day_number(const char* text);
// Overwrites the part that failed with the characters of "31/12/2066" at the same
// places: the year with "2066", the month with "12", the day with "31". Other codes
// change nothing. `text` holds at least ten characters and its terminator.
void repair_date_text(char* text, int part);
// "%2.2d/%2.2d/%4.4d" of d (day, month, year); "00/00/0000" for no date.
void format_date_text(DayNumber d, char out[kDateTextLength + 1]);

// The number a four-character interval text holds (leading blanks, then digits).
uint16_t parse_interval_text(const char* text);

// --- The dialogs.

// Returns the chosen frequency code 1..10, or 0 for Cancel, Esc or a press outside.
int frequency_menu();
// Rules 2 to 8: sets the end from the typed date. Returns kDialogAccepted or kDialogCancelled.
int end_date_dialog();
// Sets interval 1 and (from the date) the end. Returns kDialogAccepted or kDialogCancelled.
int fixed_interval_dialog();
// Sets the four intervals. Returns kDialogAccepted or kDialogCancelled.
int multi_interval_dialog();
// Warns once for each of the start's quarters (months M, M+3, M+6, M+9 of its year) that
// lacks the start's day of the month; the save goes on either way.
void quarterly_check();

// Puts the three dialogs' records back as at the program's start.
void reset_repetition_dialogs();

// The text of the quarterly warning for day `day` of month `month` of `year`, five lines.
void quarterly_warning_text(int day, int month, int year, char out[256]);

// The Frequency menu's help page: 63 lines, ended by a null reference.
constexpr int kFrequencyHelpLines = 63;
HelpPage frequency_help_page();
extern const char kFrequencyHelpTitle[];

}  // namespace kelmor
