// The EventApptFile directory behind F4 of the setup form: the event files of the
// current folder with size, date and time, to pick one for the form or delete one.
// It lists and deletes only regular files named "C" + 1 to 7 of A-Z, 0-9 + ".CDB",
// so nothing else, and nothing outside the current folder, can ever be deleted.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/files.h"

namespace kelmor {

constexpr int kDirectoryFiles = 29;  // lines 0..28 take files
// Room for a whole line: 41 characters up to 1999, 42 from 2000, more for huge sizes.
constexpr int kDirectoryLineRoom = 64;
constexpr const char* kEndOfDataLine = "...... End of Data. There are more files?";

struct DirectoryListing {
  char lines[kDirectoryFiles + 1][kDirectoryLineRoom];  // line 29: kEndOfDataLine
  const char* items[kDirectoryFiles + 2];  // the lines shown, ended by null
  int count = 0;     // files listed, 0..29
  bool more = false;  // a 30th file exists: the End-of-Data line is shown after them
};

// The seven characters that name a listed file, blank-padded ("CAB.CDB" -> "AB     "),
// or false when the name does not have the listed form.
bool listed_event_name(const char* file_name, char name[8]);

// The DOS packed date and time of a local file time: day bits 0-4, month 5-8, years
// since 1980 in 9-15; two-second units in bits 0-4, minutes 5-10, hours 11-15. Years
// outside 1980-2107 are clamped to them.
void dos_date_time(const FileStamp& stamp, uint16_t& date, uint16_t& time);

// One directory line, as " %-7.7s       %8li %.2i-%.2i-%.2i %.2i:%.2i:%.2i" formats it
// from the packed date and time (the year shown is the year minus 1900), into `room`
// bytes at most.
void format_directory_line(char* out, size_t room, const char name[7], uint64_t size,
                           uint16_t date, uint16_t time);

// Reads the current folder into `listing`: at most 29 files, by count.
void list_event_files(DirectoryListing& listing);

// The screen: list, select, delete and help. May change the setup form's EventApptFile
// field (and redraws the form then).
void eventapptfile_directory();

}  // namespace kelmor
