// The exchange tests' helpers; see exchange_support.h.
#include "tests/exchange/exchange_support.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "calendar/day_number.h"

namespace kelmor::test {

// These helpers carry a test from scratch folder to checked text. A test puts its input files in a
// TempFolder with write_text, builds a shell command from arguments passed through quote, and
// hands it to run, which returns the program's stdout for lines_of to split. The peer commands
// start from an emptied environment, so the user's own settings do not reach the programs. For the
// data side, make_event fills a record and a Schedule from one EventFields, so the two agree, and
// make_address does the like for address slots.
TempFolder::TempFolder() {
  char pattern[] = "/tmp/kelmor-exchange-XXXXXX";
  const char* made = ::mkdtemp(pattern);
  path = made ? made : "/tmp";
}

TempFolder::~TempFolder() {
  // The error_code overload reports a failed removal instead of throwing, and an exception leaving
  // a destructor would end the whole test program.
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

std::string read_text(const std::string& path) {
  // Binary mode keeps CR LF pairs as they are, so line ends can be checked. A file that cannot be
  // opened reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_text(const std::string& path, const std::string& text) {
  // The old content is replaced, not appended to. The folder must exist already, since a stream
  // creates no folders, and a failed open is silent.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// The command goes through the shell, so redirections and && work in it. Only stdout is returned;
// a caller that wants stderr too adds 2>&1.
std::string run(const std::string& command, int* status) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) {
    if (status) *status = -1;
    return out;
  }
  // The pipe is read to its end before pclose, so the program can write more than the pipe holds.
  // Appending by count keeps NUL bytes.
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  const int rc = ::pclose(p);
  // A shell ended by a signal has no exit code and gives -1, as does a failed popen. A program the
  // shell cannot find gives 127.
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

std::string quote(const std::string& s) {
  std::string out = "'";
  // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
  // quote and opens it again: it's becomes 'it'\''s'. An empty string becomes '', still one
  // argument.
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

bool have_program(const std::string& name) {
  // The path that command -v prints is discarded, so the output is exactly "yes" and a line end
  // when the lookup succeeds, and empty otherwise.
  return run("command -v " + quote(name) + " >/dev/null 2>&1 && echo yes") == "yes\n";
}

std::string python_with(const std::vector<std::string>& modules) {
  std::string imports;
  // Two modules a and b give "import a, b". No modules give an empty script, which any working
  // interpreter runs with success.
  for (const std::string& m : modules) imports += (imports.empty() ? "import " : ", ") + m;
  for (const char* python : {"/usr/bin/python3", "python3"}) {
    int status = 0;
    run(std::string(python) + " -c " + quote(imports) + " >/dev/null 2>&1", &status);
    // A missing module and a missing interpreter both give a nonzero status, so either moves on to
    // the next candidate.
    if (status == 0) return python;
  }
  return "";
}

std::string khal_new_command(const std::string& root) {
  std::filesystem::create_directories(root + "/calendar");
  std::filesystem::create_directories(root + "/db");
  write_text(root + "/config",
             "[calendars]\n[[kelmor]]\npath = " + root + "/calendar\ntype = calendar\n"
             "[locale]\nlocal_timezone = Europe/Berlin\ndefault_timezone = Europe/Berlin\n"
             "timeformat = %H:%M\ndateformat = %Y-%m-%d\nlongdateformat = %Y-%m-%d\n"
             "datetimeformat = %Y-%m-%d %H:%M\nlongdatetimeformat = %Y-%m-%d %H:%M\n"
             "[sqlite]\npath = " + root + "/db/khal.db\n");
  // The result ends in a space because the caller appends the event's arguments, which it must
  // quote itself.
  return "env -i PATH=/usr/bin:/bin TZ=UTC LC_ALL=C.UTF-8 HOME=" + quote(root) + " khal -c " +
         quote(root + "/config") + " new -a kelmor ";
}

std::string calcurse_export(const std::string& folder, const std::string& apts, int* status) {
  // Both files are rewritten on each call, so a second export in the same folder shows nothing of
  // the first.
  write_text(folder + "/apts", apts);
  write_text(folder + "/todo", "");
  return run("env -i PATH=/usr/bin:/bin HOME=" + quote(folder) + " calcurse -D " + quote(folder) + " -xical", status);
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream s(text);
  for (std::string line; std::getline(s, line);) {
    // getline removes the LF and this removes one CR before it, so "a\r\n\nb" gives "a", "" and
    // "b". A final LF adds no empty line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

EventRecord template_record() {
  EventRecord r;
  // Neighbouring bytes differ (0xA5, 0xA4, 0xA7), so a shifted byte shows as well as a lost one.
  // The pattern repeats after 256 bytes.
  for (size_t k = 0; k < kEventRecordSize; ++k) r.bytes[k] = static_cast<uint8_t>(0xA5 ^ k);
  return r;
}

void make_event(const EventFields& fields, EventRecord& r, Schedule& s) {
  r = template_record();
  s = Schedule{};
  s.start_day = fields.start;
  s.frequency = fields.code;
  s.start_weekday = static_cast<uint8_t>(fields.start % 7);
  // An end that is given wins. With 0, kOnce ends on its start and the other rules on
  // kDefaultEndDay; the record's end is written from this same value below.
  s.end_day = fields.end ? fields.end : fields.code == kOnce ? fields.start : kDefaultEndDay;
  for (int k = 0; k < 4; ++k) s.intervals[k] = fields.intervals[k];
  set_event_frequency_char(r, static_cast<uint8_t>(frequency_character(fields.code)));
  set_event_date(r, fields.start);
  set_event_time(r, fields.time);
  r.bytes[kTimeBlankOffset] = ' ';
  set_event_clock(r, fields.clock);
  set_event_end(r, s.end_day);
  set_event_added_flag(r, 1);
  // Every line slot is written, with "" past the given lines, so no template bytes are left to
  // read as text. Lines beyond kLineCount are dropped.
  for (size_t n = 0; n < kLineCount; ++n) set_event_line(r, n, n < fields.lines.size() ? fields.lines[n] : "");
  set_event_note(r, fields.note);
}

EventFields event_fields(uint16_t code, DayNumber start, DayNumber end, const std::vector<uint16_t>& intervals,
                     const char* time, const char* clock) {
  EventFields s;
  s.code = code;
  s.start = start;
  s.end = end;
  // Intervals past the fourth are ignored and absent ones stay 0. The time and clock below are
  // kept as pointers, so the caller's strings must outlive the result, as literals do.
  for (size_t k = 0; k < intervals.size() && k < 4; ++k) s.intervals[k] = intervals[k];
  s.time = time;
  s.clock = clock;
  return s;
}

AddressRecord address_template() {
  AddressRecord r;
  for (size_t k = 0; k < kAddressRecordSize; ++k) r.bytes[k] = static_cast<uint8_t>(0x5A ^ k);
  return r;
}

AddressRecord make_address(const AddressFields& a) {
  AddressRecord r = address_template();
  write_address_slot(r, kCompanySlot, a.company.c_str());
  write_address_slot(r, kNameSlot, a.name.c_str());
  write_address_slot(r, kStreetSlot, a.street.c_str());
  write_address_slot(r, kCitySlot, a.city.c_str());
  write_address_slot(r, kZipSlot, a.zip.c_str());
  write_address_slot(r, kPhoneSlot, a.phone.c_str());
  write_address_slot(r, kFaxSlot, a.fax.c_str());
  // All four note slots are written, so a missing note reads as empty and not as template bytes.
  for (size_t k = 0; k < 4; ++k) write_address_slot(r, kNoteSlots[k], k < a.notes.size() ? a.notes[k].c_str() : "");
  // The layout byte and the state slot are set together, because the state goes to a different
  // slot in each layout.
  if (a.older_layout) {
    r.bytes[kAddressLayoutOffset] = 'x';
    write_address_slot(r, kOldStateSlot, a.state.c_str());
  } else {
    r.bytes[kAddressLayoutOffset] = kAddressLayoutA;
    write_address_slot(r, kStateSlot, a.state.c_str());
  }
  return r;
}

namespace {

DayNumber day(int month, int d, int year) { return date_to_day_number(month, d, year); }

}  // namespace

std::vector<EventFields> rule_events() {
  auto fields = [](uint16_t code, DayNumber start, DayNumber end, std::vector<uint16_t> intervals, const char* time,
                 const char* clock) {
    EventFields s = test::event_fields(code, start, end, intervals, time, clock);
    // The text reads like "Rule 1 at 02:30 PM". It names the rule and time, not the dates, so the
    // two biweekly events share one line.
    s.lines = {"Rule " + std::to_string(code) + " at " + time + " " + clock};
    return s;
  };
  return {
      fields(1, day(9, 15, 1994), 0, {}, "02:30", "PM"),
      fields(1, day(1, 1, 1980), 0, {}, "12:00", "AM"),
      fields(2, day(2, 29, 2000), 0, {}, "09:00", "AM"),
      fields(2, day(9, 16, 1994), day(9, 16, 1996), {}, "", ""),
      fields(3, day(9, 15, 1994), 0, {}, "12:15", "AM"),
      fields(3, day(1, 30, 1995), 0, {}, "12:00", "PM"),
      fields(4, day(1, 31, 1995), 0, {}, "07:05", "AM"),
      fields(5, day(10, 4, 1994), 0, {}, "08:00", "HR"),  // the start is no occurrence
      fields(5, day(10, 25, 1994), day(12, 27, 1994), {}, "08:00", "HR"),
      fields(6, day(8, 10, 1994), day(9, 21, 1994), {}, "10:00", "AM"),
      fields(6, day(3, 1, 1996), 0, {}, "25:00", "HR"),    // the form refuses it: a whole day
      fields(6, day(3, 1, 1996), 0, {}, "10:00", "XY"),    // no clock the form knows
      fields(7, day(8, 3, 1994), 0, {}, "19:30", "HR"),
      fields(7, day(8, 3, 1994), day(9, 20, 1994), {}, "19:30", "HR"),  // an end between occurrences
      fields(8, day(1, 31, 1995), 0, {}, "09:00", "AM"),
      fields(9, day(1, 15, 1995), day(4, 15, 1995), {90}, "11:11", "AM"),
      fields(9, day(1, 1, 1990), 0, {9364}, "06:00", "HR"),
      fields(9, day(2, 20, 2000), day(3, 2, 2000), {1}, "06:00", "HR"),
      fields(10, day(8, 1, 1994), 0, {15, 30, 45, 123}, "09:00", "AM"),
      fields(10, day(8, 1, 1994), 0, {45, 10, 10, 0}, "", ""),
      fields(10, day(8, 1, 1994), day(9, 1, 1994), {15, 30, 45, 123}, "09:00", "AM"),  // an end among them
  };
}

std::string iso_date(DayNumber d) {
  int month, day, year, weekday;
  day_number_to_date(d, month, day, year, weekday);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
  return text;
}

DayNumber parse_iso_date(const std::string& text) {
  int year = 0, month = 0, day = 0;
  // All three numbers must be found, or the result is 0. Text after the day number is ignored.
  if (std::sscanf(text.c_str(), "%d-%d-%d", &year, &month, &day) != 3) return 0;
  return date_to_day_number(month, day, year);
}

}  // namespace kelmor::test
