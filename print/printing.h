// Printing: the shared PageBuffer, the print file name, print_text (the one way to the
// printer or a print file, with its destination menu and file-name box) and the batch
// switches of the day print. The layouts (events, addresses) live with their records,
// write into the one PageBuffer and send it through print_text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kelmor {

constexpr int kPageLines = 60;
constexpr int kPageLineBytes = 80;
constexpr int kPageTextWidth = 78;  // then CR LF
constexpr size_t kPageBytes = kPageLines * kPageLineBytes;

// 60 lines of 78 text bytes and CR LF, set so at start-up and never cleared afterwards:
// a layout writes only its own fields, and what it leaves keeps an earlier print's text.
// Zero bytes may stay in it; only what is sent has them as blanks.
struct PageBuffer {
  uint8_t lines[kPageLines][kPageLineBytes];
  PageBuffer();
  uint8_t* bytes() { return &lines[0][0]; }
};
extern PageBuffer g_page_buffer;

// Sets line n to 78 blanks and CR LF.
void blank_page_line(PageBuffer& page, int n);
// Copies `width` bytes of `text` (up to its first zero) into line n from `col`; the rest
// of the field gets zero bytes. Never writes past the line's text bytes.
void put_page_field(PageBuffer& page, int n, int col, int width, std::string_view text);

// Destination choices; -1 when the menu was left with Esc or a press outside.
constexpr int16_t kPrintToPrinter = 1, kPrintToFile = 2, kPrintAppend = 3, kPrintReturn = 4;

constexpr int kPrintFileNameWidth = 12;
constexpr int kPrintNameStem = 8;  // what callers set; ".PRT" follows

// Everything print_text keeps between calls. One instance; tests assign PrintState{}.
struct PrintState {
  // The print file name: callers overwrite parts of it, the file-name box edits it, and
  // it keeps its last value for the rest of the run, across callers.
  char file_name[kPrintFileNameWidth + 1] = "CxxxxxKA.PRT";
  char prompt_buffer[kPrintFileNameWidth + 1] = {};
  int16_t destination = 0;          // the choice stored by the last menu
  uint16_t reuse_destination = 0;   // batch: no menu, and File appends
  uint16_t fixed_name = 0;          // batch: no file-name box
  uint16_t last_status = 0;         // of the last print_text
};
extern PrintState g_print;

// The page, the print file name and the batch switches as at the program's start, and
// the toolkit's state below them.
void reset_print_state();

// The text print_failed shows for every printer or file failure.
extern const char kPrintFailedText[];  // " 0106 - print failed..."

// Asks where the text goes, asks for the file name, sends the `length` bytes of `text`
// (zero bytes going as blanks) and reports failures itself. Returns the status of the
// last step, 0 for success.
int print_text(size_t length, const uint8_t* text);

// Overwrites `count` characters of the print file name from `offset`, clipped to the
// name and stopping early at a zero byte of `text`. When that touches the first eight
// characters, ".PRT" is put back after them.
void set_print_file_name(int offset, const char* text, int count);
void set_print_batch(uint16_t fixed_name, uint16_t reuse_destination);

// True for names a print must never write: the program's own data files (CSETUP.IDB,
// CADDRESS.ADB, every C???????.CDB, their .BAD side files), the archive engine's
// temporary files, an empty name, any name that starts with a dot (an empty stem such as
// ".PRT", ".", "..") and any name with a folder in it. Case is ignored.
bool print_file_name_refused(const char* name);

// Results 0 on success. write_new_file: the platform's error number, or 29 when fewer
// bytes were written than asked. append_to_file: non-zero on failure; a file that cannot
// be opened also gets "Can't open <name>" on the standard error stream.
int write_new_file(const char* name, const uint8_t* text, size_t length);
int append_to_file(const char* name, const uint8_t* text, size_t length);

// Shows `message` and " touch a key" on row 10 in 70h, waits for a key and puts the
// row and the cursor back.
void print_failed(const char* message);

}  // namespace kelmor
