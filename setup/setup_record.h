// The 424-byte SetupRecord of CSETUP.IDB: its layout and defaults, first-run creation,
// and the load that derives the title-screen summary, ArchiveName, the colours, the
// frame type and the window effects from it. The setup form itself is not here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kelmor {

// Format note: every word of the record is little-endian and sits at an even offset,
// but the record is read as raw bytes, so words are kept as byte pairs.
struct LeWord {
  uint8_t bytes[2] = {0, 0};
  uint16_t get() const { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }
  void set(uint16_t v) {
    bytes[0] = static_cast<uint8_t>(v & 0xFF);
    bytes[1] = static_cast<uint8_t>(v >> 8);
  }
};

// Text fields are blank-padded without terminator; the byte after one is a separator
// (0 in a new record). A value-initialised record is all zero bytes.
struct SetupRecord {
  char mark = 0;                  //   0   1  "9": a setup record
  char second_mark = 0;           //   1   1  "9"
  char layout = 0;                //   2   1  "A": State/Prov at 122, else the 2-char state at 164
  uint8_t reserved_3 = 0;         //   3   1
  LeWord next_account;            //   4   2
  LeWord frame_type;              //   6   2  0-12
  uint8_t reserved_8[4] = {};     //   8   4
  LeWord colours[11];             //  12  22  Normal, Reverse, Highlight, Scroll bars, 7 unread
  char company[35] = {};          //  34  35
  char sep_69 = 0;                //  69   1
  char owner[30] = {};            //  70  30
  char sep_100 = 0;               // 100   1
  char address[20] = {};          // 101  20
  char sep_121 = 0;               // 121   1
  char state[20] = {};            // 122  20  layout "A"
  char sep_142 = 0;               // 142   1
  char city[20] = {};             // 143  20
  char sep_163 = 0;               // 163   1
  char old_state[2] = {};         // 164   2  older layout
  char sep_166 = 0;               // 166   1
  char zip[10] = {};              // 167  10
  char sep_177 = 0;               // 177   1
  char phone[25] = {};            // 178  25
  char sep_203 = 0;               // 203   1
  char fax[25] = {};              // 204  25
  uint8_t reserved_229[10] = {};  // 229  10
  char motto[50] = {};            // 239  50
  char sep_289 = 0;               // 289   1
  char note[50] = {};             // 290  50
  char sep_340 = 0;               // 340   1
  char event_file[7] = {};        // 341   7  the seven characters of C???????.CDB
  char event_file_end = 0;        // 348   1
  uint8_t reserved_349[3] = {};   // 349   3
  LeWord word_352;                // 352   2  1 in a new record, not read
  LeWord shadow;                  // 354   2  non-zero: on
  LeWord grow;                    // 356   2  non-zero: on
  LeWord lines_down;              // 358   2  envelope, 6-49
  LeWord offset_spaces;           // 360   2  envelope, 2-36
  uint8_t reserved_362[2] = {};   // 362   2
  char clear_after_add = 0;       // 364   1  "Y" or "N"
  uint8_t reserved_365[21] = {};  // 365  21
  char reserved_386[36] = {};     // 386  36  always blanks
  uint8_t reserved_422[2] = {};   // 422   2
};
static_assert(sizeof(SetupRecord) == 424, "the setup record is 424 bytes on disk");
static_assert(offsetof(SetupRecord, colours) == 12);
static_assert(offsetof(SetupRecord, company) == 34);
static_assert(offsetof(SetupRecord, state) == 122);
static_assert(offsetof(SetupRecord, old_state) == 164);
static_assert(offsetof(SetupRecord, phone) == 178);
static_assert(offsetof(SetupRecord, motto) == 239);
static_assert(offsetof(SetupRecord, event_file) == 341);
static_assert(offsetof(SetupRecord, word_352) == 352);
static_assert(offsetof(SetupRecord, clear_after_add) == 364);
static_assert(offsetof(SetupRecord, reserved_386) == 386);

constexpr uint16_t kSetupRecordSize = sizeof(SetupRecord);
// The program's own spelling; the record-file manager drops the blanks.
constexpr const char* kSetupFileName = "CSETUP  .IDB";

constexpr int kSummaryLines = 9;
constexpr int kSummaryWidth = 59;

// The nine lines of the title screen, rebuilt from the record at every load.
struct SetupSummary {
  char lines[kSummaryLines][kSummaryWidth + 1];
  SetupSummary();
};

// Everything the setup record feeds besides ArchiveName and the display settings.
// One instance; tests assign SetupState{} to start clean.
struct SetupState {
  SetupRecord record;  // the one shared in-memory record (buffer of every control block)
  SetupSummary summary;
  char header_company[35 + 1];  // the main menu's two header lines
  char header_owner[30 + 1];
  char event_name[7 + 1];       // shown in the backup reminder in place of "???????"
  // The user kept a CSETUP.IDB that holds no setup record (No to the offer below); the
  // loads of this run do not ask again. The setup form always asks.
  bool kept_foreign_file = false;
  SetupState();
};
extern SetupState g_setup;

// The start-up colours for the kind of display: 1Fh/71h/4Bh/31h on colour, 07h/70h/70h/70h
// on monochrome. Set before every load, so a record that cannot be loaded never leaves
// the screen black on black.
void set_start_colours();

// Load setup: opens CSETUP.IDB (creating it and running the setup form on first run),
// rebuilds the summary, ArchiveName, colours, frame type and effects. May end the
// program with exit code 9, 10 or 12.
// A first run opens `first_run_form` between creating the defaults and opening the file
// again: the setup form, or a stand-in in a test of the start-up.
void load_setup(void (*first_run_form)());
// The same with the setup form.
void load_setup();
// Writes a record with the defaults (a new file) and appends it. May end the program
// with exit code 9 or 10.
void create_setup_file();

// Asked after the message that the first record of CSETUP.IDB is not a setup record
// (yes/no, default No): keep that file as CSETUP.BAD and start with a new setup record?
// True when it was moved aside; the caller then starts as on a first run. On No, or when
// it cannot be moved (a CSETUP.BAD is there already: it is never replaced), nothing
// changes; a failure says why on row 21.
bool offer_new_setup_record();
extern const char kSetupBadName[];  // "CSETUP.BAD"

// The first record of CSETUP.IDB, for the screens that change one option of the file's
// record outside the setup form. Statuses say which step failed, so that each caller
// shows its own numbered text.
enum class SetupFileStatus { kOk, kOpenFailed, kReadFailed, kWriteFailed };
// Reads the first record whole into `into`; on any failure `into` is left as it was.
SetupFileStatus load_setup_record(SetupRecord& into);
// Rewrites the first record in place with `record`, but only when the file's first record
// is a setup record (its mark is '9'); otherwise nothing is written and kOk returned.
SetupFileStatus store_setup_record(const SetupRecord& record);

// Fills `r` with every default of a new record, colours for the kind of display.
void fill_setup_defaults(SetupRecord& r, bool colour);
void write_default_colours(SetupRecord& r, bool colour);

// Summary lines 0-5 and 8 and the city line, as a load builds them.
void rebuild_summary(const SetupRecord& r, SetupSummary& s);
// Summary line 7: the fixed 50-character notice, kept scrambled until a load.
void unscramble_notice(char out[50]);
// The city line of a record before padding: City, State and Zip, white space folded.
std::string city_line(const SetupRecord& r);
// Turns 0 bytes of the first n into blanks, cuts after n, drops leading and trailing
// white space and folds every inner run into one blank.
std::string normalise_text(const char* text, size_t n);
// Sets ArchiveName ("C" + name + ".CDB") and the backup reminder's name from a 7-byte
// field. The name is trimmed of blanks (and 0 bytes) at both ends and must then consist
// of A-Z and 0-9 alone; any other name counts as missing: "C???????.CDB", "???????".
void set_event_file_name(const char name[7]);
// The trimmed name when it may form a file name (see set_event_file_name), else false.
bool usable_event_name(const char name[7], std::string& trimmed);
// False for a name that KELMOR must never create or open: empty, or holding "?", "*"
// or a path separator (ArchiveName is "C???????.CDB" while no usable name is set).
bool archive_name_usable(const char* name);
// Copies Company and Owner from summary lines 0 and 1 into the header lines.
void copy_header_lines();

}  // namespace kelmor
