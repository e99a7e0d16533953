// Key names; see keys.h.
#include "ui/keys.h"

#include <cstdio>
#include <ostream>

namespace kelmor {
namespace {

// Turns a key code into readable text by searching a fixed table of names, then falling back to
// the character and the hex code; PrintTo wraps that same text in braces.
struct NamedKey {
  KeyCode key;
  const char* name;
};

constexpr NamedKey kNames[] = {
    {kKeyEsc, "Esc"},
    {kKeyEnter, "Enter"},
    {kKeyPadEnter, "keypad Enter"},
    {kKeyTab, "Tab"},
    {kKeyShiftTab, "Shift+Tab"},
    {kKeyBackspace, "Backspace"},
    {kKeyUp, "Up"},
    {kKeyDown, "Down"},
    {kKeyLeft, "Left"},
    {kKeyRight, "Right"},
    {kKeyHome, "Home"},
    {kKeyEnd, "End"},
    {kKeyPgUp, "PgUp"},
    {kKeyPgDn, "PgDn"},
    {kKeyIns, "Ins"},
    {kKeyDel, "Del"},
    {kKeyCtrlLeft, "Ctrl+Left"},
    {kKeyCtrlRight, "Ctrl+Right"},
    {kKeyCtrlEnd, "Ctrl+End"},
    {kKeyCtrlHome, "Ctrl+Home"},
    {kKeyF1, "F1"},
    {kKeyF2, "F2"},
    {kKeyF3, "F3"},
    {kKeyF4, "F4"},
    {kKeyF5, "F5"},
    {kKeyF6, "F6"},
    {kKeyF7, "F7"},
    {kKeyF8, "F8"},
    {kKeyF9, "F9"},
    {kKeyF10, "F10"},
    {kKeyAltF6, "Alt+F6"},
    {kKeyPadMinus, "keypad -"},
    {kKeyPadPlus, "keypad +"},
};

}  // namespace

std::string key_name(KeyCode k) {
  for (const NamedKey& n : kNames) {
    if (k == n.key) return n.name;
    // Only names whose low byte is 00h have a grey form: 48E0h matches Up and gives "grey Up".
    if ((n.key & 0xFF) == 0 && k == grey(n.key)) return std::string("grey ") + n.name;
  }
  char text[16];
  const unsigned c = k & 0xFF;
  // Printable ASCII shows the character too: 1177h gives "'w' 1177h", while 5400h gives just
  // "5400h". The longest result, nine characters, fits the buffer.
  if (c >= 0x20 && c < 0x7F)
    std::snprintf(text, sizeof text, "'%c' %04Xh", static_cast<char>(c), static_cast<unsigned>(k));
  else
    std::snprintf(text, sizeof text, "%04Xh", static_cast<unsigned>(k));
  return text;
}

void PrintTo(KeyCode k, std::ostream* os) { *os << '{' << key_name(k) << '}'; }

}  // namespace kelmor
