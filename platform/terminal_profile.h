// What the terminal named by TERM needs: its colour count and the sequences that set
// it up for KELMOR and give it back. TERM only picks sequences here; it is never a
// setting of KELMOR. Pure except for terminfo_colours, which reads a compiled
// terminfo entry.
#pragma once

#include <string>
#include <vector>

namespace kelmor {

struct TerminalProfile {
  int colours = 8;  // >= 16 bright colours usable, 8 basic, < 8 monochrome
  bool linux_console = false;
  bool alternate_screen = true;
  // DECKPAM, so that keypad + - Enter differ from the main keys. Off on the Linux
  // console, whose keypad minus then sends F4's bytes.
  bool keypad_mode = true;
  bool meta_sends_escape = false;  // xterm: Alt-a as `\ea`, not as UTF-8 "á"
};

// The colour count of a compiled terminfo entry under one of `folders`, or -1 when
// there is no entry or it names none.
int terminfo_colours(const std::string& term, const std::vector<std::string>& folders);
std::vector<std::string> default_terminfo_folders();

// `term` may be null (TERM unset). `terminfo` is consulted only for names that the
// built-in rules do not know.
TerminalProfile profile_for_term(const char* term,
                                 const std::vector<std::string>& terminfo = default_terminfo_folders());

// Alternate screen, cursor hidden, mouse reporting, keypad and meta modes.
std::string setup_sequence(const TerminalProfile& p);
// Undoes setup_sequence: attributes, mouse, modes, cursor shape and visibility, main screen.
std::string restore_sequence(const TerminalProfile& p);

}  // namespace kelmor
