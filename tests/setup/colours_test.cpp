// The colour setup: the ColourNames table, the Change Colors screen with its default
// set, the colour list that starts on its first line, Esc that changes nothing, and
// the colour words of the record and the toolkit's default text colours.
#include "setup/colours.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "setup/setup_record.h"
#include "tests/setup/setup_support.h"
#include "ui/keys.h"
#include "ui/settings.h"
#include "ui/text_field.h"

namespace kelmor {
namespace {

using ColourTest = SetupScreenTest;

constexpr KeyCode key_char(char c) { return static_cast<KeyCode>(static_cast<uint8_t>(c)); }

int index_of(const char* name) {
  for (int i = 0; i < kColourNameCount; ++i)
    if (std::string(kColourNames[i].name) == name) return i;
  return -1;
}

void set_record_colours(uint16_t normal, uint16_t reverse, uint16_t highlight, uint16_t bars) {
  g_setup.record.colours[0].set(normal);
  g_setup.record.colours[1].set(reverse);
  g_setup.record.colours[2].set(highlight);
  g_setup.record.colours[3].set(bars);
}

uint16_t word(int i) { return g_setup.record.colours[i].get(); }

// The colour screens flush keys typed ahead as each window opens (colour_setup twice
// in a row); a user's keys come after a pause. Here two mouse moves stand for it: each
// flush stops at one, and a menu takes a move as nothing.
void user_keys(HeadlessConsole& c, std::initializer_list<KeyCode> keys) {
  for (KeyCode k : keys) c.mouse(0, 0, 0).mouse(0, 0, 0).key(k);
}

TEST(ColourNames, HoldEveryPairOfTwoColoursPlainAndIntensified) {
  EXPECT_EQ(kColourNames[kColourNameCount].name, nullptr);
  EXPECT_EQ(kColourNames[kColourNameCount].attr, 0);
  std::set<uint16_t> attrs;
  const char* colours[8] = {"BLACK", "BLUE", "GREEN", "CYAN", "RED", "MAGENTA", "BROWN", "WHITE"};
  for (int i = 0; i < kColourNameCount; ++i) {
    const ColourName& c = kColourNames[i];
    int fg = c.attr & 7, bg = c.attr >> 4;
    EXPECT_NE(fg, bg) << c.name;
    EXPECT_LT(bg, 8) << c.name << ": no blink, no intensified background";
    std::string expected = std::string(colours[fg]) + "_" + colours[bg] + ((c.attr & 8) ? "_HL" : "");
    EXPECT_EQ(c.name, expected);
    attrs.insert(c.attr);
  }
  EXPECT_EQ(attrs.size(), 112u);
  // The order: by foreground, each plain entry followed by its "_HL" twin.
  EXPECT_STREQ(kColourNames[0].name, "BLACK_BROWN");
  EXPECT_STREQ(kColourNames[1].name, "BLACK_BROWN_HL");
  EXPECT_STREQ(kColourNames[14].name, "BLUE_BLACK");
  EXPECT_STREQ(kColourNames[111].name, "WHITE_MAGENTA_HL");
  EXPECT_EQ(kColourNames[index_of("BLUE_CYAN")].attr, 0x31);
  EXPECT_EQ(kColourNames[index_of("CYAN_RED_HL")].attr, 0x4B);
  EXPECT_EQ(kColourNames[index_of("WHITE_BLUE_HL")].attr, 0x1F);
  EXPECT_EQ(colour_name(0x87), nullptr);
}

TEST_F(ColourTest, UseDefaultPutsBackTheDefaultSetAndNames) {
  set_record_colours(0x60, 0x0F, 0x70, 0x20);
  user_keys(console_, {key_char('u'), key_char('E')});
  ASSERT_EQ(run(colour_setup), 0);
  EXPECT_EQ(word(0), 0x1F);
  EXPECT_EQ(word(1), 0x71);
  EXPECT_EQ(word(2), 0x4B);
  EXPECT_EQ(word(3), 0x31);
  EXPECT_EQ(g_display.normal, 0x1F);
  EXPECT_EQ(g_toolkit_colours.label, 0x1F);
  EXPECT_EQ(g_toolkit_colours.field, 0x71);
}

TEST_F(ColourTest, ChangeColorsScreenShowsTheNamesOfTheRecordColours) {
  set_record_colours(0x60, 0x71, 0x4B, 0x87);  // 87h has the blink bit: no name
  EXPECT_EQ(run(colour_setup), kScriptEnded);
  EXPECT_EQ(area(6, 4, 9, 51),
            "                     Normal:BLACK_BROWN         \n"
            "                    Reverse:BLUE_WHITE          \n"
            "                  Highlight:CYAN_RED_HL         \n"
            "                Scroll bars:                    ");
  EXPECT_NE(console_.row_text(3).find("* Change Colors *"), std::string::npos);
  EXPECT_EQ(console_.text(7, 51, 3, 15), " Change Colors \n Use default   \n Exit          ");
  const std::vector<std::pair<uint8_t, char>> roles = {{0x1F, 'w'}, {0x5E, 's'}, {0x74, 'h'}};
  EXPECT_EQ(console_.attrs(7, 51, 1, 15, roles), std::string(15, 's')) << "item 1 is the current one";
}

TEST_F(ColourTest, EnterStraightAwayInTheListGivesBlackBrown) {
  set_record_colours(0x1F, 0x71, 0x4B, 0x31);
  user_keys(console_, {key_char('c'), key_char('n'), kKeyEnter, key_char('x'), key_char('e')});
  ASSERT_EQ(run(colour_setup), 0);
  EXPECT_EQ(word(0), 0x60);
  EXPECT_EQ(g_display.normal, 0x60);
  EXPECT_EQ(g_toolkit_colours.label, 0x60);
  EXPECT_EQ(g_toolkit_colours.field, 0x71);
  EXPECT_EQ(word(1), 0x71);
}

TEST_F(ColourTest, EscInTheListChangesNothingAndEscOnTheMenuDoesNotLeave) {
  set_record_colours(0x1F, 0x71, 0x4B, 0x31);
  user_keys(console_, {key_char('c'), key_char('h'), kKeyDown, kKeyDown, kKeyEsc, key_char('X'), kKeyEsc});
  EXPECT_EQ(run(colour_setup), kScriptEnded) << "Esc on the Change Colors menu stays";
  EXPECT_EQ(word(2), 0x4B);
  EXPECT_EQ(g_display.highlight, 0x4B);
  EXPECT_EQ(g_toolkit_colours.label, 0x07) << "the toolkit's own defaults are untouched";
  EXPECT_EQ(console_.text(8, 32, 1, 20), "CYAN_RED_HL         ");
}

TEST_F(ColourTest, WhiteBlackHlForReverseAfterTheDefaults) {
  set_record_colours(0x60, 0x60, 0x60, 0x60);
  user_keys(console_, {key_char('U'), key_char('C'), key_char('R')});
  console_.mouse(0, 0, 0).mouse(0, 0, 0);  // the list's flush, then the moves
  for (int i = 0; i < index_of("WHITE_BLACK_HL"); ++i) console_.key(kKeyDown);
  user_keys(console_, {kKeyEnter, key_char('x'), key_char('E')});
  ASSERT_EQ(run(colour_setup), 0);
  EXPECT_EQ(word(0), 0x1F);
  EXPECT_EQ(word(1), 0x0F);
  EXPECT_EQ(word(2), 0x4B);
  EXPECT_EQ(word(3), 0x31);
  EXPECT_EQ(g_toolkit_colours.field, 0x0F);
}

TEST_F(ColourTest, ColourListStartsOnItsFirstLineWithTheSlotTitle) {
  set_record_colours(0x1F, 0x71, 0x4B, 0x31);
  user_keys(console_, {key_char('c'), key_char('s')});
  EXPECT_EQ(run(colour_setup), kScriptEnded);
  EXPECT_NE(console_.text(12, 52, 1, 20).find("BarColor"), std::string::npos) << console_.text(12, 52, 1, 20);
  EXPECT_EQ(console_.text(13, 53, 1, 11), "BLACK_BROWN");
  const std::vector<std::pair<uint8_t, char>> roles = {{0x1F, 'n'}, {0x71, 'r'}};
  EXPECT_EQ(console_.attrs(13, 53, 2, 11, roles), "rrrrrrrrrrr\nnnnnnnnnnnn");
}

}  // namespace
}  // namespace kelmor
