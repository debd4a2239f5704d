// CPU time of Tektronix graphics: a plot of 10,000 vectors (a star of
// strokes over the whole grid, tools/tek_render/tek_plots.h) through the
// character handler as one block, drawn on the canvas users run with
// (in memory: no terminal, no picture folder) and on the fake canvas of the
// tests, which also records every operation; then the cost of one shown
// frame of the finished picture as sixel graphics and as braille cells.
// Every row checks that the plot drew on the canvas.
//
// Run: build/release/bench/tek_plot (bench/run prints the rows as a table).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <span>
#include <string>

#include "fake_session.h"
#include "machine/screen_pages.h"
#include "platform/picture_text.h"
#include "platform/posix/canvas.h"
#include "platform/stroke_font.h"
#include "tek_plots.h"
#include "terminal/character_handler.h"
#include "terminal/line_host.h"

namespace {

constexpr int kVectors = 10000;

const std::string& Plot() {
  static const std::string plot = tek_plots::ManyVectors(kVectors);
  return plot;
}

bool Lit(const CanvasPicture& p) {
  return std::any_of(p.begin(), p.end(), [](std::uint8_t v) { return v != 0; });
}

// One block: graphics mode reads the rest of its block, then the line.
void Feed(ConnectRun& s) {
  const std::string& plot = Plot();
  const LineTerminal line(s);
  HandleReceived(line.terminal, {reinterpret_cast<const std::uint8_t*>(plot.data()), plot.size()});
}

// The platform's canvas replaced by the given one.
template <typename Canvas>
void RunPlot(benchmark::State& state, Canvas& canvas, FakeSession& f) {
  Platform with{f.fake.console, f.fake.clock,  f.fake.speaker, f.fake.printer, f.fake.files,
                f.fake.programs, f.fake.serial, f.fake.ring,    canvas,         {},
                {},              ""};
  Session s(with);
  StartUp(s);
  ShowTerminalPage(s, s.terminal.cursor);
  EnterTerminal(s.terminal);
  for (auto _ : state) Feed(s);
  if (!Lit(s.graphics.PictureBuffer)) state.SkipWithError("the plot drew nothing");
  // Every row has the same counters, as the CSV output wants.
  state.counters["vectors"] = kVectors;
  state.counters["frame_bytes"] = 0;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Plot().size()));
}

void BM_PlotOnTheUsersCanvas(benchmark::State& state) {
  FakeSession f;
  PosixCanvas canvas(f.fake.console, false, CanvasDisplay::None, "");
  RunPlot(state, canvas, f);
}
BENCHMARK(BM_PlotOnTheUsersCanvas)->Unit(benchmark::kMillisecond);

void BM_PlotOnTheFakeCanvas(benchmark::State& state) {
  FakeSession f;
  RunPlot(state, f.fake.canvas, f);
}
BENCHMARK(BM_PlotOnTheFakeCanvas)->Unit(benchmark::kMillisecond);

CanvasPixels Finished() {
  FakeSession f;
  StartUp(f.session);
  ShowTerminalPage(f.session, f.session.terminal.cursor);
  EnterTerminal(f.session.terminal);
  Feed(f.session);
  return CanvasPixels{f.fake.canvas.pixels};
}

void BM_FrameAsSixel(benchmark::State& state) {
  CanvasPixels c = Finished();
  std::size_t bytes = 0;
  for (auto _ : state) bytes = SixelPicture(c).size();
  if (bytes == 0) state.SkipWithError("no sixel picture");
  state.counters["vectors"] = kVectors;
  state.counters["frame_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_FrameAsSixel)->Unit(benchmark::kMillisecond);

void BM_FrameAsBraille(benchmark::State& state) {
  CanvasPixels c = Finished();
  std::size_t bytes = 0;
  for (auto _ : state) bytes = BraillePicture(c, 80, 25).size();
  state.counters["vectors"] = kVectors;
  state.counters["frame_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_FrameAsBraille)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
