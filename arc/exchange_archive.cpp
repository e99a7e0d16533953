// The archive side of the calendar commands; see exchange_archive.h.
#include "arc/exchange_archive.h"
#include "arc/exchange_commands.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <span>

#include "address/address_book.h"
#include "arc/input_file.h"
#include "arc/report.h"
#include "calendar/month_expansion.h"
#include "exchange/content_hash.h"
#include "exchange/ical_export.h"
#include "exchange/kelmor_uid.h"
#include "exchange/text_values.h"
#include "exchange/vcard_mapping.h"
#include "exchange/vdir_sync.h"
#include "platform/files.h"
#include "platform/wall_clock.h"
#include "storage/archive.h"
#include "storage/archive_template.h"
#include "storage/client_array.h"
#include "storage/storage_state.h"

namespace kelmor::arc {

// This file is built only with the exchange library, and so are the commands.
const bool kExchangeCommandsBuilt = true;

namespace {

// The archive's name for an account's member, 12 characters without the terminator that the
// 13-byte buffer has room for.
std::string member_name(ItemKind kind, uint32_t account) {
  char name[13];
  if (kind == ItemKind::kEvents) make_event_member_name(account, name);
  else format_address_member_name(account, name);
  return std::string(name, 12);
}

// The schedule a member is stored with: an event's own, code 16 for an address.
Schedule stored_schedule(ItemKind kind, const ItemRecord& r) {
  if (kind == ItemKind::kEvents) return r.schedule;
  Schedule s;
  s.frequency = kAddressFrequency;
  return s;
}

// For events the schedule counts as content too, so a moved date with the same text is a change.
// Addresses share one fixed schedule, which leaves their bodies to compare.
bool same_content(ItemKind kind, const ItemRecord& a, const ItemRecord& b) {
  if (kind == ItemKind::kEvents) return same_event_content(event_of(a), a.schedule, event_of(b), b.schedule);
  return same_address_content(address_of(a), address_of(b));
}

// Puts the number in both places that hold it, the ItemRecord and the body's own bytes. The body
// must already have its full size, since the copy back writes a whole record.
void set_account(ItemKind kind, ItemRecord& r, uint32_t account) {
  r.account = account;
  if (kind == ItemKind::kEvents) {
    EventRecord e = event_of(r);
    set_event_account(e, account);
    std::memcpy(r.body.data(), e.bytes, kEventRecordSize);
  } else {
    char digits[5];
    format_account_number(account, digits);
    AddressRecord a = address_of(r);
    set_address_account(a, digits);
    std::memcpy(r.body.data(), a.bytes, kAddressRecordSize);
  }
}

// What a member is called in a report: the first line of an event that is not blank,
// an address's name or else its company.
std::string label_of(ItemKind kind, const ItemRecord& r) {
  if (kind == ItemKind::kEvents) {
    const EventRecord e = event_of(r);
    for (size_t n = 0; n < kLineCount; ++n) {
      std::string_view line = trim_right(event_line(e, n));
      const size_t lead = line.find_first_not_of(' ');
      if (lead != std::string_view::npos) return record_text_to_utf8(line.substr(lead));
    }
    return "";
  }
  const AddressRecord a = address_of(r);
  const std::string name = address_field(a, kNameSlot);
  return record_text_to_utf8(name.empty() ? address_field(a, kCompanySlot) : name);
}

// "added C00042 C00043, deleted C00044", or "unchanged".
std::string outcome_text(ItemKind kind, const std::vector<std::pair<std::string, uint32_t>>& done) {
  std::string out;
  // Walks the verbs in a fixed order, so the report groups the accounts by verb whatever order
  // they were noted in.
  for (const char* verb : {"added", "changed", "deleted"}) {
    std::string names;
    for (const auto& [v, account] : done)
      if (v == verb) names.append(" ").append(member_label(kind, account));
    if (names.empty()) continue;
    if (!out.empty()) out += ", ";
    out += verb;
    out += names;
  }
  return out.empty() ? "unchanged" : out;
}

// A member marked deleted: gone from the target's live members.
ArchiveChange delete_member(ImportTarget& t, uint32_t account) {
  Schedule current;
  // A dry run stands in a default ArchiveChange for the deletion, so the caller notes the account
  // as deleted while the file stays as it is.
  const ArchiveChange d = t.dry_run ? ArchiveChange{} : archive_delete(t.file, member_name(t.kind, account), current);
  // Only the index entry goes. The record stays in t.live, because removing it would shift the
  // positions the other entries point to.
  if (d.status == kArchiveOk && !t.dry_run) t.live_by_account.erase(account);
  return d;
}

// Deletes those of `accounts` that are live, each noted in `done`, the first one's name
// into `label` when asked; false with the failure in `out`.
bool delete_live(ImportTarget& t, const std::vector<uint32_t>& accounts,
                 std::vector<std::pair<std::string, uint32_t>>& done, StoreOutcome& out, std::string* label) {
  for (uint32_t account : accounts) {
    const auto it = t.live_by_account.find(account);
    // Accounts that are no longer live are passed over, neither noted nor treated as a failure.
    if (it == t.live_by_account.end()) continue;
    // Must come before delete_member, which erases the entry `it` points to. If the first label is
    // blank, the next live account supplies it.
    if (label && label->empty()) *label = label_of(t.kind, t.live[it->second]);
    const ArchiveChange d = delete_member(t, account);
    if (d.status != kArchiveOk) {
      out.status = d.status;
      out.reason = d.reason;
      return false;
    }
    done.push_back({"deleted", account});
  }
  return true;
}

// Stores `r` under its account: in place of the live member read there only while it is
// still that one, or as a new member only while no other program took the number
// meanwhile (kArchiveChanged otherwise, nothing written).
ArchiveChange add_member(ImportTarget& t, ItemRecord r) {
  Schedule s = stored_schedule(t.kind, r);
  const std::string name = member_name(t.kind, r.account);
  // Decides between the two ways to store. The offset known for the live member goes along to
  // archive_replace, so that it can tell whether that member is still the same one.
  const auto old = t.live_by_account.find(r.account);
  const ArchiveChange a = old != t.live_by_account.end()
                              ? archive_replace(t.file, name, t.live[old->second].offset, r.body, s)
                              : archive_add_absent(t.file, name, r.body, s);
  if (!a.notice.empty() && a.status == kArchiveOk) report_stop_texts(a.notice);
  if (a.status == kArchiveOk) {
    // The new header's offset must be kept: a later replacement of this account in the same run
    // hands it to archive_replace.
    r.offset = a.offset;
    // emplace leaves an existing entry alone and says so. A new account gets the next position and
    // is appended there; a known one has its record overwritten in place.
    const auto [at, added] = t.live_by_account.emplace(r.account, t.live.size());
    if (added) t.live.push_back(r);
    else t.live[at->second] = r;
  }
  return a;
}

}  // namespace

// Goes by the name alone, without opening the file, so a file that does not exist yet has a kind
// too.
bool item_kind_of(const std::string& file, ItemKind& kind, std::string& why) {
  const size_t slash = file.find_last_of('/');
  std::string base = file.substr(slash == std::string::npos ? 0 : slash + 1);
  // The cast to unsigned char is needed because toupper is undefined for negative values, which
  // bytes above 127 can be as plain char.
  for (char& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (base == kAddressFileName) {
    kind = ItemKind::kAddresses;
    return true;
  }
  // The length test comes first because substr(8) would throw on a shorter name. "c1234567.cdb"
  // passes: C, seven characters, then the extension.
  if (base.size() == 12 && base[0] == 'C' && base.substr(8) == ".CDB") {
    kind = ItemKind::kEvents;
    return true;
  }
  why = "FILE must be an event file (C???????.CDB) or the address file (CADDRESS.ADB): " + printable(file);
  return false;
}

EventRecord event_of(const ItemRecord& r) {
  EventRecord e;
  // The smaller of the two sizes keeps the copy within both the body and the record.
  std::memcpy(e.bytes, r.body.data(), std::min(r.body.size(), sizeof e.bytes));
  return e;
}

AddressRecord address_of(const ItemRecord& r) {
  AddressRecord a;
  // A body shorter than the record leaves the remaining bytes zero, as the record starts out.
  std::memcpy(a.bytes, r.body.data(), std::min(r.body.size(), sizeof a.bytes));
  return a;
}

uint16_t body_size(ItemKind kind) { return kind == ItemKind::kEvents ? kEventBodySize : kAddressBodySize; }

// The name without its extension, for example "C00012".
std::string member_label(ItemKind kind, uint32_t account) { return member_name(kind, account).substr(0, 6); }

// Lists the file, then reads the body of each listed member. On a failure `reason` is set and
// `out` keeps the items read up to then, so callers must look at the status before using it.
int read_live_items(const std::string& file, ItemKind kind, std::vector<ItemRecord>& out, std::string& reason) {
  out.clear();
  auto clients = std::make_unique<ClientArray>();
  Schedule current;
  const ArchiveListing listing =
      archive_list(file, kind == ItemKind::kEvents ? kMonthMode : kAddressListing, *clients, current);
  // Gets its own text and status 1, apart from the other listing failures, which are passed on
  // with the engine's status and reason.
  if (listing.status == kArchiveClientArrayFull) {
    reason = "more than 5000 members, more than the calendar can list";
    return 1;
  }
  if (listing.status != kArchiveOk) {
    reason = listing.reason;
    return listing.status;
  }
  const uint16_t size = body_size(kind);
  out.reserve(clients->count);
  // Opened once around the loop, so all the bodies are read through one session.
  ArchiveSessionScope session(file);
  // The arrays of the listing count from 1, so the last member is at `count` itself.
  for (uint32_t k = 1; k <= clients->count; ++k) {
    ItemRecord r;
    r.account = clients->accounts[k];
    r.body.resize(size);
    const ArchiveExtract x =
        archive_extract(file, member_name(kind, r.account), clients->entries[k].offset, r.body, size, current);
    if (x.status != kArchiveOk) {
      reason = member_label(kind, r.account) + ": " + (x.reason.empty() ? "cannot be read" : x.reason);
      return x.status;
    }
    // Schedule and offset come from the header that was actually read, not from the listing.
    // add_member later relies on this offset to replace the member.
    r.schedule = x.header.schedule;
    r.offset = x.header.offset;
    out.push_back(std::move(r));
  }
  return kArchiveOk;
}

std::vector<uint8_t> read_template(const std::string& file, ItemKind kind) {
  const uint16_t size = body_size(kind);
  std::vector<uint8_t> body(size);
  Schedule scratch;
  // The file's own template member is preferred. A missing file, or one whose template cannot be
  // extracted, gets the built-in template, so the caller receives a body in either case.
  if (file_exists(file.c_str()) &&
      archive_extract(file, kTemplateMemberName, 0, body, size, scratch).status == kArchiveOk)
    return body;
  if (kind == ItemKind::kEvents) fill_event_template(body.data());
  else fill_address_template(body.data());
  return body;
}

bool load_uid_map(const std::string& file, UidMap& map, std::string& why) {
  return load_state_file(uid_map_file_name(file), map, parse_uid_map, why);
}

bool save_uid_map(const std::string& file, const UidMap& map, std::string& why) {
  const std::string name = uid_map_file_name(file);
  if (file_write_atomic(name.c_str(), format_uid_map(map)) == kFileOk) return true;
  why = "cannot write " + printable(name);
  return false;
}

// Works in two passes: first the map's entries claim the live members they name, then each member
// left over becomes an item of its own under a KELMOR UID. The `members` are positions in `live`,
// so they hold only for that vector in that order.
std::vector<ArchiveItem> archive_items(const std::vector<ItemRecord>& live, const UidMap& map, std::string_view stem,
                                       bool group) {
  std::map<uint32_t, size_t> by_account;
  for (size_t i = 0; i < live.size(); ++i) by_account.emplace(live[i].account, i);
  std::vector<bool> taken(live.size(), false);
  std::vector<ArchiveItem> items;
  for (const UidMapEntry& e : map.entries) {
    // Keys of other kinds are skipped. The prefix has four characters, so "uid:abc" gives the UID
    // "abc".
    if (e.key.rfind("uid:", 0) != 0) continue;
    ArchiveItem item{e.key.substr(4), {}, true};
    for (uint32_t account : e.accounts) {
      const auto it = by_account.find(account);
      // Accounts that are no longer live drop out, and a member an earlier entry has claimed is
      // not claimed again.
      if (it != by_account.end() && !taken[it->second]) item.members.push_back(it->second);
    }
    // Without `group`, an entry with several live members is passed over before they are marked as
    // taken, so the second pass sends each of them out alone.
    if (item.members.empty() || (item.members.size() > 1 && !group)) continue;
    for (size_t m : item.members) taken[m] = true;
    items.push_back(std::move(item));
  }
  for (size_t i = 0; i < live.size(); ++i)
    if (!taken[i]) items.push_back({kelmor_uid(stem, live[i].account), {i}, false});
  // Restores the order of `live`, which the map's order had replaced. Each item has at least one
  // member here, so members[0] exists.
  std::stable_sort(items.begin(), items.end(),
                   [](const ArchiveItem& a, const ArchiveItem& b) { return a.members[0] < b.members[0]; });
  return items;
}

// Events are hashed together as one item. Several addresses are hashed one by one and their hash
// texts joined in the order given, then hashed again.
uint64_t records_hash(ItemKind kind, const std::vector<const ItemRecord*>& records) {
  if (kind == ItemKind::kEvents) {
    std::vector<ImportedEvent> events;
    for (const ItemRecord* r : records) events.push_back({event_of(*r), r->schedule});
    return item_content_hash(events);
  }
  // One address keeps its plain content hash, without the second round that joined records get.
  if (records.size() == 1) return item_content_hash(address_of(*records[0]));
  std::string hashes;
  for (const ItemRecord* r : records) hashes += hash_text(item_content_hash(address_of(*r)));
  return content_hash(hashes);
}

// Fills `whole` or `files`, depending on as_one_text, and leaves the other empty. Events that
// could not go out are named in `left_out`; the address branch adds nothing there.
ItemExport export_items(ItemKind kind, const std::string& file, const std::vector<ItemRecord>& live,
                        const std::vector<ArchiveItem>& items, bool as_one_text) {
  ItemExport out;
  // Each member with the UID it goes out with ("" for KELMOR's own).
  std::vector<std::pair<const ItemRecord*, std::string>> members;
  // A foreign UID can belong to one member alone. With "abc" on C00012 only, that member goes out
  // as "abc"; if C00012 and C00013 share it, both go out under KELMOR UIDs.
  for (const ArchiveItem& item : items)
    for (size_t m : item.members) members.push_back({&live[m], item.foreign && item.members.size() == 1 ? item.uid : ""});
  if (kind == ItemKind::kEvents) {
    std::vector<ExportEvent> events;
    events.reserve(members.size());
    for (const auto& [r, uid] : members) events.push_back({r->account, r->schedule, event_of(*r), uid});
    // Read once before the export, so all events of one run carry the same stamp.
    const UtcTime now = utc_now();
    const EventExport exported = export_events(
        events, file, format_dtstamp(now.year, now.month, now.day, now.hour, now.minute, now.second), {});
    if (as_one_text) out.whole = calendar_text(exported);
    else
      for (const ExportedEvent& e : exported.items)
        out.files.push_back({e.file_name, e.uid, calendar_text(std::vector<const ExportedEvent*>{&e})});
    for (const LeftOutEvent& e : exported.left_out) out.left_out.push_back(left_out_line(e));
    return out;
  }
  std::vector<ExportAddress> addresses;
  addresses.reserve(members.size());
  for (const auto& [r, uid] : members) addresses.push_back({r->account, address_of(*r), uid});
  for (ExportedCard& card : export_addresses(addresses, file)) {
    if (as_one_text) out.whole += card.text;
    else out.files.push_back({card.file_name, card.uid, std::move(card.text)});
  }
  return out;
}

// The caller sets the file, the kind and dry_run; the rest is rebuilt here. It must succeed before
// plan_item chooses accounts and store_item writes them, since both work from this picture of the
// file.
int open_target(ImportTarget& t, std::string& reason) {
  t.stem = archive_stem(t.file);
  t.live.clear();
  t.live_by_account.clear();
  t.accounts = ArchiveAccounts{};
  // A dry run into a file that is not there yet sees the empty file it would make.
  if (!(t.dry_run && !file_exists(t.file.c_str()))) {
    const int status = read_live_items(t.file, t.kind, t.live, reason);
    if (status != kArchiveOk) return status;
  }
  uint32_t highest = 0;
  for (size_t i = 0; i < t.live.size(); ++i) {
    // Maps an account to its position in t.live, not to a copy, so t.live may grow or be
    // overwritten in place but must not be reordered.
    t.live_by_account.emplace(t.live[i].account, i);
    t.accounts.live.insert(t.live[i].account);
    highest = std::max(highest, t.live[i].account);
  }
  // One above the highest live number, not the first gap: accounts 3 and 7 give 8. An empty file
  // gives 1.
  t.accounts.next = highest + 1;
  if (!load_uid_map(t.file, t.map, reason)) return 1;
  t.map_changed = false;
  return kArchiveOk;
}

// Chooses accounts without writing to the archive, but does update t.accounts and t.map, so the
// items planned later in the run see what this one took.
PlannedItem plan_item(ImportTarget& t, const IncomingItem& item, bool as_new, std::string_view note) {
  PlannedItem p;
  // Keeps a pointer, so `item` must outlive the plan; store_item reads the records through it.
  p.item = &item;
  p.note = std::string(note);
  if (item.info.refused()) {
    p.refusal = item.info.refusal;
    return p;
  }
  // Taken as new, an item is none the map or its UID names.
  ImportItemInfo info = item.info;
  if (as_new) {
    // `info` is a copy, so the item keeps its key while the planning no longer finds a match by
    // it.
    info.key.clear();
    info.kelmor = false;
  }
  p.plan = plan_targets(info, item.records.size(), t.stem, t.map, t.accounts);
  if (!p.plan.refusal.empty()) {
    p.refusal = p.plan.refusal;
    return p;
  }
  // The 5001st member would end every later listing of the calendar with exit code 12.
  if (t.accounts.live.size() > kClientArrayCapacity) {
    // Gives back the numbers this plan had newly taken, so that the refused item does not use up
    // room. With 5000 live accounts, one new item makes 5001 and ends here, while one that
    // replaces a member still fits.
    for (size_t k = 0; k < p.plan.accounts.size(); ++k)
      if (!p.plan.replaces[k]) t.accounts.live.erase(p.plan.accounts[k]);
    p.plan = TargetPlan{};
    p.refusal = "the file holds 5000 items, as many as the calendar can list";
    return p;
  }
  // An item taken as new has had its key cleared and is not remembered. map_changed records that
  // the map now differs from the one loaded.
  if (!as_new && p.plan.remember) {
    remember_uid_key(t.map, info.key, p.plan.accounts);
    t.map_changed = true;
  }
  return p;
}

// Carries out one plan and words its report line. A refusal sets `refused` and a line, an archive
// failure sets status and reason without a line. `accounts` is filled only when everything went
// through.
StoreOutcome store_item(ImportTarget& t, const PlannedItem& planned) {
  StoreOutcome out;
  // A copy, so that notes and refusals added for the report leave the planned item as it was.
  ImportItemInfo shown = planned.item->info;
  if (!planned.note.empty()) shown.note(planned.note);
  if (!planned.refusal.empty()) {
    shown.refusal = planned.refusal;
    out.refused = true;
    out.line = printable_utf8(import_report_line(refused_outcome(shown), shown));
    return out;
  }
  std::vector<std::pair<std::string, uint32_t>> done;
  const TargetPlan& plan = planned.plan;
  for (size_t k = 0; k < plan.accounts.size(); ++k) {
    ItemRecord r = planned.item->records[k];
    // Must come before storing: add_member names the member after r.account, and the body has to
    // carry the same number.
    set_account(t.kind, r, plan.accounts[k]);
    const auto old = t.live_by_account.find(r.account);
    // Kept as a value because add_member enters a new account into the map; looked up afterwards,
    // an added member would be reported as changed.
    const bool live = old != t.live_by_account.end();
    // A record with the same content is neither written nor noted. If nothing is noted for the
    // whole item, the line says "unchanged".
    if (live && same_content(t.kind, t.live[old->second], r)) continue;
    if (!t.dry_run) {
      const ArchiveChange a = add_member(t, r);
      if (a.status == kArchiveChanged) {
        // Another KELMOR saved under that number since the listing: nothing was written
        // over it, and another run takes the file as it is then.
        shown.refusal = "the file was changed by another program meanwhile; run it again";
        out.refused = true;
        out.line = printable_utf8(import_report_line(refused_outcome(shown), shown));
        return out;
      }
      if (a.status != kArchiveOk) {
        out.status = a.status;
        out.reason = a.reason;
        return out;
      }
    }
    // Noted in a dry run too, so its report names the same changes as a real run would.
    done.push_back({live ? "changed" : "added", r.account});
  }
  // Comes after the stores, so if one of them fails the surplus members are still live.
  if (!delete_live(t, plan.surplus, done, out, nullptr)) return out;
  out.accounts = plan.accounts;
  out.line = printable_utf8(import_report_line(outcome_text(t.kind, done), shown));
  return out;
}

// There is no incoming item here, so the label for the line comes from the members being deleted.
// If none of the accounts is live, the line says "unchanged".
StoreOutcome delete_members(ImportTarget& t, const std::vector<uint32_t>& accounts) {
  StoreOutcome out;
  std::vector<std::pair<std::string, uint32_t>> done;
  ImportItemInfo shown;
  if (!delete_live(t, accounts, done, out, &shown.label)) return out;
  out.line = printable_utf8(import_report_line(outcome_text(t.kind, done), shown));
  return out;
}

}  // namespace kelmor::arc
