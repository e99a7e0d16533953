// The frame setup: the samples and the check mark of the chosen type, the wrap of the
// radio group, Enter previewing a type that Esc then discards, F3 storing it, the
// legend zones, and the effects menu with its hot letters and its record words.
#include "setup/frames_effects.h"

#include <gtest/gtest.h>

#include "setup/setup_record.h"
#include "tests/setup/setup_support.h"
#include "ui/keys.h"
#include "ui/screen.h"
#include "ui/settings.h"

namespace kelmor {
namespace {

using FrameTest = SetupScreenTest;

// 0xFB is the root sign of code page 437, which stands in for a check mark on a text screen.
constexpr uint8_t kCheck = 0xFB;

// Sets the stored type and the one in use together. They must agree at the start, or a test could
// not tell a previewed type from a stored one afterwards.
void start_on(int type) {
  g_setup.record.frame_type.set(static_cast<uint16_t>(type));
  g_display.frame_type = static_cast<uint16_t>(type);
}

TEST_F(FrameTest, CheckMarkAndOuterFrameShowTheCurrentType) {
  struct Case {
    int type, row, col;
  };
  // The mark columns are spelled out because they follow no even step: 3, 23, 44 and 65 across a
  // row, while the samples themselves stand 20 apart. The check is one column to the right of the
  // bracket.
  for (Case c : {Case{2, 4, 44}, Case{9, 14, 23}, Case{0, 4, 3}, Case{11, 14, 65}}) {
    SCOPED_TRACE(c.type);
    start_on(c.type);
    HeadlessConsole con;
    EXPECT_EQ(run_on(con, frame_setup), kScriptEnded);
    EXPECT_EQ(con.at(c.row, c.col).ch, '(');
    EXPECT_EQ(con.at(c.row, c.col + 1).ch, kCheck);
    EXPECT_EQ(con.at(1, 0).ch, kFrameChars[c.type][0]) << "outer frame in the current type";
    // Entry 0 of a frame type is its top left corner and entry 2 its bottom right one, so two
    // cells show that the whole outer frame has changed type.
    EXPECT_EQ(con.at(18, 78).ch, kFrameChars[c.type][2]);
  }
}

TEST_F(FrameTest, SamplesAreLabelledAndDrawnInTheirOwnType) {
  start_on(0);
  EXPECT_EQ(run(frame_setup), kScriptEnded);
  for (int k = 0; k < 12; ++k) {
    // Samples stand four to a row, 5 rows and 20 columns apart. Type 5 has its corner at row 7,
    // column 22 and its label at row 9, column 29. Types 10 and 11 need one more column for the
    // label.
    int top = 2 + 5 * (k / 4), left = 2 + 20 * (k % 4);
    EXPECT_EQ(console_.at(top, left).ch, kFrameChars[k][0]) << k;
    EXPECT_EQ(console_.text(top + 2, left + 7, 1, 5 + (k > 9 ? 2 : 1)), "Type " + std::to_string(k)) << k;
    EXPECT_EQ(console_.at(top + 1, left + 8).attr, 0x17) << k;
  }
  EXPECT_NE(console_.row_text(17).find(
                "F1=Help  F3=Accept  F4=FrameEffects  Arrow Keys=SelectFrameType  ESC=Return"),
            std::string::npos);
  EXPECT_EQ(console_.text(17, 2, 1, 7), "F1=Help");
}

TEST_F(FrameTest, MonochromeSamplesAreDrawnIn70h) {
  console_.set_monochrome(true);
  start_on(0);
  EXPECT_EQ(run(frame_setup), kScriptEnded);
  // Row 3, column 10 is the cell inside sample 0 that the colour test finds in 0x17. 0x70 is dark
  // text on a light ground, which a monochrome screen can show.
  EXPECT_EQ(console_.at(3, 10).attr, 0x70);
}

TEST_F(FrameTest, ArrowsWrapAtBothEnds) {
  start_on(11);
  console_.key(kKeyDown);
  EXPECT_EQ(run(frame_setup), kScriptEnded);
  EXPECT_EQ(console_.at(4, 4).ch, kCheck) << "Down on 11 gives 0";
  EXPECT_EQ(console_.at(14, 66).ch, ' ');

  start_on(0);
  // The second half needs its own console, because the first one's screen still shows the check
  // mark of the earlier run.
  HeadlessConsole up;
  up.key(kKeyUp);
  EXPECT_EQ(run_on(up, frame_setup), kScriptEnded);
  EXPECT_EQ(up.at(14, 66).ch, kCheck) << "Up on 0 gives 11";
}

TEST_F(FrameTest, EnterPreviewsTheTypeAndEscDiscardsIt) {
  start_on(0);
  for (int i = 0; i < 7; ++i) console_.key(kKeyDown);
  console_.key(kKeyEnter);
  EXPECT_EQ(run(frame_setup), kScriptEnded);
  EXPECT_EQ(console_.at(1, 0).ch, kFrameChars[7][0]) << "the outer frame is drawn in type 7";
  // The clock runs in hundredths, so 200 is two waits of 100.
  EXPECT_EQ(console_.now(), 200u) << "one second before each pass, the first and the one after Enter";

  // The same keys again, now with Esc at the end. Enter has put type 7 on the screen by then, so
  // Esc has to undo the display setting, not just leave the record unwritten.
  start_on(0);
  HeadlessConsole esc;
  for (int i = 0; i < 7; ++i) esc.key(kKeyDown);
  esc.key(kKeyEnter).key(kKeyEsc);
  EXPECT_EQ(run_on(esc, frame_setup), 0);
  EXPECT_EQ(g_setup.record.frame_type.get(), 0);
  EXPECT_EQ(g_display.frame_type, 0) << "back to the stored type";
}

// No Enter is pressed before F3: the arrows alone make the choice, and F3 stores it in the record
// and puts it to use.
TEST_F(FrameTest, F3StoresTheChosenType) {
  start_on(0);
  for (int i = 0; i < 7; ++i) console_.key(kKeyDown);
  console_.key(kKeyF3);
  EXPECT_EQ(run(frame_setup), 0);
  EXPECT_EQ(g_setup.record.frame_type.get(), 7);
  EXPECT_EQ(g_display.frame_type, 7);
}

TEST_F(FrameTest, LegendClickAtColumn15ActsAsF3AndAtColumn50IsIgnored) {
  start_on(0);
  console_.key(kKeyDown).click(50, 17);
  EXPECT_EQ(run(frame_setup), kScriptEnded) << "the arrow-key hint has no zone";
  EXPECT_EQ(g_setup.record.frame_type.get(), 0);

  start_on(0);
  HeadlessConsole click;
  click.key(kKeyDown).click(15, 17);
  EXPECT_EQ(run_on(click, frame_setup), 0);
  EXPECT_EQ(g_setup.record.frame_type.get(), 1);
}

TEST_F(FrameTest, ShadowOnThenEscKeepsTheShadowInTheRecord) {
  start_on(0);
  // Growing starts switched on in both places, so that an r taken for Growing off would show as a
  // 0 in the record.
  g_display.grow = 1;
  g_setup.record.grow.set(1);
  // o: shadow on; r: Return (the last item with that hot letter, not Growing off).
  console_.key(kKeyF4).key('o').key('r').key(kKeyEsc);
  EXPECT_EQ(run(frame_setup), 0);
  // Effects go into the record as soon as they are chosen. Esc in the frame setup discards only
  // the frame type, not what the effects menu has set.
  EXPECT_EQ(g_setup.record.shadow.get(), 1);
  EXPECT_EQ(g_display.shadow, 1);
  EXPECT_EQ(g_setup.record.grow.get(), 1) << "r returned instead of switching growing off";
  EXPECT_EQ(g_setup.record.frame_type.get(), 0);
}

TEST_F(FrameTest, EffectMessageStandsOneAndAHalfSecondsThenGoes) {
  start_on(0);
  // A capital O here and a small o in the test before both switch the shadow on, so the hot
  // letters work in either case.
  console_.key(kKeyF4).key('O');
  EXPECT_EQ(run(frame_setup), kScriptEnded);
  // One second passes before the first drawing and one and a half while the message stands.
  EXPECT_EQ(console_.now(), 100u + 150u);
  EXPECT_EQ(console_.text(21, 26, 1, 26), std::string(26, ' ')) << "cleared with its own length";
  EXPECT_EQ(g_display.shadow, 1);
}

TEST_F(FrameTest, EveryLegendZoneActsAsItsKeyWithBothBoundsExcluded) {
  struct Case {
    int col;
    int code;           // 0: the screen was left
    const char* shows;  // found on the screen, or "" for nothing new
  };
  // The bounds here lie one column outside each label, so the whole label acts: 2 to 8 for F1, 11
  // to 19 for F3, 22 to 36 for F4 and 67 to 76 for ESC.
  const Case cases[] = {
      {1, kScriptEnded, ""},  {2, kScriptEnded, "  Key                    Function"},
      {8, kScriptEnded, "  Key                    Function"}, {9, kScriptEnded, ""},
      {10, kScriptEnded, ""}, {11, 0, ""}, {19, 0, ""}, {20, kScriptEnded, ""},
      {21, kScriptEnded, ""}, {22, kScriptEnded, "Shadow on  "}, {36, kScriptEnded, "Shadow on  "},
      {37, kScriptEnded, ""}, {66, kScriptEnded, ""}, {67, 0, ""}, {76, 0, ""},
      {77, kScriptEnded, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("column " + std::to_string(c.col));
    start_on(0);
    HeadlessConsole console;
    // Down moves the choice to type 1 first. That is how F3 and Esc, which both leave with code 0,
    // can be told apart: F3 stores 1, Esc leaves the stored 0.
    console.key(kKeyDown).click(c.col, 17);
    EXPECT_EQ(run_on(console, frame_setup), c.code);
    std::string screen = console.text(0, 0, 25, 80);
    if (*c.shows) {
      EXPECT_NE(screen.find(c.shows), std::string::npos) << screen;
    } else {
      EXPECT_EQ(screen.find("  Key                    Function"), std::string::npos);
      EXPECT_EQ(screen.find("Shadow on  "), std::string::npos);
    }
    // Only F3 (columns 11 to 19) stores the choice; Esc goes back to the stored type.
    EXPECT_EQ(g_setup.record.frame_type.get(), c.code == 0 && c.col < 20 ? 1 : 0);
  }
}

}  // namespace
}  // namespace kelmor
