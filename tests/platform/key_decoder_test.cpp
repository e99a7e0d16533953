// The key decoder: byte sequences as terminals send them -> PC key codes and mouse
// events, whole, byte by byte and split at every point; the lone-Esc timeout.
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/console.h"

namespace kelmor {
namespace {

// A key code holds the scan code in its high byte and the character in its low byte: Enter is
// 0x1C0D, scan code 0x1C with character 0x0D. Keys without a character have a low byte of zero,
// such as 0x4800 for the up arrow.
InputEvent K(uint16_t code) { return InputEvent{InputEvent::kKey, code}; }
// Column and row count from 0, while the terminal reports in the table below count from 1.
InputEvent M(uint16_t bits, int col, int row) {
  InputEvent e;
  e.kind = InputEvent::kMouse;
  e.bits = bits;
  e.col = col;
  e.row = row;
  return e;
}

struct Case {
  const char* what;
  // A std::string and not a char pointer, because one case has a zero byte in the middle and its
  // length must survive.
  std::string bytes;
  // The complete queue in order; an empty list means that the bytes must produce no event at all.
  std::vector<InputEvent> want;
};

// Leaves the decoder's queue empty, so a test can call it again and see only the events that came
// in between.
std::vector<InputEvent> drain(KeyDecoder& d) {
  std::vector<InputEvent> out;
  while (!d.empty()) {
    out.push_back(d.front());
    d.pop();
  }
  return out;
}

// Feeds `parts` 1 ms apart (well inside the Esc timeout), then lets the timeout pass.
std::vector<InputEvent> decode_parts(const std::vector<std::string>& parts) {
  // The clock is plain numbers passed in, so no test has to sleep. The last poll comes a second
  // after the last part, which settles whatever is still waiting, such as a lone Esc.
  KeyDecoder d;
  uint64_t t = 1000;
  for (const std::string& p : parts) d.feed(p.data(), p.size(), t++);
  d.poll(t + 1000);
  return drain(d);
}

// Runs one case in every way the bytes can arrive in one or two reads, and byte by byte. A
// sequence of seven bytes like "\x1b[17;3~" is decoded eight times: whole, in single bytes, and at
// its six inner cuts.
void check_all_ways(const Case& c) {
  SCOPED_TRACE(c.what);
  EXPECT_EQ(decode_parts({c.bytes}), c.want) << "in one read";
  std::vector<std::string> bytes;
  for (char ch : c.bytes) bytes.emplace_back(1, ch);
  EXPECT_EQ(decode_parts(bytes), c.want) << "byte by byte";
  // The cuts run from 1 to size - 1, so neither part is empty, and a case of one byte has no cut
  // to try.
  for (size_t cut = 1; cut < c.bytes.size(); ++cut)
    EXPECT_EQ(decode_parts({c.bytes.substr(0, cut), c.bytes.substr(cut)}), c.want) << "split at " << cut;
}

// Where a letter or digit follows an escape such as \x1b, the literal is broken in two, since the
// compiler would otherwise read it as another hex digit. In the modifier forms 2 stands for Shift,
// 3 for Alt and 5 for Ctrl. Cases about dropped input often end in a plain key, which shows that
// exactly the unwanted bytes went and decoding resumed at the right place.
const std::vector<Case> kKeyCases = {
    {"Esc", "\x1b", {K(0x011B)}},
    {"Enter", "\r", {K(0x1C0D)}},
    {"keypad Enter in tmux (LF)", "\n", {K(0xE00D)}},
    {"keypad Enter in application mode", "\x1bOM", {K(0xE00D)}},
    {"Tab", "\t", {K(0x0F09)}},
    {"Shift-Tab", "\x1b[Z", {K(0x0F00)}},
    {"Backspace 7f", "\x7f", {K(0x0E08)}},
    {"Backspace 08", "\x08", {K(0x0E08)}},
    {"F1-F4 SS3", "\x1bOP\x1bOQ\x1bOR\x1bOS", {K(0x3B00), K(0x3C00), K(0x3D00), K(0x3E00)}},
    {"F1-F5 urxvt", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~",
     {K(0x3B00), K(0x3C00), K(0x3D00), K(0x3E00), K(0x3F00)}},
    {"F1-F5 Linux console", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
     {K(0x3B00), K(0x3C00), K(0x3D00), K(0x3E00), K(0x3F00)}},
    {"F6-F10", "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
     {K(0x4000), K(0x4100), K(0x4200), K(0x4300), K(0x4400)}},
    {"arrows, normal cursor mode", "\x1b[A\x1b[B\x1b[C\x1b[D", {K(0x4800), K(0x5000), K(0x4D00), K(0x4B00)}},
    {"arrows, application cursor mode", "\x1bOA\x1bOB\x1bOC\x1bOD",
     {K(0x4800), K(0x5000), K(0x4D00), K(0x4B00)}},
    {"Home in every form", "\x1b[H\x1bOH\x1b[1~\x1b[7~", {K(0x4700), K(0x4700), K(0x4700), K(0x4700)}},
    {"End in every form", "\x1b[F\x1bOF\x1b[4~\x1b[8~", {K(0x4F00), K(0x4F00), K(0x4F00), K(0x4F00)}},
    {"PgUp PgDn Ins Del", "\x1b[5~\x1b[6~\x1b[2~\x1b[3~", {K(0x4900), K(0x5100), K(0x5200), K(0x5300)}},
    {"Ctrl-Left/Right xterm", "\x1b[1;5D\x1b[1;5C", {K(0x7300), K(0x7400)}},
    {"Ctrl-Left/Right urxvt", "\x1bOd\x1bOc", {K(0x7300), K(0x7400)}},
    {"Ctrl-End/Home xterm", "\x1b[1;5F\x1b[1;5H", {K(0x7500), K(0x7700)}},
    {"Ctrl-End/Home urxvt", "\x1b[8^\x1b[7^", {K(0x7500), K(0x7700)}},
    {"keypad + and - in application mode", "\x1bOk\x1bOm", {K(0x4E2B), K(0x4A2D)}},
    {"main + and -", "+-", {K(0x0D2B), K(0x0C2D)}},
    {"Alt-F6 xterm", "\x1b[17;3~", {K(0x6D00)}},
    {"Alt-F6 urxvt", "\x1b\x1b[17~", {K(0x6D00)}},
    {"Alt-F1 modifier form", "\x1b[1;3P", {K(0x6800)}},
    {"Shift-F1 and Ctrl-F6", "\x1b[1;2P\x1b[17;5~", {K(0x5400), K(0x6300)}},
    {"Alt-Up", "\x1b[1;3A", {K(0x9800)}},
    {"Alt-letters, either case", "\x1b" "a\x1b" "A\x1bn\x1bz", {K(0x1E00), K(0x1E00), K(0x3100), K(0x2C00)}},
    {"Alt-digits", "\x1b" "1\x1b" "2\x1b" "9\x1b" "0", {K(0x7800), K(0x7900), K(0x8000), K(0x8100)}},
    {"Alt-Backspace", "\x1b\x7f", {K(0x0E00)}},
    {"printable ASCII with scan codes", "aA1 -+z0/~",
     {K(0x1E61), K(0x1E41), K(0x0231), K(0x3920), K(0x0C2D), K(0x0D2B), K(0x2C7A), K(0x0B30), K(0x352F),
      K(0x297E)}},
    {"Ctrl-letters", "\x01\x03\x1a", {K(0x1E01), K(0x2E03), K(0x2C1A)}},
    {"NUL (Ctrl-Space) is dropped", std::string("x\0y", 3), {K(0x2D78), K(0x1579)}},
    {"UTF-8 n tilde, e acute, u umlaut", "\xc3\xb1\xc3\xa9\xc3\xbc", {K(0x00A4), K(0x0082), K(0x0081)}},
    {"UTF-8 not in CP437 is dropped", "\xe2\x82\xac" "a\xf0\x9f\x98\x80", {K(0x1E61)}},
    {"smiley glyph stands for a control byte: dropped", "\xe2\x98\xba", {}},
    {"broken UTF-8 start gives way to the next byte", "\xc3" "a", {K(0x1E61)}},
    {"unknown CSI swallowed whole", "\x1b[99~x", {K(0x2D78)}},
    {"terminal reply swallowed", "\x1b[?1;2c\x1b[>0;95;0c", {}},
    {"bracketed paste marker swallowed", "\x1b[200~", {}},
    {"unknown SS3 swallowed", "\x1bOzq", {K(0x1071)}},
    {"several keys in one read", "ab\x1b[A\r", {K(0x1E61), K(0x3062), K(0x4800), K(0x1C0D)}},
};

TEST(KeyDecoder, DecodesEveryKeyTheSameWayHoweverTheBytesArrive) {
  for (const Case& c : kKeyCases) check_all_ways(c);
}

// SGR reports give the position in decimal from 1, so 10;5 is column 9, row 4; a final M is a
// press and m a release. X10 reports add 32 to each value: '*' is 42, so 10, so column 9. An X10
// release ('#', value 3) does not name its button, so the decoder has to remember which one was
// pressed. In both forms 32 added to the button marks motion.
const std::vector<Case> kMouseCases = {
    {"SGR left press", "\x1b[<0;10;5M", {M(kMouseLeftPress, 9, 4)}},
    {"SGR left release", "\x1b[<0;10;5m", {M(kMouseLeftRelease, 9, 4)}},
    {"SGR right press and release", "\x1b[<2;70;20M\x1b[<2;70;20m",
     {M(kMouseRightPress, 69, 19), M(kMouseRightRelease, 69, 19)}},
    {"SGR motion with left held", "\x1b[<32;22;10M", {M(kMouseMoved, 21, 9)}},
    {"SGR Ctrl+left press is a left press", "\x1b[<16;3;3M", {M(kMouseLeftPress, 2, 2)}},
    {"SGR middle and wheel ignored", "\x1b[<1;1;1M\x1b[<1;1;1m\x1b[<64;5;5M\x1b[<65;5;5M", {}},
    {"SGR top-left cell", "\x1b[<0;1;1M", {M(kMouseLeftPress, 0, 0)}},
    {"X10 left press and release", "\x1b[M *%\x1b[M#*%", {M(kMouseLeftPress, 9, 4), M(kMouseLeftRelease, 9, 4)}},
    {"X10 right press and release", "\x1b[M\"f4\x1b[M#f4",
     {M(kMouseRightPress, 69, 19), M(kMouseRightRelease, 69, 19)}},
    {"X10 motion with left held", "\x1b[M@6*", {M(kMouseMoved, 21, 9)}},
    {"press, release and a key in one read", "\x1b[<0;3;4M\x1b[<0;3;4mq",
     {M(kMouseLeftPress, 2, 3), M(kMouseLeftRelease, 2, 3), K(0x1071)}},
};

TEST(KeyDecoder, DecodesMouseReports) {
  for (const Case& c : kMouseCases) check_all_ways(c);
}

TEST(KeyDecoder, LoneEscWaitsForTheTimeout) {
  // The argument is the Esc timeout in milliseconds, given here so that the times below can sit
  // right at its edge.
  KeyDecoder d(30);
  d.feed("\x1b", 1, 1000);
  d.poll(1029);
  EXPECT_TRUE(d.empty()) << "29 ms is too soon";
  // The Esc came at 1000 and is due at 1030, so one millisecond is left.
  EXPECT_EQ(d.ms_until_settled(1029), 1);
  d.poll(1030);
  EXPECT_EQ(drain(d), std::vector<InputEvent>{K(0x011B)}) << "30 ms is enough";
  // With nothing waiting there is no deadline, and the answer is -1 rather than 0.
  EXPECT_EQ(d.ms_until_settled(1030), -1);
}

TEST(KeyDecoder, EscThenLetterIsAltOnlyWithinTheTimeout) {
  KeyDecoder d(30);
  d.feed("\x1b", 1, 0);
  // 29 ms after the Esc is still inside the limit of 30, so both bytes make one Alt key.
  d.feed("a", 1, 29);
  EXPECT_EQ(drain(d), std::vector<InputEvent>{K(0x1E00)});
  d.feed("\x1b", 1, 100);
  d.feed("a", 1, 130);  // no poll in between: feed settles the Esc first
  EXPECT_EQ(drain(d), (std::vector<InputEvent>{K(0x011B), K(0x1E61)}));
}

TEST(KeyDecoder, SequenceSplitWithAPauseBelowTheTimeoutStillDecodes) {
  KeyDecoder d(30);
  d.feed("\x1b[1", 3, 0);
  // This poll comes in the middle of the sequence and must leave the started bytes alone, as only
  // 20 ms have gone by.
  d.poll(20);
  d.feed(";5D", 3, 25);
  EXPECT_EQ(drain(d), std::vector<InputEvent>{K(0x7300)});
}

TEST(KeyDecoder, CutOffSequenceNeverLeaksItsBytes) {
  KeyDecoder d(30);
  // Ctrl-arrow without its last letter. After the timeout the five bytes are discarded, so neither
  // an Esc nor "[1;5" turns up as typed keys.
  d.feed("\x1b[1;5", 5, 0);
  d.poll(100);
  EXPECT_TRUE(d.empty());
  // Must come out as a plain x; taken as the end of the old sequence, it would vanish.
  d.feed("x", 1, 101);
  EXPECT_EQ(drain(d), std::vector<InputEvent>{K(0x2D78)});
}

// OSC, DCS, APC and PM strings (terminal replies, or pasted and typed sequences) used to
// be taken in part: "\eP1$r0m\e\\" typed "1$r0m" into the field that had the cursor.
TEST(KeyDecoder, StringsOfTheTerminalAreSwallowedWholeAndAltStillWorks) {
  // Stands behind each string below, so that a case fails both if the string leaks characters and
  // if it swallows too much.
  const std::string x = "x";
  const Case cases[] = {
      {"OSC ended by BEL", "\x1b]0;title\x07" + x, {K(0x2D78)}},
      {"OSC ended by ST", "\x1b]11;rgb:0000/0000/0000\x1b\\" + x, {K(0x2D78)}},
      {"DCS reply", "\x1bP1$r0m\x1b\\" + x, {K(0x2D78)}},
      {"APC", "\x1b_Gi=1;OK\x1b\\" + x, {K(0x2D78)}},
      {"PM", "\x1b^note\x07" + x, {K(0x2D78)}},
      {"a long OSC, dropped as it comes", "\x1b]52;c;" + std::string(300, 'A') + "\x07" + x, {K(0x2D78)}},
      {"Alt-P, then Enter", "\x1bP\r", {K(0x1900), K(0x1C0D)}},
      {"Alt-], then Alt-a", "\x1b]\x1b" "a", {K(0x1B00), K(0x1E00)}},
  };
  for (const Case& c : cases) check_all_ways(c);
  // Alone, and then nothing for the timeout: Alt with that key, as Esc O is Alt-O.
  EXPECT_EQ(decode_parts({"\x1bP"}), std::vector<InputEvent>{K(0x1900)});
  // The underscore shares its key with the minus sign, hence the scan code 0x0C that "-" has in
  // the key table.
  EXPECT_EQ(decode_parts({"\x1b_"}), std::vector<InputEvent>{K(0x0C00)});
}

// Two Esc bytes can also begin urxvt's Alt form of a function key, as in "\x1b\x1b[17~", so the
// decoder can tell only after the timeout that they were two separate keys.
TEST(KeyDecoder, TwoEscapesAreTwoEscKeys) {
  KeyDecoder d(30);
  d.feed("\x1b\x1b", 2, 0);
  d.poll(30);
  EXPECT_EQ(drain(d), (std::vector<InputEvent>{K(0x011B), K(0x011B)}));
}

TEST(KeyDecoder, OverlongSequenceIsDroppedWholeAndDecodingGoesOn) {
  // The sequence is far longer than a real one. If the decoder gave up partway and went back to
  // plain input, the remaining digits would come out as keys; only the final "a" may.
  std::string noise = "\x1b[" + std::string(200, '1') + ";2~a";
  EXPECT_EQ(decode_parts({noise}), std::vector<InputEvent>{K(0x1E61)});
  // Arriving in single bytes, the long sequence spreads over some 200 feeds, so the decoder must
  // still know between calls that it is dropping.
  std::vector<std::string> bytes;
  for (char ch : noise) bytes.emplace_back(1, ch);
  EXPECT_EQ(decode_parts(bytes), std::vector<InputEvent>{K(0x1E61)});
}

TEST(KeyDecoder, QueueIsBounded) {
  KeyDecoder d;
  // Fifty more keys than the queue holds, with nobody taking any out; the surplus is dropped and
  // the queue does not grow.
  std::string many(KeyDecoder::kMaxEvents + 50, 'a');
  d.feed(many.data(), many.size(), 0);
  EXPECT_EQ(d.size(), KeyDecoder::kMaxEvents);
}

// A reader that feeds no more than room() and is slow between reads (far past the Esc
// timeout) loses no key, and a sequence cut at a read's end still decodes once held.
TEST(KeyDecoder, FeedingWithinRoomLosesNothingAndHoldKeepsACutSequence) {
  std::string bytes;
  // Each round adds four bytes and two keys, so 800 bytes must give 400 events. The limit set by
  // room() can cut the bytes anywhere, also inside the arrow sequence.
  for (int i = 0; i < 200; ++i) bytes += "x\x1b[A";
  KeyDecoder d;
  std::vector<InputEvent> got;
  uint64_t now = 0;
  for (size_t at = 0; at < bytes.size(); now += 100) {
    // Bounded by the room in the queue and by the bytes that are left. The loop moves on because
    // events are taken out in every turn, which makes room again.
    const size_t n = std::min(d.room(), bytes.size() - at);
    // Has to come before feed, which settles an overdue Esc first: 100 ms pass between reads, so
    // without the hold a cut arrow would break up into other keys.
    d.hold(now);  // the rest of the bytes is known to be waiting
    d.feed(bytes.data() + at, n, now);
    at += n;
    for (int k = 0; k < 10 && !d.empty(); ++k) {  // fewer than come in: the queue fills
      got.push_back(d.front());
      d.pop();
    }
  }
  // The input has ended, so nothing is held any more; this settles what is pending before the rest
  // of the queue is collected.
  d.poll(now + 100);
  for (const InputEvent& e : drain(d)) got.push_back(e);
  std::vector<InputEvent> want;
  for (int i = 0; i < 200; ++i) {
    want.push_back(K(0x2D78));
    want.push_back(K(0x4800));
  }
  EXPECT_EQ(got, want);
}

}  // namespace
}  // namespace kelmor
