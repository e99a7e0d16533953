// kelmor-arc sync between an archive and a vdir, without a server: the first sync
// writes every item and the state, a second one does nothing; changes, additions and
// deletions made in the folder go into the archive (a deletion marks the member
// deleted), the archive's go out; an item changed on both sides keeps KELMOR's version
// and adds the other; a weekly rule on two weekdays from a phone stays one item; a
// change that cannot go in is never written over and is said again.
#include <gtest/gtest.h>

#include <filesystem>

#include "calendar/day_number.h"
#include "exchange/vdir_sync.h"
#include "storage/archive.h"
#include "tests/arc/exchange/arc_run_support.h"
#include "tests/exchange/exchange_support.h"

namespace kelmor {
namespace {

using test::ArcRun;

// Each line of `body` gets the CRLF ending that iCalendar asks for, so tests can write their
// events with plain "\n". Only the outer VCALENDAR is supplied; the body has to bring its own
// BEGIN and END of each component.
std::string calendar(const std::string& body) {
  std::string out = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//phone//EN\r\n";
  for (const std::string& line : test::lines_of(body)) out += line + "\r\n";
  return out + "END:VCALENDAR\r\n";
}

// Replaces the first `from` in the file by `to`.
void edit(const std::string& path, const std::string& from, const std::string& to) {
  // ASSERT_NE returns from this helper alone, which is why it is void: the calling test runs on
  // with the file unchanged and is reported as failed. Only the first match changes, so `from`
  // should be long enough to hit the intended property.
  std::string text = test::read_text(path);
  const size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from << " in " << path;
  test::write_text(path, text.replace(at, from.size(), to));
}

std::vector<std::string> vdir_names(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename());
  // A directory iterator gives its entries in no fixed order. After sorting, ".kelmor-sync" comes
  // before the KELMOR names, because '.' is below 'K' in ASCII.
  std::sort(out.begin(), out.end());
  return out;
}

class SyncCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    test::make_archive(file(), false);
    add(1, kSameDayEachWeek, date_to_day_number(3, 6, 2024), "Harbour board");
    add(2, kOnce, date_to_day_number(3, 7, 2024), "Dentist");
    add(3, kSameDateEachYear, date_to_day_number(9, 16, 1994), "Birthday");
  }
  std::string file() const { return folder.file("CEVENT01.CDB"); }
  std::string vdir(const std::string& name = "") const { return folder.file("vdir") + (name.empty() ? "" : "/" + name); }
  // Adding under an account already in use is how the tests change an event on KELMOR's side: the
  // new member becomes the live one of that account. The time is always 10:00, whatever the event
  // had before.
  void add(uint32_t account, uint16_t code, DayNumber start, const std::string& text) {
    test::EventFields f = test::event_fields(code, start, 0, {}, "10:00", "HR");
    f.lines = {text};
    EventRecord r;
    Schedule s;
    test::make_event(f, r, s);
    test::add_event_member(file(), account, r, s);
  }
  // The names are relative to the test's folder, and the time zone is fixed so that the result
  // does not depend on the machine's.
  ArcRun sync() { return test::arc(folder.path, "sync CEVENT01.CDB --vdir vdir", "TZ=UTC"); }
  // The live member of `account`; account 0 when there is none.
  test::LiveMember member(uint32_t account) {
    for (const test::LiveMember& m : test::live_members(file(), false))
      if (m.account == account) return m;
    return {};
  }
  std::string first_line_of(uint32_t account) {
    // The copy has to outlive `line`, which is only a view of the event's text. A line of nothing
    // but blanks gives npos + 1 = 0 and so an empty string, distinct from "(none)" for an account
    // with no live member.
    const test::LiveMember m = member(account);
    if (m.account == 0) return "(none)";
    const std::string_view line = event_line(m.event, 0);
    return std::string(line.substr(0, line.find_last_not_of(' ') + 1));
  }

  test::TempFolder folder;
};

TEST_F(SyncCommand, TheFirstSyncWritesEveryItemAndTheNextFindsNothingToDo) {
  const ArcRun first = sync();
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.lines(), (std::vector<std::string>{"wrote KELMOR-CEVENT01-00001.ics", "wrote KELMOR-CEVENT01-00002.ics",
                                                    "wrote KELMOR-CEVENT01-00003.ics"}));
  EXPECT_EQ(vdir_names(vdir()), (std::vector<std::string>{".kelmor-sync", "KELMOR-CEVENT01-00001.ics",
                                                         "KELMOR-CEVENT01-00002.ics", "KELMOR-CEVENT01-00003.ics"}));
  const std::vector<std::string> state = test::lines_of(test::read_text(vdir(".kelmor-sync")));
  // One heading and a line for each of the three items. This must be an ASSERT, since the lines
  // are indexed below.
  ASSERT_EQ(state.size(), 4u);
  EXPECT_EQ(state[0], "# KELMOR vdir state 1");
  EXPECT_NE(state[1].find(" KELMOR-CEVENT01-00001\tKELMOR-CEVENT01-00001.ics"), std::string::npos) << state[1];
  const std::string before = test::read_text(vdir("KELMOR-CEVENT01-00001.ics"));
  const ArcRun again = sync();
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.out, "");
  EXPECT_EQ(test::read_text(vdir("KELMOR-CEVENT01-00001.ics")), before) << "not even a new DTSTAMP";
}

TEST_F(SyncCommand, TheFoldersChangesAndDeletionsGoInThenTheArchivesGoOut) {
  ASSERT_EQ(sync().status, 0);
  // In the folder: a change of day and text, a deletion and an event of a phone's.
  edit(vdir("KELMOR-CEVENT01-00001.ics"), "SUMMARY:Harbour board", "SUMMARY:Harbour board, moved");
  edit(vdir("KELMOR-CEVENT01-00001.ics"), "DTSTART:20240306T100000", "DTSTART:20240307T100000");
  std::filesystem::remove(vdir("KELMOR-CEVENT01-00002.ics"));
  test::write_text(vdir("phone-1.ics"), calendar("BEGIN:VEVENT\nUID:phone-1\nSUMMARY:Ferry\n"
                                                 "DTSTART:20240308T073000\nEND:VEVENT\n"));
  // In the archive: a new event.
  add(4, kOnce, date_to_day_number(4, 1, 2024), "Quarter day");
  const ArcRun r = sync();
  ASSERT_EQ(r.status, 0) << r.err;
  // The folder's changes come first, then its deletions and additions, and the archive's writes
  // last. The event added above already holds account 4, so Ferry gets 5. Its file stays
  // phone-1.ics, so no "wrote" line follows for it.
  EXPECT_EQ(r.lines(), (std::vector<std::string>{"changed C00001 \"Harbour board, moved\"", "deleted C00002 \"Dentist\"",
                                                "added C00005 \"Ferry\"", "wrote KELMOR-CEVENT01-00004.ics"}));
  EXPECT_EQ(first_line_of(1), "Harbour board, moved");
  EXPECT_EQ(member(1).schedule.start_day, date_to_day_number(3, 7, 2024));
  EXPECT_EQ(member(1).schedule.start_weekday, 4);
  // The deletion is a mark: the member is still there to be restored.
  EXPECT_NE(test::member_names(file()).find("Z00002"), std::string::npos) << test::member_names(file());
  EXPECT_EQ(first_line_of(2), "(none)");
  // Only the phone's event needs a line here: its UID cannot be told from its account number,
  // while KELMOR's own UIDs contain theirs, as in KELMOR-CEVENT01-00001.
  EXPECT_EQ(test::read_text(folder.file("CEVENT01.UID")), "# KELMOR UID map 1\n00005 uid:phone-1\n");
  // An empty run shows that the state took in the sync's own work: neither the members just added
  // nor the files just written come back as changes.
  EXPECT_EQ(sync().out, "");

  // KELMOR deletes the phone's event and changes another; both go out.
  Schedule current;
  ASSERT_EQ(archive_delete(file(), "C00005", current).status, kArchiveOk);
  add(3, kSameDateEachYear, date_to_day_number(9, 16, 1994), "Birthday, with cake");
  const ArcRun out = sync();
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.lines(), (std::vector<std::string>{"removed phone-1.ics", "wrote KELMOR-CEVENT01-00003.ics"}));
  // The comma is escaped on the way out, as iCalendar text requires, although the archive holds it
  // plain.
  EXPECT_NE(test::read_text(vdir("KELMOR-CEVENT01-00003.ics")).find("SUMMARY:Birthday\\, with cake"), std::string::npos);
  // The deleted event's line leaves the map with it, and the heading remains.
  EXPECT_EQ(test::read_text(folder.file("CEVENT01.UID")), "# KELMOR UID map 1\n");
  EXPECT_EQ(sync().out, "");
}

TEST_F(SyncCommand, AnItemChangedOnBothSidesKeepsKelmorsVersionAndAddsTheOther) {
  ASSERT_EQ(sync().status, 0);
  edit(vdir("KELMOR-CEVENT01-00002.ics"), "SUMMARY:Dentist", "SUMMARY:Dentist at nine");
  add(2, kOnce, date_to_day_number(3, 7, 2024), "Dentist, bring the card");
  const ArcRun r = sync();
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string note = std::string(kBothChanged);
  // Accounts 1 to 3 are taken, so the folder's version becomes C00004. It is added before file
  // 00002 is overwritten with KELMOR's text, and then gets a file of its own. Both sides survive,
  // so the status stays 0.
  EXPECT_EQ(r.lines(), (std::vector<std::string>{"added C00004 \"Dentist at nine\" (" + note + ")",
                                                "wrote KELMOR-CEVENT01-00002.ics (" + note + ")",
                                                "wrote KELMOR-CEVENT01-00004.ics"}));
  EXPECT_EQ(first_line_of(2), "Dentist, bring the card");
  EXPECT_EQ(first_line_of(4), "Dentist at nine");
  EXPECT_NE(test::read_text(vdir("KELMOR-CEVENT01-00002.ics")).find("SUMMARY:Dentist\\, bring the card"),
            std::string::npos);
  EXPECT_EQ(sync().out, "");
}

TEST_F(SyncCommand, APhonesWeeklyRuleOnTwoWeekdaysStaysOneItemUntilKelmorChangesIt) {
  ASSERT_EQ(sync().status, 0);
  test::write_text(vdir("gym.ics"), calendar("BEGIN:VEVENT\nUID:gym\nSUMMARY:Gym\nDTSTART:20240101T181500\n"
                                             "RRULE:FREQ=WEEKLY;BYDAY=MO,WE\nEND:VEVENT\n"));
  const ArcRun in = sync();
  ASSERT_EQ(in.status, 0) << in.err;
  // 1 January 2024 is a Monday, so the rule becomes two weekly members, C00004 from Monday the 1st
  // and C00005 from Wednesday the 3rd. One line names both, because they share one UID and one
  // file.
  EXPECT_EQ(in.lines(), (std::vector<std::string>{"added C00004 C00005 \"Gym\""}));
  EXPECT_EQ(sync().out, "") << "the two members are the one item gym";
  // Changed in KELMOR, the rule can no longer go back as one event: one file each.
  add(5, kSameDayEachWeek, date_to_day_number(1, 3, 2024), "Gym, late");
  const ArcRun out = sync();
  EXPECT_EQ(out.status, 0);
  // Only C00005 was changed, yet both members are written, since removing gym.ics would otherwise
  // leave C00004 without a file. The new files are reported before the old one is removed.
  EXPECT_EQ(out.lines(), (std::vector<std::string>{"wrote KELMOR-CEVENT01-00004.ics", "wrote KELMOR-CEVENT01-00005.ics",
                                                  "removed gym.ics"}));
  EXPECT_EQ(sync().out, "");
  // The three events of SetUp and the two gym members: splitting the file adds no member and loses
  // none.
  EXPECT_EQ(test::live_members(file(), false).size(), 5u);
}

TEST_F(SyncCommand, AChangeThatCannotGoInIsNeverWrittenOverAndIsSaidAgain) {
  ASSERT_EQ(sync().status, 0);
  // 13 March is the second Wednesday of the weekly event that starts on 6 March, so this takes one
  // occurrence out of the rule.
  edit(vdir("KELMOR-CEVENT01-00001.ics"), "END:VEVENT", "EXDATE:20240313T100000\r\nEND:VEVENT");
  // Read after the edit: this is the folder's version that both later runs must leave byte for
  // byte.
  const std::string changed = test::read_text(vdir("KELMOR-CEVENT01-00001.ics"));
  const ArcRun r = sync();
  EXPECT_EQ(r.status, 6);
  EXPECT_EQ(r.lines(), (std::vector<std::string>{"refused: EXDATE not representable \"Harbour board\""}));
  // KELMOR changes the same event meanwhile: still not written over the folder's.
  add(1, kSameDayEachWeek, date_to_day_number(3, 6, 2024), "Harbour board, new room");
  const ArcRun again = sync();
  EXPECT_EQ(again.status, 6);
  ASSERT_EQ(again.lines().size(), 1u);
  // Only the start is compared, which leaves open whose text the quoted part shows now that the
  // two sides differ.
  EXPECT_EQ(again.lines()[0].rfind("refused: EXDATE not representable", 0), 0u) << again.out;
  EXPECT_EQ(test::read_text(vdir("KELMOR-CEVENT01-00001.ics")), changed);
  EXPECT_EQ(first_line_of(1), "Harbour board, new room");
}

TEST(SyncAddresses, CardsGoBothWaysAndAMissingFileIsMadeFirst) {
  test::TempFolder folder;
  std::filesystem::create_directories(folder.file("cards"));
  test::write_text(folder.file("cards/a.vcf"),
                   "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:card-a\r\nFN:Ada Fenwick\r\nTEL:503 555 0177\r\nEND:VCARD\r\n");
  const ArcRun first = test::arc(folder.path, "sync CADDRESS.ADB --vdir cards");
  ASSERT_EQ(first.status, 0) << first.err;
  // CADDRESS.ADB does not exist yet; this run makes it with its A00000 member and then adds the
  // card as the first account.
  EXPECT_EQ(first.lines(), (std::vector<std::string>{"added G00001 \"Ada Fenwick\""}));
  EXPECT_EQ(test::member_names(folder.file("CADDRESS.ADB")), "A00000 G00001");
  test::add_address_member(folder.file("CADDRESS.ADB"), 2,
                           test::make_address({"Harbour Pacific Ltd", "Bo Quillan", "", "", "", "", "", "", {}}));
  std::filesystem::remove(folder.file("cards/a.vcf"));
  const ArcRun second = test::arc(folder.path, "sync CADDRESS.ADB --vdir cards");
  EXPECT_EQ(second.status, 0);
  // One run carries a deletion in and a new card out. The card's FN is the second field given
  // above, not the company in the first.
  EXPECT_EQ(second.lines(), (std::vector<std::string>{"deleted G00001 \"Ada Fenwick\"", "wrote KELMOR-CADDRESS-00002.vcf"}));
  EXPECT_NE(test::read_text(folder.file("cards/KELMOR-CADDRESS-00002.vcf")).find("FN:Bo Quillan\r\n"), std::string::npos);
  EXPECT_EQ(test::arc(folder.path, "sync CADDRESS.ADB --vdir cards").out, "");
  EXPECT_EQ(test::arc(folder.path, "sync CADDRESS.ADB").err, "kelmor-arc: sync needs --vdir DIR\nTry 'kelmor-arc --help'.\n");
}

}  // namespace
}  // namespace kelmor
