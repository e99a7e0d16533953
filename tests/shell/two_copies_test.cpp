// Two copies of KELMOR on one folder, each in a process of its own driven through the
// real screens (copy_process_support.h), taking turns key by key. New events and
// addresses get their numbers from the file as it is when they are written, never from
// a listing made earlier, so neither copy replaces what the other added; a change of an
// event that the other copy changed meanwhile writes nothing and says so.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "address/address_book.h"
#include "address/address_record.h"
#include "calendar/event_record.h"
#include "storage/archive.h"
#include "storage/client_array.h"
#include "storage/storage_state.h"
#include "tests/shell/copy_process_support.h"
#include "tests/shell/shell_support.h"
#include "ui/keys.h"

namespace kelmor {
namespace {

constexpr KeyCode kKeyNo = 0x316E;  // N with its scan code, as the yes/no prompt reads it
constexpr int kAddsPerCopy = 50;
const char kEventFile[] = "CEVENT01.CDB";

class TwoCopiesTest : public ShellTest {
 protected:
  // Copy A makes the folder (the first start's setup form), then B starts; both stop in
  // the main menu.
  void start_both() {
    a = std::make_unique<KelmorCopy>();
    ASSERT_TRUE(a->wait());  // the setup form of the first start
    ASSERT_TRUE(a->send(CopyKeys().type("Two Copies Ltd").key(kKeyF3)));
    ASSERT_TRUE(a->send(CopyKeys().key(kKeyEnter)));  // past the title screen
    b = std::make_unique<KelmorCopy>();
    ASSERT_TRUE(b->wait());
    ASSERT_TRUE(b->send(CopyKeys().key(kKeyEnter)));
    for (KelmorCopy* c : {a.get(), b.get()})
      ASSERT_NE(c->screen().find("Main Menu"), std::string::npos) << c->screen();
  }

  void both_leave(std::initializer_list<uint16_t> keys) {
    for (KelmorCopy* c : {a.get(), b.get()}) {
      CopyKeys k;
      k.keys(keys);
      for (bool running = c->send(k); running;) running = c->send(CopyKeys().key(kKeyEsc));
      EXPECT_EQ(c->exit_code(), 0) << c->screen();
    }
  }

  // F6 on the current day, the first line typed, F3, then "Once".
  static void add_event(KelmorCopy& c, const std::string& text) {
    ASSERT_TRUE(c.send(CopyKeys().key(kKeyF6)));
    ASSERT_TRUE(c.send(CopyKeys().key(kKeyTab).key(kKeyTab).type(text).key(kKeyF3)));
    ASSERT_TRUE(c.send(CopyKeys().key(kKeyEnter)));
    ASSERT_NE(c.screen().find("F6=Add"), std::string::npos) << c.screen();
  }

  // The text at [text_at, text_at + width) of every live member that the listing `mode`
  // finds, trailing blanks cut; the account digits in each body must be its name's.
  static std::vector<std::string> live_texts(const char* file, uint16_t mode, char kind, size_t size,
                                             size_t text_at, size_t width) {
    std::vector<std::string> out;
    ClientArray& clients = g_client_array;
    Schedule s;
    EXPECT_EQ(archive_list(file, mode, clients, s).status, kArchiveOk);
    const std::vector<uint32_t> accounts(clients.accounts + 1, clients.accounts + 1 + clients.count);
    for (uint32_t account : accounts) {
      char name[13];
      std::snprintf(name, sizeof name, "%c%05uKA.MNU", kind, account);
      std::vector<uint8_t> body(size);
      EXPECT_EQ(archive_extract(file, name, 0, body, static_cast<uint32_t>(size), s).status, kArchiveOk);
      EXPECT_EQ(std::string(body.begin() + 2, body.begin() + 7), std::string(name + 1, 5));
      std::string text(body.begin() + static_cast<long>(text_at), body.begin() + static_cast<long>(text_at + width));
      while (!text.empty() && text.back() == ' ') text.pop_back();
      out.push_back(text);
    }
    return out;
  }
  static std::vector<std::string> live_event_lines() {
    return live_texts(kEventFile, 0, 'C', kEventRecordSize, kLinesOffset, kLineWidth);
  }

  std::unique_ptr<KelmorCopy> a, b;
};

std::string text_of(char copy, const char* what, int n) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "Copy %c %s %02d", copy, what, n);
  return buf;
}

TEST_F(TwoCopiesTest, FiftyEventsAddedByEachCopyInTurnAreAHundredEvents) {
  ASSERT_NO_FATAL_FAILURE(start_both());
  for (KelmorCopy* c : {a.get(), b.get()}) ASSERT_TRUE(c->send(CopyKeys().key(kKeyEnter)));  // Calendar
  for (int n = 1; n <= kAddsPerCopy; ++n) {
    ASSERT_NO_FATAL_FAILURE(add_event(*a, text_of('A', "event", n)));
    ASSERT_NO_FATAL_FAILURE(add_event(*b, text_of('B', "event", n)));
  }
  both_leave({kKeyEsc});

  const std::vector<std::string> lines = live_event_lines();
  std::set<std::string> want;
  for (int n = 1; n <= kAddsPerCopy; ++n) {
    want.insert(text_of('A', "event", n));
    want.insert(text_of('B', "event", n));
  }
  EXPECT_EQ(lines.size(), 2u * kAddsPerCopy);
  EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()), want);
  ArchiveInspection in;
  EXPECT_EQ(archive_check(kEventFile, in), kArchiveOk);
  EXPECT_TRUE(in.damage.empty());
}

TEST_F(TwoCopiesTest, FiftyAddressesAddedByEachCopyInTurnAreAHundredAddresses) {
  ASSERT_NO_FATAL_FAILURE(start_both());
  for (KelmorCopy* c : {a.get(), b.get()})
    ASSERT_TRUE(c->send(CopyKeys().key(kKeyDown).key(kKeyDown).key(kKeyEnter)));  // Address keeper
  for (int n = 1; n <= kAddsPerCopy; ++n) {
    for (char copy : {'A', 'B'}) {
      KelmorCopy& c = copy == 'A' ? *a : *b;
      ASSERT_TRUE(c.send(CopyKeys().type(text_of(copy, "address", n)).key(kKeyF6)));
      ASSERT_NE(c.screen().find("F6=Add"), std::string::npos) << c.screen();
    }
  }
  both_leave({kKeyEsc});

  const std::vector<std::string> companies = live_texts(kAddressFileName, kAddressListing, 'G', kAddressRecordSize,
                                                        kCompanySlot.offset, kCompanySlot.width);
  std::set<std::string> want;
  for (int n = 1; n <= kAddsPerCopy; ++n) {
    want.insert(text_of('A', "address", n));
    want.insert(text_of('B', "address", n));
  }
  EXPECT_EQ(companies.size(), 2u * kAddsPerCopy);
  EXPECT_EQ(std::set<std::string>(companies.begin(), companies.end()), want);
  ArchiveInspection in;
  EXPECT_EQ(archive_check(kAddressFileName, in), kArchiveOk);
  EXPECT_TRUE(in.damage.empty());
}

TEST_F(TwoCopiesTest, AChangeOfAnEventTheOtherCopyChangedWritesNothingAndSaysSo) {
  ASSERT_NO_FATAL_FAILURE(start_both());
  ASSERT_TRUE(a->send(CopyKeys().key(kKeyEnter)));
  ASSERT_NO_FATAL_FAILURE(add_event(*a, "Harbour board meeting"));
  ASSERT_TRUE(b->send(CopyKeys().key(kKeyEnter)));
  // Both open the event in their day browsers and start a change.
  for (KelmorCopy* c : {a.get(), b.get()}) {
    ASSERT_TRUE(c->send(CopyKeys().key(kKeyF2)));
    ASSERT_NE(c->screen().find("Harbour board meeting"), std::string::npos) << c->screen();
    ASSERT_TRUE(c->send(CopyKeys().key(kKeyF6)));
  }
  // A saves first; B's save would replace A's change with its own.
  ASSERT_TRUE(a->send(CopyKeys().key(kKeyTab).key(kKeyTab).type("Quayside board meeting").key(kKeyF3)));
  ASSERT_TRUE(a->send(CopyKeys().key(kKeyEnter)));
  ASSERT_TRUE(b->send(CopyKeys().key(kKeyTab).key(kKeyTab).type("Dockside board meeting").key(kKeyF3)));
  ASSERT_TRUE(b->send(CopyKeys().key(kKeyEnter)));
  EXPECT_NE(b->screen().find("0714 - Changed by another KELMOR: reread and try again. Touch a key"),
            std::string::npos)
      << b->screen();
  // After the key B shows the month again, reloaded: the day browser reads A's change.
  ASSERT_TRUE(b->send(CopyKeys().key(kKeyEnter)));
  ASSERT_TRUE(b->send(CopyKeys().key(kKeyF2)));
  EXPECT_NE(b->screen().find("Quayside board meeting"), std::string::npos) << b->screen();
  both_leave({kKeyEsc, kKeyEsc});

  EXPECT_EQ(live_event_lines(), std::vector<std::string>{"Quayside board meeting"});
  ArchiveInspection in;
  EXPECT_EQ(archive_check(kEventFile, in), kArchiveOk);
}

TEST_F(TwoCopiesTest, ARescheduleOfAnEventTheOtherCopyMovedWritesNothingAndSaysSo) {
  ASSERT_NO_FATAL_FAILURE(start_both());
  ASSERT_TRUE(a->send(CopyKeys().key(kKeyEnter)));
  ASSERT_NO_FATAL_FAILURE(add_event(*a, "Harbour board meeting"));
  ASSERT_TRUE(b->send(CopyKeys().key(kKeyEnter)));
  for (KelmorCopy* c : {a.get(), b.get()}) ASSERT_TRUE(c->send(CopyKeys().key(kKeyF2)));
  // A moves it to the 24th; B, still showing the event it read, to the 26th.
  ASSERT_TRUE(a->send(CopyKeys().key(kKeyF4).type("24122026")));
  ASSERT_TRUE(a->send(CopyKeys().key(kKeyNo)));
  ASSERT_TRUE(b->send(CopyKeys().key(kKeyF4).type("26122026")));
  ASSERT_TRUE(b->send(CopyKeys().key(kKeyNo)));
  EXPECT_NE(b->screen().find("0714 - Changed by another KELMOR: reread and try again. Touch a key"),
            std::string::npos)
      << b->screen();
  ASSERT_TRUE(b->send(CopyKeys().key(kKeyEnter)));
  both_leave({kKeyEsc, kKeyEsc});

  Schedule s;
  ASSERT_EQ(archive_list(kEventFile, 0, g_client_array, s).status, kArchiveOk);
  ASSERT_EQ(g_client_array.count, 1u);
  EXPECT_EQ(g_client_array.entries[1].start_day, 46379);  // 24 December 2026
}

TEST_F(TwoCopiesTest, AnUpdateOfAnAddressTheOtherCopyUpdatedWritesNothingAndShowsTheirs) {
  ASSERT_NO_FATAL_FAILURE(start_both());
  const CopyKeys keeper = CopyKeys().key(kKeyDown).key(kKeyDown).key(kKeyEnter);
  ASSERT_TRUE(a->send(keeper));
  ASSERT_TRUE(a->send(CopyKeys().type("Tidewick Marine").key(kKeyTab).type("Ada").key(kKeyF6)));
  ASSERT_TRUE(a->send(CopyKeys().key(kKeyEsc)));
  for (KelmorCopy* c : {a.get(), b.get()}) ASSERT_TRUE(c->send(keeper));
  for (KelmorCopy* c : {a.get(), b.get()}) ASSERT_TRUE(c->send(CopyKeys().key(kKeyF8)));
  ASSERT_TRUE(a->send(CopyKeys().key(kKeyTab).key(kKeyEnd).type(" Fenwick").key(kKeyF2)));
  ASSERT_TRUE(b->send(CopyKeys().key(kKeyTab).key(kKeyEnd).type(" Quillan").key(kKeyF2)));
  EXPECT_NE(b->row(23).find("0714 - Changed by another KELMOR: reread and try again. Touch a key"),
            std::string::npos)
      << b->screen();
  // After the key B's form holds the address as A left it.
  ASSERT_TRUE(b->send(CopyKeys().key(kKeyEnter)));
  EXPECT_NE(b->row(2).find("Ada Fenwick"), std::string::npos) << b->screen();
  both_leave({kKeyEsc});

  const std::vector<std::string> names =
      live_texts(kAddressFileName, kAddressListing, 'G', kAddressRecordSize, kNameSlot.offset, kNameSlot.width);
  EXPECT_EQ(names, std::vector<std::string>{"Ada Fenwick"});
}

}  // namespace
}  // namespace kelmor
