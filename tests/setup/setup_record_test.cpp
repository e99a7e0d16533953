// The setup record: every default byte for colour and monochrome displays, first-run
// creation, the load's summary lines and derived settings, the mended values, and the
// messages and stops of a file that cannot be used.
#include "setup/setup_record.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/exit.h"
#include "platform/files.h"
#include "platform/headless_console.h"
#include "setup/setup_state.h"
#include "storage/storage_state.h"
#include "tests/support/scratch_folder.h"
#include "tests/platform/unprivileged_child.h"
#include "ui/keys.h"
#include "ui/message_line.h"
#include "ui/screen.h"
#include "ui/settings.h"

namespace kelmor {
namespace {

using Bytes = std::vector<uint8_t>;

// The new record as the setup file's table gives it, built field by field.
Bytes expected_defaults(bool colour) {
  // Bytes that no later step sets stay zero, so the separators between the text slots are expected
  // to be zero too. 424 is the length of the whole record.
  Bytes b(424, 0);
  auto put = [&](size_t at, const std::string& s) { std::memcpy(&b[at], s.data(), s.size()); };
  // Words are stored low byte first whatever the machine's own order: word(358, 6) gives 06 at
  // offset 358 and 00 at 359.
  auto word = [&](size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  put(0, "99A");
  word(4, 1);
  word(6, 0);
  // The first four words are what a load on a colour display puts into normal, reverse, highlight
  // and scroll_bars. On a monochrome display the load sets highlight to 0x70, although the third
  // word stored here is 0x78.
  const uint16_t colours[11] = {0x1F, 0x71, 0x4B, 0x31, 0x70, 0x12, 0x71, 0x12, 0x70, 0x31, 0x07};
  const uint16_t mono[11] = {0x07, 0x70, 0x78, 0x70, 0x07, 0x70, 0x07, 0x70, 0x78, 0x70, 0x78};
  // Word i sits at 12 + 2 * i, so the last one (i = 10) fills offsets 32 and 33, just before the
  // first text slot at 34.
  for (int i = 0; i < 11; ++i) word(12 + 2 * i, colour ? colours[i] : mono[i]);
  // Pairs of offset and length. The slots do not touch: the first covers 34 to 68 and the next
  // starts at 70, which leaves the zero byte at 69 between them.
  const std::pair<size_t, size_t> blanks[] = {{34, 35}, {70, 30},  {101, 20}, {122, 20}, {143, 20}, {167, 10},
                                              {178, 25}, {204, 25}, {239, 50}, {290, 50}, {386, 36}};
  for (auto [at, n] : blanks) put(at, std::string(n, ' '));
  put(341, "EVENT01");
  word(352, 1);
  word(354, 0);
  word(356, 0);
  word(358, 6);
  word(360, 2);
  put(364, "Y");
  return b;
}

// Copies the record's raw memory, so a comparison also covers the separators, which a check of the
// text and number fields would pass over.
Bytes as_bytes(const SetupRecord& r) {
  const auto* p = reinterpret_cast<const uint8_t*>(&r);
  return Bytes(p, p + sizeof r);
}

// A missing file gives an empty result, just as an empty file does, so a size of 0 alone does not
// prove that the file exists.
Bytes read_file(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_file(const char* name, const Bytes& bytes) {
  std::ofstream out(name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A summary line: four blanks, then `text`, blank-padded to 59.
std::string line(const std::string& text, size_t from = 4) {
  std::string s(59, ' ');
  // Overwrites as many blanks as the text is long, which keeps the length at 59 while from +
  // text.size() is at most 59. "Ada Fenwick" has 11 characters and so takes columns 4 to 14.
  s.replace(from, text.size(), text);
  return s;
}

// Fills a fixed-width slot: blanks first, so that nothing of a longer earlier value remains, then
// at most n characters. No terminating zero is written, and longer text is cut.
void set_text(char* field, size_t n, const std::string& text) {
  std::memset(field, ' ', n);
  std::memcpy(field, text.data(), std::min(n, text.size()));
}

std::vector<int> g_form_calls;
void counting_form() { g_form_calls.push_back(static_cast<int>(read_file("CSETUP.IDB").size())); }

class SetupRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_setup_state();
    ASSERT_TRUE(folder_.enter());
    first_run_form_ = counting_form;
    // The vector is global and outlives a test, so calls counted by an earlier test must go.
    g_form_calls.clear();
  }
  void TearDown() override {
    // The faults are process-wide; one left armed here would strike the file writes of the next
    // test.
    reset_file_faults();
  }

  // The start-up colours, then the load, as the shell runs them.
  int load() {
    return run_headless(console_, [this] {
      // The colours have to be set before the load, because a load that finds no usable record
      // shows its message in them and leaves them in place.
      set_start_colours();
      load_setup(first_run_form_);
    });
  }

  // What a first run opens in place of the setup form.
  void (*first_run_form_)() = nullptr;

  // A valid record with the defaults of a colour display, written to CSETUP.IDB.
  SetupRecord stored_defaults() {
    SetupRecord r;
    fill_setup_defaults(r, true);
    // The record is handed back in memory, so that a test can change single fields before store()
    // writes it.
    return r;
  }
  void store(const SetupRecord& r) { write_file("CSETUP.IDB", as_bytes(r)); }

  testing::ScratchFolder folder_{"setup"};  // the current folder while the test runs
  // Shared by all loads of one test: keys left in the script and text left on the screen carry
  // over from one load() to the next.
  HeadlessConsole console_;
};

TEST_F(SetupRecordTest, DefaultsMatchTheTableByteForByte) {
  for (bool colour : {true, false}) {
    SCOPED_TRACE(colour ? "colour" : "monochrome");
    SetupRecord r;
    std::memset(static_cast<void*>(&r), 0xAA, sizeof r);  // every byte is a default: nothing of the old buffer stays
    fill_setup_defaults(r, colour);
    EXPECT_EQ(as_bytes(r), expected_defaults(colour));
  }
}

TEST_F(SetupRecordTest, FirstRunCreatesTheFileThenRunsTheFormThenLoads) {
  EXPECT_EQ(load(), 0);
  EXPECT_EQ(read_file("CSETUP.IDB"), expected_defaults(true));
  struct stat st;
  ASSERT_EQ(stat("CSETUP.IDB", &st), 0);
  // The mask drops the file type bits. 0600 means that only the owner may read or write the
  // record.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(g_form_calls, std::vector<int>{424}) << "the form runs once, after the file exists";
  EXPECT_STREQ(g_storage.archive_name, "CEVENT01.CDB");
  EXPECT_STREQ(g_setup.event_name, "EVENT01");
  EXPECT_EQ(g_display.normal, 0x1F);
  EXPECT_EQ(g_display.reverse, 0x71);
  EXPECT_EQ(g_display.highlight, 0x4B);
  EXPECT_EQ(g_display.scroll_bars, 0x31);
  EXPECT_EQ(g_setup.summary.lines[7], line("Your days, your people, your notes: kept by KELMOR"));
  for (int i : {0, 1, 2, 3, 4, 5, 6, 8}) EXPECT_EQ(g_setup.summary.lines[i], std::string(59, ' ')) << i;
  EXPECT_EQ(console_.screen_text().find_first_not_of(" \n"), std::string::npos) << "nothing was shown";
}

TEST_F(SetupRecordTest, FirstRunOnMonochromeWritesTheMonochromeColours) {
  console_.set_monochrome(true);
  EXPECT_EQ(load(), 0);
  EXPECT_EQ(read_file("CSETUP.IDB"), expected_defaults(false));
  EXPECT_EQ(g_display.normal, 0x07);
  EXPECT_EQ(g_display.reverse, 0x70);
  // This is not the record's third colour word, which is 0x78 for monochrome: the display values
  // come from a fixed set, not from the file.
  EXPECT_EQ(g_display.highlight, 0x70);
  EXPECT_EQ(g_display.scroll_bars, 0x70);
}

TEST_F(SetupRecordTest, SecondStartReadsTheFileBackWithoutTheForm) {
  ASSERT_EQ(load(), 0);
  // The first load has run the form once; that entry must go so that an empty list proves the
  // second load did not run it.
  g_form_calls.clear();
  g_display = DisplaySettings{};
  EXPECT_EQ(load(), 0);
  EXPECT_TRUE(g_form_calls.empty());
  EXPECT_EQ(read_file("CSETUP.IDB").size(), 424u) << "a load never appends";
}

TEST_F(SetupRecordTest, MonochromeIgnoresTheRecordColours) {
  SetupRecord r = stored_defaults();
  // Gives the four colours the values 0x2E to 0x31, none of which is a monochrome value, so a
  // colour taken from the record would show at once.
  for (int i = 0; i < 4; ++i) r.colours[i].set(static_cast<uint16_t>(0x2E + i));
  store(r);
  console_.set_monochrome(true);
  ASSERT_EQ(load(), 0);
  EXPECT_EQ(g_display.normal, 0x07);
  EXPECT_EQ(g_display.reverse, 0x70);
  EXPECT_EQ(g_display.highlight, 0x70);
  EXPECT_EQ(g_display.scroll_bars, 0x70);

  // The same file is loaded again on a colour display. That its colours now appear shows that the
  // monochrome load left them unchanged in the file.
  console_.set_monochrome(false);
  ASSERT_EQ(load(), 0);
  EXPECT_EQ(g_display.normal, 0x2E);
  EXPECT_EQ(g_display.reverse, 0x2F);
  EXPECT_EQ(g_display.highlight, 0x30);
  EXPECT_EQ(g_display.scroll_bars, 0x31);
}

TEST_F(SetupRecordTest, BuildsTheSummaryLines) {
  SetupRecord r = stored_defaults();
  set_text(r.company, 35, "Tidewick Marine Supplies");
  set_text(r.owner, 30, "Ada Fenwick");
  set_text(r.address, 20, "12 Harbour Lane");
  set_text(r.city, 20, "New  York");  // two blanks inside
  set_text(r.state, 20, "NY");
  set_text(r.zip, 10, "10001");
  set_text(r.phone, 25, "555-0142");
  set_text(r.motto, 50, "Every tide on time");
  store(r);
  ASSERT_EQ(load(), 0);
  // A reference, not a copy: after the second load below, s shows the rebuilt lines.
  const auto& s = g_setup.summary.lines;
  EXPECT_EQ(s[0], line("Tidewick Marine Supplies"));
  EXPECT_EQ(s[1], line("Ada Fenwick"));
  EXPECT_EQ(s[2], line("12 Harbour Lane"));
  EXPECT_EQ(s[3], line("New York NY 10001"));
  // The label fills columns 4 to 7 and the number starts at column 9, which leaves one blank
  // between them.
  EXPECT_EQ(s[4], line("PH :") .replace(9, 8, "555-0142"));
  EXPECT_EQ(s[5], std::string(59, ' ')) << "FAX blank: no \"FAX:\"";
  EXPECT_EQ(s[6], std::string(59, ' '));
  EXPECT_EQ(s[8], line("Every tide on time"));

  copy_header_lines();
  // The header texts keep the full width of their slots: 24 characters and 11 blanks make 35, and
  // the owner's 11 and 19 make 30.
  EXPECT_EQ(std::string(g_setup.header_company), "Tidewick Marine Supplies" + std::string(11, ' '));
  EXPECT_EQ(std::string(g_setup.header_owner), "Ada Fenwick" + std::string(19, ' '));

  // A later load rebuilds every line: a cleared Phone loses its "PH :".
  set_text(r.phone, 25, "");
  set_text(r.fax, 25, "555-0143");
  store(r);
  ASSERT_EQ(load(), 0);
  EXPECT_EQ(s[4], std::string(59, ' '));
  EXPECT_EQ(s[5], line("FAX:").replace(9, 8, "555-0143"));
}

TEST_F(SetupRecordTest, OlderLayoutShowsTheTwoCharacterState) {
  SetupRecord r = stored_defaults();
  // Layout 'B' makes the city line take the two characters of old_state and pass over the longer
  // state slot, which is filled here to prove it.
  r.layout = 'B';
  set_text(r.city, 20, "Austin");
  set_text(r.state, 20, "NOT SHOWN");
  std::memcpy(r.old_state, "TX", 2);
  set_text(r.zip, 10, "73301");
  store(r);
  ASSERT_EQ(load(), 0);
  EXPECT_EQ(g_setup.summary.lines[3], line("Austin TX 73301"));
}

TEST_F(SetupRecordTest, CityLineFoldsWhiteSpaceAndZeros) {
  SetupRecord r = stored_defaults();
  // The literal is exactly 20 characters long, as wide as the slot, so its terminating zero is not
  // copied. Tabs and runs of blanks each shrink to one blank, and those at the ends vanish.
  std::memcpy(r.city, "  Port\t\tof  Spain   ", 20);
  r.state[0] = '\0';  // an empty State/Prov leaves no double blank behind
  std::memcpy(r.zip, "\0\0\0\0\0\0\0\0\0\0", 10);
  EXPECT_EQ(city_line(r), "Port of Spain");
  // The length is passed because zeros may stand inside the text: here 8 counts the two zeros,
  // which fold to one blank, and the last blank, which is dropped.
  EXPECT_EQ(normalise_text("a\0\0b  c ", 8), "a b c");
  EXPECT_EQ(normalise_text("   ", 3), "");
}

TEST_F(SetupRecordTest, PhoneZerosBecomeBlanksInTheRecord) {
  SetupRecord r = stored_defaults();
  std::memset(r.phone, 0, 25);
  std::memset(r.fax, 0, 25);
  // The digits sit at index 3 of the slot. The line shows the slot from column 9 without trimming
  // it, so they appear at column 12.
  std::memcpy(r.fax + 3, "77", 2);
  store(r);
  ASSERT_EQ(load(), 0);
  EXPECT_EQ(std::string(g_setup.record.phone, 24), std::string(24, ' '));
  EXPECT_EQ(g_setup.record.phone[24], '\0') << "only the first 24 characters are blanked";
  EXPECT_EQ(g_setup.summary.lines[4], std::string(59, ' '));
  EXPECT_EQ(g_setup.summary.lines[5], line("FAX:").replace(12, 2, "77"));
}

TEST_F(SetupRecordTest, ClearOptionOtherThanYesOrNoBecomesYesInMemory) {
  // Pairs of the stored character and the one used after the load. 'N' is the one value that turns
  // the option off; a zero or a stray 'x' counts as 'Y'.
  const std::pair<char, char> cases[] = {{'\0', 'Y'}, {'N', 'N'}, {'Y', 'Y'}, {'x', 'Y'}};
  for (auto [stored, used] : cases) {
    SetupRecord r = stored_defaults();
    r.clear_after_add = stored;
    store(r);
    ASSERT_EQ(load(), 0);
    EXPECT_EQ(g_setup.record.clear_after_add, used) << int(stored);
    EXPECT_EQ(read_file("CSETUP.IDB")[364], static_cast<uint8_t>(stored)) << "the file is not written";
  }
}

TEST_F(SetupRecordTest, BadValuesAreMended) {
  struct Case {
    uint16_t frame, shadow, grow, lines_down, offset;
    uint16_t want_frame, want_shadow, want_grow, want_lines, want_offset;
  };
  // Frame types 0 to 12 are kept and others become 0. Shadow and grow turn any non-zero word into
  // 1; 0x100 has a zero low byte and so proves that the whole word is tested. Lines down must be 6
  // to 49, else 6, and offset spaces 2 to 36, else 2.
  const Case cases[] = {
      {12, 1, 1, 6, 2, 12, 1, 1, 6, 2},        // all in range
      {13, 2, 0, 49, 36, 0, 1, 0, 49, 36},     // frame just past the table; effect 2 is on
      {0xFFFF, 0, 0x100, 5, 1, 0, 0, 1, 6, 2}, // below the envelope ranges
      {3, 0, 0, 50, 37, 3, 0, 0, 6, 2},        // above them
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    SetupRecord r = stored_defaults();
    r.frame_type.set(c.frame);
    r.shadow.set(c.shadow);
    r.grow.set(c.grow);
    r.lines_down.set(c.lines_down);
    r.offset_spaces.set(c.offset);
    store(r);
    ASSERT_EQ(load(), 0);
    EXPECT_EQ(g_display.frame_type, c.want_frame);
    EXPECT_EQ(g_display.shadow, c.want_shadow);
    EXPECT_EQ(g_display.grow, c.want_grow);
    // The two envelope values are mended in the loaded record itself, while the frame and the two
    // effects above are checked in g_display.
    EXPECT_EQ(g_setup.record.lines_down.get(), c.want_lines);
    EXPECT_EQ(g_setup.record.offset_spaces.get(), c.want_offset);
  }
}

TEST_F(SetupRecordTest, TextSlotsStopAtTheirWidth) {
  SetupRecord r = stored_defaults();
  std::memset(r.company, 'C', 35);
  // The separator is the byte just after a full slot. An 'X' in a summary line would mean that the
  // text was read past its width, with no zero to stop it.
  r.sep_69 = 'X';
  std::memset(r.owner, 'O', 30);
  r.sep_100 = 'X';
  std::memset(r.city, 'T', 20);
  r.sep_163 = 'X';
  std::memset(r.zip, 'Z', 10);
  r.sep_177 = 'X';
  std::memset(r.motto, 'M', 50);
  r.sep_289 = 'X';
  store(r);
  ASSERT_EQ(load(), 0);
  const auto& s = g_setup.summary.lines;
  EXPECT_EQ(s[0], line(std::string(35, 'C')));
  EXPECT_EQ(s[1], line(std::string(30, 'O')));
  // The state slot is still blank, so a single blank joins the city and the zip.
  EXPECT_EQ(s[3], line(std::string(20, 'T') + " " + std::string(10, 'Z')));
  EXPECT_EQ(s[8], line(std::string(50, 'M')));
  for (const auto& l : s) EXPECT_EQ(std::strlen(l), 59u);
}

TEST_F(SetupRecordTest, EventFileNameFormsATrimmedArchiveName) {
  struct Case {
    const char name[7];
    const char* archive;
    const char* reminder;
  };
  // The archive name drops the blanks at both ends, while the reminder's name keeps all seven
  // places with zeros turned into blanks. Thus blank, A, B, two blanks, a zero and a blank give
  // CAB.CDB and " AB    ". A blank between letters, as in "A B", also makes the name count as
  // missing.
  const Case cases[] = {
      {{'W', 'O', 'R', 'K', ' ', ' ', ' '}, "CWORK.CDB", "WORK   "},
      {{'0', '1', 'J', 'A', 'N', '9', '4'}, "C01JAN94.CDB", "01JAN94"},
      {{0, 0, 0, 0, 0, 0, 0}, "C???????.CDB", "???????"},
      {{' ', 'A', 'B', ' ', ' ', 0, ' '}, "CAB.CDB", " AB    "},
      // Any character but A-Z and 0-9 makes the name count as missing: no path, no
      // wildcard and no lower-case twin of a file can be formed from the record.
      {{'.', '.', '/', 'E', 'T', 'C', 0}, "C???????.CDB", "???????"},
      {{'E', 'V', '?', 'N', 'T', '0', '1'}, "C???????.CDB", "???????"},
      {{'W', 'O', 'R', 'K', '*', ' ', ' '}, "C???????.CDB", "???????"},
      {{'w', 'o', 'r', 'k', ' ', ' ', ' '}, "C???????.CDB", "???????"},
      {{'A', ' ', 'B', ' ', ' ', ' ', ' '}, "C???????.CDB", "???????"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archive);
    SetupRecord r = stored_defaults();
    // The seven characters have no terminating zero, so they are copied by count.
    std::memcpy(r.event_file, c.name, 7);
    store(r);
    ASSERT_EQ(load(), 0);
    EXPECT_STREQ(g_storage.archive_name, c.archive);
    EXPECT_STREQ(g_setup.event_name, c.reminder);
  }
}

TEST_F(SetupRecordTest, UnreadableFileKeepsTheStartColoursAndSaysSo) {
  write_file("CSETUP.IDB", {});
  console_.key(kKeyEnter);
  // Even with nothing set before, the load must not leave the screen black on black.
  g_display = DisplaySettings{0, 0, 0, 0, 0, 0, 0};
  // A file that cannot be used is reported but does not stop the program, hence 0. The name with
  // question marks checked below stands for having no event file.
  EXPECT_EQ(load(), 0);
  EXPECT_EQ(g_display.normal, 0x1F);
  EXPECT_EQ(g_display.reverse, 0x71);
  EXPECT_EQ(g_display.highlight, 0x4B);
  EXPECT_EQ(g_display.scroll_bars, 0x31);
  EXPECT_TRUE(console_.script_empty()) << "the message waited for the key";
  EXPECT_EQ(console_.row_text(21), std::string(80, ' ')) << "and was erased after it";
  EXPECT_EQ(read_file("CSETUP.IDB").size(), 0u) << "an existing file is not recreated";
  EXPECT_TRUE(g_form_calls.empty());
  EXPECT_STREQ(g_storage.archive_name, "C???????.CDB");
}

TEST_F(SetupRecordTest, FailedLoadsShowTheirMessageOnRow21) {
  struct Case {
    const char* what;
    Bytes file;
    const char* message;
  };
  Bytes not_setup = as_bytes(stored_defaults());
  // The rest of the record stays valid, so the first byte alone must cause the refusal.
  not_setup[0] = '8';
  const Case cases[] = {
      {"empty file", {}, " Use setup to Initialize the Data Base"},
      {"short file", Bytes(100, '9'), " Use setup to Initialize the Data Base"},
      {"first byte not 9", not_setup, " 0104 - 1st record not setup record"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one process and one console. State or screen text left by the case before
    // could hide a failure, so both are cleared.
    g_setup = SetupState{};
    for (int i = 0; i < kScreenCells; ++i) console_.cells()[i] = Cell{};
    write_file("CSETUP.IDB", c.file);
    // No key in the script: the run ends while the message waits, so it can be seen.
    EXPECT_EQ(load(), kScriptEnded);
    // The row starts with a blank in column 0, and the message brings a leading blank of its own.
    std::string want = std::string(" ") + c.message;
    want.resize(80, ' ');
    EXPECT_EQ(console_.row_text(21), want);
    EXPECT_EQ(console_.attrs(21, 1, 1, 1, {{0x1F, 'N'}}), "N");
    EXPECT_EQ(g_setup.summary.lines[7], std::string(59, ' ')) << "nothing else changes";
  }
}

// After the 0104 message the start-up offers to keep a CSETUP.IDB that holds no setup
// record as CSETUP.BAD and to start as on a first run; No (the default) changes nothing
// and is not asked again in the same run.
TEST_F(SetupRecordTest, AFileThatIsNoSetupRecordCanBeKeptAsBadAndAFirstRunFollows) {
  Bytes not_setup = as_bytes(stored_defaults());
  not_setup[0] = '8';
  write_file("CSETUP.IDB", not_setup);
  console_.key(kKeyEnter).pause().key(kKeyEnter);  // the message, then No
  EXPECT_EQ(load(), 0);
  EXPECT_EQ(read_file("CSETUP.IDB"), not_setup);
  EXPECT_FALSE(file_exists("CSETUP.BAD"));
  EXPECT_TRUE(g_form_calls.empty());
  // One key is queued, for the message. If the question came up again, the script would run out
  // and load() would return kScriptEnded instead of 0.
  console_.key(kKeyEnter);
  EXPECT_EQ(load(), 0);
  EXPECT_TRUE(console_.script_empty()) << "asked only once";

  // The fresh state forgets that the question was answered, as a new start of the program would,
  // so it is asked again.
  g_setup = SetupState{};
  console_.key(kKeyEnter).pause().key(0x1579);  // the message, then Y
  EXPECT_EQ(load(), 0);
  EXPECT_EQ(read_file("CSETUP.BAD"), not_setup);
  EXPECT_EQ(g_form_calls, std::vector<int>{424}) << "the first run's form, on the new record";
  EXPECT_EQ(read_file("CSETUP.IDB")[0], '9');
  EXPECT_STREQ(g_storage.archive_name, "CEVENT01.CDB");
}

TEST_F(SetupRecordTest, SetupFileThatCannotBeCreatedStopsWithNine) {
  // A FIFO has the right name but is not a regular file, so the setup file can be neither read nor
  // created.
  ASSERT_EQ(mkfifo("CSETUP.IDB", 0600), 0);
  EXPECT_EQ(load(), kScriptEnded);
  std::string want = " " + std::string("  OpenCreate failed - Call technical support");
  want.resize(80, ' ');
  EXPECT_EQ(console_.row_text(24), want);
  EXPECT_EQ(console_.attrs(24, 1, 1, 1, {{0x4B, 'H'}}), "H");

  // The first run ended while the stop message waited, which let the row be examined. With a key
  // to answer it, the program goes on to its exit code.
  console_.key(kKeyEnter);
  EXPECT_EQ(load(), 9);
  EXPECT_TRUE(g_form_calls.empty());
}

// The stop used to say only "OpenCreate failed"; its copy on stderr now names the file
// and the system's reason. The screen shows the described text as before (see above).
TEST_F(SetupRecordTest, ASetupFileThatCannotBeOpenedSaysWhyOnStderr) {
  const struct {
    const char* what;
    void (*make)();
    const char* why;
  } cases[] = {
      {"a folder", [] { ::mkdir("CSETUP.IDB", 0755); }, "CSETUP.IDB: not a regular file"},
      {"a FIFO", [] { ::mkfifo("CSETUP.IDB", 0600); }, "CSETUP.IDB: not a regular file"},
      {"unreadable", [] {
         write_file("CSETUP.IDB", Bytes(424, '9'));
         ::chmod("CSETUP.IDB", 0);
       },
       "CSETUP.IDB: permission denied"},
  };
  // The child runs without privileges and must still be able to work in this folder.
  ASSERT_EQ(::chmod(folder_.path.c_str(), 0777), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The case before may have left a folder, a FIFO or a file under this name; this removes any
    // of them.
    ASSERT_EQ(std::system("rm -rf CSETUP.IDB"), 0);
    c.make();
    // File permissions do not hold back a privileged user, so the unreadable case needs an
    // unprivileged process. The child's memory is its own, and the texts come back through report.
    const test::ChildResult r = test::run_unprivileged([&](std::string& report) {
      // Empties the collected texts, so that the report holds those of this load alone.
      take_stop_texts();
      console_.key(kKeyEnter);
      const int code = load();
      report = take_stop_texts();
      return code;
    });
    EXPECT_EQ(r.exit_code, 9);
    EXPECT_EQ(r.report, "  OpenCreate failed - Call technical support\n" + std::string(c.why) + "\n");
  }
}

TEST_F(SetupRecordTest, FailedFirstWriteStopsWithTen) {
  g_file_faults.no_space_at = 1;
  EXPECT_EQ(load(), kScriptEnded);
  std::string want = " " + std::string(" Record ADD FAILED - call technical support");
  want.resize(80, ' ');
  EXPECT_EQ(console_.row_text(24), want);

  // The failed write leaves an empty CSETUP.IDB. Without the unlink the next load would find an
  // existing file and show the row-21 message instead of trying to create one.
  reset_file_faults();
  unlink("CSETUP.IDB");
  g_file_faults.no_space_at = 1;
  console_.key(kKeyEnter);
  EXPECT_EQ(load(), 10);
  EXPECT_EQ(read_file("CSETUP.IDB").size(), 0u);
  EXPECT_TRUE(g_form_calls.empty());
  // The row-24 show erases its first 76 characters in the Normal colour.
  EXPECT_EQ(console_.text(24, 0, 1, 77), std::string(77, ' '));
}

// Runs in place of the form, after the file was created and before it is read back. A folder under
// the same name then makes that read fail.
void form_that_loses_the_file() {
  unlink("CSETUP.IDB");
  mkdir("CSETUP.IDB", 0700);
}

TEST_F(SetupRecordTest, RecordThatCannotBeReadBackStopsWithTwelve) {
  first_run_form_ = form_that_loses_the_file;
  EXPECT_EQ(load(), kScriptEnded);
  std::string want = " " + std::string(" Unable to create setup record - Check disk space     ");
  want.resize(80, ' ');
  EXPECT_EQ(console_.row_text(21), want);
  // If the folder stayed, the next load would fail at its start and stop with 9, before reaching
  // the read that stops with 12.
  rmdir("CSETUP.IDB");

  console_.key(kKeyEnter);
  EXPECT_EQ(load(), 12);
}

TEST_F(SetupRecordTest, CreateKeepsAFileThatAlreadyHoldsARecord) {
  SetupRecord r = stored_defaults();
  set_text(r.company, 35, "Kept");
  store(r);
  g_setup.record = r;
  ASSERT_EQ(run_headless(console_, [] { create_setup_file(); }), 0);
  Bytes file = read_file("CSETUP.IDB");
  // Two records of 424 bytes; the check below shows that the first one is unchanged.
  ASSERT_EQ(file.size(), 848u) << "the record is appended after the one already there";
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 424), as_bytes(r));
  EXPECT_EQ(std::string(g_setup.record.company, 4), "Kept");
}

TEST_F(SetupRecordTest, CreateReplacesAPartialRecordInsteadOfFollowingIt) {
  // 100 bytes are less than one record. Appending after them would give 524 bytes and shift the
  // new record away from offset 0, where it is read.
  write_file("CSETUP.IDB", Bytes(100, 'x'));
  ASSERT_EQ(run_headless(console_, [] { create_setup_file(); }), 0);
  EXPECT_EQ(read_file("CSETUP.IDB"), expected_defaults(true));
}

}  // namespace
}  // namespace kelmor
