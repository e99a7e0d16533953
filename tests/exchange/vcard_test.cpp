// Addresses as vCard 4.0 both ways: the card's exact text (no folding, empty fields left
// out), the round trip of both record layouts, what abook and python3-vobject read
// from the .vcf, and cards of other programs with the report of what did not fit.
#include <gtest/gtest.h>

#include "exchange/content_hash.h"
#include "exchange/vcard_mapping.h"
#include "tests/exchange/exchange_support.h"

namespace kelmor {
namespace {

using test::AddressFields;
using test::make_address;

// Tests pick these cases by position, so keep their order: 0 has every field and a blank note line
// between two filled ones, 1 has no name, 2 sets the older-layout flag, 3 mixes separators, a
// backslash and CP437 bytes. In CP437, 81h is ü, 84h is ä, 82h is é and 01h is ☺. "Montr\x82" "al"
// is two literals because a hex escape would take the following a as another digit.
std::vector<AddressFields> address_cases() {
  return {
      {"Acme Tools", "John Smith", "1 Main Street", "Springfield", "Illinois", "62701", "555-1234", "555-9999",
       {"Met at the fair", "", "Prefers mornings"}},
      {"Only A Company", "", "", "Toronto", "ON", "", "", "", {}},
      {"", "Old Layout", "7 Elm Road", "Salem", "MA", "01970", "", "", {}, true},
      {"Smith, Sons; Co", "M\x81ller \x01 \\ back", "2, rue \x84", "Montr\x82" "al", "QC", "H2X 1Y4", "+1 514",
       "", {"semi; colon, comma", std::string(63, 'n')}},
  };
}

std::vector<ExportAddress> exported_addresses() {
  std::vector<ExportAddress> out;
  // Accounts run 3, 4, 5, 6 in case order, and the expected UIDs KELMOR-CADDRESS-00003 to 00006
  // rest on that.
  uint32_t account = 3;
  for (const AddressFields& a : address_cases()) out.push_back({account++, make_address(a), ""});
  return out;
}

// Every byte but 00h in some field, so that no glyph makes belcard refuse a value.
AddressFields every_glyph() {
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  // Offset n of the string holds byte n+1, since 00h is left out. The eight fields take offsets 0
  // to 229 (40+40+30+30+20+10+30+30) and the first note line the last 25, which makes 255. The
  // other three note lines repeat bytes 1 to 189 in pieces of 63.
  auto part = [&](size_t from, size_t n) { return all.substr(from, n); };
  return {part(0, 40), part(40, 40), part(80, 30), part(110, 30), part(140, 20), part(160, 10), part(170, 30),
          part(200, 30), {part(230, 25), part(0, 63), part(63, 63), part(126, 63)}};
}

TEST(Vcard, ACardHoldsOnlyTheFieldsThatAreFilledAndIsNeverFolded) {
  const std::vector<ExportedCard> cards = export_addresses(exported_addresses(), "CADDRESS.ADB");
  ASSERT_EQ(cards.size(), 4u);
  EXPECT_EQ(cards[0].uid, "KELMOR-CADDRESS-00003");
  EXPECT_EQ(cards[0].file_name, "KELMOR-CADDRESS-00003.vcf");
  // The whole text is compared, so property order, the CRLF line ends and the absence of extra
  // properties are all fixed here. The blank note line survives as two escaped line breaks in a
  // row.
  EXPECT_EQ(cards[0].text,
            "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:KELMOR-CADDRESS-00003\r\nFN:John Smith\r\nORG:Acme Tools\r\n"
            "ADR:;;1 Main Street;Springfield;Illinois;62701;\r\nTEL:555-1234\r\nTEL;TYPE=fax:555-9999\r\n"
            "NOTE:Met at the fair\\n\\nPrefers mornings\r\nEND:VCARD\r\n");
  // With the name empty, the company fills FN as well as ORG, because vCard 4.0 requires an FN.
  // ADR stays because city and state are filled, with its empty parts kept as bare semicolons; TEL
  // and NOTE disappear altogether.
  EXPECT_EQ(cards[1].text,
            "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:KELMOR-CADDRESS-00004\r\nFN:Only A Company\r\nORG:Only A Company\r\n"
            "ADR:;;;Toronto;ON;;\r\nEND:VCARD\r\n");
  EXPECT_NE(cards[2].text.find("ADR:;;7 Elm Road;Salem;MA;01970;\r\n"), std::string::npos);  // the older state
  // Escaped, in UTF-8, and the long note on one line of more than 75 octets.
  EXPECT_NE(cards[3].text.find("ORG:Smith\\, Sons\\; Co\r\n"), std::string::npos) << cards[3].text;
  EXPECT_NE(cards[3].text.find("FN:Müller ☺ \\\\ back\r\n"), std::string::npos) << cards[3].text;
  // A semicolon is escaped only in the compound ADR and ORG (RFC 6350 has no "\\;" in text).
  EXPECT_NE(cards[3].text.find("NOTE:semi; colon\\, comma\\n" + std::string(63, 'n') + "\r\n"), std::string::npos);
}

TEST(Vcard, AddressesComeBackFieldForField) {
  std::vector<ExportAddress> addresses = exported_addresses();
  // Account 9 breaks the run 3 to 6, so an import that merely counted upwards would give this card
  // the wrong number.
  addresses.push_back({9, make_address(every_glyph()), ""});
  std::string file;
  for (const ExportedCard& c : export_addresses(addresses, "CADDRESS.ADB")) file += c.text;
  AddressRecord templ;
  // The template gets a pattern instead of zeros or blanks: byte 0 is 1 and byte 619 is 1858 mod
  // 256 = 66. An import that cleared or blanked the unused bytes would then show up in the checks
  // at the end of the loop.
  for (size_t k = 0; k < kAddressRecordSize; ++k) templ.bytes[k] = static_cast<uint8_t>(k * 3 + 1);
  // The last argument is the strict mode. With false, text that does not fit is wrapped or cut and
  // noted; here even that must not happen, so the notes are expected to be empty.
  const AddressImport in = import_addresses(file, templ, false);
  ASSERT_EQ(in.error, "");
  ASSERT_EQ(in.items.size(), addresses.size());
  for (size_t k = 0; k < addresses.size(); ++k) {
    const AddressImportItem& item = in.items[k];
    const AddressRecord& want = addresses[k].record;
    EXPECT_FALSE(item.info.refused()) << item.info.refusal;
    EXPECT_TRUE(item.info.notes.empty()) << import_report_line("", item.info);
    EXPECT_TRUE(same_address_content(item.record, want)) << k;
    // Comparing slot by slot, besides the whole-record check above, names the offset of the field
    // that differs.
    for (const AddressSlot* slot : {&kCompanySlot, &kNameSlot, &kStreetSlot, &kCitySlot, &kZipSlot, &kPhoneSlot, &kFaxSlot})
      EXPECT_EQ(address_field(item.record, *slot), address_field(want, *slot)) << k << " at " << slot->offset;
    for (const AddressSlot& slot : kNoteSlots) EXPECT_EQ(address_field(item.record, slot), address_field(want, slot)) << k;
    // The state is not in the slot list above; it is read through address_state, which has to work
    // on both layouts, as address 2 was made with the older one.
    EXPECT_EQ(address_state(item.record), address_state(want)) << k;
    EXPECT_EQ(address_content_hash(item.record), address_content_hash(want)) << k;
    // Holds for address 2 as well: whatever layout an address was exported from, the imported
    // record is in layout A.
    EXPECT_TRUE(address_has_layout_a(item.record));
    uint32_t account = 0;
    EXPECT_TRUE(address_account(item.record, account));
    // The card carries the account number only in its UID, so this shows that the UID was parsed
    // and its number stored in the record.
    EXPECT_EQ(account, addresses[k].account);
    EXPECT_EQ(item.record.bytes[620 - 1], templ.bytes[620 - 1]);  // an unused byte keeps the template's
    EXPECT_EQ(item.record.bytes[0], templ.bytes[0]);
  }
  // Guards the comparisons in the loop: a same_address_content that always answered yes would fail
  // here.
  EXPECT_FALSE(same_address_content(in.items[0].record, addresses[1].record));
}

// abook 0.6 splits ADR at every semicolon and shows escapes as written, so the
// addresses it reads here have none.
TEST(Vcard, AbookReadsEveryField) {
  if (!test::have_program("abook")) GTEST_SKIP() << "abook is not installed";
  test::TempFolder folder;
  const std::vector<ExportAddress> addresses = {exported_addresses()[0], exported_addresses()[2]};
  std::string file;
  for (const ExportedCard& c : export_addresses(addresses, "CADDRESS.ADB")) file += c.text;
  test::write_text(folder.file("addresses.vcf"), file);
  int status = 0;
  // The emptied environment and a HOME in the temporary folder keep the user's own abook settings
  // and address book out of the run.
  const std::string out = test::run("env -i PATH=/usr/bin:/bin HOME=" + test::quote(folder.path) +
                                        " abook --convert --informat vcard --infile " +
                                        test::quote(folder.file("addresses.vcf")) + " --outformat abook",
                                    &status);
  ASSERT_EQ(status, 0);
  const std::string want =
      "[0]\nname=John Smith\naddress=1 Main Street\ncity=Springfield\nstate=Illinois\nzip=62701\n"
      "phone=555-1234\nfax=555-9999\nnotes=Met at the fair\\n\\nPrefers mornings\n\n"
      "[1]\nname=Old Layout\naddress=7 Elm Road\ncity=Salem\nstate=MA\nzip=01970\n";
  // Searched for rather than compared whole, so what abook prints ahead of entry 0 does not
  // matter. The two entries must still follow each other exactly, with no line for an empty field.
  EXPECT_NE(out.find(want), std::string::npos) << out;
}

TEST(Vcard, PythonVobjectReadsEveryField) {
  const std::string python = test::python_with({"vobject"});
  if (python.empty()) GTEST_SKIP() << "python3 with vobject is not installed";
  test::TempFolder folder;
  std::string file;
  for (const ExportedCard& c : export_addresses(exported_addresses(), "CADDRESS.ADB")) file += c.text;
  test::write_text(folder.file("addresses.vcf"), file);
  // The script prints one line per card with the fields joined by bars. Line breaks in a note
  // become slashes so that a card cannot spread over several output lines, and a TEL without TYPE
  // is shown as voice.
  test::write_text(folder.file("read.py"),
                   "import sys, vobject\n"
                   "for c in vobject.readComponents(open(sys.argv[1], encoding='utf-8').read()):\n"
                   "    a = c.contents.get('adr', [None])[0]\n"
                   "    tels = ['%s=%s' % (','.join(t.params.get('TYPE', ['voice'])), t.value) for t in c.contents.get('tel', [])]\n"
                   "    print('|'.join([c.uid.value, c.fn.value, ','.join(c.org.value) if 'org' in c.contents else '',\n"
                   "        a.value.street if a else '', a.value.city if a else '', a.value.region if a else '',\n"
                   "        a.value.code if a else '', ' '.join(tels), c.note.value.replace('\\n', '/') if 'note' in c.contents else '']))\n");
  int status = 0;
  // env -i also drops the locale, so LC_ALL is set again: Python takes the encoding of its printed
  // output from it, and the last card prints ü and ☺.
  const std::string out = test::run("env -i PATH=/usr/bin:/bin LC_ALL=C.UTF-8 " + python + " " +
                                        test::quote(folder.file("read.py")) + " " + test::quote(folder.file("addresses.vcf")),
                                    &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(test::lines_of(out),
            (std::vector<std::string>{
                "KELMOR-CADDRESS-00003|John Smith|Acme Tools|1 Main Street|Springfield|Illinois|62701|"
                "voice=555-1234 fax=555-9999|Met at the fair//Prefers mornings",
                "KELMOR-CADDRESS-00004|Only A Company|Only A Company||Toronto|ON|||",
                "KELMOR-CADDRESS-00005|Old Layout||7 Elm Road|Salem|MA|01970||",
                "KELMOR-CADDRESS-00006|Müller ☺ \\ back|Smith, Sons; Co|2, rue ä|Montréal|QC|H2X 1Y4|voice=+1 514|"
                "semi; colon, comma/" + std::string(63, 'n'),
            }));
}

TEST(Vcard, CardsOfOtherProgramsComeInAndTheReportSaysWhatDidNotFit) {
  const std::string file =
      // as python3-vobject writes it: vCard 3.0
      "BEGIN:VCARD\r\nVERSION:3.0\r\nADR;TYPE=WORK:;;2 High St;Ville;XY;999;Nowhere\r\nEMAIL:j@x.org\r\n"
      "FN:Jane Roe\r\nN:Roe;Jane;;;\r\nNOTE:line one\\nline two\r\nORG:Acme;Sales\r\nTEL;TYPE=WORK:555\r\n"
      "TEL;TYPE=CELL:556\r\nUID:jane@example\r\nEND:VCARD\r\n"
      // no VERSION at all, folded, and too long for the fields
      "BEGIN:VCARD\r\nFN:" + std::string(45, 'N') + "\r\nNOTE:" + std::string(60, 'w') + " " +
      std::string(60, 'x') + "\r\n  and more\r\nEND:VCARD\r\n"
      // something belcard cannot read does not stop the next card
      "BEGIN:VCARD\r\nVERSION:4.0\r\nthis is no property\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ok €\r\nTEL;TYPE=\"fax,work\":12\r\nEND:VCARD\r\n"
      // as Radicale hands it back through python3-vobject: "\;" in plain text, folded
      // in the middle of one
      "BEGIN:VCARD\nVERSION:4.0\nUID:KELMOR-CADDRESS-00003\nADR:;;1 A\\; B;C;;;\nFN:Semi\\; Colon\n"
      "NOTE:first\\n\\nthird\\\n ; with\\, marks and a \\\\ back\nEND:VCARD\n";
  const AddressImport in = import_addresses(file, test::address_template(), false);
  ASSERT_EQ(in.error, "");
  // The unreadable card counts as an item too, so the indexes below follow the order of the cards
  // in the file.
  ASSERT_EQ(in.items.size(), 5u);
  std::vector<std::string> lines;
  for (const AddressImportItem& item : in.items)
    lines.push_back(import_report_line(item.info.refused() ? refused_outcome(item.info) : "added", item.info));
  // Jane's ADR is reported although street, city, state and zip all arrive; the part left over is
  // the country. Her second TEL and the EMAIL have no field either. In the second card the note is
  // what wraps and the 45-character name is what is cut.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "added \"Jane Roe\" (not kept: ADR, TEL, EMAIL)",
                       "added \"" + std::string(45, 'N') + "\" (wrapped; cut)",
                       "refused: not a vCard that belcard can read",
                       "added \"Ok €\" (1 character not in CP437 became ?)",
                       "added \"Semi; Colon\"",
                   }));
  const AddressRecord& semi = in.items[4].record;
  EXPECT_EQ(address_field(semi, kNameSlot), "Semi; Colon");
  EXPECT_EQ(address_field(semi, kStreetSlot), "1 A; B");
  // The fold falls between the backslash and its semicolon, so lines must be joined before escapes
  // are resolved. The empty second line of the note takes a slot of its own, which puts this text
  // in the third.
  EXPECT_EQ(address_field(semi, kNoteSlots[2]), "third; with, marks and a \\ back");
  const AddressRecord& jane = in.items[0].record;
  EXPECT_EQ(address_field(jane, kNameSlot), "Jane Roe");
  // ORG has two components, Acme and Sales; the single company field takes both, joined by a comma
  // and a blank.
  EXPECT_EQ(address_field(jane, kCompanySlot), "Acme, Sales");
  EXPECT_EQ(address_field(jane, kStreetSlot), "2 High St");
  EXPECT_EQ(address_field(jane, kCitySlot), "Ville");
  EXPECT_EQ(address_state(jane), "XY");
  EXPECT_EQ(address_field(jane, kZipSlot), "999");
  EXPECT_EQ(address_field(jane, kPhoneSlot), "555");
  EXPECT_EQ(address_field(jane, kNoteSlots[0]), "line one");
  EXPECT_EQ(address_field(jane, kNoteSlots[1]), "line two");
  // An item's key is its UID behind "uid:". The second card has no UID, so its key starts with
  // "hash:" instead.
  EXPECT_EQ(in.items[0].info.key, "uid:jane@example");
  EXPECT_FALSE(in.items[0].info.kelmor);
  const AddressRecord& longer = in.items[1].record;
  EXPECT_EQ(address_field(longer, kNameSlot), std::string(40, 'N'));
  EXPECT_EQ(address_field(longer, kNoteSlots[0]), std::string(60, 'w'));
  EXPECT_EQ(address_field(longer, kNoteSlots[1]), std::string(60, 'x'));
  // Unfolding removes the line break and one blank, and the second blank remains as the word gap.
  // The 60 x's, that blank and "and" would need 64 characters, more than a note line holds, so the
  // rest wraps here.
  EXPECT_EQ(address_field(longer, kNoteSlots[2]), "and more");
  EXPECT_EQ(in.items[1].info.key.substr(0, 5), "hash:");
  // The quoted list "fax,work" has to be split into its types for the number to reach the fax
  // field instead of the phone field.
  EXPECT_EQ(address_field(in.items[3].record, kFaxSlot), "12");
  EXPECT_EQ(address_field(in.items[3].record, kNameSlot), "Ok ?");

  const AddressImport strict = import_addresses(file, test::address_template(), true);
  ASSERT_EQ(strict.items.size(), 5u);
  EXPECT_EQ(refused_outcome(strict.items[1].info), "refused: fields do not fit");
  // Strict mode refuses fields that overflow, not properties without a field: Jane's card still
  // comes in although ADR, TEL and EMAIL were reported.
  EXPECT_FALSE(strict.items[0].info.refused());
  // Text without any card is an error of the whole import, unlike a single bad card, which is
  // refused as an item while the others go on.
  EXPECT_EQ(import_addresses("no cards", test::address_template(), false).error, "not a vCard file");
}

}  // namespace
}  // namespace kelmor
