// Shared helpers of the exchange tests: a private folder per test, whole-file text, the
// peer programs (calcurse, khal, abook, python3 with icalendar) run with a HOME and
// configuration of their own, and records built field by field.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "address/address_record.h"
#include "calendar/event_record.h"
#include "storage/archive_header.h"

namespace kelmor::test {

// A fresh folder under /tmp, removed with everything in it when the object ends.
struct TempFolder {
  std::string path;
  TempFolder();
  ~TempFolder();
  std::string file(const std::string& name) const { return path + "/" + name; }
};

std::string read_text(const std::string& path);
void write_text(const std::string& path, const std::string& text);

// Runs a shell command; returns what it printed on stdout, `status` gets the exit code.
std::string run(const std::string& command, int* status = nullptr);
std::string quote(const std::string& s);
bool have_program(const std::string& name);
// A python3 that imports every module named (Debian's, not a pyenv shim); empty if none.
std::string python_with(const std::vector<std::string>& modules);

// khal with a configuration of its own below `root` (its vdir is root/calendar, its
// zone Europe/Berlin, run in UTC): the command that adds an event, for the arguments.
std::string khal_new_command(const std::string& root);
// calcurse's own iCalendar export of appointments given in its data format ("apts"),
// run in `folder`; `status` gets its exit code.
std::string calcurse_export(const std::string& folder, const std::string& apts, int* status);

// Lines of text, split at LF.
std::vector<std::string> lines_of(const std::string& text);

// A record as the event form leaves it: the template bytes (a pattern that shows if a
// reserved byte is lost), the date, the time and clock, the rule's character, the end,
// the added flag, lines and note.
EventRecord template_record();
struct EventFields {
  uint16_t code = 1;
  DayNumber start = 0;
  DayNumber end = 0;  // 0: the start for Once, 31 December 2066 otherwise
  uint16_t intervals[4] = {0, 0, 0, 0};
  const char* time = "10:00";
  const char* clock = "HR";
  std::vector<std::string> lines = {"Event"};
  std::string note;
};
void make_event(const EventFields& fields, EventRecord& record, Schedule& schedule);
EventFields event_fields(uint16_t code, DayNumber start, DayNumber end, const std::vector<uint16_t>& intervals,
                     const char* time, const char* clock);

// Every rule with its edge cases (ends between occurrences, times the form refuses,
// Multi interval days with an end among them), each with a first line that names it.
std::vector<EventFields> rule_events();

AddressRecord address_template();
// An address on the template, with the older layout's 2-character state when asked.
struct AddressFields {
  std::string company, name, street, city, state, zip, phone, fax;
  std::vector<std::string> notes;
  bool older_layout = false;
};
AddressRecord make_address(const AddressFields& a);

// "YYYY-MM-DD" of a DayNumber and back.
std::string iso_date(DayNumber d);
DayNumber parse_iso_date(const std::string& text);

}  // namespace kelmor::test
