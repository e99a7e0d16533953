// The printer and the print files. A print goes to the system's print command (`lp`),
// started directly with a fixed argument list and no shell; the CP437 text is turned into
// UTF-8 for it and ended by a form feed. Print files keep the exact CP437 bytes. Nothing
// here waits without a bound: a print command that stalls is killed and counts as failed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"

namespace kelmor {

// How the print command is reached. One instance; tests assign PrinterSettings{} and point
// `command` at a stand-in script.
struct PrinterSettings {
  // Searched on PATH unless it holds a '/', then taken as it is.
  std::string command = "lp";
  // Fixed arguments after the command's name; user text never goes here. "-s" keeps lp
  // from writing its job number onto the screen (its output goes nowhere anyway).
  std::vector<std::string> arguments = {"-s"};
  // The whole job (start, writing, exit) may take this long; then the command is
  // killed and the print reported as failed.
  uint32_t timeout_ms = 5000;
};

extern PrinterSettings g_printer;

// Results of the printer calls: 0 success, otherwise one of these.
constexpr int kPrinterOk = 0;
constexpr int kPrinterNotStarted = 1;  // no such command, or it could not be started
constexpr int kPrinterWriteFailed = 2;  // the command stopped reading, or the time ran out
constexpr int kPrinterExitFailed = 3;  // it exited with a non-zero status or by a signal
constexpr int kPrinterTimedOut = 4;    // it did not exit in time and was killed

// One print job: the command's process and the pipe to its standard input.
struct PrinterJob {
  int pid = -1;
  int pipe_fd = -1;
  uint64_t deadline_ms = 0;  // on the monotonic clock
  bool failed = false;       // a write failed; the job's end is then a failure too
};

// Starts the command. On failure the job holds nothing to clean up.
int printer_start(PrinterJob& job);
// Converts `n` CP437 bytes to UTF-8 and writes them, in order, to the command.
int printer_write(PrinterJob& job, const uint8_t* bytes, size_t n);
// Closes the pipe and waits for the command's exit, at most until the job's deadline.
// Always leaves the job empty (the process reaped).
int printer_finish(PrinterJob& job);

// What the command receives for a CP437 text: every byte as its UTF-8 glyph, except the
// control bytes a printer acts on (tab, line feed, form feed, carriage return), which go as
// themselves. A zero byte goes as a blank.
std::string printer_text(const uint8_t* bytes, size_t n);

// Print files. Both refuse to follow a symbolic link and take only regular files; a file
// they create is readable and writable by its owner only. Results as files.h.
int print_file_create(const char* name, File& f);  // truncates an existing file
int print_file_append(const char* name, File& f);  // created when missing; writes go to the end

// A note about a print file for the standard error stream ("Can't open NAME"). Dropped
// while the standard error stream is the terminal KELMOR draws on, where it would land in
// the middle of the screen; the 0106 message on the screen tells the user instead.
void print_file_note(const char* text);

}  // namespace kelmor
