// The stops that end the program: fatalStop and the timed stops. Their text goes
// into the cell grid at the cursor (where DOS would have printed it) and is printed
// again on stderr once the terminal is restored. They pause, then throw ExitRequest.
#pragma once

#include <string>

namespace kelmor {

// Line feed, the message, line feed at the cursor; pause 4.5 s; exit code 1.
[[noreturn]] void fatalStop(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Cursor to (row, col), the message at the cursor, pause, exit with `code`.
[[noreturn]] void timedStop(int row, int col, unsigned hundredths, int code, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
// As fatalStop and timedStop, with `reason` (the file and the system's reason) added to
// the copy printed on stderr after the terminal is restored; the screen shows the message
// alone, as before.
[[noreturn]] void fatalStopBecause(const std::string& reason, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
[[noreturn]] void timedStopBecause(const std::string& reason, int row, int col, unsigned hundredths, int code,
                                   const char* format, ...) __attribute__((format(printf, 6, 7)));
// Writes CP437 text into the cell grid at the cursor, moving the cursor: '\n' goes to the
// start of the next row, the grid scrolls at the bottom, nothing falls outside it.
void write_at_cursor(const char* text);

}  // namespace kelmor
