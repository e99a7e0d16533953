// Terminal byte stream -> PC key codes and mouse events; see key_decoder.h.
// Format notes (see terminal facts): CSI keys carry modifiers as `1;<m>` or `<n>;<m>~`
// with m = 1 + Shift(1) + Alt(2) + Ctrl(4); urxvt marks Ctrl with `^`, Shift with `$`
// and both with `@` instead of `~`; the Linux console sends F1-F5 as `\e[[A`..`\e[[E`;
// tmux sends keypad Enter as LF. Grey and keypad cursor keys cannot be told apart
// by any terminal, so both give the plain codes (4800h ...).
#include "platform/key_decoder.h"

#include <ostream>

#include "platform/console.h"
#include "platform/cp437.h"

namespace kelmor {
namespace {

constexpr uint8_t kEsc = 0x1B;
// Longest sequence we wait for; anything longer is noise and is dropped.
constexpr size_t kMaxSequence = 48;
// Held bytes of an unfinished string (OSC, DCS, ...): well below the event queue's bound,
// which room() shares with them. Past it the rest is dropped as it comes.
constexpr size_t kMaxString = 128;

enum Modifier { kShift = 1, kAlt = 2, kCtrl = 4 };

// US layout scan codes of 20h..7Fh (7Fh is the Backspace key).
constexpr uint8_t kAsciiScan[96] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // 20  !"#$%&'()*+,-./
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 30 0123456789:;<=>?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // 40 @ABCDEFGHIJKLMNO
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // 50 PQRSTUVWXYZ[\]^_
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // 60 `abcdefghijklmno
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29, 0x0E,  // 70 pqrstuvwxyz{|}~
};

enum Nav { kUp, kDown, kLeft, kRight, kHome, kEnd, kPgUp, kPgDn, kIns, kDel };
// Scan codes per cursor key: plain, with Ctrl, with Alt.
constexpr uint8_t kNavScan[10][3] = {
    {0x48, 0x8D, 0x98}, {0x50, 0x91, 0xA0}, {0x4B, 0x73, 0x9B}, {0x4D, 0x74, 0x9D},
    {0x47, 0x77, 0x97}, {0x4F, 0x75, 0x9F}, {0x49, 0x84, 0x99}, {0x51, 0x76, 0xA1},
    {0x52, 0x92, 0xA2}, {0x53, 0x93, 0xA3},
};
// Scan codes of F1..F12: plain, Shift, Ctrl, Alt.
constexpr uint8_t kFunctionScan[4][12] = {
    {0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x85, 0x86},
    {0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x87, 0x88},
    {0x5E, 0x5F, 0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x89, 0x8A},
    {0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x70, 0x71, 0x8B, 0x8C},
};

uint16_t nav_key(Nav k, int mods) {
  int column = (mods & kCtrl) ? 1 : (mods & kAlt) ? 2 : 0;
  return static_cast<uint16_t>(kNavScan[k][column] << 8);
}

uint16_t function_key(int n, int mods) {  // n = 1..12
  int row = (mods & kCtrl) ? 2 : (mods & kAlt) ? 3 : (mods & kShift) ? 1 : 0;
  return static_cast<uint16_t>(kFunctionScan[row][n - 1] << 8);
}

// The same key with Alt held, for a key that came with an Esc in front (urxvt).
uint16_t with_alt(uint16_t key) {
  uint8_t scan = key >> 8;
  if ((key & 0xFF) != 0) return 0;
  for (int n = 0; n < 12; ++n)
    if (kFunctionScan[0][n] == scan) return function_key(n + 1, kAlt);
  for (int k = 0; k < 10; ++k)
    if (kNavScan[k][0] == scan) return nav_key(static_cast<Nav>(k), kAlt);
  return 0;
}

uint16_t plain_key(uint8_t b) {
  switch (b) {
    case 0x00: return 0;  // Ctrl-Space / Ctrl-@: no PC key code to give
    case 0x08: return 0x0E08;
    case 0x09: return 0x0F09;
    case 0x0A: return 0xE00D;  // keypad Enter in tmux, and Ctrl-J
    case 0x0D: return 0x1C0D;
    case 0x1B: return 0x011B;
    case 0x1C: return 0x2B1C;
    case 0x1D: return 0x1B1D;
    case 0x1E: return 0x071E;
    case 0x1F: return 0x0C1F;
    case 0x7F: return 0x0E08;
    default: break;
  }
  if (b < 0x20) return static_cast<uint16_t>(kAsciiScan['a' + b - 1 - 0x20] << 8 | b);  // Ctrl-letter
  return static_cast<uint16_t>(kAsciiScan[b - 0x20] << 8 | b);
}

uint16_t alt_key(uint8_t b) {  // b printable ASCII
  if (b >= '1' && b <= '9') return static_cast<uint16_t>((0x78 + b - '1') << 8);
  if (b == '0') return 0x8100;
  if (b == '-') return 0x8200;
  if (b == '=') return 0x8300;
  return static_cast<uint16_t>(kAsciiScan[b - 0x20] << 8);
}

struct Parsed {
  size_t used = 0;  // 0: more bytes are needed
  bool has_event = false;
  bool overlong = false;  // the rest of this sequence is still to come: drop it too
  bool overlong_string = false;  // as overlong, up to the string's BEL or ST
  InputEvent event;
};

Parsed key_event(size_t used, uint16_t key) {
  Parsed p;
  p.used = used;
  p.has_event = key != 0;
  p.event.key = key;
  return p;
}

Parsed swallow(size_t used) { return key_event(used, 0); }

Parsed mouse_event(size_t used, uint16_t bits, int x, int y) {
  Parsed p;
  p.used = used;
  if (bits == 0) return p;
  p.has_event = true;
  p.event.kind = InputEvent::kMouse;
  p.event.bits = bits;
  p.event.col = x > 0 ? x - 1 : 0;
  p.event.row = y > 0 ? y - 1 : 0;
  return p;
}

const Parsed kNeedMore{};

Parsed parse_utf8(const uint8_t* p, size_t n) {
  uint8_t lead = p[0];
  size_t len = lead >= 0xF0 && lead < 0xF5 ? 4 : lead >= 0xE0 && lead < 0xF0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
  if (len == 0) return swallow(1);
  char32_t cp = lead & (0x7F >> len);
  for (size_t i = 1; i < len; ++i) {
    if (i >= n) return kNeedMore;
    if ((p[i] & 0xC0) != 0x80) return swallow(i);  // the broken start goes, the byte is read again
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  bool valid = !(len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp < 0xE000))) &&
               !(len == 4 && (cp < 0x10000 || cp > 0x10FFFF));
  int byte = valid ? unicode_to_cp437(cp) : -1;
  // Only characters the code page has above ASCII; the glyphs of 00-1F stand for controls.
  return byte >= 0x80 ? key_event(len, static_cast<uint16_t>(byte)) : swallow(len);
}

// Up to four decimal parameters separated by ';' (or ':'); missing ones are 0.
struct Params {
  int value[4] = {0, 0, 0, 0};
  int count = 0;
};

Params read_params(const uint8_t* p, size_t n) {
  Params out;
  out.count = n > 0 ? 1 : 0;
  int slot = 0;
  for (size_t i = 0; i < n; ++i) {
    if (p[i] == ';' || p[i] == ':') {
      if (++slot < 4) out.count = slot + 1;
    } else if (p[i] >= '0' && p[i] <= '9' && slot < 4) {
      int& v = out.value[slot];
      if (v < 100000) v = v * 10 + (p[i] - '0');
    }
  }
  return out;
}

int modifiers(const Params& ps) { return ps.count >= 2 && ps.value[1] > 1 ? ps.value[1] - 1 : 0; }

uint16_t tilde_key(int number, int mods) {
  switch (number) {
    case 1: case 7: return nav_key(kHome, mods);
    case 2: return nav_key(kIns, mods);
    case 3: return nav_key(kDel, mods);
    case 4: case 8: return nav_key(kEnd, mods);
    case 5: return nav_key(kPgUp, mods);
    case 6: return nav_key(kPgDn, mods);
    case 11: case 12: case 13: case 14: case 15: return function_key(number - 10, mods);
    case 17: case 18: case 19: case 20: case 21: return function_key(number - 11, mods);
    case 23: case 24: return function_key(number - 12, mods);
    // urxvt's Shift-F3 .. Shift-F10.
    case 25: case 26: return function_key(number - 22, mods | kShift);
    case 28: case 29: return function_key(number - 23, mods | kShift);
    case 31: case 32: case 33: case 34: return function_key(number - 24, mods | kShift);
    default: return 0;
  }
}

uint16_t letter_final_key(uint8_t final, int mods) {
  switch (final) {
    case 'A': return nav_key(kUp, mods);
    case 'B': return nav_key(kDown, mods);
    case 'C': return nav_key(kRight, mods);
    case 'D': return nav_key(kLeft, mods);
    case 'H': return nav_key(kHome, mods);
    case 'F': return nav_key(kEnd, mods);
    case 'P': case 'Q': case 'R': case 'S': return function_key(final - 'P' + 1, mods);
    default: return 0;
  }
}

// SGR report `\e[<b;x;yM` (press, motion) or `...m` (release).
Parsed sgr_mouse(const uint8_t* params, size_t n, uint8_t final, size_t used) {
  Params ps = read_params(params, n);
  if (ps.count != 3) return swallow(used);
  int b = ps.value[0];
  if (b & (64 | 128)) return swallow(used);  // wheel and extra buttons
  int button = b & 3;
  uint16_t bits = 0;
  if (b & 32) bits = kMouseMoved;
  else if (final == 'M') bits = button == 0 ? kMouseLeftPress : button == 2 ? kMouseRightPress : 0;
  else bits = button == 0 ? kMouseLeftRelease : button == 2 ? kMouseRightRelease : 0;
  return mouse_event(used, bits, ps.value[1], ps.value[2]);
}

// X10 report: `\e[M` and three bytes of 32 + value; a release does not say which button.
Parsed x10_mouse(const uint8_t* p, int& last_button) {
  if (p[3] < 32) return swallow(6);
  int b = p[3] - 32, x = p[4] - 32, y = p[5] - 32;
  if (b & (64 | 128)) return swallow(6);
  uint16_t bits = 0;
  int button = b & 3;
  if (b & 32) {
    bits = kMouseMoved;
  } else if (button == 3) {
    bits = last_button == 0 ? kMouseLeftRelease : last_button == 2 ? kMouseRightRelease : 0;
    last_button = -1;
  } else {
    bits = button == 0 ? kMouseLeftPress : button == 2 ? kMouseRightPress : 0;
    last_button = button;
  }
  return mouse_event(6, bits, x, y);
}

Parsed parse_csi(const uint8_t* p, size_t n, int& x10_button) {
  if (n < 3) return kNeedMore;
  if (p[2] == '[') {  // Linux console F1-F5: not a well-formed CSI
    if (n < 4) return kNeedMore;
    if (p[3] >= 'A' && p[3] <= 'E') return key_event(4, function_key(p[3] - 'A' + 1, 0));
    return swallow(p[3] >= 0x20 && p[3] < 0x7F ? 4 : 3);
  }
  if (p[2] == 'M') {
    if (n < 6) return kNeedMore;
    return x10_mouse(p, x10_button);
  }
  // Parameter bytes 30-3F, intermediates 20-2F, one final byte 40-7E; urxvt's `$` ends
  // a key as a final does (no key report uses intermediates).
  size_t i = 2;
  for (;; ++i) {
    if (i >= kMaxSequence) {
      Parsed p = swallow(i);
      p.overlong = true;
      return p;
    }
    if (i >= n) return kNeedMore;
    uint8_t b = p[i];
    if (b == '$' || (b >= 0x40 && b <= 0x7E)) break;
    if (b >= 0x20 && b <= 0x3F) continue;
    return swallow(i);  // a control byte cut the sequence short; read it afresh
  }
  const uint8_t* params = p + 2;
  size_t plen = i - 2;
  uint8_t final = p[i];
  size_t used = i + 1;
  if (plen > 0 && params[0] == '<') {
    if (final != 'M' && final != 'm') return swallow(used);
    return sgr_mouse(params + 1, plen - 1, final, used);
  }
  for (size_t k = 0; k < plen; ++k)
    if ((params[k] < '0' || params[k] > '9') && params[k] != ';' && params[k] != ':')
      return swallow(used);  // private markers and intermediates: replies, not keys
  Params ps = read_params(params, plen);
  int mods = modifiers(ps);
  switch (final) {
    case 'Z': return key_event(used, 0x0F00);
    case '~': return key_event(used, tilde_key(ps.value[0], mods));
    case '^': return key_event(used, tilde_key(ps.value[0], mods | kCtrl));
    case '$': return key_event(used, tilde_key(ps.value[0], mods | kShift));
    case '@': return key_event(used, tilde_key(ps.value[0], mods | kCtrl | kShift));
    default: return key_event(used, letter_final_key(final, mods));
  }
}

Parsed parse_ss3(const uint8_t* p, size_t n) {
  size_t i = 2;
  int mod_number = 0;
  for (;; ++i) {  // old xterms put a modifier digit in front: `\eO5P`
    if (i >= n) return kNeedMore;
    if (p[i] < '0' || p[i] > '9' || i >= 4) break;
    mod_number = mod_number * 10 + (p[i] - '0');
  }
  uint8_t final = p[i];
  if (final < 0x20 || final >= 0x7F) {
    if (i == 2) return key_event(2, alt_key('O'));  // Alt-O, then a control key
    return swallow(i);
  }
  size_t used = i + 1;
  int mods = mod_number > 1 ? mod_number - 1 : 0;
  switch (final) {
    case 'M': return key_event(used, 0xE00D);
    case 'k': case 'l': return key_event(used, 0x4E2B);  // keypad +  (`l` on the Linux console)
    case 'm': return key_event(used, 0x4A2D);            // keypad -
    case 'j': return key_event(used, 0x372A);            // keypad *
    case 'o': return key_event(used, 0xE02F);            // keypad /
    case 'a': return key_event(used, nav_key(kUp, kCtrl));  // urxvt Ctrl-arrows
    case 'b': return key_event(used, nav_key(kDown, kCtrl));
    case 'c': return key_event(used, nav_key(kRight, kCtrl));
    case 'd': return key_event(used, nav_key(kLeft, kCtrl));
    // urxvt's keypad in application mode with NumLock off.
    case 'p': return key_event(used, nav_key(kIns, 0));
    case 'q': return key_event(used, nav_key(kEnd, 0));
    case 'r': return key_event(used, nav_key(kDown, 0));
    case 's': return key_event(used, nav_key(kPgDn, 0));
    case 't': return key_event(used, nav_key(kLeft, 0));
    case 'v': return key_event(used, nav_key(kRight, 0));
    case 'w': return key_event(used, nav_key(kHome, 0));
    case 'x': return key_event(used, nav_key(kUp, 0));
    case 'y': return key_event(used, nav_key(kPgUp, 0));
    case 'n': return key_event(used, nav_key(kDel, 0));
    default: return key_event(used, letter_final_key(final, mods));
  }
}

// OSC, DCS, APC and PM (`\e]`, `\eP`, `\e_`, `\e^`): strings a terminal sends as
// replies, or that are pasted or typed, up to BEL or ST (`\e\\`). Swallowed whole, so
// that none of their characters is taken for typing. A control byte or an Esc that does
// not start ST shows it was Alt with that key after all.
bool is_string_introducer(uint8_t b) { return b == ']' || b == 'P' || b == '_' || b == '^'; }

Parsed parse_string(const uint8_t* p, size_t n) {
  for (size_t i = 2;; ++i) {
    if (i >= kMaxString) {
      Parsed cut = swallow(i);
      cut.overlong_string = true;
      return cut;
    }
    if (i >= n) return kNeedMore;
    const uint8_t b = p[i];
    if (b == 0x07) return swallow(i + 1);
    if (b == kEsc) {
      if (i + 1 >= n) return kNeedMore;
      if (p[i + 1] == '\\') return swallow(i + 2);
      break;
    }
    if (b < 0x20 || b == 0x7F) break;
  }
  return key_event(2, alt_key(p[1]));
}

Parsed parse_escape(const uint8_t* p, size_t n, int& x10_button) {
  if (n < 2) return kNeedMore;
  uint8_t b = p[1];
  if (b == '[') return parse_csi(p, n, x10_button);
  if (b == 'O') return parse_ss3(p, n);
  if (is_string_introducer(b)) return parse_string(p, n);
  if (b == kEsc) {
    // urxvt sends Alt + a key as Esc + the key's own sequence (Alt-F6 `\e\e[17~`).
    if (n < 3) return kNeedMore;
    if (p[2] != '[' && p[2] != 'O') return key_event(1, 0x011B);
    Parsed inner = parse_escape(p + 1, n - 1, x10_button);
    if (inner.used == 0) return kNeedMore;
    inner.used += 1;
    if (inner.has_event && inner.event.kind == InputEvent::kKey) {
      inner.event.key = with_alt(inner.event.key);
      inner.has_event = inner.event.key != 0;
    }
    return inner;
  }
  if (b >= 0x20 && b < 0x7F) return key_event(2, alt_key(b));
  switch (b) {
    case 0x7F: case 0x08: return key_event(2, 0x0E00);
    case 0x0D: return key_event(2, 0x1C00);
    case 0x09: return key_event(2, 0xA500);
    case 0x0A: return key_event(2, 0xA600);
    default: break;
  }
  if (b >= 0x80) {  // Alt with a non-ASCII character: no PC code, drop both
    Parsed ch = parse_utf8(p + 1, n - 1);
    if (ch.used == 0) return kNeedMore;
    return swallow(ch.used + 1);
  }
  return swallow(2);
}

Parsed parse_one(const uint8_t* p, size_t n, int& x10_button) {
  if (p[0] == kEsc) return parse_escape(p, n, x10_button);
  if (p[0] < 0x80) return key_event(1, plain_key(p[0]));
  return parse_utf8(p, n);
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const InputEvent& e) {
  static const char kHex[] = "0123456789ABCDEF";
  if (e.kind == InputEvent::kKey) {
    os << "{key ";
    for (int shift = 12; shift >= 0; shift -= 4) os << kHex[(e.key >> shift) & 0xF];
    return os << "}";
  }
  return os << "{mouse bits " << e.bits << " col " << e.col << " row " << e.row << "}";
}

void KeyDecoder::push(const InputEvent& e) {
  if (events_.size() < kMaxEvents) events_.push_back(e);
}

void KeyDecoder::parse_held() {
  size_t pos = 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(held_.data());
  while (pos < held_.size()) {
    if (discarding_string_) {
      // Inside an overlong string: drop up to and including its BEL or ST; an Esc that
      // starts anything else ends it and is read afresh.
      const uint8_t b = bytes[pos];
      if (b == kEsc) {
        if (pos + 1 >= held_.size()) break;
        discarding_string_ = false;
        if (bytes[pos + 1] == '\\') pos += 2;
        continue;
      }
      if (b == 0x07 || b < 0x20) discarding_string_ = false;
      if (b >= 0x20 || b == 0x07) ++pos;
      continue;
    }
    if (discarding_) {
      // Inside an overlong sequence: drop up to and including its final byte.
      uint8_t b = bytes[pos];
      if (b >= 0x20 && b <= 0x7E) ++pos;
      if (b < 0x20 || b > 0x3F) discarding_ = false;
      continue;
    }
    Parsed r = parse_one(bytes + pos, held_.size() - pos, x10_button_);
    if (r.used == 0) break;
    if (r.has_event) push(r.event);
    discarding_ = r.overlong;
    discarding_string_ = r.overlong_string;
    pos += r.used;
  }
  held_.erase(0, pos);
}

void KeyDecoder::feed(const void* data, size_t n, uint64_t now_ms) {
  if (n == 0) return;
  poll(now_ms);
  held_.append(static_cast<const char*>(data), n);
  last_byte_ms_ = now_ms;
  parse_held();
}

int KeyDecoder::ms_until_settled(uint64_t now_ms) const {
  if (held_.empty()) return -1;
  uint64_t due = last_byte_ms_ + static_cast<uint64_t>(timeout_ms_);
  return now_ms >= due ? 0 : static_cast<int>(due - now_ms);
}

void KeyDecoder::poll(uint64_t now_ms) {
  if (held_.empty() || now_ms < last_byte_ms_ + static_cast<uint64_t>(timeout_ms_)) return;
  settle();
}

// The sender went quiet in the middle of something: what is held will not complete.
void KeyDecoder::settle() {
  while (!held_.empty()) {
    if (held_[0] == static_cast<char>(kEsc)) {
      if (held_.size() == 1 || held_[1] == static_cast<char>(kEsc)) {
        push(InputEvent{InputEvent::kKey, 0x011B});  // a lone Esc (or the first of two)
        held_.erase(0, 1);
      } else if (held_.size() == 2 && (held_[1] == 'O' || is_string_introducer(static_cast<uint8_t>(held_[1])))) {
        // Nothing followed: Alt with that key.
        push(InputEvent{InputEvent::kKey, alt_key(static_cast<uint8_t>(held_[1]))});
        held_.clear();
      } else {
        held_.clear();  // a cut-off sequence: never leak its bytes as keys
      }
    } else {
      held_.clear();  // an unfinished UTF-8 character
    }
    parse_held();
  }
}

}  // namespace kelmor
