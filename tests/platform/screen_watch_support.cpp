// ScreenWatch; see screen_watch.h.
#include "tests/platform/screen_watch.h"

namespace kelmor {

// Each show the console reports runs the same cells and cursor through one lane per style and adds
// to the byte counts, the first difference and the list of screen texts. A lane's renderer and
// terminal carry over between shows, so the output is judged on top of what earlier shows left.
ScreenWatch::ScreenWatch(HeadlessConsole& console, int invalidate_every)
    : console_(console), invalidate_every_(invalidate_every) {
  lanes_.emplace_back(RenderStyle{16, false});
  lanes_.emplace_back(RenderStyle{8, true});
  lanes_.emplace_back(RenderStyle{0, false});
  console_.set_show_observer([this] { show(); });
}

// The observer holds `this`, so it has to be gone before the lanes are.
ScreenWatch::~ScreenWatch() { console_.set_show_observer(nullptr); }

std::vector<size_t> ScreenWatch::bytes() const {
  std::vector<size_t> out;
  for (const Lane& lane : lanes_) out.push_back(lane.bytes);
  return out;
}

bool ScreenWatch::shown(const std::string& text) const {
  for (const std::string& s : screens_)
    if (s.find(text) != std::string::npos) return true;
  return false;
}

void ScreenWatch::show() {
  ++shows_;
  int row, col;
  console_.cursor(row, col);
  const CursorView cursor{row, col, console_.cursor_shape()};
  for (Lane& lane : lanes_) {
    // The count is already raised here: with 17, shows 17, 34 and so on are redrawn whole. Zero or
    // less turns this off.
    if (invalidate_every_ > 0 && shows_ % invalidate_every_ == 0) lane.renderer.invalidate();
    std::string out;
    lane.renderer.render(console_.cells(), cursor, out);
    lane.bytes += out.size();
    lane.terminal.feed(out);
    const std::string difference =
        screen_difference(lane.terminal, expected_screen(console_.cells(), cursor, lane.style));
    // Only the first is kept, across all lanes, since later ones may just follow from it.
    if (!difference.empty() && first_difference_.empty()) {
      first_difference_ = std::to_string(lane.style.colours) + " colours, show " + std::to_string(shows_) + ": " +
                          difference + "\n" + console_.screen_text();
    }
  }
  std::string text = console_.screen_text();
  // Only a repeat of the last text is dropped: A, A, B, A is stored as A, B, A.
  if (screens_.empty() || screens_.back() != text) screens_.push_back(std::move(text));
}

}  // namespace kelmor
