// The EventApptFile directory: the line layout for files from before and after 2000,
// which names are listed (and so can be deleted), the 29-file limit by count, and
// the screen's Select, Delete and first-line notice.
#include "setup/event_file_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "setup/setup_form.h"
#include "tests/setup/setup_support.h"
#include "ui/keys.h"
#include "ui/settings.h"

namespace kelmor {
namespace {

using DirectoryTest = SetupScreenTest;

// Builds a time stamp from local clock time. The year goes in as years since 1900 and the month
// counted from 0, so June 1994 is 94 and 5. With tm_isdst at -1, mktime works out daylight saving
// itself, and the stamp turns back into the same hour in whatever time zone the test runs.
std::time_t local_time(int year, int month, int day, int hour, int minute, int second) {
  struct tm t = {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  return mktime(&t);
}

// Writes the file first and sets its times afterwards, because writing would move the modification
// time back to now. A failed ASSERT leaves only this helper: the calling test is marked failed but
// runs on.
void make_file(const char* name, size_t size, std::time_t when) {
  SetupScreenTest::write_file(name, Bytes(size, 'e'));
  struct timeval times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(utimes(name, times), 0);
}

// Takes the path a listed file takes: time stamp, local calendar fields, packed DOS date and time,
// then text. The expected lines therefore include what packing loses, such as the odd second.
std::string line_for(const char* name, uint64_t size, std::time_t when) {
  uint16_t date = 0, time = 0;
  dos_date_time(local_file_stamp(when), date, time);
  char out[kDirectoryLineRoom];
  format_directory_line(out, sizeof out, name, size, date, time);
  return out;
}

TEST(DirectoryLine, FormatsNameSizeDateAndTime) {
  struct Case {
    const char* what;
    const char* name;
    uint64_t size;
    std::time_t when;
    const char* line;
  };
  // The year column holds years since 1900, so 1994 gives 94, 2001 gives 101 and 2026 gives 126.
  // Names come in already padded to seven characters, as listed_event_name leaves them.
  const Case cases[] = {
      {"the 1994 example", "EVENT01", 1234, local_time(1994, 6, 15, 10, 30, 22),
       " EVENT01           1234 06-15-94 10:30:22"},
      {"odd seconds show the two-second unit", "AB     ", 0, local_time(1999, 12, 31, 23, 59, 59),
       " AB                   0 12-31-99 23:59:58"},
      {"years from 2000 show as 100 and more, whole", "WORK26 ", 5, local_time(2026, 1, 2, 3, 4, 6),
       " WORK26               5 01-02-126 03:04:06"},
      {"a size past eight digits widens the line", "BIG    ", 123456789, local_time(2001, 5, 6, 7, 8, 10),
       " BIG           123456789 05-06-101 07:08:10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(line_for(c.name, c.size, c.when), c.line);
  }
  // 41 is one blank, 7 for the name, 15 for the size column, a blank, 8 for the date, a blank and
  // 8 for the time. From 2000 on the year takes a third digit, which makes 42.
  EXPECT_EQ(line_for("EVENT01", 1234, local_time(1994, 6, 15, 10, 30, 22)).size(), 41u);
  EXPECT_EQ(line_for("EVENT01", 1234, local_time(2000, 6, 15, 10, 30, 22)).size(), 42u);
}

TEST(DirectoryLine, StaysWithinItsRoom) {
  char out[12];
  std::memset(out, 'x', sizeof out);
  // The room counts the closing 0 byte: 10 bytes hold the nine characters of " EVENT01 " and the
  // terminator at out[9]. The 'x' filled in beforehand at out[10] must survive.
  format_directory_line(out, 10, "EVENT01", 1234, 0, 0);
  EXPECT_EQ(std::string(out), " EVENT01 ");
  EXPECT_EQ(out[10], 'x') << "nothing written past the room";
}

// The packed date holds the year since 1980 from bit 9 up, the month from bit 5 and the day in the
// low five bits. Seven bits for the year end at 127, which is 2107, so 2200 is held there. The
// time stores seconds halved: 7 becomes 3.
TEST(DirectoryLine, PackedDateClampsToTheDosYears) {
  uint16_t date = 0, time = 0;
  dos_date_time(FileStamp{1970, 1, 1, 0, 0, 0}, date, time);
  EXPECT_EQ(date, (0 << 9) | (1 << 5) | 1) << "before 1980 shows as 1980";
  dos_date_time(FileStamp{2200, 3, 4, 5, 6, 7}, date, time);
  EXPECT_EQ(date >> 9, 127);
  EXPECT_EQ(time, (5 << 11) | (6 << 5) | 3);
}

TEST(DirectoryNames, OnlyTheListedFormIsAccepted) {
  struct Case {
    const char* file;
    const char* name;  // nullptr: not listed
  };
  // A listed name is a capital C, one to seven capital letters or digits, and .CDB in capitals
  // with nothing after it. The C and the extension are dropped and the rest is padded with blanks
  // to seven. CEVENT012.CDB fails because eight characters are left after the C.
  const Case cases[] = {
      {"CEVENT01.CDB", "EVENT01"}, {"CAB.CDB", "AB     "},  {"C1.CDB", "1      "},
      {"C.CDB", nullptr},          {"CEVENT012.CDB", nullptr}, {"cevent01.cdb", nullptr},
      {"Cevent01.CDB", nullptr},   {"CAB-1.CDB", nullptr},     {"CA B.CDB", nullptr},
      {"CAB.CDB.BAK", nullptr},    {"XAB.CDB", nullptr},       {"CAB?.CDB", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Filled with dashes so that a padding position left unwritten shows up in the comparison. The
    // content is compared only for accepted names.
    char name[8] = "-------";
    bool listed = listed_event_name(c.file, name);
    EXPECT_EQ(listed, c.name != nullptr);
    if (c.name) {
      EXPECT_STREQ(name, c.name);
    }
  }
}

// Each file that must stay out fails for a different reason: a hyphen in the name, another
// extension, and a directory whose name alone would pass.
TEST_F(DirectoryTest, ListsRegularEventFilesOnly) {
  make_file("CEVENT01.CDB", 1234, local_time(1994, 6, 15, 10, 30, 22));
  make_file("CAB.CDB", 10, local_time(2001, 2, 3, 4, 5, 6));
  make_file("CBAD-1.CDB", 10, local_time(2001, 2, 3, 4, 5, 6));
  make_file("CADDRESS.ADB", 10, local_time(2001, 2, 3, 4, 5, 6));
  ASSERT_EQ(mkdir("CDIR.CDB", 0700), 0);
  DirectoryListing listing;
  list_event_files(listing);
  // Stops the test here if lines are missing, before items[0] and items[1] are read as strings.
  ASSERT_GE(listing.count, 2);
  EXPECT_EQ(std::string(listing.items[0]), " AB                  10 02-03-101 04:05:06");
  // The list is in name order, not in the order the files were made. ADDRESS, BAD-1 and DIR would
  // all sort between AB and EVENT01, so any of them slipping in would also push EVENT01 out of
  // second place.
  EXPECT_EQ(std::string(listing.items[1]), " EVENT01           1234 06-15-94 10:30:22");
  for (int i = 0; i < listing.count; ++i) {
    EXPECT_EQ(std::string(listing.items[i]).find("DIR"), std::string::npos) << "no directory";
    EXPECT_EQ(std::string(listing.items[i]).find("BAD"), std::string::npos) << "no foreign name";
  }
  EXPECT_FALSE(listing.more);
}

TEST_F(DirectoryTest, StopsAfter29FilesByCount) {
  // Makes F00000 to F00030, two more than the list takes. The names have six characters, so each
  // is listed with one padding blank.
  for (int i = 0; i < 31; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "CF%05d.CDB", i);
    make_file(name, 1, local_time(2005, 1, 1, 0, 0, 0));
  }
  DirectoryListing listing;
  list_event_files(listing);
  EXPECT_EQ(listing.count, 29);
  EXPECT_TRUE(listing.more);
  EXPECT_EQ(std::string(listing.items[28]).substr(0, 8), " F00028 ");
  // The notice takes the slot after the 29th file and a null pointer the one after that. The count
  // stays at 29, so neither is counted as a file.
  EXPECT_STREQ(listing.items[29], "...... End of Data. There are more files?");
  EXPECT_EQ(listing.items[30], nullptr);
}

TEST_F(DirectoryTest, ScreenShowsTheListUnderItsTitleAndLegend) {
  make_file("CEVENT01.CDB", 1234, local_time(1994, 6, 15, 10, 30, 22));
  make_file("CAB.CDB", 10, local_time(1995, 1, 2, 3, 4, 6));
  // With no keys scripted, the run ends when the screen first waits for input, and the checks see
  // it as it was opened.
  EXPECT_EQ(run(eventapptfile_directory), kScriptEnded);
  EXPECT_NE(console_.row_text(18).find("EventApptFile     Size     Date     Time"), std::string::npos);
  // Lines start on row 19 at column 20. The width of 42 takes in the 41 characters of the line and
  // the blank behind it.
  EXPECT_EQ(console_.text(19, 20, 2, 42),
            " AB                  10 01-02-95 03:04:06 \n"
            " EVENT01           1234 06-15-94 10:30:22 ");
  EXPECT_NE(console_.row_text(24).find(" F1=Help  F3/ESC=Return  F6/ENTER=Select  F10=Delete  "
                                       "\xE2\x86\x95=To scroll "),
            std::string::npos)
      << console_.row_text(24);
}

TEST_F(DirectoryTest, HelpLegendStandsAloneOnRow24) {
  make_file("CEVENT01.CDB", 1234, local_time(1994, 6, 15, 10, 30, 22));
  console_.key(kKeyF1);
  EXPECT_EQ(run(eventapptfile_directory), kScriptEnded) << "the help waits for a key";
  // Nothing of the directory's longer legend may show around the help's own.
  EXPECT_EQ(console_.row_text(24),
            std::string(26, ' ') + " F3/ESC=Return  \xE2\x86\x95=To scroll " + std::string(26, ' '));
  // The help's legend is 28 cells wide with the arrow as one cell, which leaves 26 on either side.
  // Checking the colours as well catches highlighted blanks that the text comparison can't tell
  // from plain ones.
  EXPECT_EQ(console_.attrs(24, 0, 1, 80, {{0x07, '.'}, {static_cast<uint8_t>(g_display.highlight), 'H'}}),
            std::string(26, '.') + std::string(28, 'H') + std::string(26, '.'));
}

TEST_F(DirectoryTest, SelectingAShortNamePutsItPaddedIntoTheField) {
  make_file("CAB.CDB", 10, local_time(1995, 1, 2, 3, 4, 6));
  make_file("CEVENT01.CDB", 1234, local_time(1994, 6, 15, 10, 30, 22));
  // Copies eight bytes, the seven characters and the closing 0. The field starts with the other
  // file's name, so the change to AB can only come from the selection, which is on the first line
  // when the screen opens.
  std::memcpy(setup_form_event_field(), "EVENT01", 8);
  console_.key(kKeyEnter);
  EXPECT_EQ(run(eventapptfile_directory), 0);
  EXPECT_STREQ(setup_form_event_field(), "AB     ");
  std::string trimmed;
  ASSERT_TRUE(usable_event_name(setup_form_event_field(), trimmed));
  EXPECT_EQ("C" + trimmed + ".CDB", "CAB.CDB") << "the name opens the listed file";
  // Leaving the screen must blank all its rows, from the title on 18 to the legend on 24.
  for (int row = 18; row <= 24; ++row) EXPECT_EQ(console_.row_text(row), std::string(80, ' ')) << row;
}

TEST_F(DirectoryTest, DeletingTheCurrentFileSetsTheFieldToQuestionMarks) {
  make_file("CAB.CDB", 10, local_time(1995, 1, 2, 3, 4, 6));
  make_file("CEVENT01.CDB", 1234, local_time(1994, 6, 15, 10, 30, 22));
  std::memcpy(setup_form_event_field(), "EVENT01", 8);
  // Down to EVENT01, F10, Yes; then back out with Esc. The prompt flushes keys typed
  // ahead, so the answer comes after a pause (a mouse move) as a user's would.
  console_.key(kKeyDown).key(kKeyF10).mouse(0, 0, 0).key(0x1579).key(kKeyEsc);
  EXPECT_EQ(run(eventapptfile_directory), 0);
  EXPECT_EQ(folder_names(), "CAB.CDB");
  // The file the field named is gone, so the field gets seven question marks, the same text the
  // setup form stores for a blank name.
  EXPECT_STREQ(setup_form_event_field(), "???????");
}

TEST_F(DirectoryTest, DeletingAnotherFileLeavesTheFieldAndNoLeavesEverything) {
  make_file("CAB.CDB", 10, local_time(1995, 1, 2, 3, 4, 6));
  make_file("CEVENT01.CDB", 1234, local_time(1994, 6, 15, 10, 30, 22));
  std::memcpy(setup_form_event_field(), "EVENT01", 8);
  // F10 on AB answered No, then F10 on AB answered Yes.
  console_.key(kKeyF10).mouse(0, 0, 0).key(0x316E).key(kKeyF10).mouse(0, 0, 0).key(0x1579).key(kKeyEsc);
  EXPECT_EQ(run(eventapptfile_directory), 0);
  // This also proves the No: had it deleted AB, the second F10 and Yes would have fallen on
  // EVENT01, the only file left.
  EXPECT_EQ(folder_names(), "CEVENT01.CDB");
  EXPECT_STREQ(setup_form_event_field(), "EVENT01");
}

TEST_F(DirectoryTest, UpOnTheFirstLineShowsTheFirstFileNotice) {
  make_file("CEVENT01.CDB", 1234, local_time(1994, 6, 15, 10, 30, 22));
  console_.key(kKeyUp);
  EXPECT_EQ(run(eventapptfile_directory), kScriptEnded) << "waits for a key";
  EXPECT_EQ(console_.text(23, 20, 1, 32), " * First File * Touch a Key.... ");
}

TEST_F(DirectoryTest, SelectWithNoFilesSaysSo) {
  console_.key(kKeyF6);
  EXPECT_EQ(run(eventapptfile_directory), kScriptEnded);
  // The clock counts hundredths of a second, so 200 is the two seconds. No key is needed to take
  // the notice away.
  EXPECT_EQ(console_.now(), 200u) << "the notice stood for two seconds";
  EXPECT_EQ(console_.row_text(23), std::string(80, ' ')) << "and was blanked";
}

// Each zone's bounds are the columns of its label's first and last character, and neither counts
// as a hit. F3's bounds are 17 and 29, so 18 to 28 act.
TEST_F(DirectoryTest, LegendClicksActByColumnWithBothBoundsExcluded) {
  struct Case {
    int col;
    int code;            // of the run: 0 when the screen was left
    const char* field;   // the EventApptFile field afterwards
    const char* shows;   // text found on rows 14 to 24, or ""
  };
  const Case cases[] = {
      {8, kScriptEnded, "EVENT01", ""},    // F1's bound
      {9, kScriptEnded, "EVENT01", "  Selecting              Function"},
      {17, kScriptEnded, "EVENT01", ""},   // F3's bound
      {18, 0, "EVENT01", ""},
      {28, 0, "EVENT01", ""},
      {29, kScriptEnded, "EVENT01", ""},
      {33, 0, "AB     ", ""},              // F6 selects the current line
      {46, kScriptEnded, "EVENT01", ""},   // F6's bound
      {50, kScriptEnded, "EVENT01", "Do you really want to  DELETE?"},
      {58, kScriptEnded, "EVENT01", ""},   // F10's bound
  };
  make_file("CAB.CDB", 10, local_time(1995, 1, 2, 3, 4, 6));
  for (const Case& c : cases) {
    SCOPED_TRACE("column " + std::to_string(c.col));
    std::memcpy(setup_form_event_field(), "EVENT01", 8);
    // A fresh console for each column keeps the screen text and unread events of one case out of
    // the next. The field is reset too, since column 33 changes it.
    HeadlessConsole console;
    console.click(c.col, 24);
    EXPECT_EQ(run_on(console, eventapptfile_directory), c.code);
    EXPECT_STREQ(setup_form_event_field(), c.field);
    std::string screen = console.text(14, 0, 11, 80);
    if (*c.shows) {
      EXPECT_NE(screen.find(c.shows), std::string::npos) << screen;
    } else if (c.code == kScriptEnded) {
      EXPECT_NE(console.row_text(19).find(" AB  "), std::string::npos) << "the list is still up";
    }
    // The click at column 50 gets as far as the delete question, and the script ends there without
    // an answer. The file has to be there for the following cases as well.
    EXPECT_EQ(folder_names(), "CAB.CDB") << "nothing was deleted";
  }
}

}  // namespace
}  // namespace kelmor
