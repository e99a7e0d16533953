// Watches a headless console the way a terminal sees it: wherever the terminal backend
// would show the screen, the cells are rendered through one ScreenRenderer per style and
// fed to a test-side terminal, and each picture is compared with what the cells and the
// cursor ask for. Every `invalidate_every` shows the renderers forget the screen, as
// after a resize, and must clear and draw it whole. Linked into every test program that
// reads screens; it depends on platform/ only.
#pragma once

#include <string>
#include <vector>

#include "platform/headless_console.h"
#include "platform/screen_renderer.h"
#include "tests/platform/terminal_interpreter.h"

namespace kelmor {

class ScreenWatch {
 public:
  // 16 colours, 8 (the Linux console) and monochrome. `console` must outlive the watch,
  // which sets itself as its show observer.
  explicit ScreenWatch(HeadlessConsole& console, int invalidate_every = 17);
  ~ScreenWatch();
  ScreenWatch(const ScreenWatch&) = delete;
  ScreenWatch& operator=(const ScreenWatch&) = delete;

  int shows() const { return shows_; }
  // The first picture that differed, with the style, the show and the screen's text;
  // "" while all were right.
  const std::string& first_difference() const { return first_difference_; }
  // Bytes sent per style, in the order above.
  std::vector<size_t> bytes() const;
  // Whether some shown screen held `text`.
  bool shown(const std::string& text) const;

 private:
  struct Lane {
    explicit Lane(RenderStyle s) : style(s), renderer(s) {}
    RenderStyle style;
    ScreenRenderer renderer;
    TerminalScreen terminal;
    size_t bytes = 0;
  };
  void show();

  HeadlessConsole& console_;
  int invalidate_every_;
  std::vector<Lane> lanes_;
  int shows_ = 0;
  std::string first_difference_;
  std::vector<std::string> screens_;
};

}  // namespace kelmor
