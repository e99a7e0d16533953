// Printing; see printing.h. The PageBuffer is never changed by sending it: zero bytes go
// out as blanks through a copy, so the layout's own bytes stay as an earlier print left
// them. Print files get the exact CP437 bytes; only the printer gets UTF-8.
#include "print/printing.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/printer.h"
#include "ui/input.h"
#include "ui/popup_menu.h"
#include "ui/prompts.h"
#include "ui/screen.h"
#include "ui/settings.h"
#include "ui/text_field.h"
#include "ui/ui_state.h"

namespace kelmor {

PageBuffer g_page_buffer;
PrintState g_print;

const char kPrintFailedText[] = " 0106 - print failed...";

namespace {

constexpr Attribute kFailedAttr = 0x70;
constexpr int kFailedRow = 10, kFailedLeft = 1, kFailedRight = 78;

Attribute normal() { return static_cast<Attribute>(g_display.normal); }
Attribute reverse() { return static_cast<Attribute>(g_display.reverse); }
Attribute highlight() { return static_cast<Attribute>(g_display.highlight); }

// What is sent: the caller's bytes with zero bytes as blanks, a page at a time.
uint8_t g_send[kPageBytes];

// Calls `send(chunk, n)` for the text in order; stops at the first non-zero result.
template <typename Send>
int send_blanked(const uint8_t* text, size_t length, Send send) {
  size_t done = 0;
  while (done < length) {
    const size_t n = std::min(length - done, sizeof g_send);
    for (size_t i = 0; i < n; ++i) g_send[i] = text[done + i] == 0 ? ' ' : text[done + i];
    if (const int status = send(g_send, n); status != 0) return status;
    done += n;
  }
  return 0;
}

PopupItem g_menu_items[4] = {
    {2, 5, "Printer", 'P'},
    {3, 5, "File   ", 'F'},
    {4, 5, "Append ", 'A'},
    {5, 5, "Return ", 'R'},
};
uint8_t g_menu_save[(6 - 1 + 1) * (13 - 4 + 1) * 2];

int16_t destination_menu() {
  PopupMenu m{1, 4, 6, 13, 4, g_menu_save, g_menu_items};
  return static_cast<int16_t>(popup_menu(normal(), reverse(), highlight(), m));
}

// The name as the file system gets it: up to the first zero, trailing blanks dropped.
void usable_name(const char* name, char out[kPrintFileNameWidth + 1]) {
  size_t n = 0;
  while (n < kPrintFileNameWidth && name[n] != '\0') ++n;
  while (n > 0 && name[n - 1] == ' ') --n;
  std::memcpy(out, name, n);
  out[n] = '\0';
}

std::string upper(const char* name) {
  std::string s;
  for (const char* p = name; *p; ++p) s += (*p >= 'a' && *p <= 'z') ? static_cast<char>(*p - 32) : *p;
  return s;
}

bool starts_ends(const std::string& s, std::string_view head, std::string_view tail) {
  return s.size() >= head.size() + tail.size() && s.compare(0, head.size(), head) == 0 &&
         s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

void ask_file_name() {
  PrintState& p = g_print;
  std::memcpy(p.prompt_buffer, p.file_name, kPrintFileNameWidth);
  p.prompt_buffer[kPrintFileNameWidth] = '\0';
  // Esc does not cancel: whatever the field holds is used.
  input_box(normal(), "Filename", reverse(), kPrintFileNameWidth, kClassFileName, p.prompt_buffer);
  size_t n = 0;
  while (n < kPrintFileNameWidth && p.prompt_buffer[n] != '\0') ++n;
  std::memcpy(p.file_name, p.prompt_buffer, n);
  std::memset(p.file_name + n, 0, kPrintFileNameWidth + 1 - n);
}

int send_to_printer(const uint8_t* text, size_t length) {
  PrinterJob job;
  if (printer_start(job) != kPrinterOk) {
    // Nothing was started, so there is nothing to send the form feed to.
    print_failed(kPrintFailedText);
    return kPrinterNotStarted;
  }
  int status = send_blanked(text, length,
                            [&](const uint8_t* chunk, size_t n) { return printer_write(job, chunk, n); });
  bool shown = false;
  if (status != 0) {
    print_failed(kPrintFailedText);
    shown = true;
  }
  // The page eject goes even after a failed text, and may fail in turn.
  const uint8_t form_feed = 0x0C;
  if (const int ff = printer_write(job, &form_feed, 1); ff != 0) {
    print_failed(kPrintFailedText);
    shown = true;
    if (status == 0) status = ff;
  }
  if (const int end = printer_finish(job); end != 0) {
    if (!shown) print_failed(kPrintFailedText);
    if (status == 0) status = end;
  }
  return status;
}

int write_bytes(File& f, const uint8_t* text, size_t length) {
  int status = send_blanked(text, length,
                            [&](const uint8_t* chunk, size_t n) { return file_write(f, chunk, n); });
  const int closed = file_close(f);
  return status != 0 ? status : closed;
}

}  // namespace

PageBuffer::PageBuffer() {
  for (int n = 0; n < kPageLines; ++n) blank_page_line(*this, n);
}

void blank_page_line(PageBuffer& page, int n) {
  if (n < 0 || n >= kPageLines) return;
  std::memset(page.lines[n], ' ', kPageTextWidth);
  page.lines[n][kPageTextWidth] = '\r';
  page.lines[n][kPageTextWidth + 1] = '\n';
}

void put_page_field(PageBuffer& page, int n, int col, int width, std::string_view text) {
  if (n < 0 || n >= kPageLines || col < 0 || col >= kPageTextWidth || width <= 0) return;
  width = std::min(width, kPageTextWidth - col);
  uint8_t* out = page.lines[n] + col;
  int i = 0;
  for (; i < width && i < static_cast<int>(text.size()) && text[i] != '\0'; ++i)
    out[i] = static_cast<uint8_t>(text[i]);
  for (; i < width; ++i) out[i] = 0;
}

bool print_file_name_refused(const char* name) {
  if (name == nullptr) return true;
  const std::string s = upper(name);
  // A name with nothing before its dot (".PRT", what is left of "../x.prt") would be a
  // hidden file that no listing shows; "." and ".." are folders.
  if (s.empty() || s[0] == '.' || s.find('/') != std::string::npos) return true;
  if (s == "CSETUP.IDB" || s == "CADDRESS.ADB" || s == "CADDRESS.BAD") return true;
  // Event files are "C" + 1 to 7 characters + ".CDB"; their damaged tails go to ".BAD".
  if (starts_ends(s, "C", ".CDB") || starts_ends(s, "C", ".BAD")) return true;
  return starts_ends(s, "KELMOR-", ".TMP");  // the archive engine's temporary files
}

int write_new_file(const char* name, const uint8_t* text, size_t length) {
  if (print_file_name_refused(name)) return kFileAccessDenied;
  File f;
  if (const int status = print_file_create(name, f); status != kFileOk) return status;
  return write_bytes(f, text, length);
}

int append_to_file(const char* name, const uint8_t* text, size_t length) {
  if (print_file_name_refused(name)) return kFileAccessDenied;
  File f;
  if (const int status = print_file_append(name, f); status != kFileOk) {
    char note[64];
    std::snprintf(note, sizeof note, "Can't open %s\n", name);
    print_file_note(note);
    return status;
  }
  return write_bytes(f, text, length);
}

void print_failed(const char* message) {
  cursor_push();
  cursor_hide();
  static uint8_t save[(kFailedRight - kFailedLeft + 1) * 2];
  SaveState state = 0;
  swap_area(kFailedAttr, kFailedRow, kFailedLeft, kFailedRow, kFailedRight, state, save);
  cursor_goto(kFailedRow, kFailedLeft);
  char text[kScreenCols + 1];
  std::snprintf(text, sizeof text, "%s touch a key", message ? message : "");
  put_text(kFailedAttr, kFailedRow, kFailedLeft, text);
  key_get();
  swap_area(kFailedAttr, kFailedRow, kFailedLeft, kFailedRow, kFailedRight, state, save);
  cursor_pop();
}

int print_text(size_t length, const uint8_t* text) {
  PrintState& p = g_print;
  std::memset(p.prompt_buffer, ' ', kPrintFileNameWidth);
  p.prompt_buffer[kPrintFileNameWidth] = '\0';
  if (p.reuse_destination == 0) p.destination = destination_menu();
  const int16_t choice = p.destination;
  if (choice != kPrintToPrinter && choice != kPrintToFile && choice != kPrintAppend) return 0;

  int status = 0;
  if (choice == kPrintToPrinter) {
    status = send_to_printer(text, length);
  } else {
    if (p.fixed_name == 0) ask_file_name();
    char name[kPrintFileNameWidth + 1];
    usable_name(p.file_name, name);
    if (choice == kPrintToFile && p.reuse_destination == 0)
      status = write_new_file(name, text, length);
    else
      status = append_to_file(name, text, length);
    if (status != 0) print_failed(kPrintFailedText);
  }
  p.last_status = static_cast<uint16_t>(status);
  return status;
}

void set_print_file_name(int offset, const char* text, int count) {
  if (text == nullptr || offset < 0) return;
  bool stem = false;
  for (int i = 0; i < count && offset + i < kPrintFileNameWidth && text[i] != '\0'; ++i) {
    g_print.file_name[offset + i] = text[i];
    stem = stem || offset + i < kPrintNameStem;
  }
  // A name typed in the box may have left something else (or nothing) after the stem;
  // a caller's name always ends in ".PRT", or a day print would write "CFULLDAY" or
  // "CFULLDAYT" instead of CFULLDAY.PRT.
  if (stem) std::memcpy(g_print.file_name + kPrintNameStem, ".PRT", 4);
  g_print.file_name[kPrintFileNameWidth] = '\0';
}

void set_print_batch(uint16_t fixed_name, uint16_t reuse_destination) {
  g_print.fixed_name = fixed_name;
  g_print.reuse_destination = reuse_destination;
}

void reset_print_state() {
  reset_ui_state();
  g_page_buffer = PageBuffer{};
  g_print = PrintState{};
}

}  // namespace kelmor
