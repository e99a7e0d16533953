// Addresses in and out as vCard 4.0 (RFC 6350), through belcard both ways: one card per
// address with UID, FN (the name, or the company when there is no name), ORG, ADR
// (";;street;city;state/prov;zip;"), TEL, TEL;TYPE=fax and NOTE (the four note lines).
// Empty fields are left out, and lines are never folded: abook 0.6 drops continuation
// lines. The import takes the same fields from cards of any program and says what did
// not fit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "address/address_record.h"
#include "exchange/import_item.h"

namespace kelmor {

// A slot's text as the form reads it: up to its end byte or a zero byte, trailing blanks
// cut. The state is the form's State/Prov (the 2-character one of the older layout).
std::string address_field(const AddressRecord& r, const AddressSlot& slot);
std::string address_state(const AddressRecord& r);

struct ExportAddress {
  uint32_t account = 0;
  AddressRecord record;
  std::string uid;  // instead of KELMOR's own; empty for KELMOR's
};

struct ExportedCard {
  uint32_t account = 0;
  std::string uid;
  std::string file_name;  // the UID + ".vcf"
  std::string text;       // BEGIN:VCARD .. END:VCARD, CRLF
};

// `archive_name` gives the UIDs ("CADDRESS.ADB" -> "KELMOR-CADDRESS-00003").
std::vector<ExportedCard> export_addresses(const std::vector<ExportAddress>& addresses, std::string_view archive_name);

struct AddressImportItem {
  ImportItemInfo info;
  AddressRecord record;  // the template's bytes with the card's fields over them; layout "A"
};

struct AddressImport {
  std::string error;
  std::vector<AddressImportItem> items;
};

// `strict` refuses a card whose fields do not fit instead of cutting them.
AddressImport import_addresses(std::string_view text, const AddressRecord& templ, bool strict);

}  // namespace kelmor
