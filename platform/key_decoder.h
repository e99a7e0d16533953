// Turns the bytes a terminal sends into PC key codes and mouse reports. Pure: it
// never reads or sleeps. Bytes are fed with the time they arrived; a lone Esc is
// told from the start of a sequence by a timeout that poll() applies to the time it
// is given. Sequences split across reads decode as if they had come in one piece;
// sequences it does not know are swallowed whole, never passed on as keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <iosfwd>
#include <string>

namespace kelmor {

// Esc followed by nothing for this long is the Esc key itself.
constexpr int kEscTimeoutMs = 30;

struct InputEvent {
  enum Kind : uint8_t { kKey, kMouse };
  Kind kind = kKey;
  uint16_t key = 0;   // kKey: scan code high, character low; never 0
  uint16_t bits = 0;  // kMouse: MouseBits of console.h
  int col = 0, row = 0;  // kMouse: 0-based cell
  friend bool operator==(const InputEvent&, const InputEvent&) = default;
};
std::ostream& operator<<(std::ostream& os, const InputEvent& e);

class KeyDecoder {
 public:
  explicit KeyDecoder(int esc_timeout_ms = kEscTimeoutMs) : timeout_ms_(esc_timeout_ms) {}

  // Adds bytes that arrived at `now_ms`. Held bytes whose timeout had already
  // passed by then are settled first, as poll() would have done.
  void feed(const void* data, size_t n, uint64_t now_ms);
  // Settles held bytes (a lone Esc, an incomplete sequence) once no byte came for
  // the timeout.
  void poll(uint64_t now_ms);
  // Milliseconds until poll() would settle the held bytes; -1 when none are held.
  int ms_until_settled(uint64_t now_ms) const;
  // More bytes are waiting unread (the reader stopped at room()): the held bytes are
  // not the end of a burst, so their timeout starts again at `now_ms`.
  void hold(uint64_t now_ms) {
    if (!held_.empty()) last_byte_ms_ = now_ms;
  }
  // How many bytes may be fed without an event being dropped. Every event takes at
  // least one byte, held bytes included, so this is the queue's room less what is held.
  size_t room() const {
    size_t used = events_.size() + held_.size();
    return used < kMaxEvents ? kMaxEvents - used : 0;
  }

  bool empty() const { return events_.empty(); }
  size_t size() const { return events_.size(); }
  const InputEvent& front() const { return events_.front(); }
  void pop() { events_.pop_front(); }
  void clear_events() { events_.clear(); }

  // Like a PC's keyboard buffer the queue is bounded; events past it are dropped, so a
  // reader that must lose nothing feeds no more than room() at a time.
  static constexpr size_t kMaxEvents = 256;

 private:
  void parse_held();
  void settle();
  void push(const InputEvent& e);

  int timeout_ms_;
  std::string held_;  // bytes of a sequence not complete yet
  uint64_t last_byte_ms_ = 0;
  bool discarding_ = false;  // dropping the tail of an overlong sequence
  bool discarding_string_ = false;  // dropping the tail of an overlong OSC, DCS, APC or PM string
  int x10_button_ = -1;  // button of the last X10 press, for its release report
  std::deque<InputEvent> events_;
};

}  // namespace kelmor
