// The setup form: the first run through it, the save steps in their order (the blank
// EventApptFile name, the account number, the layout mark, the rewrite), the creation
// of the missing archives with their template members, the field classes, the legend
// and the files it refuses.
#include "setup/setup_form.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/exit.h"
#include "platform/files.h"
#include "setup/setup_record.h"
#include "shell/shell.h"  // only for the version tag, a constant of the header
#include "storage/archive.h"
#include "storage/archive_template.h"
#include "storage/storage_state.h"
#include "tests/setup/setup_support.h"
#include "ui/keys.h"
#include "ui/settings.h"

namespace kelmor {
namespace {

using SetupFormTest = SetupScreenTest;

// Fills a fixed-width record field the way the form stores it, padded with blanks and without a
// closing 0. The text must not be longer than n, as nothing cuts it off.
void set_text(char* field, size_t n, const char* text) {
  std::memset(field, ' ', n);
  std::memcpy(field, text, std::strlen(text));
}

constexpr KeyCode kKeyYes = 0x1579;  // Y with its scan code, as the yes/no prompt reads it

TEST_F(SetupFormTest, FirstRunOpensTheFormAndEscSavesAndCreatesBothArchives) {
  // The form shows its fields empty, then Esc leaves it.
  console_.key(kKeyEsc);
  // Only load_setup is called, and the form comes up from there. The start colours are set first,
  // since the form draws with them.
  ASSERT_EQ(run([] {
              set_start_colours();
              load_setup();
            }),
            0);
  EXPECT_NE(console_.row_text(0).find("* Setup menu *"), std::string::npos) << area(0, 0, 16, 78);
  EXPECT_EQ(console_.text(1, 1, 1, 50), "  Company Name:" + std::string(35, ' '));
  EXPECT_EQ(console_.text(9, 1, 1, 22), " EventApptFile:EVENT01");
  EXPECT_NE(console_.row_text(15).find("F1=Help  F3/ESC=Finish  F4=EventApptFiles  F9=Colors  F10=Frames"),
            std::string::npos);

  // The file is one record of 424 bytes and nothing else.
  EXPECT_EQ(read_file("CSETUP.IDB").size(), 424u);
  SetupRecord r = stored();
  EXPECT_EQ(r.mark, '9');
  EXPECT_EQ(slot(r.event_file, 7), "EVENT01");
  EXPECT_EQ(r.event_file_end, '\0');
  EXPECT_EQ(slot(r.reserved_386, 36), std::string(36, ' '));
  // The archive name is built from the stored field: C, the name without its padding, and .CDB.
  EXPECT_STREQ(g_storage.archive_name, "CEVENT01.CDB");

  // Each archive holds exactly its template member, with the blank body of its kind.
  struct Case {
    const char* file;
    uint32_t size;
  };
  for (Case c : {Case{"CEVENT01.CDB", 1848}, Case{"CADDRESS.ADB", 620}}) {
    SCOPED_TRACE(c.file);
    // The size tells the two kinds apart below: 1848 bytes is an event body, 620 an address body.
    // Each is compared byte for byte with a freshly filled template.
    std::vector<MemberSummary> members = archive_members(c.file);
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0].name, "A00000");
    EXPECT_EQ(members[0].body_size, c.size);
    EXPECT_FALSE(members[0].deleted);
    Bytes expected(c.size);
    if (c.size == 1848)
      fill_event_template(expected.data());
    else
      fill_address_template(expected.data());
    EXPECT_EQ(extract_member(c.file, "A00000", c.size), expected);
  }
  EXPECT_EQ(g_storage.new_archive, 0) << "the new-archive flag is cleared afterwards";
}

TEST_F(SetupFormTest, TemplateBodiesAreBlankWhereTheFormsWrite) {
  // The array is not cleared beforehand, so the 0 bytes checked below have to be written by the
  // fill itself.
  uint8_t event[1848];
  fill_event_template(event);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(event + 2), 5), "00000");
  for (int line = 0; line < 14; ++line) {
    EXPECT_EQ(std::string(reinterpret_cast<char*>(event + 194 + line * 78), 77), std::string(77, ' '));
    EXPECT_EQ(event[194 + line * 78 + 77], 0) << "each line ends with its 0 byte";
  }
  EXPECT_EQ(std::string(reinterpret_cast<char*>(event + 1286), 72), std::string(72, ' '));
  EXPECT_EQ(event[0], 0);
  EXPECT_EQ(event[1], 0) << "no frequency character";

  uint8_t address[620];
  fill_address_template(address);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(address + 2), 5), "00000");
  // The sum is a run of neighbouring fields of 41, 41, 31, 31, 31 and 2 characters, 177 in all.
  // From 28 it reaches to 204, so the 0 at 205 closes it. The second run works the same way: 206 +
  // 329 = 535.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(address + 28), 41 + 41 + 31 + 31 + 31 + 2),
            std::string(177, ' '));
  EXPECT_EQ(address[205], 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(address + 206), 11 + 31 + 31 + 4 * 64),
            std::string(329, ' '));
  EXPECT_EQ(address[535], 0);
}

TEST_F(SetupFormTest, TypedCompanyAndOwnerAreStoredWithF3) {
  // With a valid record in place the form opens straight on it, and typing starts in the company
  // field.
  store(defaults());
  console_.type("Tidewick Marine").key(kKeyTab).type("Ada Fenwick").key(kKeyF3);
  ASSERT_EQ(run(setup_form), 0);
  SetupRecord r = stored();
  EXPECT_EQ(slot(r.company, 35), "Tidewick Marine" + std::string(20, ' '));
  EXPECT_EQ(slot(r.owner, 30), "Ada Fenwick" + std::string(19, ' '));
  // The fields have separator bytes between them. A full-width write that ran one byte too far
  // would show up here.
  EXPECT_EQ(r.sep_69, 0) << "the separators are left alone";
}

TEST_F(SetupFormTest, LegendClicksActByColumnWithBothBoundsExcluded) {
  // Column 17 is a bound of F3's zone: nothing. Column 18 is inside: the form ends.
  store(defaults());
  // The X between the clicks shows the first one was ignored: it could not reach the company field
  // if the form had already ended.
  console_.click(17, 15).type("X").click(18, 15);
  ASSERT_EQ(run(setup_form), 0) << "the second click ended the form";
  EXPECT_EQ(console_.script_left(), 1u) << "only the last release is left unread";
  EXPECT_EQ(slot(stored().company, 1), "X") << "typing went on after the click on the bound";
}

TEST_F(SetupFormTest, BlankEventNameIsStoredAsQuestionMarksAndNoSuchFileIsMade) {
  store(defaults());
  // Eight tabs lead from the company field to EventApptFile, and seven deletes clear EVENT01 out
  // of it.
  for (int i = 0; i < 8; ++i) console_.key(kKeyTab);
  for (int i = 0; i < 7; ++i) console_.key(kKeyDel);
  console_.key(kKeyEsc);
  ASSERT_EQ(run(setup_form), 0);
  SetupRecord r = stored();
  EXPECT_EQ(slot(r.event_file, 7), "???????");
  EXPECT_STREQ(g_storage.archive_name, "C???????.CDB");
  // Only the event archive is skipped for such a name. The address archive does not depend on it
  // and is still created.
  EXPECT_EQ(folder_names(), "CADDRESS.ADB CSETUP.IDB") << "no file with ? in its name";

  // The calendar's first read of that name takes the "Can't open EventApptFile" stop.
  int code = run_headless(console_, [] {
    // The call does not come back here: it shows its message and leaves the program with code 44,
    // which run_headless returns to the test.
    archive_list(g_storage.archive_name, 0, g_client_array, g_schedule);
  });
  EXPECT_EQ(code, 44);
  EXPECT_NE(console_.row_text(23).find("Can't open EventApptFile"), std::string::npos)
      << console_.row_text(23);
}

TEST_F(SetupFormTest, EventFieldTakesUpperCaseLettersAndDigitsOnly) {
  store(defaults());
  for (int i = 0; i < 8; ++i) console_.key(kKeyTab);
  for (int i = 0; i < 7; ++i) console_.key(kKeyDel);
  console_.type("ab-1?c*d.e/").key(kKeyF3);
  ASSERT_EQ(run(setup_form), 0);
  // Of the typed characters only a, b, 1, c, d and e get through, the letters turned into
  // capitals. That makes six, so one blank pads the stored field. The archive name leaves the
  // blank out.
  EXPECT_EQ(slot(stored().event_file, 7), "AB1CDE ");
  EXPECT_STREQ(g_storage.archive_name, "CAB1CDE.CDB");
  EXPECT_EQ(archive_members("CAB1CDE.CDB").size(), 1u) << "the new name gets its archive";
  EXPECT_FALSE(file_exists("CEVENT01.CDB"));
}

TEST_F(SetupFormTest, OlderLayoutShowsTheTwoCharacterStateAndSavingMarksItA) {
  SetupRecord r = defaults();
  // A layout mark other than 'A' means the state is still in the old two-character field. The new
  // field is filled with other text to show it is not read in that case.
  r.layout = ' ';
  std::memcpy(r.old_state, "NY", 2);
  set_text(r.state, 20, "ignored");
  store(r);
  console_.key(kKeyEsc);
  ASSERT_EQ(run(setup_form), 0);
  EXPECT_EQ(console_.text(5, 1, 1, 21), "    State/Prov:NY    ");
  SetupRecord after = stored();
  EXPECT_EQ(after.layout, 'A');
  // Saving moves the state over: NY now stands in the 20-character field, padded with 18 blanks.
  // The mark must change along with it, because it decides which field the next load reads.
  EXPECT_EQ(slot(after.state, 20), "NY" + std::string(18, ' '));
  // The next load shows the state from the 20-character field.
  ASSERT_EQ(run(load_setup), 0);
  EXPECT_EQ(city_line(g_setup.record), "NY");
}

TEST_F(SetupFormTest, ZeroAccountNumberBecomesOneWithTheMessageOnce) {
  SetupRecord r = defaults();
  r.next_account.set(0);
  store(r);
  const std::string message = "1906 - Next account number changed from zero to one. Touch a key. ";
  // Esc ends the form and starts the save; Enter answers the message that comes up on the way.
  console_.key(kKeyEsc).key(kKeyEnter);
  ASSERT_EQ(run(setup_form), 0);
  EXPECT_TRUE(console_.script_empty()) << "the message waited for its key";
  EXPECT_NE(console_.row_text(19).find(message), std::string::npos);
  EXPECT_EQ(stored().next_account.get(), 1);

  // The first visit stored a 1, so this one finds nothing to change. No second key is scripted,
  // and a message would end the run with kScriptEnded instead of 0.
  HeadlessConsole second;
  second.key(kKeyEsc);
  ASSERT_EQ(run_on(second, setup_form), 0);
  EXPECT_EQ(second.row_text(19).find("1906"), std::string::npos) << "the next visit says nothing";
}

TEST_F(SetupFormTest, FirstRecordThatIsNoSetupRecordGoesBackWithoutWriting) {
  SetupRecord r = defaults();
  // A setup record carries the mark '9'. Any other value here makes the form turn the file down,
  // although its length is right.
  r.mark = '8';
  store(r);
  Bytes before = read_file("CSETUP.IDB");
  console_.key(kKeyEnter).pause().key(kKeyEnter);  // the message, then No (the default) to a new record
  EXPECT_EQ(run(setup_form), 0) << "no exit, least of all with code 0";
  EXPECT_TRUE(console_.script_empty()) << "the message waited for its key";
  EXPECT_EQ(read_file("CSETUP.IDB"), before);
  EXPECT_EQ(folder_names(), "CSETUP.IDB") << "no archive is created either";
}

// A CSETUP.IDB whose first record is no setup record used to be a dead end: after the
// 1903 message the form offers to keep the file as CSETUP.BAD and to start anew.
TEST_F(SetupFormTest, FirstRecordThatIsNoSetupRecordCanBeKeptAsBadAndReplaced) {
  SetupRecord r = defaults();
  r.mark = '8';
  store(r);
  const Bytes before = read_file("CSETUP.IDB");
  console_.key(kKeyEnter);  // the script ends while the offer waits
  // The run stops while the question is open, so the file is still as it was and the next run
  // meets the same message and question again.
  EXPECT_EQ(run(setup_form), kScriptEnded);
  EXPECT_NE(area(6, 21, 14, 58).find("Keep this file as CSETUP.BAD and"), std::string::npos) << area(6, 21, 14, 58);
  EXPECT_NE(area(6, 21, 14, 58).find("start with a new setup record?"), std::string::npos);

  // Yes: the old file is CSETUP.BAD byte for byte, and the form runs on a new record.
  console_.key(kKeyEnter).pause().key(kKeyYes).type("Harbour").key(kKeyEsc);
  ASSERT_EQ(run(setup_form), 0);
  EXPECT_TRUE(console_.script_empty());
  // The old content is compared whole, since the user may still need what is in it. Only then does
  // the new record under the usual name count as a replacement.
  EXPECT_EQ(read_file("CSETUP.BAD"), before);
  const SetupRecord now = stored();
  EXPECT_EQ(now.mark, '9');
  EXPECT_EQ(slot(now.company, 7), "Harbour");

  // With a CSETUP.BAD there already, Yes changes nothing and says so.
  const Bytes kept = read_file("CSETUP.BAD");
  // Puts the rejected record back while CSETUP.BAD from the step before still exists. The last
  // Enter is for the notice that follows Yes.
  store(r);
  console_.key(kKeyEnter).pause().key(kKeyYes).key(kKeyEnter);
  ASSERT_EQ(run(setup_form), 0);
  EXPECT_EQ(read_file("CSETUP.BAD"), kept);
  EXPECT_EQ(read_file("CSETUP.IDB"), before);
}

TEST_F(SetupFormTest, FileWithoutAWholeRecordIsCreatedAndTheFormCarriesOn) {
  // An empty file and one of 100 bytes both fall short of the 424 a record needs. Unlike a whole
  // record with a wrong mark, they hold nothing worth keeping, so the form replaces them without
  // asking.
  for (size_t size : {size_t{0}, size_t{100}}) {
    SCOPED_TRACE(size);
    write_file("CSETUP.IDB", Bytes(size, 'x'));
    HeadlessConsole c;
    // Typing comes first on purpose: a message or question before the form would take the H, and
    // the company name would not match.
    c.type("Harbour").key(kKeyEsc);
    ASSERT_EQ(run_on(c, setup_form), 0);
    EXPECT_TRUE(c.script_empty());
    EXPECT_EQ(read_file("CSETUP.IDB").size(), 424u);
    SetupRecord r = stored();
    EXPECT_EQ(r.mark, '9');
    EXPECT_EQ(slot(r.company, 7), "Harbour");
  }
}

TEST_F(SetupFormTest, FailedRewriteShows1904AndCreatesNothing) {
  store(defaults());
  Bytes before = read_file("CSETUP.IDB");
  g_file_faults.no_space_at = 1;  // the rewrite is the form's first write
  // Esc starts the save, whose rewrite fails, and Enter is the key for the 1904 message.
  console_.type("Lost").key(kKeyEsc).key(kKeyEnter);
  ASSERT_EQ(run(setup_form), 0);
  EXPECT_TRUE(console_.script_empty()) << "the 1904 message waited for its key";
  EXPECT_EQ(read_file("CSETUP.IDB"), before);
  EXPECT_EQ(slot(g_setup.record.company, 4), "Lost") << "the edits stay in memory";
  // The archives come after the rewrite in the save, so a failed rewrite ends it before any of
  // them is made.
  EXPECT_FALSE(file_exists("CEVENT01.CDB"));
}

TEST_F(SetupFormTest, ExistingArchivesAreLeftAlone) {
  store(defaults());
  // A few bytes are no archive, yet the form leaves them as they are: it creates what is missing
  // and does not look into or repair what exists.
  write_file("CEVENT01.CDB", Bytes{1, 2, 3});
  write_file("CADDRESS.ADB", Bytes{4, 5});
  console_.key(kKeyEsc);
  ASSERT_EQ(run(setup_form), 0);
  EXPECT_EQ(read_file("CEVENT01.CDB"), (Bytes{1, 2, 3}));
  EXPECT_EQ(read_file("CADDRESS.ADB"), (Bytes{4, 5}));
}

TEST_F(SetupFormTest, InformationLineCarriesTheVersionAndTheNotice) {
  char line[68];
  setup_info_line(line);
  // One byte more than the 50 characters of the notice, cleared to 0, so that it stays terminated.
  char notice[51] = {};
  unscramble_notice(notice);
  // The setup keeps its own copy of the tag instead of using the shell's. This line ties the two
  // together, so changing one without the other fails.
  EXPECT_EQ(std::string(kVersionTag).substr(0, 5), kSetupVersionTag) << "the setup's copy of the tag";
  // Three blanks, five characters of tag, a blank, 50 of notice and eight blanks make 67. With the
  // closing 0 that fills the 68 bytes of line.
  EXPECT_EQ(std::strlen(line), 67u);
  EXPECT_EQ(std::string(line), "   V1.5S " + std::string(notice, 50) + std::string(8, ' '));
}

TEST_F(SetupFormTest, F9OnMonochromeIsRefusedAndTheFormGoesOn) {
  console_.set_monochrome(true);
  store(defaults());
  console_.key(kKeyF9);
  EXPECT_EQ(run(setup_form), kScriptEnded) << "waits for the key of the notice";
  // The notice stands on row 15, where the legend was, and the form is still running behind it.
  EXPECT_EQ(console_.text(15, 1, 1, 51), " *** Color video mode Not supported. Touch a key...");
}

TEST_F(SetupFormTest, F9RedrawsTitleAndLegendInTheColoursChosen) {
  store(defaults());
  console_.key(kKeyF9);
  // The colour screens flush keys typed ahead; a mouse move stands for the user's pause.
  for (char c : {'c', 'h'}) console_.mouse(0, 0, 0).mouse(0, 0, 0).key(static_cast<uint8_t>(c));
  // c and h lead to the Highlight colour and Enter takes the one offered. The x and e that follow
  // go back out through the menus to the form.
  console_.mouse(0, 0, 0).mouse(0, 0, 0).key(kKeyEnter);  // Highlight becomes BLACK_BROWN
  for (char c : {'x', 'e'}) console_.mouse(0, 0, 0).mouse(0, 0, 0).key(static_cast<uint8_t>(c));
  EXPECT_EQ(run(setup_form), kScriptEnded) << "back in the form";
  EXPECT_EQ(g_display.highlight, 0x60);
  EXPECT_EQ(console_.text(15, 8, 1, 7), "F1=Help");
  // The legend is 64 characters long and starts at column 8, so this covers all of it. 0x60 is
  // black on brown.
  EXPECT_EQ(console_.attrs(15, 8, 1, 64, {{0x60, 'H'}}), std::string(64, 'H'))
      << "the legend is drawn again in the new Highlight";
  EXPECT_EQ(console_.text(0, 33, 1, 14), "* Setup menu *");
  EXPECT_EQ(console_.attrs(0, 33, 1, 14, {{0x1F, 'N'}}), std::string(14, 'N'));
}

TEST_F(SetupFormTest, EveryLegendZoneStartsItsScreen) {
  struct Case {
    int col;
    const char* shows;  // "" when the click does nothing
  };
  // The bounds are the first and last column of each label and do not count: F1=Help stands in
  // columns 8 to 14, so only 9 to 13 act. The same holds for 32 to 48, 51 to 59 and 62 to 71.
  const Case cases[] = {
      {8, ""},  {9, "  Key                    Function"},  {14, ""},
      {32, ""}, {33, "EventApptFile     Size     Date     Time"}, {48, ""},
      {51, ""}, {52, "* Change Colors *"}, {59, ""},
      {62, ""}, {63, "* Select Frame *"},  {71, ""},
  };
  const char* screens[] = {"  Key                    Function", "EventApptFile     Size",
                           "* Change Colors *", "* Select Frame *"};
  for (const Case& c : cases) {
    SCOPED_TRACE("column " + std::to_string(c.col));
    // Stores the record anew each round, so that every column starts from the same setup.
    store(defaults());
    HeadlessConsole console;
    console.click(c.col, 15);
    EXPECT_EQ(run_on(console, setup_form), kScriptEnded) << "nothing ends the form";
    std::string screen = console.text(0, 0, 25, 80);
    if (*c.shows) {
      EXPECT_NE(screen.find(c.shows), std::string::npos) << screen;
    } else {
      // A click on a bound must not open a neighbour's screen either, so all four are looked for,
      // and the form's title must still be in place.
      for (const char* other : screens) EXPECT_EQ(screen.find(other), std::string::npos) << other;
      EXPECT_EQ(console.text(0, 33, 1, 14), "* Setup menu *");
    }
  }
}

}  // namespace
}  // namespace kelmor
