// salvage and compact seen from the calendar: after either, the month view lays out
// every kept event on exactly the days it had, with the same account numbers and the
// same next number.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "storage/archive_recovery.h"
#include "storage/codec.h"
#include "tests/calendar/calendar_screen_fixture.h"
#include "tests/storage/archive_fixture.h"

namespace kelmor::testing {
namespace {

class ArchiveUpkeepTest : public CalendarScreenTest {
 protected:
  // What the month view shows of one month: the calendar box with its attribute map.
  std::string month_layout(int month, int year) {
    EXPECT_EQ(run_month_view({month, 28, year}), kScriptEnded);
    EXPECT_FALSE(g_expansion.overflow) << month << "/" << year;
    return con.text(1, 23, 12, 32) + "\n" + con.attrs(1, 23, 12, 32, kColourLetters);
  }
  std::vector<std::string> layouts(int first_year, int last_year) {
    std::vector<std::string> out;
    for (int year = first_year; year <= last_year; ++year)
      for (int month = 1; month <= 12; ++month) out.push_back(month_layout(month, year));
    return out;
  }
  // The listing without the offsets, which a rebuild changes: account and schedule.
  std::vector<std::string> listing() {
    std::vector<std::string> out;
    for (const LiveEvent& e : live_events()) {
      const ClientEntry& c = g_client_array.entries[out.size() + 1];
      out.push_back(std::to_string(e.account) + " " + std::to_string(c.start_day) + " " +
                    std::to_string(c.frequency) + " " + std::to_string(c.end_day) + " " +
                    std::to_string(c.start_weekday) + " " + std::to_string(c.intervals[0]) + "," +
                    std::to_string(c.intervals[1]) + "," + std::to_string(c.intervals[2]) + "," +
                    std::to_string(c.intervals[3]));
    }
    return out;
  }
};

TEST_F(ArchiveUpkeepTest, SalvageOfADamagedHeaderAndATornTailKeepsTheMonthAsItWas) {
  make_event_file();
  for (uint32_t k = 1; k <= 20; ++k)
    save(k, k % 3 == 0 ? kSameDayEachWeek : kOnce, dn({1, int(k), 2022}),
         k % 3 == 0 ? kDefaultEndDay : dn({1, int(k), 2022}), "event " + std::to_string(k));
  const std::string before = month_layout(1, 2022);
  const std::vector<std::string> listed = listing();

  const std::string archive = g_storage.archive_name;
  test::Bytes file = test::read_file(archive);
  const std::vector<uint64_t> at = test::member_offsets(file);
  test::damage_size(file, at[5]);
  test::append(file, test::Bytes(37, 'x'));
  test::write_file(archive, file);

  const ArchiveRebuild r = archive_rebuild(archive, true);
  ASSERT_EQ(r.status, kArchiveOk) << r.reason;
  EXPECT_EQ(r.left_out.size(), 1u);  // the tail; the damaged size was mended
  EXPECT_EQ(r.mended.size(), 1u);
  EXPECT_EQ(month_layout(1, 2022), before);
  EXPECT_EQ(listing(), listed);
}

// 5000 events, 2000 of them replaced by a later version and 500 deleted, laid out by
// hand in the engine's format: compact keeps every month of 1994-1996 as it was.
TEST_F(ArchiveUpkeepTest, CompactOfFiveThousandEventsKeepsEveryMonthOf1994To1996) {
  std::mt19937 random(1994);
  std::vector<test::Bytes> bodies;
  for (int i = 0; i < 8; ++i) {
    EventRecord r;
    std::memset(r.bytes, ' ', sizeof r.bytes);
    set_event_line(r, 0, "version " + std::to_string(i));
    bodies.push_back(compress_body(r.bytes, kEventRecordSize).body);
  }
  const DayNumber first = dn({1, 1, 1993}), last = dn({12, 31, 1996});
  const auto schedule = [&] {
    // Mostly one-day events, some rules over a few months: no month past 500 shadows.
    test::RawSchedule s;
    s.frequency = random() % 5 == 0 ? static_cast<uint16_t>(2 + random() % 9) : uint16_t{kOnce};
    s.start = static_cast<uint16_t>(first + random() % (last - first));
    s.weekday = static_cast<uint8_t>(s.start % 7);
    s.end = s.frequency == kOnce ? s.start : static_cast<uint16_t>(s.start + 30 + random() % 150);
    if (s.frequency == kFixedInterval) s.intervals[0] = static_cast<uint16_t>(5 + random() % 60);
    if (s.frequency == kMultiInterval)
      for (uint16_t& i : s.intervals) i = static_cast<uint16_t>(3 + random() % 40);
    return s;
  };
  test::Bytes file;
  std::vector<size_t> live_at(5001);
  const auto append_event = [&](uint32_t account) {
    char name[16];
    std::snprintf(name, sizeof name, "C%05u", account);
    live_at[account] = file.size();
    test::append(file, test::raw_member(name, schedule(), bodies[random() % bodies.size()], kEventRecordSize));
  };
  EventRecord blank;
  std::memset(blank.bytes, ' ', sizeof blank.bytes);
  test::append(file, test::raw_member("A00000", {}, compress_body(blank.bytes, kEventRecordSize).body, kEventRecordSize));
  for (uint32_t k = 1; k <= 5000; ++k) append_event(k);
  for (int i = 0; i < 2000; ++i) {
    const uint32_t k = 1 + random() % 5000;
    file[live_at[k] + 20] = 'Z';
    append_event(k);
  }
  for (int i = 0; i < 500;) {
    const uint32_t k = 1 + random() % 5000;
    if (file[live_at[k] + 20] == 'Z') continue;
    file[live_at[k] + 20] = 'Z';
    ++i;
  }
  test::write_file(g_storage.archive_name, file);

  const std::vector<std::string> before = layouts(1994, 1996);
  const std::vector<std::string> listed = listing();
  const uint32_t next = g_expansion.next_account;
  ASSERT_EQ(listed.size(), 4500u);

  const ArchiveRebuild r = archive_rebuild(g_storage.archive_name, false);
  ASSERT_EQ(r.status, kArchiveOk) << r.reason;
  EXPECT_EQ(r.kept, 4501u);  // with the template
  EXPECT_EQ(r.dropped_deleted, 2500u);
  EXPECT_LT(r.size_after, r.size_before);
  EXPECT_EQ(r.size_before, file.size());

  const std::vector<std::string> after = layouts(1994, 1996);
  ASSERT_EQ(after.size(), before.size());
  for (size_t m = 0; m < before.size(); ++m) {
    EXPECT_NE(before[m].find("HH"), std::string::npos) << "a month with no event shown cannot tell";
    EXPECT_EQ(after[m], before[m]) << "month " << m % 12 + 1 << " of " << 1994 + m / 12;
  }
  EXPECT_EQ(listing(), listed);
  EXPECT_EQ(g_expansion.next_account, next);
}

}  // namespace
}  // namespace kelmor::testing
