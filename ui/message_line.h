// The one-line MessageLine that every subsystem reports through: a text is placed in
// the shared buffer, shown on row 21 or row 24, acknowledged with a key and erased.
// Lives with the toolkit because the shell, the setup, the calendar and the address
// keeper all show it.
#pragma once

namespace kelmor {

constexpr int kMessageLineWidth = 78;

// Blank (78 spaces) between uses.
struct MessageLine {
  char text[kMessageLineWidth + 1];
  MessageLine();
};
extern MessageLine g_message_line;

// Copies the text including its terminator (at most 78 characters), so a short message
// ends the line where it ends.
void message_line_set(const char* text);
// Row 21, column 1, Normal colour; waits for a key; blanks all 78 characters and writes
// them again, which erases the line.
void message_line_show_row21();
// Row 24, column 1, Highlight colour; waits for a key; blanks the first 76 characters and
// writes the buffer again in the Normal colour.
void message_line_show_row24();

// Rows 23-24: "1002 - ..." and "1001 - ...", then a pause of 5.5 s. For every caller
// that must refuse a new event, clone or address because no account number is left.
void show_event_file_full();

}  // namespace kelmor
