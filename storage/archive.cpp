// The typed calls over the engine's one request record; see archive.h.
#include "storage/archive.h"

#include <cstring>

#include "storage/archive_engine.h"
#include "storage/storage_state.h"

namespace kelmor {
namespace {

// Gives each archive operation a typed function that fills the shared g_archive_request, runs the
// engine and copies the outcome into a result of its own. fresh_request empties the record first,
// so no flag or name from the previous call can leak into the next. Because the record is shared,
// a reference to it is good only until the next call here, which is why results are returned by
// value. The caller's Schedule is passed by pointer and must live through the call.
ArchiveRequest& fresh_request(const char* command, const std::string& archive, Schedule& current) {
  ArchiveRequest& r = g_archive_request;
  r = ArchiveRequest{};
  r.command = command;
  r.archive_name = archive;
  r.current_schedule = &current;
  return r;
}

// `r` has to stay a reference: callers run the engine in the second argument, and the fields are
// read here only after that run has filled them.
ArchiveChange change_result(const ArchiveRequest& r, int status) {
  ArchiveChange out;
  out.status = status;
  out.reason = r.reason;
  out.notice = r.notice;
  out.account = r.account;
  out.offset = r.written_at;
  return out;
}

ArchiveRequest& add_request(const std::string& archive, std::span<const uint8_t> body, Schedule& current) {
  ArchiveRequest& r = fresh_request("A", archive, current);
  // The engine only reads an add's buffer.
  r.buffer = const_cast<uint8_t*>(body.data());
  r.body_size = static_cast<uint32_t>(body.size());
  return r;
}

}  // namespace

ArchiveListing archive_list(const std::string& archive, uint16_t listing_mode, ClientArray& clients,
                            Schedule& current) {
  // The old list is cleared before the run, so a failed listing does not leave earlier clients
  // behind as if they were current.
  std::memset(clients.accounts, 0, sizeof clients.accounts);
  clients.count = 0;
  ArchiveRequest& r = fresh_request("L", archive, current);
  r.listing_mode = listing_mode;
  r.clients = &clients;
  ArchiveListing out;
  out.status = archive_run(r);
  out.reason = r.reason;
  // Both account answers are worked out from `clients` as the run left it, so they must come after
  // archive_run.
  out.accounts_exhausted = account_numbers_exhausted(clients);
  out.next_account = next_account_number(clients);
  return out;
}

ArchiveExtract archive_extract(const std::string& archive, std::string_view name, uint32_t hint,
                               std::span<uint8_t> into, uint32_t expected_size, Schedule& current) {
  ArchiveRequest& r = fresh_request("X", archive, current);
  r.member_names = {std::string(name)};
  r.buffer = into.data();
  r.capacity = static_cast<uint32_t>(into.size());
  r.body_size = expected_size;
  r.extract_hint = hint;
  ArchiveExtract out;
  out.status = archive_session_extract(r);
  out.reason = r.reason;
  out.notice = r.notice;
  out.header = r.found;
  // The engine advances r.buffer as it writes; the distance from the start of `into` is the
  // extracted size.
  out.size = static_cast<uint32_t>(r.buffer - into.data());
  return out;
}

ArchiveChange archive_add(const std::string& archive, std::string_view name,
                          std::span<const uint8_t> body, Schedule& current) {
  ArchiveRequest& r = add_request(archive, body, current);
  r.member_names = {std::string(name)};
  return change_result(r, archive_run(r));
}

// No member name is passed; the kind and the place of the account number within the body go to the
// engine instead.
ArchiveChange archive_add_new(const std::string& archive, char kind, std::span<const uint8_t> body,
                              size_t account_offset, Schedule& current) {
  ArchiveRequest& r = add_request(archive, body, current);
  r.new_member_kind = kind;
  r.account_offset = static_cast<uint32_t>(account_offset);
  return change_result(r, archive_run(r));
}

ArchiveChange archive_replace(const std::string& archive, std::string_view name, uint64_t read_offset,
                              std::span<const uint8_t> body, Schedule& current) {
  ArchiveRequest& r = add_request(archive, body, current);
  r.member_names = {std::string(name)};
  // The flag makes read_offset count, so that offset 0 can be told from no offset given.
  r.replaces_read = true;
  r.read_offset = read_offset;
  return change_result(r, archive_run(r));
}

ArchiveChange archive_add_absent(const std::string& archive, std::string_view name, std::span<const uint8_t> body,
                                 Schedule& current) {
  ArchiveRequest& r = add_request(archive, body, current);
  r.member_names = {std::string(name)};
  r.absent_only = true;
  return change_result(r, archive_run(r));
}

ArchiveChange archive_delete(const std::string& archive, std::string_view name, Schedule& current) {
  ArchiveRequest& r = fresh_request("D", archive, current);
  r.member_names = {std::string(name)};
  return change_result(r, archive_run(r));
}

}  // namespace kelmor
