// kelmor-arc export and import as a user runs them: every fixture archive goes out and
// comes back into a new file with every field and schedule; the report lines, the exit
// codes 0 and 6, --dry-run and a second import that changes nothing; what calcurse and
// khal write; the account numbers of KELMOR UIDs; the UID map; the vdir export that
// writes only what changed and removes only KELMOR's own files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "calendar/day_number.h"
#include "exchange/content_hash.h"
#include "exchange/vcard_mapping.h"
#include "storage/archive.h"
#include "tests/arc/exchange/arc_run_support.h"
#include "tests/exchange/exchange_support.h"

namespace kelmor {
namespace {

using test::ArcRun;
using test::arc;

// Test bodies are written with bare \n. Each line is ended again with CRLF here, as iCalendar
// asks, and one VCALENDAR wraps them all, so a body may hold several components one after another.
std::string calendar(const std::string& body) {
  std::string out = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n";
  for (const std::string& line : test::lines_of(body)) out += line + "\r\n";
  return out + "END:VCALENDAR\r\n";
}

// Only the permission bits are kept, since st_mode also carries the file type. A file that cannot
// be read by stat gives 0, so a comparison with 0600 fails for a missing file too.
mode_t mode_of(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

// Members are matched by account number and not by their place in the archive, as an import may
// add them in another order. Equal counts together with every wanted account being found mean that
// nothing extra came in. The map points into got, which must stay unchanged while the map is used.
// An ASSERT in here leaves only this helper; the calling test goes on.
void expect_same_events(const std::string& from, const std::string& to) {
  const std::vector<test::LiveMember> want = test::live_members(from, false), got = test::live_members(to, false);
  ASSERT_EQ(got.size(), want.size()) << to;
  std::map<uint32_t, const test::LiveMember*> by_account;
  for (const test::LiveMember& m : got) by_account[m.account] = &m;
  for (const test::LiveMember& w : want) {
    SCOPED_TRACE(from + " C" + std::to_string(w.account));
    // Must come before the lookup below: operator[] on an account that is not there would insert a
    // null pointer, which would then be dereferenced.
    ASSERT_TRUE(by_account.count(w.account));
    const test::LiveMember& g = *by_account[w.account];
    EXPECT_EQ(g.schedule, w.schedule);
    // This gives only a yes or no. The comparisons after it go field by field, so that a failure
    // names the field that was lost.
    EXPECT_TRUE(same_event_content(g.event, g.schedule, w.event, w.schedule));
    EXPECT_EQ(event_frequency_char(g.event), event_frequency_char(w.event));
    EXPECT_EQ(event_time(g.event), event_time(w.event));
    EXPECT_EQ(event_clock(g.event), event_clock(w.event));
    EXPECT_EQ(event_date(g.event), event_date(w.event));
    EXPECT_EQ(event_end(g.event), event_end(w.event));
    EXPECT_EQ(event_added_flag(g.event), event_added_flag(w.event));
    for (size_t n = 0; n < kLineCount; ++n) EXPECT_EQ(event_line(g.event, n), event_line(w.event, n)) << "line " << n;
    EXPECT_EQ(event_note(g.event), event_note(w.event));
    // The record carries its account number as well. It has to agree with the number the member
    // was found under, or the two would name different events.
    uint32_t account = 0;
    EXPECT_TRUE(event_account(g.event, account));
    EXPECT_EQ(account, w.account);
  }
}

// The same matching by account as for events, but with no schedule to compare. The fields are
// reached through their slots, and the slot's offset in the message tells which one differs.
void expect_same_addresses(const std::string& from, const std::string& to) {
  const std::vector<test::LiveMember> want = test::live_members(from, true), got = test::live_members(to, true);
  ASSERT_EQ(got.size(), want.size()) << to;
  std::map<uint32_t, const test::LiveMember*> by_account;
  for (const test::LiveMember& m : got) by_account[m.account] = &m;
  for (const test::LiveMember& w : want) {
    SCOPED_TRACE(from + " G" + std::to_string(w.account));
    ASSERT_TRUE(by_account.count(w.account));
    const AddressRecord& g = by_account[w.account]->address;
    EXPECT_TRUE(same_address_content(g, w.address));
    for (const AddressSlot* slot : {&kCompanySlot, &kNameSlot, &kStreetSlot, &kCitySlot, &kZipSlot, &kPhoneSlot,
                                    &kFaxSlot, &kNoteSlots[0], &kNoteSlots[1], &kNoteSlots[2], &kNoteSlots[3]})
      EXPECT_EQ(address_field(g, *slot), address_field(w.address, *slot)) << "slot at " << slot->offset;
    // The state has an accessor of its own and is not among the slots above, so it needs its own
    // check.
    EXPECT_EQ(address_state(g), address_state(w.address));
  }
}

// Every line of an import that found nothing to do.
void expect_all_unchanged(const ArcRun& r, size_t items) {
  // The count comes first because the loop would pass on empty output. rfind with position 0 can
  // match only at the start of the line, which makes it a prefix test.
  ASSERT_EQ(r.lines().size(), items) << r.out;
  for (const std::string& line : r.lines()) EXPECT_EQ(line.rfind("unchanged", 0), 0u) << line;
}

// Each archive makes two round trips, through one .ics file and through a vdir, and each trip ends
// in a fresh archive that is compared with the source. Importing the same .ics again must then
// find nothing to do, which shows that the UIDs were recognised.
TEST(ExportImportCommands, EveryFixtureEventFileComesBackIntoANewFileWithEveryFieldAndSchedule) {
  test::TempFolder folder;
  std::filesystem::copy_file(test::session_file("CEVENT01.CDB"), folder.file("CEVENT01.CDB"));
  test::make_every_rule_file(folder.file("CRULES01.CDB"));
  std::filesystem::create_directories(folder.file("back"));
  for (const std::string name : {"CEVENT01.CDB", "CRULES01.CDB"}) {
    SCOPED_TRACE(name);
    const ArcRun out = arc(folder.path, "export " + name + " -o " + name + ".ics");
    ASSERT_EQ(out.status, 0) << out.err;
    // With -o the calendar goes to the file, so standard output has to stay empty.
    EXPECT_EQ(out.out, "");
    // Into a file of another name in another folder: the numbers are free there, so
    // KELMOR's UIDs keep them.
    const std::string back = "back/CBACK" + name.substr(5);
    // substr(5) keeps the end of the name, so CEVENT01.CDB becomes CBACKT01.CDB and CRULES01.CDB
    // becomes CBACKS01.CDB. Both still have the C and seven characters that an event file needs,
    // and they do not collide in the shared folder.
    const ArcRun in = arc(folder.path, "import " + back + " " + name + ".ics");
    ASSERT_EQ(in.status, 0) << in.out << in.err;
    const size_t items = test::live_members(folder.file(name), false).size();
    // One report line per live member of the source: in a single .ics a Multi interval event is
    // still one item.
    ASSERT_EQ(in.lines().size(), items) << in.out;
    for (const std::string& line : in.lines()) EXPECT_EQ(line.rfind("added C", 0), 0u) << line;
    expect_same_events(folder.file(name), folder.file(back));
    EXPECT_EQ(test::member_names(folder.file(back)).substr(0, 6), "A00000") << "made with the template first";
    expect_all_unchanged(arc(folder.path, "import " + back + " " + name + ".ics"), items);

    // The same through a vdir, one file per event (a Multi interval event is one per day).
    ASSERT_EQ(arc(folder.path, "export " + name + " --vdir vdir-" + name).status, 0);
    // No line count is checked here, because several files may belong to one event.
    // expect_same_events compares the number of members, so the days of a Multi interval event
    // must have been joined into one member again.
    const ArcRun from_vdir = arc(folder.path, "import back/CVDIR" + name.substr(5) + " --vdir vdir-" + name);
    ASSERT_EQ(from_vdir.status, 0) << from_vdir.out << from_vdir.err;
    expect_same_events(folder.file(name), folder.file("back/CVDIR" + name.substr(5)));
  }
}

// The address file is known by its fixed name, so source and target cannot differ in name as the
// event files do. Each copy therefore lies in a folder of its own.
TEST(ExportImportCommands, EveryFixtureAddressFileComesBackIntoANewFile) {
  test::TempFolder folder;
  std::filesystem::create_directories(folder.file("session"));
  std::filesystem::create_directories(folder.file("made"));
  std::filesystem::copy_file(test::session_file("CADDRESS.ADB"), folder.file("session/CADDRESS.ADB"));
  test::make_address_file(folder.file("made/CADDRESS.ADB"));
  for (const std::string from : {"session", "made"}) {
    SCOPED_TRACE(from);
    // Without -o or --vdir the export goes to standard output. The test captures it and writes the
    // .vcf itself, which covers the way a user would redirect it.
    const ArcRun out = arc(folder.path, "export " + from + "/CADDRESS.ADB");
    ASSERT_EQ(out.status, 0) << out.err;
    ASSERT_NE(out.out.find("BEGIN:VCARD"), std::string::npos);
    test::write_text(folder.file(from + ".vcf"), out.out);
    std::filesystem::create_directories(folder.file("back-" + from));
    const ArcRun in = arc(folder.path, "import back-" + from + "/CADDRESS.ADB " + from + ".vcf");
    ASSERT_EQ(in.status, 0) << in.out << in.err;
    for (const std::string& line : in.lines()) EXPECT_EQ(line.rfind("added G", 0), 0u) << line;
    expect_same_addresses(folder.file(from + "/CADDRESS.ADB"), folder.file("back-" + from + "/CADDRESS.ADB"));
    expect_all_unchanged(arc(folder.path, "import back-" + from + "/CADDRESS.ADB " + from + ".vcf"),
                         test::live_members(folder.file(from + "/CADDRESS.ADB"), true).size());
  }
}

// One mixed calendar is taken through its whole life: dry run, first import, repeated import, a
// changed item, and --strict. The steps build on each other, since the later ones expect the
// members and the UID map that the first real import left in CHAND001.
TEST(ExportImportCommands, ImportSaysWhatEachItemBecameAndRefusedItemsGiveSix) {
  test::TempFolder folder;
  // The third event falls on two weekdays, Monday and Wednesday, and becomes two members, C00003
  // and C00004, under one UID. It is still reported on one line.
  const std::string good =
      "BEGIN:VEVENT\nUID:good-1\nSUMMARY:Harbour board\nDTSTART:20240103T100000\nRRULE:FREQ=WEEKLY\nEND:VEVENT\n"
      "BEGIN:VEVENT\nUID:good-2\nSUMMARY:Dentist\nDTSTART;VALUE=DATE:20240110\nEND:VEVENT\n"
      "BEGIN:VEVENT\nUID:mon-wed\nSUMMARY:Gym\nDTSTART:20240101T181500\nRRULE:FREQ=WEEKLY;BYDAY=MO,WE\nEND:VEVENT\n";
  // Three different reasons for a refusal. The EXDATE names a real occurrence, the third one (3,
  // 10, 17 January); the second event starts one day before 1980; the third component is no event
  // at all.
  const std::string refused =
      "BEGIN:VEVENT\nUID:exdate\nSUMMARY:Weekly but one\nDTSTART:20240103T100000\n"
      "RRULE:FREQ=WEEKLY;COUNT=10\nEXDATE:20240117T100000\nEND:VEVENT\n"
      "BEGIN:VEVENT\nUID:old\nSUMMARY:Old\nDTSTART:19791231T100000\nEND:VEVENT\n"
      "BEGIN:VTODO\nUID:todo\nSUMMARY:Buy milk\nEND:VTODO\n";
  test::write_text(folder.file("mixed.ics"), calendar(good + refused));
  test::write_text(folder.file("good.ics"), calendar(good));
  const std::vector<std::string> added = {
      "added C00001 \"Harbour board\"",
      "added C00002 \"Dentist\"",
      "added C00003 C00004 \"Gym\"",
      "refused: EXDATE not representable \"Weekly but one\"",
      "refused: starts before 1980 \"Old\"",
      "refused: not an event (VTODO) \"Buy milk\"",
  };

  // A dry run into a file that is not there: the lines and the status of the real
  // import, and nothing written.
  const ArcRun dry = arc(folder.path, "import CHAND001.CDB mixed.ics --dry-run");
  // One refused item is enough for status 6, even though the other items are accepted.
  EXPECT_EQ(dry.status, 6) << dry.err;
  EXPECT_EQ(dry.lines(), added);
  EXPECT_FALSE(std::filesystem::exists(folder.file("CHAND001.CDB")));
  EXPECT_FALSE(std::filesystem::exists(folder.file("CHAND001.UID")));

  const ArcRun first = arc(folder.path, "import CHAND001.CDB mixed.ics");
  EXPECT_EQ(first.status, 6) << first.err;
  EXPECT_EQ(first.lines(), added);
  EXPECT_EQ(test::member_names(folder.file("CHAND001.CDB")), "A00000 C00001 C00002 C00003 C00004");
  EXPECT_EQ(mode_of(folder.file("CHAND001.UID")), 0600u);
  // One line per accepted item, with the accounts of a split item joined by a comma. Refused items
  // leave no entry, so a later import judges them afresh.
  EXPECT_EQ(test::read_text(folder.file("CHAND001.UID")),
            "# KELMOR UID map 1\n00001 uid:good-1\n00002 uid:good-2\n00003,00004 uid:mon-wed\n");

  // The second time nothing changes; the refused are refused again.
  const std::string before = test::read_text(folder.file("CHAND001.CDB"));
  // The archive is compared byte for byte below. An import that rewrote equal members would
  // already fail, even if it reported them as unchanged.
  const ArcRun second = arc(folder.path, "import CHAND001.CDB mixed.ics");
  EXPECT_EQ(second.status, 6);
  EXPECT_EQ(second.lines(), (std::vector<std::string>{"unchanged \"Harbour board\"", "unchanged \"Dentist\"",
                                                     "unchanged \"Gym\"", added[3], added[4], added[5]}));
  EXPECT_EQ(test::read_text(folder.file("CHAND001.CDB")), before);
  // Without the refused items the same archive gives 0, so the 6 above comes from the refusals and
  // not from having nothing to do.
  const ArcRun only_good = arc(folder.path, "import CHAND001.CDB good.ics");
  EXPECT_EQ(only_good.status, 0);
  expect_all_unchanged(only_good, 3);

  // A change elsewhere replaces the member its UID names; --dry-run says so and keeps it.
  std::string moved = good;
  // 15 is the length of "SUMMARY:Dentist". The UID good-2 stays as it was, and that is what leads
  // the import to C00002.
  moved.replace(moved.find("SUMMARY:Dentist"), 15, "SUMMARY:Dentist, Dr. Hargreaves");
  test::write_text(folder.file("moved.ics"), calendar(moved));
  const ArcRun dry_change = arc(folder.path, "import CHAND001.CDB moved.ics --dry-run");
  EXPECT_EQ(dry_change.status, 0);
  EXPECT_EQ(dry_change.lines()[1], "changed C00002 \"Dentist, Dr. Hargreaves\"");
  EXPECT_EQ(test::read_text(folder.file("CHAND001.CDB")), before);
  const ArcRun change = arc(folder.path, "import CHAND001.CDB moved.ics");
  EXPECT_EQ(change.status, 0);
  EXPECT_EQ(change.lines(), (std::vector<std::string>{"unchanged \"Harbour board\"",
                                                     "changed C00002 \"Dentist, Dr. Hargreaves\"", "unchanged \"Gym\""}));
  // A replace does not overwrite in place. The old member stays where it was under the name
  // Z00002, and the new version is appended at the end as C00002, so the order of names is part of
  // what is checked.
  EXPECT_EQ(test::member_names(folder.file("CHAND001.CDB")), "A00000 C00001 Z00002 C00003 C00004 C00002");

  // --strict refuses what would be wrapped; the others still go in.
  const std::string words(120, 'w');
  // The summary is 90 letters, a space and 20 more letters, 111 characters in all. The good events
  // follow it in the same file to show that its refusal does not stop them.
  test::write_text(folder.file("long.ics"),
                   calendar("BEGIN:VEVENT\nUID:long\nSUMMARY:" + words.substr(0, 90) + " " + words.substr(0, 20) +
                            "\nDTSTART:20240110T100000\nEND:VEVENT\n" + good));
  // A fresh archive, so numbering starts at 1. The refused first item uses up no number, and
  // "Harbour board" still gets C00001.
  const ArcRun strict = arc(folder.path, "import CHAND002.CDB long.ics --strict");
  EXPECT_EQ(strict.status, 6);
  ASSERT_EQ(strict.lines().size(), 4u);
  EXPECT_EQ(strict.lines()[0].rfind("refused: text does not fit in 14 lines", 0), 0u) << strict.lines()[0];
  EXPECT_EQ(strict.lines()[1], "added C00001 \"Harbour board\"");
}

// Each case gives the arguments, the exit status and a piece of the message expected on standard
// error. 44 belongs to an export whose archive cannot be opened; the other cases give 1. Nothing
// may appear on standard output, where a script would take it for a report or a calendar.
TEST(ExportImportCommands, InputThatIsNoCalendarOrNoFileIsAFailureAndChangesNothing) {
  test::TempFolder folder;
  test::write_text(folder.file("notes.txt"), "no calendar here\n");
  const struct {
    std::string args;
    int status;
    std::string says;
  } cases[] = {
      {"import CEVENT01.CDB notes.txt", 1, "kelmor-arc: notes.txt: not an iCalendar file"},
      {"import CEVENT01.CDB missing.ics", 1, "kelmor-arc: cannot open missing.ics"},
      {"import CEVENT01.CDB --vdir nowhere", 1, "kelmor-arc: cannot read the folder nowhere"},
      {"import CEVENT01.CDB", 1, "import reads a file IN or a folder --vdir DIR"},
      {"import CEVENT01.CDB x.ics --vdir v", 1, "import reads a file IN or a folder --vdir DIR"},
      {"import NOTES.TXT x.ics", 1, "FILE must be an event file (C???????.CDB) or the address file"},
      {"export CEVENT01.CDB -o a.ics --vdir v", 1, "not both"},
      {"export CEVENT01.CDB", 44, "Can't open EventApptFile  'CEVENT01.CDB'"},
      {"export CEVENT01.CDB --bogus", 1, "unknown option --bogus"},
      {"import CEVENT01.CDB a.ics --dry-run extra", 1, "wrong number of arguments for import"},
  };
  for (const auto& c : cases) {
    const ArcRun r = arc(folder.path, c.args);
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << ": " << r.err;
    EXPECT_EQ(r.out, "") << c.args;
  }
  // The imports above name this archive, which did not exist. The export case that expects 44
  // depends on this as well, because it runs after those imports in the same folder.
  EXPECT_FALSE(std::filesystem::exists(folder.file("CEVENT01.CDB")));
}

// Account 12 is taken before the import, and the four items then cover each way to a number: a
// KELMOR UID of another file whose number is taken, one whose number is free, a foreign UID, and a
// UID of this very file.
TEST(ExportImportCommands, KelmorUidsKeepTheirNumbersWhereTheyAreFreeAndTheMapRemembersTheRest) {
  test::TempFolder folder;
  test::make_archive(folder.file("CTARGET1.CDB"), false);
  EventRecord r;
  Schedule s;
  test::make_event(test::event_fields(kOnce, date_to_day_number(1, 5, 2024), 0, {}, "09:00", "AM"), r, s);
  set_event_line(r, 0, "Already here");
  test::add_event_member(folder.file("CTARGET1.CDB"), 12, r, s);
  auto vevent = [](const std::string& uid, const std::string& summary) {
    return "BEGIN:VEVENT\nUID:" + uid + "\nSUMMARY:" + summary + "\nDTSTART:20240110T100000\nEND:VEVENT\n";
  };
  // Traced in order: 12 is taken, so the first item gets 13; 20 is free and is kept; the phone's
  // event gets 21, one above the highest, and not the gap at 14. The last UID carries this
  // archive's own stem, CTARGET1, so it replaces member 12 and adds nothing.
  test::write_text(folder.file("in.ics"),
                   calendar(vevent("KELMOR-COTHER01-00012", "Taken number") + vevent("KELMOR-COTHER01-00020", "Free number") +
                            vevent("46V2ATLEJ6", "From a phone") + vevent("KELMOR-CTARGET1-00012", "Own, changed")));
  const ArcRun in = arc(folder.path, "import CTARGET1.CDB in.ics");
  ASSERT_EQ(in.status, 0) << in.err;
  EXPECT_EQ(in.lines(), (std::vector<std::string>{"added C00013 \"Taken number\"", "added C00020 \"Free number\"",
                                                 "added C00021 \"From a phone\"", "changed C00012 \"Own, changed\""}));
  // The item with the file's own UID is not listed, since stem and number in the UID already name
  // its member. The other three need the map, even the one that kept its number 20, because their
  // UIDs carry another stem or none.
  EXPECT_EQ(test::read_text(folder.file("CTARGET1.UID")),
            "# KELMOR UID map 1\n00013 uid:KELMOR-COTHER01-00012\n00020 uid:KELMOR-COTHER01-00020\n"
            "00021 uid:46V2ATLEJ6\n");
  // Three items are found again through the map and the fourth through its own UID. If either way
  // failed, the count of 4 below would grow.
  expect_all_unchanged(arc(folder.path, "import CTARGET1.CDB in.ics"), 4);
  EXPECT_EQ(test::live_members(folder.file("CTARGET1.CDB"), false).size(), 4u);

  // The export writes the remembered UIDs back, so the phone sees its own event again.
  const ArcRun out = arc(folder.path, "export CTARGET1.CDB");
  EXPECT_NE(out.out.find("UID:46V2ATLEJ6\r\n"), std::string::npos);
  EXPECT_NE(out.out.find("UID:KELMOR-COTHER01-00020\r\n"), std::string::npos);
  // This UID is in no map line. It is made from the archive's stem and the account number.
  EXPECT_NE(out.out.find("UID:KELMOR-CTARGET1-00012\r\n"), std::string::npos);
}

// calcurse's own export: no UIDs, so each item is known by its content.
TEST(ExportImportCommands, WhatCalcurseExportsGoesInOnceAndItsRefusalGivesSix) {
  if (!test::have_program("calcurse")) GTEST_SKIP() << "calcurse is not installed";
  test::TempFolder folder;
  int status = 0;
  // The third appointment repeats every two weeks from 3 October and leaves out 17 October, which
  // is its second occurrence. That exception is what the import has to refuse.
  const std::string ics = test::calcurse_export(folder.path,
                   "09/15/1994 @ 14:30 -> 09/15/1994 @ 15:30 {1W -> 12/28/1995} |Weekly meeting\n"
                   "09/16/1994 [1] {1Y} Yearly birthday\n"
                   "10/03/1994 @ 09:00 -> 10/03/1994 @ 09:00 {2W -> 12/31/1995 !10/17/1994} |Biweekly but one\n", &status);
  ASSERT_EQ(status, 0);
  test::write_text(folder.file("calcurse.ics"), ics);
  // In calcurse's order: the all-day items first.
  const ArcRun first = arc(folder.path, "import CEVENT01.CDB calcurse.ics");
  EXPECT_EQ(first.status, 6);
  EXPECT_EQ(first.lines(), (std::vector<std::string>{"added C00001 \"Yearly birthday\"", "added C00002 \"Weekly meeting\"",
                                                    "refused: EXDATE not representable \"Biweekly but one\""}))
      << first.out;
  // Three lines are the heading and one entry for each of the two added items. The hash key stands
  // in for the missing UID; without it the second import could not tell that the items are already
  // there.
  const std::vector<std::string> map = test::lines_of(test::read_text(folder.file("CEVENT01.UID")));
  ASSERT_EQ(map.size(), 3u);
  EXPECT_EQ(map[1].substr(0, 11), "00001 hash:");
  EXPECT_EQ(mode_of(folder.file("CEVENT01.UID")), 0600u);
  const ArcRun second = arc(folder.path, "import CEVENT01.CDB calcurse.ics");
  EXPECT_EQ(second.status, 6);
  EXPECT_EQ(second.lines(), (std::vector<std::string>{"unchanged \"Yearly birthday\"", "unchanged \"Weekly meeting\"",
                                                     "refused: EXDATE not representable \"Biweekly but one\""}));
  EXPECT_EQ(test::live_members(folder.file("CEVENT01.CDB"), false).size(), 2u);
}

// khal's own folder, imported as a vdir: a zone and its VTIMEZONE, a UID each.
TEST(ExportImportCommands, KhalsVdirGoesInAndAnEventChangedThereChangesItsMember) {
  // The test needs the real program to write the folder, so it is skipped where khal is not
  // installed.
  if (!test::have_program("khal")) GTEST_SKIP() << "khal is not installed";
  test::TempFolder folder;
  const std::string root = folder.path;
  const std::string khal = test::khal_new_command(root);
  int status = 0;
  test::run(khal + "-r weekly -u 2024-06-30 2024-03-06 14:30 15:30 Weekly khal :: the description", &status);
  ASSERT_EQ(status, 0);
  test::run(khal + "2024-05-10 Holiday", &status);
  ASSERT_EQ(status, 0);
  // Each import in this test runs with the same TZ. The weekly event must be stored as 14:30, the
  // clock time given to khal above.
  const ArcRun first = arc(folder.path, "import CEVENT01.CDB --vdir calendar", "TZ=Europe/Berlin");
  ASSERT_EQ(first.status, 0) << first.err;
  std::vector<std::string> lines = first.lines();
  // The order in which the files of a folder are read is not fixed, so either event may get the
  // first number. The lines are sorted and cut before the last digit to hold in both cases.
  std::sort(lines.begin(), lines.end());
  ASSERT_EQ(lines.size(), 2u) << first.out;
  EXPECT_EQ(lines[0].substr(0, 11), "added C0000");
  EXPECT_EQ(lines[1].substr(0, 11), "added C0000");
  EXPECT_NE(first.out.find(" \"Weekly khal\""), std::string::npos);
  expect_all_unchanged(arc(folder.path, "import CEVENT01.CDB --vdir calendar", "TZ=Europe/Berlin"), 2);
  for (const test::LiveMember& m : test::live_members(folder.file("CEVENT01.CDB"), false)) {
    if (m.schedule.frequency == kSameDayEachWeek) {
      EXPECT_EQ(event_time(m.event), "14:30");
    }
  }

  // Stands in for an edit made in khal: only the summary changes and the UID in the file stays, so
  // the next import must find the same member. The other event's file is passed over.
  for (const auto& entry : std::filesystem::directory_iterator(root + "/calendar")) {
    std::string text = test::read_text(entry.path());
    if (text.find("SUMMARY:Holiday") == std::string::npos) continue;
    text.replace(text.find("SUMMARY:Holiday"), 15, "SUMMARY:Holiday at the sea");
    test::write_text(entry.path(), text);
  }
  const ArcRun changed = arc(folder.path, "import CEVENT01.CDB --vdir calendar", "TZ=Europe/Berlin");
  EXPECT_EQ(changed.status, 0);
  EXPECT_NE(changed.out.find("changed C0000"), std::string::npos) << changed.out;
  EXPECT_NE(changed.out.find("\"Holiday at the sea\""), std::string::npos) << changed.out;
  // Still two, so the changed event replaced its member and was not added beside it.
  EXPECT_EQ(test::live_members(folder.file("CEVENT01.CDB"), false).size(), 2u);
}

// The first export fills the folder, the second has to be silent, and the third follows one change
// and one deletion in the archive. Two files that do not belong to CEVENT01 lie in the folder from
// the second export on and must outlast both.
TEST(ExportImportCommands, AVdirExportWritesOnlyWhatChangedAndRemovesOnlyKelmorsOwnGoneFiles) {
  test::TempFolder folder;
  test::make_every_rule_file(folder.file("CEVENT01.CDB"));
  const ArcRun first = arc(folder.path, "export CEVENT01.CDB --vdir vdir");
  ASSERT_EQ(first.status, 0) << first.err;
  const size_t files = first.lines().size();
  EXPECT_GT(files, test::rule_events().size()) << "Multi interval days are a file each";
  // A file in the vdir is named after its UID, that is the archive's stem and the account number.
  // The clean-up of gone files can tell its own from others by this name.
  for (const std::string& line : first.lines()) EXPECT_EQ(line.rfind("wrote KELMOR-CEVENT01-000", 0), 0u) << line;
  for (const auto& entry : std::filesystem::directory_iterator(folder.file("vdir")))
    EXPECT_EQ(mode_of(entry.path()), 0600u) << entry.path();
  // Files KELMOR did not make, or made for another file, stay whatever happens.
  test::write_text(folder.file("vdir/phone.ics"),
                   calendar("BEGIN:VEVENT\nUID:46V2ATLEJ6\nDTSTART:20240110T100000\nEND:VEVENT\n"));
  // The number 00010 is also in use in CEVENT01, so this file differs from one of the exported
  // ones only in its stem.
  test::write_text(folder.file("vdir/KELMOR-CEVENT02-00010.ics"),
                   calendar("BEGIN:VEVENT\nUID:KELMOR-CEVENT02-00010\nDTSTART:20240110T100000\nEND:VEVENT\n"));
  EXPECT_EQ(arc(folder.path, "export CEVENT01.CDB --vdir vdir").out, "") << "a new DTSTAMP is no change";

  const std::vector<test::LiveMember> live = test::live_members(folder.file("CEVENT01.CDB"), false);
  // A copy of the first member is changed and stored under the same account, so the archive now
  // holds a newer version of it. The second member is deleted below; these two are accounts 10 and
  // 11, as the expected lines show.
  EventRecord changed = live[0].event;
  set_event_line(changed, 0, "Changed in KELMOR");
  test::add_event_member(folder.file("CEVENT01.CDB"), live[0].account, changed, live[0].schedule);
  Schedule current;
  char name[13];
  make_event_member_name(live[1].account, name);
  ASSERT_EQ(archive_delete(folder.file("CEVENT01.CDB"), name, current).status, kArchiveOk);
  const ArcRun again = arc(folder.path, "export CEVENT01.CDB --vdir vdir");
  EXPECT_EQ(again.status, 0);
  // The whole list is compared, so any other file written again or removed would fail here.
  EXPECT_EQ(again.lines(), (std::vector<std::string>{"wrote KELMOR-CEVENT01-00010.ics", "removed KELMOR-CEVENT01-00011.ics"}));
  EXPECT_TRUE(std::filesystem::exists(folder.file("vdir/phone.ics")));
  EXPECT_TRUE(std::filesystem::exists(folder.file("vdir/KELMOR-CEVENT02-00010.ics")));
  EXPECT_NE(test::read_text(folder.file("vdir/KELMOR-CEVENT01-00010.ics")).find("SUMMARY:Changed in KELMOR"),
            std::string::npos);
}

// Two members share one event record and differ only in the interval, so the 0 alone can be the
// reason that the second is left out.
TEST(ExportImportCommands, AnEventWithoutDaysIsLeftOutWithALineAndStatusSix) {
  test::TempFolder folder;
  test::make_archive(folder.file("CEVENT01.CDB"), false);
  EventRecord r;
  Schedule s;
  test::make_event(test::rule_events()[15], r, s);  // Fixed interval days
  test::add_event_member(folder.file("CEVENT01.CDB"), 1, r, s);
  // An interval of 0 days never moves on to a next day, so there is no series to write for this
  // member.
  s.intervals[0] = 0;
  test::add_event_member(folder.file("CEVENT01.CDB"), 2, r, s);
  const ArcRun out = arc(folder.path, "export CEVENT01.CDB -o out.ics");
  EXPECT_EQ(out.status, 6);
  // The line goes to standard error and not into the calendar. The export still finishes, and
  // status 6 tells that something was left out.
  EXPECT_EQ(out.err, "kelmor-arc: CEVENT01.CDB: C00002 left out: an interval of 0 days\n");
  const std::string text = test::read_text(folder.file("out.ics"));
  EXPECT_NE(text.find("UID:KELMOR-CEVENT01-00001\r\n"), std::string::npos);
  EXPECT_EQ(text.find("UID:KELMOR-CEVENT01-00002\r\n"), std::string::npos);
  EXPECT_EQ(mode_of(folder.file("out.ics")), 0600u);
}

}  // namespace
}  // namespace kelmor
