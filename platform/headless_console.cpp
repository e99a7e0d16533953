// In-memory console for tests; see headless_console.h.
#include "platform/headless_console.h"

#include "platform/cp437.h"
#include "platform/exit.h"

namespace kelmor {
namespace {
// A loop that only peeks and never idles would spin forever on an empty script;
// past this many empty peeks in a row the run ends as if the program had waited.
constexpr long kMaxEmptyPeeks = 200000;
}  // namespace

HeadlessConsole::HeadlessConsole() = default;

HeadlessConsole& HeadlessConsole::key(uint16_t code) {
  ScriptItem item;
  item.kind = ScriptItem::kKey;
  item.key = code;
  script_.push_back(item);
  return *this;
}

HeadlessConsole& HeadlessConsole::keys(std::initializer_list<uint16_t> codes) {
  for (uint16_t c : codes) key(c);
  return *this;
}

HeadlessConsole& HeadlessConsole::type(const std::string& text) {
  // Going through unsigned char keeps bytes from 80h up as 0080h..00FFh; a signed char would
  // sign-extend them to FFxxh key codes.
  for (unsigned char c : text) key(c);
  return *this;
}

HeadlessConsole& HeadlessConsole::mouse(uint16_t bits, int col, int row) {
  ScriptItem item;
  item.kind = ScriptItem::kMouse;
  item.bits = bits;
  item.col = col;
  item.row = row;
  script_.push_back(item);
  return *this;
}

// Queues two items, and a pump delivers one mouse event at most, so a polling loop sees the press
// and the release on separate key_peek calls.
HeadlessConsole& HeadlessConsole::click(int col, int row) {
  mouse(kMouseLeftPress, col, row);
  return mouse(kMouseLeftRelease, col, row);
}

HeadlessConsole& HeadlessConsole::pause() {
  ScriptItem item;
  item.kind = ScriptItem::kPause;
  script_.push_back(item);
  return *this;
}

HeadlessConsole& HeadlessConsole::advance(uint32_t hundredths) {
  ScriptItem item;
  item.kind = ScriptItem::kAdvance;
  item.hundredths = hundredths;
  script_.push_back(item);
  return *this;
}

// Leaves now_ alone, so time that has already passed is added on top of the new base.
void HeadlessConsole::set_clock(CalendarDate date, TimeOfDay time) {
  base_date_ = date;
  base_time_ = time;
}

VideoState HeadlessConsole::video_state() {
  VideoState v;
  v.mode = mode_;
  return v;
}

// A key stays at the front for key_peek or key_get to read. Clock steps ahead of it are all
// applied in the same call: steps of 50 and 30 before a key move now_ by 80.
bool HeadlessConsole::pump() {
  while (!script_.empty()) {
    ScriptItem& front = script_.front();
    if (front.kind == ScriptItem::kKey) return true;
    if (front.kind == ScriptItem::kAdvance) {
      now_ += front.hundredths;
      script_.pop_front();
      continue;
    }
    // Ends only this pump: key_peek answers 0 once, while key_get loops and goes on to the next
    // item.
    if (front.kind == ScriptItem::kPause) {
      script_.pop_front();
      return false;
    }
    // One mouse event per pump, so that a control sees it before the next key.
    ScriptItem ev = front;
    // The event was copied first because pop_front destroys the item that `front` refers to.
    script_.pop_front();
    // The handler gets coordinates in units of an eighth of a cell: column 10 arrives as x = 80.
    if (handler_) handler_(ev.bits, ev.col * 8, ev.row * 8);
    return false;
  }
  return false;
}

uint16_t HeadlessConsole::key_peek() {
  if (pump()) {
    empty_peeks_ = 0;
    return script_.front().key;
  }
  // The count grows only once the script is empty, and only a key resets it, so the 200001st such
  // peek throws.
  if (script_.empty() && ++empty_peeks_ > kMaxEmptyPeeks) throw ScriptExhausted{};
  return 0;
}

uint16_t HeadlessConsole::key_get() {
  for (;;) {
    if (script_.empty() || script_.front().kind != ScriptItem::kKey) show();
    if (pump()) {
      uint16_t k = script_.front().key;
      script_.pop_front();
      empty_peeks_ = 0;
      return k;
    }
    // Tested after the pump, so a mouse event or clock step at the end of the script still takes
    // effect before the run ends.
    if (script_.empty()) throw ScriptExhausted{};
  }
}

// Takes nothing from the script; only the key calls consume it.
void HeadlessConsole::idle(int max_hundredths) {
  show();
  if (script_.empty()) throw ScriptExhausted{};
  // Time passes only through the script's own steps or the caller's sleeps;
  // an idle wait is one hundredth so that tick-timed loops still move on.
  (void)max_hundredths;
  now_ += 1;
}

TimeOfDay HeadlessConsole::time_of_day() {
  // Hundredths since midnight, in 64 bits: 10:00:00.00 gives 3600000.
  uint64_t base = ((base_time_.hour * 60ull + base_time_.minute) * 60 + base_time_.second) * 100 +
                  base_time_.hundredth;
  // 8640000 is one day in hundredths, so 23:59:59.99 plus one wraps to 0.
  uint64_t t = (base + now_) % 8640000ull;
  TimeOfDay tod;
  tod.hundredth = static_cast<int>(t % 100);
  t /= 100;
  tod.second = static_cast<int>(t % 60);
  t /= 60;
  tod.minute = static_cast<int>(t % 60);
  tod.hour = static_cast<int>(t / 60);
  return tod;
}

// Stays the same when the virtual clock passes midnight.
CalendarDate HeadlessConsole::date() { return base_date_; }

// Clips at the bottom and right edges only; `top` and `left` must not be negative.
std::string HeadlessConsole::text(int top, int left, int height, int width) const {
  std::string out;
  for (int r = top; r < top + height && r < kScreenRows; ++r) {
    if (r > top) out += '\n';
    for (int c = left; c < left + width && c < kScreenCols; ++c)
      append_utf8(out, cp437_to_unicode(at(r, c).ch));
  }
  return out;
}

std::string HeadlessConsole::attrs(int top, int left, int height, int width,
                                   const std::vector<std::pair<uint8_t, char>>& legend) const {
  std::string out;
  for (int r = top; r < top + height && r < kScreenRows; ++r) {
    if (r > top) out += '\n';
    for (int c = left; c < left + width && c < kScreenCols; ++c) {
      char letter = '?';
      // The search doesn't stop at a match, so the last entry for a repeated attribute wins.
      for (const auto& [a, l] : legend)
        if (a == at(r, c).attr) letter = l;
      out += letter;
    }
  }
  return out;
}

int run_headless(HeadlessConsole& c, const std::function<void()>& body) {
  set_console(&c);
  int code = 0;
  try {
    body();
  } catch (const ExitRequest& e) {
    code = e.code;
    // Runs before the console is unset, so the handlers can still use it.
    run_exit_handlers();
  } catch (const ScriptExhausted&) {
    code = kScriptEnded;
  }
  set_console(nullptr);
  return code;
}

}  // namespace kelmor
