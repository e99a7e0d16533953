// What kelmor-arc says: data on stdout, messages on stderr, each message as
// "kelmor-arc: ...". Every message goes through `printable`, so that a name from an
// archive or from the command line can never send control bytes to the terminal.
#pragma once

#include <string>
#include <string_view>

namespace kelmor::arc {

// A usage error: the text and a pointer to --help; exit status 1.
int usage_error(const std::string& text);
// Bytes shown as text: anything unprintable becomes '.'.
std::string printable(std::string_view bytes);
// UTF-8 text from an imported file (a summary, a name) shown as it is, but with every
// control character (C0, DEL, C1) and every byte that is no part of a well-formed
// sequence as '.', so that no input can drive the terminal.
std::string printable_utf8(std::string_view text);
// A failed status with its reason (or a text for the status); returns the status.
int report_status(const std::string& file, int status, const std::string& reason);
// Writes all of `data` to stdout and flushes; false (after saying so) when it could not.
bool write_stdout(const std::string& data);
// "kelmor-arc: <text>" on stderr.
void say(const std::string& text);
// The stop texts a stop left, one message per line, on stderr.
void report_stop_texts(const std::string& texts);

}  // namespace kelmor::arc
