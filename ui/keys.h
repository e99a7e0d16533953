// The 16-bit PC key codes the toolkit and the screens compare against:
// scan code in the high byte, character in the low byte.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

namespace kelmor {

// A type of its own, so that a failing test prints a key's name (PrintTo below); it
// converts to and from the 16-bit code freely.
struct KeyCode {
  uint16_t code = 0;
  constexpr KeyCode(uint16_t c = 0) : code(c) {}
  constexpr operator uint16_t() const { return code; }
};

constexpr KeyCode kKeyEsc = 0x011B;
constexpr KeyCode kKeyEnter = 0x1C0D;
constexpr KeyCode kKeyPadEnter = 0xE00D;
constexpr KeyCode kKeyTab = 0x0F09;
constexpr KeyCode kKeyShiftTab = 0x0F00;
constexpr KeyCode kKeyBackspace = 0x0E08;
constexpr KeyCode kKeyUp = 0x4800, kKeyDown = 0x5000, kKeyLeft = 0x4B00, kKeyRight = 0x4D00;
constexpr KeyCode kKeyHome = 0x4700, kKeyEnd = 0x4F00, kKeyPgUp = 0x4900, kKeyPgDn = 0x5100;
constexpr KeyCode kKeyIns = 0x5200, kKeyDel = 0x5300;
constexpr KeyCode kKeyCtrlLeft = 0x7300, kKeyCtrlRight = 0x7400;
constexpr KeyCode kKeyCtrlEnd = 0x7500, kKeyCtrlHome = 0x7700;
constexpr KeyCode kKeyF1 = 0x3B00, kKeyF2 = 0x3C00, kKeyF3 = 0x3D00, kKeyF4 = 0x3E00,
                  kKeyF5 = 0x3F00, kKeyF6 = 0x4000, kKeyF7 = 0x4100, kKeyF8 = 0x4200,
                  kKeyF9 = 0x4300, kKeyF10 = 0x4400;
constexpr KeyCode kKeyAltF6 = 0x6D00;
constexpr KeyCode kKeyPadMinus = 0x4A2D, kKeyPadPlus = 0x4E2B;

// The grey cursor keys carry E0h in the low byte instead of 00h.
constexpr KeyCode grey(KeyCode k) { return static_cast<KeyCode>((k & 0xFF00) | 0xE0); }

// True for k itself and for its grey form (cursor keys), or keypad Enter for Enter.
constexpr bool is_key(KeyCode got, KeyCode want) {
  if (got == want) return true;
  if (want == kKeyEnter) return got == kKeyPadEnter;
  return (want & 0xFF) == 0 && got == grey(want);
}

// Letters compare without case by clearing bit 5 of the low byte.
constexpr uint8_t key_letter(KeyCode k) { return static_cast<uint8_t>(k & 0xDF); }

// "F6", "Esc", "grey Up", "'w'", or the code in hex: for messages and failing tests.
std::string key_name(KeyCode k);
// So that a failing test prints {F6} rather than 16384.
void PrintTo(KeyCode k, std::ostream* os);

}  // namespace kelmor
