// AddressTest; see address_screen_support.h.
#include "tests/address/address_screen_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "address/address_book.h"
#include "address/address_form.h"
#include "address/address_state.h"
#include "platform/exit.h"
#include "platform/files.h"
#include "setup/setup_form.h"
#include "storage/archive.h"
#include "storage/archive_template.h"
#include "storage/archive_header.h"
#include "storage/client_array.h"
#include "storage/storage_state.h"
#include "ui/input.h"
#include "ui/message_box.h"
#include "ui/message_line.h"
#include "ui/prompts.h"
#include "ui/screen.h"
#include "ui/settings.h"
#include "ui/text_field.h"

namespace kelmor::testing {

const char kStandInNotice[] = " ** Not available in this version ** ";

namespace {

void show_stand_in_notice() {
  const Attribute normal = static_cast<Attribute>(g_display.normal);
  put_centred(normal, 13, 40, kStandInNotice);
  delay(200);
  // An empty text in a field as wide as the notice covers it again, so a test finds the notice in
  // the recorded pause rather than on the final screen.
  put_centred_field(normal, 13, 40, static_cast<int>(std::strlen(kStandInNotice)), "");
}

}  // namespace

// All three actions are the same function: a test can tell that the keeper handed on, but not to
// which of them.
const AddressActions kStandInAddressActions = {show_stand_in_notice, show_stand_in_notice,
                                               show_stand_in_notice};
namespace {

// Forwards to the headless console and keeps the screen at every sleep.
class PauseRecorder final : public ForwardingConsole {
 public:
  PauseRecorder(HeadlessConsole& inner, std::vector<Pause>& out) : ForwardingConsole(inner), out_(out) {}
  void sleep(uint32_t hundredths) override {
    // The screen is copied before the sleep is passed on, because the program may wipe a short
    // notice as soon as the sleep returns.
    out_.push_back(Pause{hundredths, inner_.screen_text()});
    inner_.sleep(hundredths);
  }

 private:
  std::vector<Pause>& out_;
};

// An add on the headless console, so that a stop ends only the run.
int engine_add(HeadlessConsole& con, const std::string& name, const Bytes& body) {
  // Stays -1 when the run ends before archive_add returns, so a stopped add is not taken for a
  // finished one. The add uses g_schedule as it stands, so callers set it first.
  int status = -1;
  run_headless(con, [&] { status = archive_add(kAddressFileName, name, body, g_schedule).status; });
  return status;
}

}  // namespace

std::string padded(const std::string& text, size_t width) {
  // The cut comes first, so the subtraction below cannot go under zero: "Acme" at width 6 gets two
  // blanks, at width 3 it becomes "Acm".
  std::string s = text.substr(0, width);
  return s + std::string(width - s.size(), ' ');
}

void AddressTest::SetUp() {
  reset_address_state();
  // Comes before anything is written, since the file names used here are relative to the current
  // folder. If the folder cannot be entered, the assertion ends the setup before CSETUP.IDB is
  // written elsewhere.
  ASSERT_TRUE(folder_.enter());
  fill_setup_defaults(g_setup.record, true);
  actions = kStandInAddressActions;
  write_setup(g_setup.record);

  // The main menu's switch: the event file is the one named by the setup.
  std::strcpy(g_storage.archive_name, "CEVENT01.CDB");
  enter_address_book();
}

void AddressTest::TearDown() {
  TempCleanup();
  // The message box is closed with con as the console. The pointer is then taken away, because con
  // is a member of the fixture and goes with it.
  set_console(&con);
  message_box_close();
  set_console(nullptr);
  clear_exit_handlers();
  reset_file_faults();
}

void AddressTest::make_address_file() {
  static uint8_t body[kAddressRecordSize];
  // The template fills a whole record buffer, but only its first kAddressBodySize bytes are stored
  // below.
  fill_address_template(body);
  g_schedule = Schedule{};
  // Set around this one add, which makes the file; the later adds of a test go into the file that
  // is then there.
  g_storage.new_archive = 1;
  ASSERT_EQ(engine_add(con, "A0000094.MNU", Bytes(body, body + kAddressBodySize)), kArchiveOk);
  g_storage.new_archive = 0;
}

AddressRecord AddressTest::make_record(uint32_t account, const AddressFields& f) {
  AddressRecord r;
  const AddressSlot all[] = {kCompanySlot, kNameSlot, kStreetSlot, kStateSlot, kCitySlot, kZipSlot,
                             kPhoneSlot,   kFaxSlot,  kNoteSlots[0], kNoteSlots[1], kNoteSlots[2],
                             kNoteSlots[3]};
  for (const AddressSlot& s : all) std::memset(r.bytes + s.offset, ' ', s.width);
  // The older state place is not among the twelve slots above, so it is blanked separately. It
  // stays blank even when `f` has a state, which goes to kStateSlot to suit the mark 'A'.
  std::memset(r.bytes + kOldStateSlot.offset, ' ', kOldStateSlot.width);
  // Five digits and the terminator.
  char digits[6];
  format_account_number(account, digits);
  set_address_account(r, digits);
  r.bytes[kAddressLayoutOffset] = 'A';
  write_address_slot(r, kCompanySlot, f.company.c_str());
  write_address_slot(r, kNameSlot, f.name.c_str());
  write_address_slot(r, kStreetSlot, f.street.c_str());
  write_address_slot(r, kCitySlot, f.city.c_str());
  write_address_slot(r, kStateSlot, f.state.c_str());
  write_address_slot(r, kZipSlot, f.zip.c_str());
  write_address_slot(r, kPhoneSlot, f.phone.c_str());
  write_address_slot(r, kFaxSlot, f.fax.c_str());
  for (int i = 0; i < 4; ++i) write_address_slot(r, kNoteSlots[i], f.notes[i].c_str());
  return r;
}

void AddressTest::store(uint32_t account, const AddressRecord& r) {
  // A name such as G00001KA.MNU has 12 characters, plus the terminator.
  char name[13];
  format_address_member_name(account, name);
  store_raw(name, Bytes(r.bytes, r.bytes + kAddressRecordSize), kAddressFrequency);
}

void AddressTest::store_raw(const std::string& name, const Bytes& body, uint16_t frequency) {
  // A fresh schedule keeps dates and intervals left by an earlier add out of this member; the
  // frequency is all that differs from the defaults. The assertion below leaves this helper alone,
  // so a calling test goes on after a failure.
  g_schedule = Schedule{};
  g_schedule.frequency = frequency;
  ASSERT_EQ(engine_add(con, name, body), kArchiveOk);
  g_storage.relist_flag = 1;
}

void AddressTest::write_setup(const SetupRecord& r) {
  // The file is the record's bytes as they lie in memory, and read_setup copies them back the same
  // way.
  const auto* p = reinterpret_cast<const uint8_t*>(&r);
  write_file("CSETUP.IDB", Bytes(p, p + sizeof r));
}

SetupRecord AddressTest::read_setup() {
  SetupRecord r;
  Bytes b = read_file("CSETUP.IDB");
  // A missing or short file leaves the record as constructed; bytes beyond its size are ignored.
  if (b.size() >= sizeof r) std::memcpy(static_cast<void*>(&r), b.data(), sizeof r);
  return r;
}

Bytes AddressTest::read_file(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void AddressTest::write_file(const std::string& name, const Bytes& bytes) {
  std::ofstream out(name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<MemberInfo> AddressTest::members() const {
  std::vector<MemberInfo> out;
  ArchiveInspection in;
  // An archive that cannot be inspected gives an empty list, the same as one without members.
  if (archive_inspect(kAddressFileName, in) != kArchiveOk) return out;
  for (const ArchiveHeader& h : in.members)
    out.push_back({std::string(h.name, kMemberNameLength), h.deleted(), h.schedule.frequency});
  return out;
}

std::vector<std::string> AddressTest::live_addresses() const {
  std::vector<std::string> out;
  // The letter G marks an address, which leaves out the template, stored under A.
  for (const MemberInfo& m : members())
    if (!m.deleted && m.name[0] == 'G') out.push_back(m.name);
  return out;
}

Bytes AddressTest::body_of(uint32_t account) const {
  char name[13];
  format_address_member_name(account, name);
  // The filling shows up where an extraction writes fewer bytes than a record has; zeros or blanks
  // could pass for content.
  Bytes body(kAddressRecordSize, 0xEE);
  Schedule current;
  const int status = archive_extract(kAddressFileName, name, 0, body, kAddressRecordSize, current).status;
  return status == kArchiveOk ? body : Bytes{};
}

std::string AddressTest::slot_text(const Bytes& body, const AddressSlot& s) {
  // body_of returns an empty body on failure; this turns it into an empty text instead of reading
  // past its end.
  if (body.size() < s.offset + s.width) return "";
  return std::string(reinterpret_cast<const char*>(body.data() + s.offset), s.width);
}

int AddressTest::run(const std::function<void()>& body) {
  PauseRecorder recorder(con, pauses);
  return run_headless(con, [&] {
    // Set inside the run, so the program's sleeps go through the recorder. Nothing here empties
    // `pauses`: a second run in the same test adds to those of the first.
    set_console(&recorder);
    mouse_init(false);
    body();
  });
}

int AddressTest::run_keeper() {
  return run([this] { address_keeper(actions); });
}

bool AddressTest::paused_with(const std::string& text) const {
  // Compares with 0 rather than above it, because a pause of zero hundredths counts as well.
  return pause_showing(text) >= 0 || screen_has(text);
}

long AddressTest::pause_showing(const std::string& text) const {
  for (const Pause& p : pauses)
    if (p.screen.find(text) != std::string::npos) return static_cast<long>(p.hundredths);
  return -1;
}

bool AddressTest::screen_has(const std::string& text) const {
  return con.screen_text().find(text) != std::string::npos;
}

std::string AddressTest::field_on_screen(int k) const {
  return con.text(kAddressFields[k].row, 15, 1, kAddressFields[k].width);
}

}  // namespace kelmor::testing
