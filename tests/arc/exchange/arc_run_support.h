// Shared helpers of the calendar command tests: kelmor-arc run as a user runs it (in a
// folder, with the environment given), event and address files built member by member
// with the archive engine, and their live members read back for comparison.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "address/address_record.h"
#include "calendar/event_record.h"
#include "storage/archive_header.h"

namespace kelmor::test {

// kelmor-arc beside KELMOR_BIN (ctest sets it), or in the build folder.
std::string arc_program();

struct ArcRun {
  int status = -1;
  std::string out, err;
  std::vector<std::string> lines() const;  // of `out`
};
// Runs `kelmor-arc ARGS` in `folder`; `env` is put before it ("KELMOR_TODAY=2024-03-06").
ArcRun arc(const std::string& folder, const std::string& args, const std::string& env = "");

// Files made with the engine: a new file holds the template alone, as Setup makes it.
void make_archive(const std::string& file, bool addresses);
void add_event_member(const std::string& file, uint32_t account, const EventRecord& r, const Schedule& s);
void add_address_member(const std::string& file, uint32_t account, const AddressRecord& r);

// The live members of a file, in file order, as the listing and extract give them.
struct LiveMember {
  uint32_t account = 0;
  Schedule schedule;
  EventRecord event;
  AddressRecord address;
};
std::vector<LiveMember> live_members(const std::string& file, bool addresses);
// Every member's name and state ("A00000 C00001 Z00002 ...") through `kelmor-arc list`.
std::string member_names(const std::string& file);

// An event file of every rule and its edge cases (tests/exchange's rule_events), with
// text in CP437 glyphs, long lines and notes, at accounts 10 and on.
void make_every_rule_file(const std::string& file);
// An address file of both layouts, with long fields and notes, at accounts 1 and on.
void make_address_file(const std::string& file);

// The session files of tests/shell/testdata/session.
std::string session_file(const std::string& name);

}  // namespace kelmor::test
