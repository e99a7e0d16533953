// reset_ui_state; see ui_state.h.
#include "ui/ui_state.h"

#include "platform/platform_state.h"
#include "ui/input.h"
#include "ui/message_box.h"
#include "ui/message_line.h"
#include "ui/prompts.h"
#include "ui/screen.h"
#include "ui/settings.h"
#include "ui/text_field.h"
#include "ui/text_window.h"

namespace kelmor {

// Puts the toolkit's globals back by assigning freshly built values, so the defaults in each
// struct decide the starting state; the platform is reset first, and a global added later needs
// its own line here.
void reset_ui_state() {
  reset_platform_state();
  g_display = DisplaySettings{};
  g_screen = ScreenInfo{};
  g_mouse = MouseState{};
  g_mouse_present = false;
  g_clock = ClockFields{};
  g_toolkit_colours = ToolkitColours{};
  g_prompt_place = PromptPlace{};
  g_message_line = MessageLine{};
  g_text_window_allocator = TextWindowAllocator{};
  cursor_stack_clear();
  message_box_forget();
}

}  // namespace kelmor
