// Help pages: the 77-character line layout that a 79-column box shows whole, the
// letter jump as a table, and the help loop with its legend, the legend click, the
// ignored keys and presses, and the blanking on leaving.
#include "ui/help_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/control_fixture.h"
#include "ui/screen.h"
#include "ui/settings.h"

namespace kelmor {
namespace {

using testing::ControlTest;

// Letters for the screen attributes in the expected attrs() pictures: N is the box and its
// ordinary lines, R the line the list stands on, H the legend, and a dot the screen outside them.
const std::vector<std::pair<uint8_t, char>> kHelpRoles = {
    {0x1F, 'N'}, {0x71, 'R'}, {0x4B, 'H'}, {0x07, '.'}};

// A help text built the way the screens build theirs.
struct Page {
  std::vector<HelpLine> lines;
  std::vector<const char*> refs;
  void topic(const char* name, const char* text) {
    lines.emplace_back();
    help_line(lines.back(), name, text);
  }
  void blank() {
    lines.emplace_back();
    help_blank_line(lines.back());
  }
  // Collects the text pointers of the lines and closes them with a null pointer, the form in which
  // HelpPage hands over a text. The result points into refs, so the Page must outlive the list
  // that shows it, and lines added later are missing until get() is called again.
  HelpPage get() {
    refs.clear();
    for (const HelpLine& l : lines) refs.push_back(l.text);
    refs.push_back(nullptr);
    return refs.data();
  }
};

// The tests rely on the indices at the right: two neighbouring topics start with C (6 and 7),
// blank and continuation lines lie between topics, and Weekly is the last line, 17. With 18 lines
// the text is also longer than the seven rows inside the box of settings(), so the list has to
// scroll.
Page repetition_help() {
  Page p;
  p.topic("Accept", "F3 accepts the rule");                // 0
  p.topic(nullptr, "and goes back to the event");          // 1
  p.blank();                                               // 2
  p.topic("BiWeekly", "every other week");                 // 3
  p.topic(nullptr, "from the start day");                  // 4
  p.blank();                                               // 5
  p.topic("Cancel", "Esc leaves without a change");        // 6
  p.topic("Clear", "Del clears the field");                // 7
  p.blank();                                               // 8
  p.topic("Daily", "see Fixed interval");                  // 9
  p.topic("Fixed interval", "every so many days");         // 10
  p.topic("Last Day", "the last day of each month");       // 11
  p.topic("Multi interval", "up to four more intervals");  // 12
  p.topic("Once", "a single day");                         // 13
  p.topic("Quarterly", "every three months");              // 14
  p.topic("Same Date", "each year or each month");         // 15
  p.topic("Same Day", "each week or each month");          // 16
  p.topic("Weekly", "the same weekday");                   // 17
  return p;
}

class HelpPageTest : public ControlTest {
 protected:
  // Columns 0 to 78 leave 77 inside the frame, exactly one help line without its newline. Rows 14
  // to 22 leave seven lines, on rows 15 to 21. blank_top is left as HelpSettings sets it up.
  HelpSettings settings(HelpPage lines) {
    HelpSettings s;
    s.lines = lines;
    s.top = 14;
    s.bottom = 22;
    s.left = 0;
    s.right = 78;
    s.title = "  Selecting              Function";
    return s;
  }
  // The key that left, or 0 when the page was still running when the script ran out.
  KeyCode run(PickList& list, const HelpSettings& s) {
    KeyCode k = 0;
    if (!finishes([&] { k = help_page(list, s); })) return 0;
    return k;
  }
};

// The 77 characters are 22 for the topic, one bar and 54 for the text: "BiWeekly" gets 14 spaces
// behind it, and "every other week" (16 characters) gets 38.
TEST(HelpLineTest, IsSeventySevenCharactersAndANewline) {
  HelpLine line;
  help_line(line, "BiWeekly", "every other week");
  const std::string text = line.text;
  ASSERT_EQ(text.size(), 78u);
  EXPECT_EQ(text.substr(0, 23), "BiWeekly              |");
  EXPECT_EQ(text.substr(23, 16), "every other week");
  EXPECT_EQ(text.substr(39, 38), std::string(38, ' '));
  EXPECT_EQ(text.back(), '\n');

  // Both parts are too long here: the topic is cut to 22 characters and the 80 x's to 54, so the
  // last x stands at index 76 and the newline keeps its place at 77.
  help_line(line, "A topic name longer than its column", std::string(80, 'x').c_str());
  EXPECT_EQ(std::string(line.text).size(), 78u);
  EXPECT_EQ(std::string(line.text).substr(0, 23), "A topic name longer th|");
  EXPECT_EQ(line.text[76], 'x');

  help_line(line, nullptr, "continued");
  EXPECT_EQ(std::string(line.text).substr(0, 32), std::string(22, ' ') + "|continued");

  // The same HelpLine is reused, so this also shows that the bar and the text of the previous call
  // are overwritten.
  help_blank_line(line);
  EXPECT_EQ(std::string(line.text), std::string(77, ' ') + "\n");
}

TEST_F(HelpPageTest, ABoxSeventyNineColumnsWideShowsEachLineWholeWithoutAHorizontalBar) {
  Page p = repetition_help();
  PickList list;
  // With no keys scripted the page is still waiting when the script ends, so run() gives 0 and the
  // list and screen stay as drawn for the checks below.
  EXPECT_EQ(run(list, settings(p.get())), 0);
  EXPECT_EQ(list.visible_cols, 77);
  EXPECT_EQ(list.scroll_width, 77);
  EXPECT_EQ(list.horizontal_bar, 0);
  EXPECT_EQ(list.vertical_bar, 1);
  EXPECT_EQ(con.text(15, 1, 1, 77), std::string(p.lines[0].text, 77));
  // The border character takes several bytes in UTF-8, so the 77 of them are appended one by one;
  // std::string(77, c) repeats only a single char.
  EXPECT_EQ(
      con.text(22, 0, 1, 79), "╚" + [] {
        std::string s;
        for (int i = 0; i < 77; ++i) s += "═";
        return s;
      }() + "╝");

  // A line of 78 characters and a newline, as first laid out, brings the bar back.
  std::string wide = std::string(78, 'w') + "\n";
  const char* lines[] = {wide.c_str(), nullptr};
  PickList other;
  pick_list(kPickDefaults, other);
  other.top = 14;
  other.bottom = 22;
  other.right = 78;
  other.lines = lines;
  pick_list(kPickDraw, other);
  EXPECT_EQ(other.horizontal_bar, 1);
}

TEST_F(HelpPageTest, ShowsTitleListAndLegendInTheSetupColours) {
  Page p = repetition_help();
  PickList list;
  EXPECT_EQ(run(list, settings(p.get())), 0);
  // 33 characters centred on the top border: from column 1 + (78 - 33 - 1) / 2.
  EXPECT_EQ(con.text(14, 22, 1, 35), "═  Selecting              Function═");
  EXPECT_EQ(con.text(24, 26, 1, 28), " F3/ESC=Return  ↕=To scroll ");
  // The legend is 28 cells wide, columns 26 to 53. One cell more is read on either side to show
  // that its colour stops there.
  EXPECT_EQ(con.attrs(24, 25, 1, 30, kHelpRoles), "." + std::string(28, 'H') + ".");
  EXPECT_EQ(con.attrs(15, 0, 2, 4, kHelpRoles), "NRRR\nNNNN");
}

// One row of the jump table. A result of 0 means the list moved, and -1 that it stayed where it
// was, whether nothing matched or the target was already the current line.
struct JumpCase {
  const char* name;
  int current;
  KeyCode key;
  int result, want_current;
};

// The line right below is tried before the first match in the whole text: c on Cancel (6) finds
// Clear (7), but c on Clear meets a blank line and does not go back to 6. Upper and lower case
// count as the same letter.
TEST_F(HelpPageTest, LetterJumpGoesToTheFirstTopicWithThatInitial) {
  const JumpCase cases[] = {
      {"b jumps to BiWeekly", 0, 'b', 0, 3},
      {"B again on BiWeekly stays", 3, 'B', -1, 3},
      {"c on Cancel moves to Clear below it", 6, 'c', 0, 7},
      {"c on Clear stays", 7, 'c', -1, 7},
      {"c from elsewhere goes to the first C", 12, 'c', 0, 6},
      {"w jumps down to Weekly", 0, 'w', 0, 17},
      {"w on the last line stays", 17, 'W', -1, 17},
      {"a letter that starts no topic", 0, 'k', -1, 0},
      {"a key without a character", 0, kKeyF1, -1, 0},
      {"the current topic's own letter", 0, 'a', -1, 0},
  };
  Page p = repetition_help();
  for (const JumpCase& c : cases) {
    SCOPED_TRACE(c.name);
    PickList list;
    pick_list(kPickDefaults, list);
    list.top = 14;
    list.bottom = 22;
    list.right = 78;
    list.lines = p.get();
    pick_list(kPickDraw, list);
    pick_list(kPickSetIndex, list, c.current);
    // help_letter_jump() takes its letter from last_key, so setting the field stands in for a key
    // press and the help loop is not needed.
    list.last_key = c.key;
    EXPECT_EQ(help_letter_jump(list), c.result);
    EXPECT_EQ(list.current, c.want_current);
    // The current line is on the screen.
    ASSERT_GE(list.current, list.first_shown);
    ASSERT_LT(list.current, list.first_shown + list.visible_rows);
    int row = 15 + list.current - list.first_shown;
    EXPECT_EQ(con.text(row, 1, 1, 77), std::string(p.lines[c.want_current].text, 77));
  }
}

TEST_F(HelpPageTest, TypedLettersJumpAndEnterIsIgnored) {
  Page p = repetition_help();
  PickList list;
  // The q after Enter proves that the page kept running: it moves the list from BiWeekly (3) to
  // Quarterly (14), and only Esc then leaves.
  con.keys({'b', kKeyEnter, 'q', kKeyEsc});
  EXPECT_EQ(run(list, settings(p.get())), kKeyEsc);
  EXPECT_EQ(list.current, 14);  // Quarterly
}

TEST_F(HelpPageTest, LeavingBlanksTheHelpArea) {
  Page p = repetition_help();
  PickList list;
  fill_pattern();
  std::vector<Cell> before = cells_copy();
  con.key(kKeyF3);
  EXPECT_EQ(run(list, settings(p.get())), kKeyF3);
  for (int r = 14; r <= 24; ++r) EXPECT_EQ(con.row_text(r), std::string(80, ' ')) << r;
  EXPECT_EQ(con.attrs(24, 0, 1, 80, kHelpRoles), std::string(80, '.'));
  // Rows 0 to 13 lie above the box and must keep the pattern. ASSERT stops at the first changed
  // cell instead of reporting every one.
  for (int i = 0; i < 14 * kScreenCols; ++i) ASSERT_EQ(con.cells()[i], before[i]) << i;

  // A screen may blank from a lower row.
  HelpSettings s = settings(p.get());
  // The second run draws the whole box again, but leaving it clears from row 18 on, so row 15
  // still shows a help line.
  s.blank_top = 18;
  con.key(kKeyEsc);
  EXPECT_EQ(run(list, s), kKeyEsc);
  EXPECT_NE(con.row_text(15), std::string(80, ' '));
  EXPECT_EQ(con.row_text(18), std::string(80, ' '));
}

TEST_F(HelpPageTest, AClickOnReturnInTheLegendLeaves) {
  Page p = repetition_help();
  PickList list;
  // Column 30 lies in "F3/ESC=Return", which covers columns 27 to 39 of row 24. The click is
  // reported as F3, and the press is consumed so that left_down does not reach whatever runs next.
  press(30, 24);
  EXPECT_EQ(run(list, settings(p.get())), kKeyF3);
  EXPECT_EQ(g_mouse.left_down, 0);
}

// The month view's help: 61 lines in a box over rows 14 to 23 and columns 1 to 79,
// so the track holds rows 16 to 21. However the user gets to the last line, the thumb
// stands on row 21, right above the down arrow, and nowhere else on the track.
TEST_F(HelpPageTest, TheThumbReachesTheBottomOfTheTrackAtTheLastLine) {
  Page p;
  for (int i = 0; i < 61; ++i) {
    if (i % 3 == 2) {
      p.blank();
    } else {
      p.topic(i % 3 == 0 ? "Topic" : nullptr, "text");
    }
  }
  HelpSettings s = settings(p.get());
  s.bottom = 23;
  s.left = 1;
  s.right = 79;
  // Reads the scroll bar from the right border, top to bottom: the up arrow on row 15, six track
  // cells and the down arrow on row 22.
  auto track = [&] {
    std::string t;
    for (int r = 15; r <= 22; ++r) t += con.text(r, 79, 1, 1);
    return t;
  };
  struct Route {
    const char* name;
    std::vector<KeyCode> keys;
  };
  // All three routes must end on index 60: sixty Down keys make exactly one step per line from 0,
  // while eight PgDn keys cover the text in pages.
  std::vector<Route> routes = {{"End", {kKeyEnd}},
                               {"PgDn until the end", std::vector<KeyCode>(8, kKeyPgDn)},
                               {"Down on every line", std::vector<KeyCode>(60, kKeyDown)}};
  for (const Route& route : routes) {
    SCOPED_TRACE(route.name);
    PickList list;
    for (KeyCode k : route.keys) con.key(k);
    EXPECT_EQ(run(list, s), 0);  // still running
    EXPECT_EQ(list.current, 60);
    EXPECT_EQ(list.vertical_thumb, 21);
    EXPECT_EQ(track(), "↑░░░░░█↓");
  }
  // Coming back from the end, the thumb has to return to row 16, right below the up arrow.
  PickList list;
  con.keys({kKeyEnd, kKeyHome});
  EXPECT_EQ(run(list, s), 0);
  EXPECT_EQ(track(), "↑█░░░░░↓");
}

TEST_F(HelpPageTest, OtherPressesOutsideTheListAreIgnoredAndUsedUp) {
  Page p = repetition_help();
  PickList list;
  // The scrolling hint, both excluded bounds of the Return part, and a row above the list.
  for (int col : {45, 26, 40}) con.click(col, 24);
  con.click(10, 5);
  // The Down key comes after the clicks and moves the list from 0 to 1. Had a click selected a
  // line or left the page, current would not be 1.
  con.key(kKeyDown);
  EXPECT_EQ(run(list, settings(p.get())), 0);  // still running
  EXPECT_EQ(list.current, 1);
  EXPECT_EQ(g_mouse.left_down, 0);
}

}  // namespace
}  // namespace kelmor
