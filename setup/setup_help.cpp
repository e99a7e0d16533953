// Help pages of the setup screens; see setup_help.h.
#include "setup/setup_help.h"

#include "ui/pick_list.h"

namespace kelmor {

// Flattens topics into a null-ended page that a pick list then runs. The page array lies inside
// the SetupHelp, so that object must outlive every use of the page.
HelpPage build_help(SetupHelp& help, const HelpTopic* topics, int count, bool leading_blank) {
  int n = 0;
  auto blank = [&] {
    if (n < kSetupHelpLines) help_blank_line(help.lines[n++]);
  };
  if (leading_blank) blank();
  for (int t = 0; t < count; ++t) {
    const HelpTopic& topic = topics[t];
    for (int i = 0; i < 8 && topic.lines[i] != nullptr; ++i)
      if (n < kSetupHelpLines) help_line(help.lines[n++], i == 0 ? topic.topic : nullptr, topic.lines[i]);
    blank();
  }
  for (int i = 0; i < n; ++i) help.page[i] = help.lines[i].text;
  // With all 48 lines used, the null lands in page[48], the extra slot.
  help.page[n] = nullptr;
  return help.page;
}

void show_setup_help(HelpPage page, int top, int left, int bottom, int right, const char* title,
                     int blank_top) {
  PickList list;
  help_page_at(list, page, top, left, bottom, right, title, blank_top);
}

}  // namespace kelmor
