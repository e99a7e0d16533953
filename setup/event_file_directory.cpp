// The EventApptFile directory; see event_file_directory.h.
#include "setup/event_file_directory.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "setup/setup_form.h"
#include "setup/setup_help.h"
#include "setup/setup_record.h"
#include "ui/input.h"
#include "ui/legend.h"
#include "ui/prompts.h"
#include "ui/screen.h"
#include "ui/scroll_list.h"
#include "ui/settings.h"

namespace kelmor {
namespace {

// Shows the event files of the current folder in a scroll list and selects or deletes the one
// under the cursor. list_event_files fills a DirectoryListing, draw_list hands its line pointers
// to the ScrollList, and eventapptfile_directory runs the list and acts on the key or legend press
// that comes back. The listing must stay alive while the list runs, because the list and
// current_name both read from it. A delete reads the folder again and draws the list anew, while a
// selection goes into the setup form's field and ends the screen.
constexpr const char* kTitle = "EventApptFile     Size     Date     Time";
constexpr const char* kLegend =
    " F1=Help  F3/ESC=Return  F6/ENTER=Select  F10=Delete  \x12=To scroll ";
constexpr int kLegendRow = 24;
constexpr int kNoticeRow = 23, kNoticeCol = 20;
// Ended by 0, as no count goes with it. The loop in eventapptfile_directory has a branch for each
// of these keys.
constexpr KeyCode kExitKeys[] = {kKeyPadEnter, kKeyEnter, kKeyEsc, kKeyF3, kKeyF6, kKeyF10, 0};

const HelpTopic kHelp[] = {
    {"* Note *",
     {"DOS filename is C???????.CDB, the EventApptFile will",
      "display only the portion that is specified by the ?s.",
      "i.e., DOS Filename  CEVENT01.CDB  is displayed when",
      "you issue the DOS DIR Command.  F4=EventApptFile will",
      "display and use only the  EVENT01  portion of the",
      "filename. When the file is created or deleted by", "KELMOR the DOS filename is used."}},
    {"F3/ESC=Return", {"Return to the previous menu."}},
    {"F6/ENTER=Select",
     {"Select the file where the Cursor is pointing and", "make it the current EventApptFile."}},
    {"F10=Delete", {"Delete the current EventApptFile where the Cursor", "now points."}},
    {"\x12=To scroll", {"Scroll up and down the EventApptFile of names."}},
    {"F1=Help", {"The file you are reading now."}},
};

Attribute normal() { return static_cast<Attribute>(g_display.normal); }

// Plain ranges rather than isalnum, so lower-case letters and letters of the current locale are
// refused.
bool name_char(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

void blank_rows(int top, int bottom) { fill_rect(0x07, top, 0, bottom, 79); }

// Blocks for the whole delay, then clears the row. The 200 that select_file passes is two seconds.
void notice(const char* text, uint16_t hundredths) {
  put_text(normal(), kNoticeRow, kNoticeCol, text);
  delay(hundredths);
  blank_rows(kNoticeRow, kNoticeRow);
}

void touch_a_key(const char* text) {
  put_text(normal(), kNoticeRow, kNoticeCol, text);
  key_get();
  fill_rect(0x07, kNoticeRow, 19, kNoticeRow, 64);
}

// The zones are fixed screen columns that follow kLegend as centred on column 40, so a change of
// its wording has to move them too. The scroll hint has no zone.
KeyCode legend_key(int col) {
  static constexpr LegendZone kZones[] = {{8, 14, kKeyF1}, {17, 29, kKeyF3}, {32, 46, kKeyF6}, {49, 58, kKeyF10}};
  return legend_key_at(kZones, col);
}

// The defaults come first so that the settings below override them, and the draw comes last so
// that it uses them. The list receives pointers into the listing, not lines of its own.
void draw_list(ScrollList& list, const DirectoryListing& listing) {
  scroll_list(kScrollListDefaults, list);
  list.top = 18;
  list.left = 19;
  list.bottom = 22;
  list.right = 62;
  list.frame_type = static_cast<int16_t>(g_display.frame_type);
  list.normal_attr = g_display.normal;
  list.highlight_attr = list.marked_attr = g_display.reverse;
  list.bar_attr = g_display.scroll_bars;
  list.title = kTitle;
  list.title_attr = g_display.normal;
  list.items = listing.items;
  list.exit_keys = kExitKeys;
  scroll_list(kScrollListDraw, list);
  put_centred(static_cast<Attribute>(g_display.highlight), kLegendRow, 40, kLegend);
}

// The panel covers rows 18 to 23, where the list stands, so the caller has to draw the list again
// afterwards.
void show_help() {
  static SetupHelp help;
  static HelpPage page = build_help(help, kHelp, sizeof kHelp / sizeof kHelp[0], false);
  // The directory's legend is longer than the help's: clear it, or its ends stay beside.
  blank_rows(kLegendRow, kLegendRow);
  show_setup_help(page, 18, 0, 23, 78, "  Selecting              Function", 18);
}

// The trimmed name of the current line; false when the line names no listed file.
bool current_name(const ScrollList& list, const DirectoryListing& listing, char name[8]) {
  // When there is a 30th file, count is 29 and the End-of-Data line has index 29, so it fails this
  // test and is never cut up as a name.
  if (list.current < 0 || list.current >= listing.count) return false;
  // format_directory_line starts the line with one blank, so the name fills characters 1 to 7. Its
  // padding blanks are copied along.
  std::memcpy(name, listing.lines[list.current] + 1, 7);
  name[7] = '\0';
  return true;
}

// Changes only the form's field buffer. The setup record takes the name when the form is saved.
void select_file(const char name[8]) {
  char* field = setup_form_event_field();
  std::memcpy(field, name, 7);
  field[7] = '\0';
  setup_form_redraw();
  char text[48];
  std::snprintf(text, sizeof text, "  * EventApptFile selected=%7.7s  ", name);
  notice(text, 200);
}

// Deletes the file of a listed name; only a regular file of that exact form goes.
void delete_file(const char name[8]) {
  std::string trimmed;
  bool deleted = false;
  std::string file;
  // The name is checked once more before a file name is built from it. If it fails, file stays
  // empty, nothing is removed and the message reports a file not deleted.
  if (usable_event_name(name, trimmed)) {
    file = "C" + trimmed + ".CDB";
    deleted = file_is_regular(file.c_str()) && file_remove(file.c_str()) == kFileOk;
  }
  char text[48];
  std::snprintf(text, sizeof text,
                deleted ? "  * File deleted =%13.13s     " : "  * File not deleted =%13.13s ",
                file.c_str());
  notice(text, 250);
  if (!deleted) return;
  std::string field_name;
  // The form may still name the file just deleted. Trimmed names are compared, so padding in the
  // field makes no difference.
  if (usable_event_name(setup_form_event_field(), field_name) && field_name == trimmed) {
    char* field = setup_form_event_field();
    // Eight bytes are the seven question marks and their terminator. save_event_name stores the
    // same filler for a blank name.
    std::memcpy(field, "???????", 8);
    setup_form_redraw();
  }
}

bool confirm_delete(const char name[8]) {
  char text[80];
  std::snprintf(text, sizeof text, " Do you really want to  DELETE?\nEventApptFile < %7.7s >. ", name);
  // The prompt place is shared by all prompts, so it is put back after this one. Only the answer 1
  // deletes; any other result counts as no.
  PromptPlace before = g_prompt_place;
  prompt_place(14, 40);
  int yes = yes_no_prompt(normal(), static_cast<uint8_t>(g_display.reverse), 0, text);
  g_prompt_place = before;
  return yes == 1;
}

}  // namespace

bool listed_event_name(const char* file_name, char name[8]) {
  size_t len = std::strlen(file_name);
  // 6 is "C", one character and ".CDB"; 12 is the same with seven. Testing the length first also
  // keeps len - 4 and len - 5 from wrapping below zero. On false, name is left untouched.
  if (len < 6 || len > 12 || file_name[0] != 'C') return false;
  if (std::strcmp(file_name + len - 4, ".CDB") != 0) return false;
  size_t n = len - 5;  // between "C" and ".CDB": 1 to 7
  for (size_t i = 0; i < n; ++i)
    if (!name_char(file_name[1 + i])) return false;
  std::memset(name, ' ', 7);
  std::memcpy(name, file_name + 1, n);
  name[7] = '\0';
  return true;
}

void dos_date_time(const FileStamp& s, uint16_t& date, uint16_t& time) {
  // The clamp keeps year - 1980 within 0 to 127, the seven bits it has.
  int year = s.year < 1980 ? 1980 : s.year > 2107 ? 2107 : s.year;
  // The masks keep an odd month or day out of the neighbouring bits. 15 March 1994 gives 14 * 512
  // + 3 * 32 + 15 = 7279.
  date = static_cast<uint16_t>((year - 1980) << 9 | (s.month & 0x0F) << 5 | (s.day & 0x1F));
  // Seconds are halved, so an odd second is lost: 13:45:31 gives 13 * 2048 + 45 * 32 + 15 = 28079
  // and is shown as 13:45:30.
  time = static_cast<uint16_t>((s.hour & 0x1F) << 11 | (s.minute & 0x3F) << 5 | ((s.second / 2) & 0x1F));
}

void format_directory_line(char* out, size_t room, const char name[7], uint64_t size,
                           uint16_t date, uint16_t time) {
  if (room == 0) return;
  char shown[8];
  // The caller's seven characters need no terminator, so they are copied and ended here.
  std::memcpy(shown, name, 7);
  shown[7] = '\0';
  // Shifts bind tighter than the masks. For 7279 the day is 15, the month 227 & 15 = 3 and the
  // year 14 + 80 = 94; a file of 2000 shows 100, three digits wide.
  int day = date & 0x1F, month = date >> 5 & 0x0F, year = (date >> 9) + 80;
  int second = (time & 0x1F) * 2, minute = time >> 5 & 0x3F, hour = time >> 11;
  std::snprintf(out, room, " %-7.7s       %8llu %.2i-%.2i-%.2i %.2i:%.2i:%.2i", shown,
                static_cast<unsigned long long>(size), month, day, year, hour, minute, second);
}

void list_event_files(DirectoryListing& listing) {
  listing.count = 0;
  listing.more = false;
  for (const DirEntry& e : list_folder("C*.CDB")) {
    char name[8];
    // The pattern also matches names that are too long or hold other characters; these are skipped
    // here and do not count towards the 29.
    if (!listed_event_name(e.name.c_str(), name)) continue;
    // Stop by count: the 29 lines for files are full.
    if (listing.count == kDirectoryFiles) {
      listing.more = true;
      break;
    }
    uint16_t date = 0, time = 0;
    dos_date_time(local_file_stamp(e.mtime), date, time);
    format_directory_line(listing.lines[listing.count], kDirectoryLineRoom, name, e.size, date, time);
    ++listing.count;
  }
  // Always written to the last line, but linked into items only when more is set.
  std::snprintf(listing.lines[kDirectoryFiles], kDirectoryLineRoom, "%s", kEndOfDataLine);
  int n = 0;
  for (; n < listing.count; ++n) listing.items[n] = listing.lines[n];
  if (listing.more) listing.items[n++] = listing.lines[kDirectoryFiles];
  // At the fullest, 29 files, the End-of-Data line and this null use all 31 entries. An empty
  // folder gives a null in items[0].
  listing.items[n] = nullptr;
}

void eventapptfile_directory() {
  DirectoryListing listing;
  ScrollList list;
  for (;;) {
    list_event_files(listing);
    draw_list(list, listing);
    bool relist = false;
    while (!relist) {
      int result = scroll_list(kScrollListRun, list);
      KeyCode key = list.last_key;
      if (result == kScrollListPressOutside) {
        // last_key does not belong to a mouse press, so it is dropped. The press column is read
        // before the press is taken.
        key = 0;
        if (g_mouse.left_press_row == kLegendRow) key = legend_key(g_mouse.left_press_col);
        take_left_press();
        if (key == 0) continue;
      }
      char name[8];
      if (key == kKeyF1) {
        show_help();
        draw_list(list, listing);
      } else if (key == kKeyEsc || key == kKeyF3) {
        blank_rows(18, 24);
        return;
      } else if (key == kKeyF6 || key == kKeyEnter || key == kKeyPadEnter) {
        // Tested before current_name, which also fails on an empty listing and would then bring up
        // the last-file message.
        if (listing.count == 0) {
          notice("  * EventApptFile no files found. ", 200);
          continue;
        }
        if (!current_name(list, listing, name)) {  // on the End-of-Data line
          touch_a_key(" * Last  File * Touch a Key.... ");
          continue;
        }
        select_file(name);
        blank_rows(18, 24);
        return;
      } else if (key == kKeyF10) {
        if (listing.count == 0) {
          notice("  * EventApptFile no files found. ", 200);
          continue;
        }
        if (!current_name(list, listing, name)) {  // on the End-of-Data line
          touch_a_key(" * Last  File * Touch a Key.... ");
          continue;
        }
        if (!confirm_delete(name)) {
          blank_rows(kNoticeRow, kNoticeRow);
          continue;
        }
        delete_file(name);
        // The folder is read again even if the delete failed. After a successful one, a file that
        // did not fit before can move into the freed line.
        relist = true;
      } else if (result != 8 && result != 16) {
        // A key that moved the list says nothing; any other on the first or last line does.
        if (list.current == 0)
          touch_a_key(" * First File * Touch a Key.... ");
        else if (list.current >= listing.count - 1)
          touch_a_key(" * Last  File * Touch a Key.... ");
      }
    }
  }
}

}  // namespace kelmor
