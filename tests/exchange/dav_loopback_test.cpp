// End to end on loopback, at the mapping layer: events and addresses exported into the
// vdirs KELMOR syncs with go through vdirsyncer to a private Radicale server, come down
// into fresh vdirs through a second pair (the other machine, or the phone), arrive there
// unchanged; an event changed and one deleted there, and an address deleted, come back
// through the server, and the sync decisions see exactly that change and those
// deletions. The kelmor-arc commands will stand on this; where Radicale or vdirsyncer is
// missing, or the server does not start, the test is skipped with the reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "calendar/day_number.h"
#include "exchange/content_hash.h"
#include "exchange/ical_export.h"
#include "exchange/vdir_sync.h"
#include "tests/exchange/dav_support.h"
#include "tests/exchange/exchange_support.h"

namespace kelmor {
namespace {

DayNumber day(int month, int d, int year) { return date_to_day_number(month, d, year); }

std::vector<VdirText> files_of(const std::string& folder, const std::string& extension) {
  std::vector<VdirText> out;
  if (!std::filesystem::exists(folder)) return out;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename();
    if (name.size() > extension.size() && name.substr(name.size() - extension.size()) == extension)
      out.push_back({name, test::read_text(entry.path())});
  }
  std::sort(out.begin(), out.end(), [](const VdirText& a, const VdirText& b) { return a.name < b.name; });
  return out;
}

std::vector<ExportEvent> kelmor_events() {
  std::vector<ExportEvent> out;
  const std::vector<test::EventFields> cases = {
      test::event_fields(kSameDayEachWeek, day(3, 6, 2024), 0, {}, "02:30", "PM"),
      test::event_fields(kOnce, day(5, 17, 2024), 0, {}, "09:00", "AM"),
      test::event_fields(kMultiInterval, day(8, 1, 2024), 0, {15, 30, 45, 123}, "19:00", "HR"),
      test::event_fields(kSameDateEachYear, day(2, 29, 2024), 0, {}, "", ""),
  };
  uint32_t account = 1;
  for (test::EventFields fields : cases) {
    fields.lines = {"Event " + std::to_string(account), "", "with; commas, and \x01 glyphs"};
    fields.note = "a note";
    ExportEvent e;
    e.account = account++;
    test::make_event(fields, e.record, e.schedule);
    set_event_account(e.record, e.account);
    out.push_back(e);
  }
  return out;
}

std::vector<ExportAddress> kelmor_addresses() {
  std::vector<ExportAddress> out;
  for (uint32_t account : {1u, 2u})
    out.push_back({account,
                   test::make_address({"", "Person " + std::to_string(account), "1 Main Street", "Springfield", "IL",
                                       "62701", "555-1234", "", {}}),
                   ""});
  return out;
}

// The sync's state after an export: every item of the folder with its hashes.
SyncState state_of(const std::vector<DirSideItem>& items) {
  SyncState s;
  for (const DirSideItem& d : items) s.items.push_back({d.uid, d.files, d.file_hash, d.content_hash});
  return s;
}

std::vector<DirSideItem> sides(const std::vector<EventVdirItem>& items) {
  std::vector<DirSideItem> out;
  for (const EventVdirItem& v : items) out.push_back(v.side);
  return out;
}
std::vector<DirSideItem> sides(const std::vector<AddressVdirItem>& items) {
  std::vector<DirSideItem> out;
  for (const AddressVdirItem& v : items) out.push_back(v.side);
  return out;
}

std::string describe(const std::vector<SyncStep>& steps) {
  static const char* kNames[] = {"add", "change", "delete", "add-as-new", "write", "remove"};
  std::string out;
  for (const SyncStep& s : steps) out += std::string(out.empty() ? "" : ", ") + kNames[static_cast<int>(s.action)] + " " + s.uid;
  return out;
}

TEST(DavLoopback, EventsAndAddressesReachTheServerAndItsChangesComeBack) {
  if (!test::have_program("vdirsyncer")) GTEST_SKIP() << "vdirsyncer is not installed";
  test::TempFolder folder;
  test::Radicale server(folder.path);
  if (!server.start()) GTEST_SKIP() << "no private Radicale server: " << server.why_not();
  test::Vdirsyncer vdirsyncer(folder.path, server);
  const std::string events_dir = vdirsyncer.vdir("events"), addresses_dir = vdirsyncer.vdir("addresses");
  std::filesystem::create_directories(events_dir);
  std::filesystem::create_directories(addresses_dir);

  // KELMOR's export into its vdirs, one file per item.
  const std::vector<ExportEvent> events = kelmor_events();
  const EventExport exported = export_events(events, "CEVENT01.CDB", "20250101T000000Z", {});
  ASSERT_EQ(exported.items.size(), 8u);  // the Multi interval event is five files
  for (const ExportedEvent& item : exported.items)
    test::write_text(events_dir + "/" + item.file_name, calendar_text(std::vector<const ExportedEvent*>{&item}));
  for (const ExportedCard& card : export_addresses(kelmor_addresses(), "CADDRESS.ADB"))
    test::write_text(addresses_dir + "/" + card.file_name, card.text);
  const EventRecord event_template = test::template_record();
  const AddressRecord address_template = test::address_template();
  const SyncState event_state =
      state_of(sides(read_event_vdir(files_of(events_dir, ".ics"), event_template, ImportOptions{})));
  const SyncState address_state =
      state_of(sides(read_address_vdir(files_of(addresses_dir, ".vcf"), address_template, false)));
  ASSERT_EQ(event_state.items.size(), 4u);
  ASSERT_EQ(address_state.items.size(), 2u);

  std::string log;
  for (const char* pair : {"events", "addresses", "events_check", "addresses_check"})
    ASSERT_TRUE(vdirsyncer.sync(pair, log)) << pair << ": " << log;

  // Every event and address is on the server, as the second pair brought them down.
  const std::vector<EventVdirItem> down =
      read_event_vdir(files_of(vdirsyncer.vdir("events_check"), ".ics"), event_template, ImportOptions{});
  ASSERT_EQ(down.size(), events.size());
  for (const ExportEvent& e : events) {
    const auto it = std::find_if(down.begin(), down.end(),
                                 [&](const EventVdirItem& v) { return v.side.uid == "KELMOR-CEVENT01-0000" + std::to_string(e.account); });
    ASSERT_NE(it, down.end()) << e.account;
    ASSERT_EQ(it->item.events.size(), 1u) << it->item.info.refusal;
    EXPECT_TRUE(same_event_content(it->item.events[0].record, it->item.events[0].schedule, e.record, e.schedule))
        << e.account;
  }
  const std::vector<AddressVdirItem> cards_down =
      read_address_vdir(files_of(vdirsyncer.vdir("addresses_check"), ".vcf"), address_template, false);
  ASSERT_EQ(cards_down.size(), 2u);
  for (const AddressVdirItem& v : cards_down) {
    const uint32_t account = v.side.uid == "KELMOR-CADDRESS-00001" ? 0 : 1;
    EXPECT_TRUE(same_address_content(v.item.record, kelmor_addresses()[account].record)) << v.side.uid;
  }

  // On the other side: the weekly event moves to Thursday 10:00, the one-off goes, and
  // so does the second address.
  const std::string check = vdirsyncer.vdir("events_check");
  const std::string weekly = check + "/KELMOR-CEVENT01-00001.ics";
  std::string text = test::read_text(weekly);
  ASSERT_NE(text.find("DTSTART:20240306T143000"), std::string::npos) << text;
  text.replace(text.find("DTSTART:20240306T143000"), 23, "DTSTART:20240307T100000");
  text.replace(text.find("UNTIL=20661231T143000"), 21, "UNTIL=20661231T100000");
  test::write_text(weekly, text);
  std::filesystem::remove(check + "/KELMOR-CEVENT01-00002.ics");
  std::filesystem::remove(vdirsyncer.vdir("addresses_check") + "/KELMOR-CADDRESS-00002.vcf");
  for (const char* pair : {"events_check", "addresses_check", "events", "addresses"})
    ASSERT_TRUE(vdirsyncer.sync(pair, log)) << pair << ": " << log;

  // KELMOR's side: the archive has not changed since the export.
  std::vector<ArchiveSideItem> archive_events;
  for (const ExportEvent& e : events)
    archive_events.push_back({"KELMOR-CEVENT01-0000" + std::to_string(e.account),
                              item_content_hash(std::vector<ImportedEvent>{{e.record, e.schedule}})});
  const std::vector<EventVdirItem> back = read_event_vdir(files_of(events_dir, ".ics"), event_template, ImportOptions{});
  EXPECT_EQ(describe(plan_sync(event_state, archive_events, sides(back))),
            "change KELMOR-CEVENT01-00001, delete KELMOR-CEVENT01-00002");
  const auto moved = std::find_if(back.begin(), back.end(),
                                  [](const EventVdirItem& v) { return v.side.uid == "KELMOR-CEVENT01-00001"; });
  ASSERT_NE(moved, back.end());
  ASSERT_EQ(moved->item.events.size(), 1u);
  EXPECT_EQ(moved->item.events[0].schedule.start_day, day(3, 7, 2024));
  EXPECT_EQ(moved->item.events[0].schedule.frequency, kSameDayEachWeek);
  EXPECT_EQ(event_time(moved->item.events[0].record), "10:00");

  std::vector<ArchiveSideItem> archive_addresses;
  for (const ExportAddress& a : kelmor_addresses())
    archive_addresses.push_back({"KELMOR-CADDRESS-0000" + std::to_string(a.account), item_content_hash(a.record)});
  EXPECT_EQ(describe(plan_sync(address_state, archive_addresses,
                               sides(read_address_vdir(files_of(addresses_dir, ".vcf"), address_template, false)))),
            "delete KELMOR-CADDRESS-00002");
}

}  // namespace
}  // namespace kelmor
