// The shared MessageLine and its two shows; see message_line.h.
#include "ui/message_line.h"

#include <cstring>

#include "ui/input.h"
#include "ui/screen.h"
#include "ui/settings.h"

namespace kelmor {

MessageLine::MessageLine() {
  std::memset(text, ' ', kMessageLineWidth);
  text[kMessageLineWidth] = '\0';
}

MessageLine g_message_line;

void message_line_set(const char* text) {
  if (!text) text = "";
  size_t n = std::strlen(text);
  if (n > kMessageLineWidth) n = kMessageLineWidth;
  std::memcpy(g_message_line.text, text, n);
  g_message_line.text[n] = '\0';
}

void message_line_show_row21() {
  put_text(static_cast<Attribute>(g_display.normal), 21, 1, g_message_line.text);
  key_get();
  std::memset(g_message_line.text, ' ', kMessageLineWidth);
  g_message_line.text[kMessageLineWidth] = '\0';
  put_text(static_cast<Attribute>(g_display.normal), 21, 1, g_message_line.text);
}

void message_line_show_row24() {
  put_text(static_cast<Attribute>(g_display.highlight), 24, 1, g_message_line.text);
  key_get();
  // Only 76 are blanked, as the row-24 users expect; the terminator of a short message
  // stays where it was, so only what was shown is overwritten.
  size_t n = std::strlen(g_message_line.text);
  std::memset(g_message_line.text, ' ', 76);
  if (n < 76) n = 76;
  g_message_line.text[n] = '\0';
  put_text(static_cast<Attribute>(g_display.normal), 24, 1, g_message_line.text);
}

void show_event_file_full() {
  constexpr Attribute kBlank = 0x07;
  fill_rect(kBlank, 23, 0, 24, kScreenCols - 1);
  put_text(kBlank, 23, 3, "1002 - Data base did not accept this EventAppt entry.            ");
  put_text(kBlank, 24, 3, "1001 - Client ID data base is full... Please Start a new data base.");
  delay(550);
}

}  // namespace kelmor
