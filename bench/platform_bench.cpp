// Terminal output and input costs: a full-screen redraw, the usual one-cell update,
// and decoding a mixed stream of keys and mouse reports.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/key_decoder.h"
#include "platform/screen_renderer.h"

namespace kelmor {
namespace {

// The characters run from 0x20 to 0xE7 and start again, while the attribute changes with each row
// of 80 cells.
void fill(Cell* cells) {
  for (int i = 0; i < kScreenCells; ++i)
    cells[i] = Cell{static_cast<uint8_t>(0x20 + i % 200), static_cast<uint8_t>(i / 80 % 2 ? 0x1F : 0x70)};
}

void BM_FullScreenRender(benchmark::State& state) {
  ScreenRenderer r;
  Cell cells[kScreenCells];
  fill(cells);
  std::string out;
  for (auto _ : state) {
    // Without this, the passes after the first would find the same cells already drawn and have no
    // full screen to send.
    r.invalidate();
    out.clear();
    r.render(cells, CursorView{}, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_FullScreenRender);

void BM_OneCellRender(benchmark::State& state) {
  ScreenRenderer r;
  Cell cells[kScreenCells];
  fill(cells);
  std::string out;
  // The whole screen goes out once before the timing, so each pass below sends only the cell whose
  // lowest bit it flips.
  r.render(cells, CursorView{}, out);
  int i = 0;
  for (auto _ : state) {
    cells[(i * 37) % kScreenCells].ch ^= 1;
    ++i;
    out.clear();
    r.render(cells, CursorView{}, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_OneCellRender);

void BM_KeyDecoding(benchmark::State& state) {
  // The last literal is split because a hex escape takes every hex digit that follows: "\x1ba"
  // would be read as one number instead of Escape and the letter a.
  std::string chunk = "hello\x1b[A\x1b[1;5D\x1bOP\x1b[17;3~\xc3\xb1\x1b[<0;10;5M\x1b[<0;10;5m\r\x1b" "a";
  std::string stream;
  while (stream.size() < 4096) stream += chunk;
  KeyDecoder d;
  uint64_t t = 0;
  for (auto _ : state) {
    d.feed(stream.data(), stream.size(), t++);
    while (!d.empty()) d.pop();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_KeyDecoding);

}  // namespace
}  // namespace kelmor
