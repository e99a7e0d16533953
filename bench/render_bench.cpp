// Bytes the screen renderer sends while the month view runs on a 5000-event file: per
// PgDn and per day move (each the mean of 20) and for one full redraw. The month view
// runs on the headless console, whose cells are rendered wherever the terminal backend
// would show them. The figures are counts, so they come out the same on every run; the
// time is that of the whole scripted run.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "calendar/day_number.h"
#include "calendar/event_record.h"
#include "calendar/month_expansion.h"
#include "calendar/month_view.h"
#include "platform/exit.h"
#include "platform/headless_console.h"
#include "platform/screen_renderer.h"
#include "storage/archive.h"
#include "storage/storage_state.h"
#include "ui/input.h"
#include "ui/screen.h"
#include "ui/settings.h"

namespace kelmor {
namespace {

constexpr uint32_t kEvents = 5000;
constexpr int kSteps = 20;
const CalendarDate kToday{0, 1, 3, 2026};  // Sunday 1 March 2026

// The one place that writes the event file, so that a change of the storage interface
// is made here alone.
int add_member(const char* name, const Schedule& schedule, EventRecord& record) {
  g_schedule = schedule;
  return archive_add(g_storage.archive_name, name, record.bytes, g_schedule).status;
}

// A busy diary over 2016..2035: most events once, some weekly, monthly or yearly for one
// to three years; about 250 occurrences a month, below the month's limit of 500.
Schedule diary_schedule(std::mt19937& random) {
  const DayNumber from = date_to_day_number(1, 1, 2016), to = date_to_day_number(12, 31, 2035);
  Schedule s;
  s.start_day = static_cast<DayNumber>(from + random() % (to - from));
  s.start_weekday = static_cast<uint8_t>(s.start_day % 7);
  const unsigned pick = random() % 100;
  s.frequency = pick < 70 ? kOnce : pick < 75 ? kSameDayEachWeek : pick < 90 ? kSameDateEachMonth : kSameDateEachYear;
  s.end_day = s.frequency == kOnce ? s.start_day : static_cast<DayNumber>(s.start_day + 365 * (1 + random() % 3));
  return s;
}

constexpr char kDiaryName[] = "CRENDER1.CDB";

// The event file in a folder of its own, made once for all the benchmarks here.
class DiaryFile {
 public:
  DiaryFile() {
    char pattern[] = "/tmp/kelmor-render-bench-XXXXXX";
    if (!::mkdtemp(pattern)) return;
    dir_ = pattern;
    if (!enter()) return;
    HeadlessConsole con;
    set_console(&con);
    EventRecord r;
    std::memset(r.bytes, ' ', sizeof r.bytes);
    g_storage.new_archive = 1;
    ok_ = add_member("A0000094.MNU", Schedule{}, r) == kArchiveOk;  // the template, first
    g_storage.new_archive = 0;
    std::mt19937 random(2026);
    const char* texts[] = {"Dentist at the corner of the High Street", "Call Anna about the project review",
                           "Train to Leeds, 7:42 from platform 4", "Pay the gas bill"};
    for (uint32_t account = 1; ok_ && account <= kEvents; ++account) {
      const Schedule s = diary_schedule(random);
      std::memset(r.bytes, ' ', sizeof r.bytes);
      set_event_frequency_char(r, static_cast<uint8_t>(frequency_character(s.frequency)));
      set_event_account(r, account);
      set_event_date(r, s.start_day);
      set_event_end(r, s.end_day);
      set_event_line(r, 0, texts[account % 4]);
      char name[13];
      make_event_member_name(account, name);
      ok_ = add_member(name, s, r) == kArchiveOk;
    }
    set_console(nullptr);
    leave();
  }
  ~DiaryFile() {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  bool ok() const { return ok_; }

  // Makes the file's folder the current one and the file the current archive, with the
  // rest of the storage state fresh; leave() goes back.
  bool enter() {
    if (!::getcwd(old_cwd_, sizeof old_cwd_) || ::chdir(dir_.c_str()) != 0) return false;
    g_storage = StorageState{};
    std::strcpy(g_storage.archive_name, kDiaryName);
    return true;
  }
  void leave() {
    if (::chdir(old_cwd_) != 0) ok_ = false;
  }

 private:
  std::string dir_;
  char old_cwd_[4096] = {};
  bool ok_ = false;
};

DiaryFile& diary() {
  static DiaryFile file;
  return file;
}

// The month view from kToday with `key` pressed kSteps times, each after a wait, as a
// person types; the cells are rendered wherever the terminal backend would show them.
// Gives the bytes of every render that sent anything (the first draws the whole
// screen), and in `full_redraw` those of drawing the last screen whole.
std::vector<size_t> month_view_renders(uint16_t key, RenderStyle style, size_t& full_redraw) {
  HeadlessConsole con;
  con.set_clock(kToday, TimeOfDay{10, 0, 0, 0});
  for (int i = 0; i < kSteps; ++i) con.pause().key(key);
  con.pause();
  ScreenRenderer renderer(style);
  std::vector<size_t> renders;
  auto render = [&] {
    int row, col;
    con.cursor(row, col);
    std::string out;
    renderer.render(con.cells(), CursorView{row, col, con.cursor_shape()}, out);
    if (!out.empty()) renders.push_back(out.size());
  };
  con.set_show_observer(render);
  g_expansion = ExpansionState{};
  g_display = DisplaySettings{};
  g_screen = ScreenInfo{};
  g_mouse = MouseState{};
  g_month_view = MonthViewState{};
  g_storage.relist_flag = 1;
  clear_exit_handlers();
  run_headless(con, [] { month_view(); });
  clear_exit_handlers();
  renderer.invalidate();
  render();
  full_redraw = renders.back();
  renders.pop_back();
  return renders;
}

// Bytes per step: the renders after the first, as mean and median, with the full
// redraw of the last screen.
void report(benchmark::State& state, uint16_t key, RenderStyle style) {
  DiaryFile& file = diary();
  if (!file.ok() || !file.enter()) {
    state.SkipWithError("could not build the event file");
    return;
  }
  std::vector<size_t> renders;
  size_t full = 0;
  for (auto _ : state) renders = month_view_renders(key, style, full);
  file.leave();
  if (renders.size() != kSteps + 1) {
    state.SkipWithError("expected one render per step");
    return;
  }
  std::vector<size_t> steps(renders.begin() + 1, renders.end());
  double total = 0;
  for (size_t n : steps) total += static_cast<double>(n);
  std::sort(steps.begin(), steps.end());
  state.counters["bytes_mean"] = total / kSteps;
  state.counters["bytes_median"] = static_cast<double>(steps[kSteps / 2 - 1] + steps[kSteps / 2]) / 2;
  state.counters["full_redraw"] = static_cast<double>(full);
}

void BM_MonthViewPgDnBytes(benchmark::State& state) { report(state, kKeyPgDn, RenderStyle{}); }
void BM_MonthViewDayMoveBytes(benchmark::State& state) { report(state, kKeyRight, RenderStyle{}); }
void BM_MonthViewPgDnBytesLinuxConsole(benchmark::State& state) {
  report(state, kKeyPgDn, RenderStyle{8, true});
}

BENCHMARK(BM_MonthViewPgDnBytes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MonthViewDayMoveBytes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MonthViewPgDnBytesLinuxConsole)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace kelmor
