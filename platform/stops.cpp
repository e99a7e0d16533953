// fatalStop and the timed stops; see stops.h.
#include "platform/stops.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/console.h"
#include "platform/exit.h"

namespace kelmor {
namespace {

// Text beyond 511 characters is cut off, since the buffer also holds the closing NUL. The caller
// keeps charge of va_start and va_end.
std::string vformat(const char* format, va_list args) {
  char buf[512];
  std::vsnprintf(buf, sizeof buf, format, args);
  return buf;
}

// Copying upwards from the lowest index reads each row before it is overwritten. The last row has
// no source, so it becomes spaces in attribute 07h.
void scroll_up(Cell* cells) {
  for (int i = 0; i < kScreenCells - kScreenCols; ++i) cells[i] = cells[i + kScreenCols];
  for (int i = kScreenCells - kScreenCols; i < kScreenCells; ++i) cells[i] = Cell{' ', 0x07};
}

}  // namespace

void write_at_cursor(const char* text) {
  Console& c = console();
  Cell* cells = c.cells();
  int row = 0, col = 0;
  c.cursor(row, col);
  // The console may hold a position off the grid. A column past the right edge needs no clamp
  // here: the loop wraps it before writing.
  if (row < 0) row = 0;
  if (row >= kScreenRows) row = kScreenRows - 1;
  if (col < 0) col = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    // Wrapping waits for the next character: text ending in column 79 leaves col at 80, and a '\n'
    // then moves down one row, not two.
    if (*p == '\n' || col >= kScreenCols) {
      col = 0;
      if (++row >= kScreenRows) {
        scroll_up(cells);
        row = kScreenRows - 1;
      }
      if (*p == '\n') continue;
    }
    if (*p == '\r') {
      col = 0;
      continue;
    }
    Cell& cell = cells[row * kScreenCols + col];
    cell.ch = *p;  // keeps the attribute already there, as a DOS print does
    ++col;
  }
  c.set_cursor(row, col < kScreenCols ? col : kScreenCols - 1);
}

namespace {

// The text is remembered before the pause because sleep can itself throw ExitRequest when a signal
// arrives; stderr still gets the message then.
[[noreturn]] void fatal_stop(const std::string& msg, const std::string& reason) {
  write_at_cursor(("\n" + msg + "\n").c_str());
  remember_stop_text(reason.empty() ? msg : msg + "\n" + reason);
  console().sleep(450);
  program_exit(1);
}

// Unlike fatal_stop, this adds no line feeds, so the message starts exactly at (row, col) once
// write_at_cursor has clamped the position.
[[noreturn]] void timed_stop(const std::string& msg, const std::string& reason, int row, int col,
                             unsigned hundredths, int code) {
  console().set_cursor(row, col);
  write_at_cursor(msg.c_str());
  remember_stop_text(reason.empty() ? msg : msg + "\n" + reason);
  console().sleep(hundredths);
  program_exit(code);
}

}  // namespace

void fatalStop(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string msg = vformat(format, args);
  va_end(args);
  fatal_stop(msg, "");
}

void fatalStopBecause(const std::string& reason, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string msg = vformat(format, args);
  va_end(args);
  fatal_stop(msg, reason);
}

void timedStop(int row, int col, unsigned hundredths, int code, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string msg = vformat(format, args);
  va_end(args);
  timed_stop(msg, "", row, col, hundredths, code);
}

void timedStopBecause(const std::string& reason, int row, int col, unsigned hundredths, int code,
                      const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string msg = vformat(format, args);
  va_end(args);
  timed_stop(msg, reason, row, col, hundredths, code);
}

}  // namespace kelmor
