// Export and import of 5000 events as iCalendar: the export, the import of KELMOR's own
// file (the X-KELMOR properties agree with the rule, so nothing is expanded), and the
// import of the same events without them, as another program would write them (every
// event expanded with libical over 1980..2066 and matched against KELMOR's days).
#if KELMOR_HAVE_EXCHANGE

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "bench/exchange_events.h"
#include "calendar/day_number.h"
#include "exchange/ical_export.h"
#include "exchange/ical_import.h"
#include "exchange/text_values.h"

namespace kelmor {

// The long expansions of these are the import's worst case.
std::vector<ExportEvent> exchange_events() {
  // A fixed seed with the raw mt19937 output, and no library distribution, gives the same 5000
  // events on every run, so timings can be compared and the export and import benchmarks work on
  // equal data.
  std::mt19937 random(2024);
  const DayNumber from = date_to_day_number(1, 1, 1994);
  std::vector<ExportEvent> out;
  for (uint32_t k = 0; k < kExchangeEvents; ++k) {
    ExportEvent e;
    e.account = k + 1;
    Schedule& s = e.schedule;
    // Cycles through the rules 1 to 10, so each of them gets 500 of the 5000 events.
    s.frequency = static_cast<uint16_t>(k % 10 + 1);
    // The offset is 0 to 10999 days, so starts run from 1 January 1994 to 12 February 2024.
    s.start_day = static_cast<DayNumber>(from + random() % 11000);
    s.start_weekday = static_cast<uint8_t>(s.start_day % 7);
    s.end_day = s.frequency == kOnce ? s.start_day : kDefaultEndDay;
    s.intervals[0] = static_cast<uint16_t>(1 + random() % 60);
    // Each interval is at least one more than the one before, so the four strictly increase; the
    // last can reach 60 + 3 * 90 = 330.
    for (int j = 1; j < 4; ++j) s.intervals[j] = static_cast<uint16_t>(s.intervals[j - 1] + 1 + random() % 90);
    // From here the record repeats what the schedule says; rule, start and end must agree in both.
    set_event_frequency_char(e.record, static_cast<uint8_t>(frequency_character(s.frequency)));
    set_event_date(e.record, s.start_day);
    // Every seventh event has a blank time, so events without a time are measured too.
    set_event_time(e.record, k % 7 == 0 ? "  :  " : "09:30");
    set_event_clock(e.record, "AM");
    set_event_end(e.record, s.end_day);
    set_event_added_flag(e.record, 1);
    set_event_line(e.record, 0, "Meeting number " + std::to_string(k) + ", with the usual people");
    set_event_line(e.record, 1, "Bring the minutes of the last one; room 12");
    set_event_note(e.record, "call ahead");
    out.push_back(e);
  }
  return out;
}

namespace {

std::string exported_text(bool keep_kelmor_properties) {
  const std::string text = calendar_text(export_events(exchange_events(), "CEVENT01.CDB", "20250101T000000Z", {}));
  if (keep_kelmor_properties) return text;
  std::string out;
  bool dropping = false;
  for (const std::string& line : split_lines(text)) {
    if (line.empty()) continue;
    // A line that starts with a space continues the folded property above it, so it keeps that
    // property's fate. Only a line with another first character decides anew; otherwise the tail
    // of a dropped property would stay behind and attach itself to the property before it.
    if (line[0] != ' ') dropping = line.rfind("X-KELMOR-", 0) == 0;
    if (!dropping) out += line + "\r\n";
  }
  return out;
}

void BM_ExportEvents(benchmark::State& state) {
  // Made outside the loop, so the time covers only the export and the writing of its text.
  const std::vector<ExportEvent> events = exchange_events();
  for (auto _ : state) {
    const EventExport out = export_events(events, "CEVENT01.CDB", "20250101T000000Z", {});
    std::string text = calendar_text(out);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetItemsProcessed(state.iterations() * kExchangeEvents);
}
BENCHMARK(BM_ExportEvents)->Unit(benchmark::kMillisecond);

void import_benchmark(benchmark::State& state, bool kelmor_properties) {
  const std::string text = exported_text(kelmor_properties);
  const EventRecord templ{};
  size_t events = 0;
  for (auto _ : state) {
    const EventImport in = import_events(text, templ, {});
    // Reset on each pass, so the counter shows the events of one import and not a sum over the
    // passes.
    events = 0;
    for (const EventImportItem& item : in.items) events += item.events.size();
    benchmark::DoNotOptimize(events);
  }
  state.counters["events"] = static_cast<double>(events);
  state.SetItemsProcessed(state.iterations() * kExchangeEvents);
}

void BM_ImportKelmorEvents(benchmark::State& state) { import_benchmark(state, true); }
BENCHMARK(BM_ImportKelmorEvents)->Unit(benchmark::kMillisecond);

void BM_ImportEventsWithoutKelmorProperties(benchmark::State& state) { import_benchmark(state, false); }
// A single pass, because expanding every event takes long; the figure is therefore one sample, not
// a mean.
BENCHMARK(BM_ImportEventsWithoutKelmorProperties)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace kelmor

#endif  // KELMOR_HAVE_EXCHANGE
