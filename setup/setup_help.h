// Help texts of the setup screens, laid out as help pages: a topic with its lines of
// explanation, built once into static storage that lives for the whole run.
#pragma once

#include "ui/help_page.h"

namespace kelmor {

// One topic: its name and up to eight lines of explanation, the list ended by null.
struct HelpTopic {
  const char* topic;
  const char* lines[8];
};

// Room for the longest help page of the setup screens.
constexpr int kSetupHelpLines = 48;

struct SetupHelp {
  HelpLine lines[kSetupHelpLines];
  const char* page[kSetupHelpLines + 1];
};

// Fills `help` with the topics of `topics[0..count)`: one help line per explanation
// line, a blank line after each topic and, with `leading_blank`, one before the first.
// Lines past the room are dropped. Returns the page.
HelpPage build_help(SetupHelp& help, const HelpTopic* topics, int count, bool leading_blank);

// Runs a help page with the setup's colours and frame, blanking from `blank_top` to
// row 24 afterwards.
void show_setup_help(HelpPage page, int top, int left, int bottom, int right, const char* title,
                     int blank_top);

}  // namespace kelmor
