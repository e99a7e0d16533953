// The vCard mapping; see vcard_mapping.h. belcard builds and serializes the cards (its
// serializer does not fold) and parses what comes in. belcard reads only VERSION:4.0, so
// a card that says 3.0 or 2.1, or nothing, is read as 4.0; the file is cut into cards
// first, so that a card belcard refuses does not take the others with it.
#include "exchange/vcard_mapping.h"

#include <bctoolbox/logging.h>
#include <belcard/belcard.hpp>
#include <belcard/belcard_parser.hpp>

#include <algorithm>
#include <cctype>

#include "exchange/kelmor_uid.h"
#include "exchange/text_values.h"

namespace kelmor {

namespace {

using belcard::BelCard;
using belcard::BelCardGeneric;

constexpr const char kUnreadable[] = "not a vCard that belcard can read";
constexpr const char kFieldsTooLong[] = "fields do not fit";
constexpr size_t kNoteLineWidth = 63;

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// RFC 6350 escapes back to text: "\n" (either case), "\,", "\;", "\\".
std::string unescape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t k = 0; k < s.size(); ++k) {
    if (s[k] != '\\' || k + 1 == s.size()) {
      out += s[k];
      continue;
    }
    const char c = s[++k];
    out += c == 'n' || c == 'N' ? '\n' : c;
  }
  return out;
}

// The components of a compound value (ORG), split at the semicolons that are not escaped.
std::vector<std::string> components(std::string_view s) {
  std::vector<std::string> out(1);
  for (size_t k = 0; k < s.size(); ++k) {
    if (s[k] == '\\' && k + 1 < s.size()) {
      out.back() += s.substr(k, 2);
      ++k;
    } else if (s[k] == ';') {
      out.emplace_back();
    } else {
      out.back() += s[k];
    }
  }
  for (std::string& part : out) part = unescape(part);
  return out;
}

// A component of ADR or ORG, and a plain text (FN, NOTE, TEL, UID).
std::string component_of(const std::string& cp437) { return escape_text_value(record_text_to_utf8(cp437)); }
std::string text_of(const std::string& cp437) { return escape_text_value(record_text_to_utf8(cp437), false); }

void quiet_belcard() {
  static const bool done = [] {
    bctbx_set_log_level("belcard", BCTBX_LOG_FATAL);
    bctbx_set_log_level("belr", BCTBX_LOG_FATAL);
    return true;
  }();
  (void)done;
}

template <typename T>
std::shared_ptr<T> property(const std::string& value) {
  auto p = BelCardGeneric::create<T>();
  p->setValue(value);
  return p;
}

std::string card_text(const AddressRecord& r, const std::string& uid) {
  auto card = BelCardGeneric::create<BelCard>();
  const std::string name = address_field(r, kNameSlot);
  const std::string company = address_field(r, kCompanySlot);
  card->setUniqueId(property<belcard::BelCardUniqueId>(escape_text_value(uid, false)));
  card->setFullName(property<belcard::BelCardFullName>(text_of(name.empty() ? company : name)));
  if (!company.empty()) card->addOrganization(property<belcard::BelCardOrganization>(component_of(company)));
  const std::string street = address_field(r, kStreetSlot), city = address_field(r, kCitySlot),
                    state = address_state(r), zip = address_field(r, kZipSlot);
  if (!street.empty() || !city.empty() || !state.empty() || !zip.empty()) {
    auto adr = BelCardGeneric::create<belcard::BelCardAddress>();
    adr->setStreet(component_of(street));
    adr->setLocality(component_of(city));
    adr->setRegion(component_of(state));
    adr->setPostalCode(component_of(zip));
    card->addAddress(adr);
  }
  const std::string phone = address_field(r, kPhoneSlot), fax = address_field(r, kFaxSlot);
  if (!phone.empty()) card->addPhoneNumber(property<belcard::BelCardPhoneNumber>(text_of(phone)));
  if (!fax.empty()) {
    auto tel = property<belcard::BelCardPhoneNumber>(text_of(fax));
    auto type = BelCardGeneric::create<belcard::BelCardTypeParam>();
    type->setName("TYPE");
    type->setValue("fax");
    tel->setTypeParam(type);
    card->addPhoneNumber(tel);
  }
  std::vector<std::string> notes;
  for (const AddressSlot& slot : kNoteSlots) notes.push_back(address_field(r, slot));
  while (!notes.empty() && notes.back().empty()) notes.pop_back();
  if (!notes.empty()) {
    for (std::string& note : notes) note = record_text_to_utf8(note);
    card->addNote(property<belcard::BelCardNote>(escape_text_value(join_texts(notes, "\n"), false)));
  }
  return card->toString();
}

// --- Import.

// A content line as belcard takes it. A plain text value has no "\;" in RFC 6350, and
// belcard refuses the card; python3-vobject (and so Radicale, which rewrites every card
// it stores) writes one for each semicolon all the same. Outside the compound values it
// is a semicolon.
std::string belcard_line(const std::string& line) {
  size_t colon = std::string::npos;
  bool quoted = false;
  for (size_t k = 0; k < line.size() && colon == std::string::npos; ++k) {
    if (line[k] == '"') quoted = !quoted;
    else if (line[k] == ':' && !quoted) colon = k;
  }
  if (colon == std::string::npos) return line;
  std::string name = upper(line.substr(0, std::min(colon, line.find(';'))));
  name = name.substr(name.find('.') == std::string::npos ? 0 : name.find('.') + 1);
  static const std::vector<std::string> kCompound = {"ADR", "N", "ORG", "GENDER", "CLIENTPIDMAP"};
  if (std::find(kCompound.begin(), kCompound.end(), name) != kCompound.end()) return line;
  std::string out = line.substr(0, colon + 1);
  for (size_t k = colon + 1; k < line.size(); ++k) {
    if (line[k] == '\\' && k + 1 < line.size()) {
      if (line[k + 1] != ';') out += line[k];
      out += line[++k];
    } else {
      out += line[k];
    }
  }
  return out;
}

// The cards of a file, each from its BEGIN:VCARD to its END:VCARD line, unfolded, with
// the version line set to 4.0.
std::vector<std::string> cut_cards(std::string_view text) {
  std::vector<std::string> lines;
  for (const std::string& physical : split_lines(text)) {
    if (!physical.empty() && (physical[0] == ' ' || physical[0] == '\t') && !lines.empty()) lines.back() += physical.substr(1);
    else lines.push_back(physical);
  }
  std::vector<std::string> cards;
  std::string card;
  bool inside = false, has_version = false;
  for (const std::string& line : lines) {
    const std::string head = upper(trim_right(line));
    if (head == "BEGIN:VCARD") {
      inside = true;
      has_version = false;
      card = "BEGIN:VCARD\r\n";
      continue;
    }
    if (!inside) continue;
    if (head.rfind("VERSION:", 0) == 0) {
      if (!has_version) card += "VERSION:4.0\r\n";
      has_version = true;
      continue;
    }
    if (head == "END:VCARD") {
      if (!has_version) card.insert(std::string_view("BEGIN:VCARD\r\n").size(), "VERSION:4.0\r\n");
      cards.push_back(card + "END:VCARD\r\n");
      inside = false;
      continue;
    }
    card += belcard_line(line) + "\r\n";
  }
  return cards;
}

struct FieldWriter {
  AddressRecord& record;
  ImportItemInfo& info;
  int replaced = 0;
  bool cut = false;

  std::string convert(const std::string& utf8) {
    Cp437Text t = utf8_to_record_text(utf8);
    replaced += t.replaced;
    return t.bytes;
  }
  // One line: a line break inside the value becomes a blank.
  void put(const AddressSlot& slot, std::string utf8) {
    for (char& c : utf8)
      if (c == '\n' || c == '\r') c = ' ';
    const std::string text = convert(utf8);
    std::string_view kept = trim_right(text);
    while (!kept.empty() && kept.front() == ' ') kept.remove_prefix(1);
    if (kept.size() > slot.width) {
      cut = true;
      kept = trim_right(kept.substr(0, slot.width));
    }
    write_address_slot(record, slot, std::string(kept).c_str());
  }
};

void read_card(const BelCard& card, AddressImportItem& item, bool strict) {
  ImportItemInfo& info = item.info;
  FieldWriter w{item.record, info};
  std::vector<std::string> not_kept;
  auto keep_out = [&](const std::string& name) {
    if (std::find(not_kept.begin(), not_kept.end(), name) == not_kept.end()) not_kept.push_back(name);
  };
  std::string org;
  if (!card.getOrganizations().empty()) {
    std::vector<std::string> parts = components(card.getOrganizations().front()->getValue());
    parts.erase(std::remove(parts.begin(), parts.end(), std::string()), parts.end());
    org = join_texts(parts, ", ");
    if (card.getOrganizations().size() > 1) keep_out("ORG");
  }
  std::string name = card.getFullName() ? unescape(card.getFullName()->getValue()) : "";
  if (name.empty() && card.getName()) {
    std::vector<std::string> parts = {unescape(card.getName()->getGivenName()), unescape(card.getName()->getFamilyName())};
    parts.erase(std::remove(parts.begin(), parts.end(), std::string()), parts.end());
    name = join_texts(parts, " ");
  }
  // FN names the company when the address has no name.
  if (name == org && !org.empty() && (!card.getName() || card.getName()->getFamilyName().empty())) name.clear();
  w.put(kCompanySlot, org);
  w.put(kNameSlot, name);
  if (!card.getAddresses().empty()) {
    const auto& adr = *card.getAddresses().front();
    w.put(kStreetSlot, unescape(adr.getStreet()));
    w.put(kCitySlot, unescape(adr.getLocality()));
    w.put(kStateSlot, unescape(adr.getRegion()));
    w.put(kZipSlot, unescape(adr.getPostalCode()));
    if (!adr.getPostOfficeBox().empty() || !adr.getExtendedAddress().empty() || !adr.getCountry().empty() ||
        card.getAddresses().size() > 1)
      keep_out("ADR");
  } else {
    for (const AddressSlot* slot : {&kStreetSlot, &kCitySlot, &kStateSlot, &kZipSlot}) w.put(*slot, "");
  }
  bool have_phone = false, have_fax = false;
  std::string phone, fax;
  for (const auto& tel : card.getPhoneNumbers()) {
    // belcard keeps a quoted TYPE list ("fax,work") among the other parameters.
    bool is_fax = tel->getTypeParam() && upper(tel->getTypeParam()->getValue()).find("FAX") != std::string::npos;
    for (const auto& param : tel->getParams())
      is_fax = is_fax || (upper(param->getName()) == "TYPE" && upper(param->getValue()).find("FAX") != std::string::npos);
    bool& have = is_fax ? have_fax : have_phone;
    if (have) {
      keep_out("TEL");
      continue;
    }
    have = true;
    (is_fax ? fax : phone) = unescape(tel->getValue());
  }
  w.put(kPhoneSlot, phone);
  w.put(kFaxSlot, fax);
  std::vector<std::string> paragraphs;
  for (const auto& note : card.getNotes())
    for (const std::string& line : split_lines(unescape(note->getValue()))) paragraphs.push_back(w.convert(line));
  const FittedLines notes = fit_lines(paragraphs, kNoteLineWidth, 4);
  for (size_t k = 0; k < 4; ++k) write_address_slot(item.record, kNoteSlots[k], k < notes.lines.size() ? notes.lines[k].c_str() : "");
  w.cut = w.cut || notes.cut;
  static const std::vector<std::string> kMapped = {"BEGIN", "END", "VERSION", "UID", "FN",  "N",
                                                   "ORG",   "ADR", "TEL",     "NOTE", "PRODID", "REV", "KIND"};
  for (const auto& p : card.getProperties()) {
    const std::string n = upper(p->getName());
    if (std::find(kMapped.begin(), kMapped.end(), n) == kMapped.end()) keep_out(n);
  }
  if (strict && (w.cut || notes.wrapped)) {
    info.refusal = kFieldsTooLong;
    return;
  }
  if (notes.wrapped) info.note(kNoteWrapped);
  if (w.cut) info.note(kNoteCut);
  if (w.replaced > 0) info.note(replaced_characters_note(w.replaced));
  if (!not_kept.empty()) {
    info.note("not kept: " + join_texts(not_kept, ", "));
  }
  item.record.bytes[kAddressLayoutOffset] = kAddressLayoutA;
  if (info.kelmor) {
    char digits[6];
    std::snprintf(digits, sizeof digits, "%05u", static_cast<unsigned>(info.kelmor_uid.account % 100000));
    set_address_account(item.record, digits);
  }
}

}  // namespace

std::string address_field(const AddressRecord& r, const AddressSlot& slot) {
  char text[64];
  read_address_slot(r, slot, text);
  return std::string(trim_right(text));
}

std::string address_state(const AddressRecord& r) {
  char state[20];
  address_state_for_form(r, state);
  const std::string_view s(state, sizeof state);
  return std::string(trim_right(s.substr(0, s.find('\0'))));
}

std::vector<ExportedCard> export_addresses(const std::vector<ExportAddress>& addresses, std::string_view archive_name) {
  quiet_belcard();
  std::vector<ExportedCard> out;
  const std::string stem = archive_stem(archive_name);
  for (const ExportAddress& a : addresses) {
    ExportedCard card;
    card.account = a.account;
    card.uid = a.uid.empty() ? kelmor_uid(stem, a.account) : a.uid;
    card.file_name = vdir_file_name(card.uid, ".vcf");
    card.text = card_text(a.record, card.uid);
    out.push_back(std::move(card));
  }
  return out;
}

AddressImport import_addresses(std::string_view text, const AddressRecord& templ, bool strict) {
  quiet_belcard();
  AddressImport out;
  const std::vector<std::string> cards = cut_cards(text);
  if (cards.empty()) {
    out.error = "not a vCard file";
    return out;
  }
  const auto parser = belcard::BelCardParser::getInstance();
  for (const std::string& text_of_card : cards) {
    AddressImportItem item;
    item.record = templ;
    const std::shared_ptr<BelCard> card = parser->parseOne(text_of_card);
    if (!card) {
      identify_item(item.info, "", text_of_card);
      item.info.refusal = kUnreadable;
      out.items.push_back(std::move(item));
      continue;
    }
    const std::string uid = card->getUniqueId() ? unescape(card->getUniqueId()->getValue()) : "";
    identify_item(item.info, uid, text_of_card);
    item.info.label = card->getFullName() ? unescape(card->getFullName()->getValue()) : "";
    read_card(*card, item, strict);
    if (item.info.refused()) item.record = templ;
    out.items.push_back(std::move(item));
  }
  return out;
}

}  // namespace kelmor
