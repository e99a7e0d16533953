// End to end on loopback, with the real commands: `kelmor-arc sync` puts an event file
// and the address file into vdirs, vdirsyncer takes them to a private Radicale server,
// and a second pair (the phone, or another machine) brings every event and address down
// unchanged. There an event is moved and another deleted, and an address deleted; they
// come back through the server, `kelmor-arc sync` takes the change and the deletions
// into the archives, and KELMOR's month view, in tmux, lights exactly the new days.
// Where vdirsyncer, Radicale or tmux is missing, or the server does not start, the test
// says so and is skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>

#include "calendar/day_number.h"
#include "exchange/content_hash.h"
#include "exchange/vdir_sync.h"
#include "tests/arc/exchange/arc_run_support.h"
#include "tests/e2e/tmux_support.h"
#include "tests/exchange/dav_support.h"
#include "tests/exchange/exchange_support.h"

namespace kelmor {
namespace {

using test::ArcRun;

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

// The days of the month that the events of the list fall on.
struct MonthEvent {
  uint32_t account;
  uint16_t code;
  int day;
  const char* text;
};

std::set<int> days_of(const std::vector<MonthEvent>& events, int month, int year) {
  std::set<int> days;
  const int length = days_in_month(year, month);
  for (const MonthEvent& e : events) {
    if (e.code == kSameDayEachWeek)
      for (int d = e.day; d <= length; d += 7) days.insert(d);
    else
      days.insert(e.day);
  }
  return days;
}

TEST(DavLoopback, SyncedEventsAndAddressesReachTheServerAndItsChangesComeBackIntoTheMonthView) {
  if (!test::have_program("vdirsyncer")) GTEST_SKIP() << "vdirsyncer is not installed";
  if (!kelmor_e2e::have_tmux()) GTEST_SKIP() << "tmux is not installed; the month view is read from it";
  const char* kelmor = std::getenv("KELMOR_BIN");
  if (!kelmor || !*kelmor) GTEST_SKIP() << "KELMOR_BIN is not set (ctest sets it to the built kelmor)";
  const kelmor_e2e::LocalDate today = kelmor_e2e::today_clear_of_midnight();
  if (today.year < 1980 || today.year > 2065) GTEST_SKIP() << "the system date lies outside the calendar's years";
  test::TempFolder folder;
  test::Radicale server(folder.path);
  if (!server.start()) GTEST_SKIP() << "no private Radicale server: " << server.why_not();
  test::Vdirsyncer vdirsyncer(folder.path, server);

  // KELMOR's folder: the setup of a real session (event file CEVENT01) and events of
  // this month, which the month view opens on.
  const std::string data = folder.file("data");
  std::filesystem::create_directories(data);
  std::filesystem::copy_file(test::session_file("CSETUP.IDB"), data + "/CSETUP.IDB");
  const std::string events_file = data + "/CEVENT01.CDB", addresses_file = data + "/CADDRESS.ADB";
  test::make_archive(events_file, false);
  std::vector<MonthEvent> events = {
      {1, kSameDayEachWeek, 1, "Harbour board"},
      {2, kOnce, 10, "Dentist"},
      {3, kOnce, 20, "Ferry to the island"},
      {4, kSameDateEachYear, 15, "Birthday"},
  };
  for (const MonthEvent& e : events) {
    test::EventFields f = test::event_fields(e.code, date_to_day_number(today.month, e.day, today.year), 0, {},
                                             "10:00", "HR");
    f.lines = {e.text};
    EventRecord r;
    Schedule s;
    test::make_event(f, r, s);
    test::add_event_member(events_file, e.account, r, s);
  }
  test::make_address_file(addresses_file);
  const std::vector<test::LiveMember> kelmor_events = test::live_members(events_file, false);
  const std::vector<test::LiveMember> kelmor_addresses = test::live_members(addresses_file, true);

  const std::string events_dir = vdirsyncer.vdir("events"), addresses_dir = vdirsyncer.vdir("addresses");
  std::filesystem::create_directories(std::filesystem::path(events_dir).parent_path());
  auto sync_both = [&] {
    const ArcRun e = test::arc(data, "sync CEVENT01.CDB --vdir " + test::quote(events_dir));
    const ArcRun a = test::arc(data, "sync CADDRESS.ADB --vdir " + test::quote(addresses_dir));
    EXPECT_EQ(e.status, 0) << e.err;
    EXPECT_EQ(a.status, 0) << a.err;
    return e.out + a.out;
  };
  const std::string out = sync_both();
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), static_cast<long>(kelmor_events.size() + kelmor_addresses.size()))
      << out;
  std::string log;
  for (const char* pair : {"events", "addresses", "events_check", "addresses_check"})
    ASSERT_TRUE(vdirsyncer.sync(pair, log)) << pair << ": " << log;

  // Every event and address is on the server, as the second pair brought them down.
  const EventRecord event_template = test::template_record();
  const AddressRecord address_template = test::address_template();
  const std::vector<EventVdirItem> down =
      read_event_vdir(files_of(vdirsyncer.vdir("events_check"), ".ics"), event_template, ImportOptions{});
  ASSERT_EQ(down.size(), kelmor_events.size());
  for (const test::LiveMember& m : kelmor_events) {
    const std::string uid = "KELMOR-CEVENT01-0000" + std::to_string(m.account);
    const auto it = std::find_if(down.begin(), down.end(), [&](const EventVdirItem& v) { return v.side.uid == uid; });
    ASSERT_NE(it, down.end()) << uid;
    ASSERT_EQ(it->item.events.size(), 1u) << it->item.info.refusal;
    EXPECT_TRUE(same_event_content(it->item.events[0].record, it->item.events[0].schedule, m.event, m.schedule)) << uid;
  }
  const std::vector<AddressVdirItem> cards_down =
      read_address_vdir(files_of(vdirsyncer.vdir("addresses_check"), ".vcf"), address_template, false);
  ASSERT_EQ(cards_down.size(), kelmor_addresses.size());
  for (const test::LiveMember& m : kelmor_addresses) {
    const std::string uid = "KELMOR-CADDRESS-0000" + std::to_string(m.account);
    const auto it = std::find_if(cards_down.begin(), cards_down.end(), [&](const AddressVdirItem& v) { return v.side.uid == uid; });
    ASSERT_NE(it, cards_down.end()) << uid << " among " << [&] {
      std::string uids;
      for (const AddressVdirItem& v : cards_down) uids += v.side.uid + " (" + v.item.info.refusal + ") ";
      return uids;
    }();
    EXPECT_TRUE(same_address_content(it->item.record, m.address)) << uid;
  }

  // On the other side: the weekly event moves one day on, the dentist goes, and so does
  // the second address.
  const std::string check = vdirsyncer.vdir("events_check");
  const std::string weekly = check + "/KELMOR-CEVENT01-00001.ics";
  char from[16], to[16];
  std::snprintf(from, sizeof from, "%04d%02d01T1000", today.year, today.month);
  std::snprintf(to, sizeof to, "%04d%02d02T1000", today.year, today.month);
  std::string text = test::read_text(weekly);
  ASSERT_NE(text.find(std::string("DTSTART:") + from), std::string::npos) << text;
  text.replace(text.find(std::string("DTSTART:") + from), 8 + std::strlen(from), std::string("DTSTART:") + to);
  test::write_text(weekly, text);
  std::filesystem::remove(check + "/KELMOR-CEVENT01-00002.ics");
  std::filesystem::remove(vdirsyncer.vdir("addresses_check") + "/KELMOR-CADDRESS-00002.vcf");
  for (const char* pair : {"events_check", "addresses_check", "events", "addresses"})
    ASSERT_TRUE(vdirsyncer.sync(pair, log)) << pair << ": " << log;

  const std::string back = sync_both();
  EXPECT_EQ(back, "changed C00001 \"Harbour board\"\ndeleted C00002 \"Dentist\"\ndeleted G00002 \"Harbour Pacific Ltd\"\n");
  EXPECT_EQ(sync_both(), "") << "nothing more to do";
  for (const char* pair : {"events", "addresses"}) ASSERT_TRUE(vdirsyncer.sync(pair, log)) << pair << ": " << log;
  EXPECT_NE(test::member_names(events_file).find("Z00002"), std::string::npos) << "a deletion that can be undone";
  events[0].day = 2;
  events.erase(events.begin() + 1);

  // KELMOR's month view lights the new days; the current day blinks instead.
  kelmor_e2e::Tmux t(data);
  ASSERT_TRUE(t.start(std::string(kelmor) + "; sleep 600"));
  ASSERT_TRUE(t.wait_for_text("...Touch a key...")) << t.screen();
  t.keys("Enter");
  ASSERT_TRUE(t.wait_for_text("* Main Menu *")) << t.screen();
  t.keys("Enter");
  std::set<int> lit = days_of(events, today.month, today.year);
  lit.erase(today.day);
  EXPECT_TRUE(t.wait_for([&] { return kelmor_e2e::highlighted_days(t.styled_screen(), today.month, today.year) == lit; }));
  const std::set<int> shown = kelmor_e2e::highlighted_days(t.styled_screen(), today.month, today.year);
  EXPECT_EQ(std::vector<int>(shown.begin(), shown.end()), std::vector<int>(lit.begin(), lit.end())) << t.screen();
  t.keys("F3");
  ASSERT_TRUE(t.wait_for_text("* Main Menu *")) << t.screen();
  t.keys("Escape");
}

}  // namespace
}  // namespace kelmor
