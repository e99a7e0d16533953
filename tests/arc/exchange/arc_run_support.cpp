// The calendar command tests' helpers; see arc_run_support.h.
#include "tests/arc/exchange/arc_run_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "address/address_book.h"
#include "storage/archive.h"
#include "storage/archive_template.h"
#include "storage/client_array.h"
#include "storage/storage_state.h"
#include "tests/exchange/exchange_support.h"

namespace kelmor::test {

// An empty KELMOR_BIN counts as unset. Otherwise the last path component is replaced:
// /build/kelmor gives /build/kelmor-arc. The path should be absolute, since arc() changes folder
// before it runs the program.
std::string arc_program() {
  if (const char* bin = std::getenv("KELMOR_BIN"); bin && *bin) {
    const std::string b = bin;
    const size_t slash = b.rfind('/');
    return (slash == std::string::npos ? std::string() : b.substr(0, slash + 1)) + "kelmor-arc";
  }
  return std::filesystem::absolute("kelmor-arc").string();
}

std::vector<std::string> ArcRun::lines() const { return lines_of(out); }

// `args` and `env` go to the shell unquoted, so that it splits them into words; a caller quotes
// any name that needs it. `folder` must be absolute or ".", because the output paths are built
// from it and the shell opens them after the cd.
ArcRun arc(const std::string& folder, const std::string& args, const std::string& env) {
  ArcRun r;
  // Each run its own files: tests run side by side, some in the same folder.
  static int runs = 0;
  // The process id keeps parallel test programs apart and the counter keeps the runs within one
  // program apart.
  const std::string tag = std::to_string(::getpid()) + "-" + std::to_string(++runs);
  const std::string out = folder + "/.arc-stdout-" + tag, err = folder + "/.arc-stderr-" + tag;
  const std::string command = "cd " + quote(folder) + " && " + (env.empty() ? "" : "env " + env + " ") +
                              quote(arc_program()) + " " + args + " >" + quote(out) + " 2>" + quote(err);
  const int rc = std::system(command.c_str());
  // -1 means that the shell did not exit normally; it cannot be mistaken for an exit code, which
  // is 0 to 255.
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  r.out = read_text(out);
  r.err = read_text(err);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return r;
}

// The body size decides which kind of file the template makes, so `addresses` must match the
// members added later.
void make_archive(const std::string& file, bool addresses) {
  Schedule current;
  create_template_archive(file, addresses ? kAddressBodySize : kEventBodySize, current);
}

// The account goes both into the body and into the member name. Both come from the one argument,
// so they agree whatever account `r` held before.
void add_event_member(const std::string& file, uint32_t account, const EventRecord& r, const Schedule& s) {
  EventRecord body = r;
  set_event_account(body, account);
  char name[13];
  make_event_member_name(account, name);
  Schedule current = s;
  archive_add(file, name, body.bytes, current);
}

void add_address_member(const std::string& file, uint32_t account, const AddressRecord& r) {
  AddressRecord body = r;
  char digits[5];
  format_account_number(account, digits);
  set_address_account(body, digits);
  char name[13];
  format_address_member_name(account, name);
  Schedule current;
  // An address has no schedule of its own; the frequency marks the member as an address and the
  // other fields keep their defaults.
  current.frequency = kAddressFrequency;
  archive_add(file, name, body.bytes, current);
}

std::vector<LiveMember> live_members(const std::string& file, bool addresses) {
  // Static, so shared by successive calls: what is needed is copied into `out` before the next
  // listing refills it.
  static ClientArray clients;
  Schedule current;
  archive_list(file, addresses ? kAddressListing : 1, clients, current);
  std::vector<LiveMember> out;
  // The listing's arrays are read from index 1 up to and including count; slot 0 is not used.
  for (uint32_t k = 1; k <= clients.count; ++k) {
    LiveMember m;
    m.account = clients.accounts[k];
    char name[13];
    if (addresses) format_address_member_name(m.account, name);
    else make_event_member_name(m.account, name);
    // The extract writes straight into the matching record of `m`, and the other record keeps its
    // default value. The schedule comes from the member's header, not from the body.
    uint8_t* body = addresses ? m.address.bytes : m.event.bytes;
    const uint16_t size = addresses ? kAddressBodySize : kEventBodySize;
    const ArchiveExtract x = archive_extract(file, name, clients.entries[k].offset, {body, size}, size, current);
    m.schedule = x.header.schedule;
    out.push_back(m);
  }
  return out;
}

std::string member_names(const std::string& file) {
  const std::filesystem::path path(file);
  const ArcRun r = arc(path.has_parent_path() ? path.parent_path().string() : ".", "list " + quote(path.filename()));
  std::string names;
  for (const std::string& line : r.lines()) {
    // " name=" is six characters long, and the six after it are the state letter and five digits,
    // as in C00001. Lines without it are passed over.
    const size_t at = line.find(" name=");
    if (at != std::string::npos) names += (names.empty() ? "" : " ") + line.substr(at + 6, 6);
  }
  return names;
}

void make_every_rule_file(const std::string& file) {
  make_archive(file, false);
  uint32_t account = 10;
  // `fields` is a copy because the steps below change it, and their order matters: account 12
  // divides by 3 and by 4, so its glyph line is added and then replaced by the three new lines.
  // Account 15 keeps the glyph line and gets a note as well.
  for (EventFields fields : rule_events()) {
    if (account % 3 == 0) fields.lines.push_back("\x01\x02 glyphs \xDB\xB1 and \x9D, commas; semicolons\\");
    if (account % 4 == 0) fields.lines = {"", "after a blank first line", std::string(77, 'w')};
    if (account % 5 == 0) fields.note = "a note of " + std::to_string(account);
    EventRecord r;
    Schedule s;
    make_event(fields, r, s);
    add_event_member(file, account++, r, s);
  }
}

void make_address_file(const std::string& file) {
  make_archive(file, true);
  // A card's position is its account, and the loopback test relies on it: it deletes account 2 and
  // expects "Harbour Pacific Ltd". The third card's street is split after \xE1 because a hex
  // escape would take the following e as another digit.
  const std::vector<AddressFields> cards = {
      {"Tidewick Marine Supplies", "Ada Fenwick", "12 Quay Road", "Portland", "OR", "97201", "503 555 0177", "", {"Sails every Tuesday"}},
      {"Harbour Pacific Ltd", "", "4 Pier Street", "Santa Monica", "CA", "90401", "310 555 0199", "310 555 0100", {}},
      {"", "Zo\x81 M\x81ller", "Hauptstra\xE1" "e 1", "Berlin", "BE", "10115", "", "", {"first note", "", "third; with, marks"}, true},
      {std::string(40, 'C'), std::string(40, 'N'), std::string(30, 'S'), std::string(30, 'T'), std::string(20, 'P'),
       std::string(10, '9'), std::string(30, '5'), std::string(30, '6'),
       {std::string(63, 'a'), std::string(63, 'b'), std::string(63, 'c'), std::string(63, 'd')}},
  };
  uint32_t account = 1;
  for (const AddressFields& card : cards) add_address_member(file, account++, make_address(card));
}

// Built on the source folder fixed at compile time, so it still holds after a test has changed its
// working folder.
std::string session_file(const std::string& name) {
  return std::string(KELMOR_SOURCE_DIR) + "/tests/shell/testdata/session/" + name;
}

}  // namespace kelmor::test
