// Bytes a second that the terminal interpreter carries onto its page, for
// three streams of host output (bench/terminal_streams.h): plain text with
// line ends, cursor addressing with colour changes, and a scrolling region.
// The same streams go through libvterm (24 x 80, its screen layer on) in the
// same run, beside each figure. Both take each stream in the same blocks of
// about 4 KB, each ended before an ESC it would cut, as reads from a line
// deliver it (libvterm 0.1.4 crashes when one call hands it a few MB). Ours
// runs on the fake platform with the terminal page live and the terminal
// entered, as CONNECT mode leaves it; its console, like the full-screen one,
// draws from the cells later and ignores the events of each write. Every row
// checks, after its runs, that the stream's last text stands where the
// stream put it, and ours that no sequence waited for the line.
//
// Run: build/release/bench/terminal_throughput [--benchmark_filter=...]
// (bench/run prints the rows as a table).
#include <benchmark/benchmark.h>

#include <vterm.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "terminal_streams.h"

#ifdef ZVK_HAVE_TERMINAL
#include <optional>
#include <span>

#include "fake_session.h"
#include "machine/screen_pages.h"
#include "terminal/character_handler.h"
#include "terminal/line_host.h"
#endif

namespace {

constexpr std::size_t kBlockBytes = 4096;

// Where each block of a stream ends: after kBlockBytes, or just before an ESC
// near that point, so that no sequence is cut between two blocks (a cut one
// would wait for the line to bring its rest). Both interpreters get the same.
std::vector<std::size_t> BlockEnds(const std::string& bytes) {
  constexpr std::size_t kLongestSequence = 32;
  std::vector<std::size_t> ends;
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t end = std::min(at + kBlockBytes, bytes.size());
    if (end < bytes.size()) {
      const std::size_t esc = bytes.rfind('\x1b', end - 1);
      if (esc != std::string::npos && esc > at && end - esc <= kLongestSequence) end = esc;
    }
    ends.push_back(end);
    at = end;
  }
  return ends;
}

// Hands the stream to take block by block; false when take refused one.
template <typename Take>
bool InBlocks(const std::string& bytes, const std::vector<std::size_t>& ends, Take take) {
  std::size_t at = 0;
  for (std::size_t end : ends) {
    if (!take(bytes.data() + at, end - at)) return false;
    at = end;
  }
  return true;
}

enum class Stream { Plain, Addressing, Scrolling };

const TerminalStream& StreamOf(Stream which) {
  static const TerminalStream plain = PlainTextStream();
  static const TerminalStream addressing = AddressingStream();
  static const TerminalStream scrolling = ScrollingStream();
  switch (which) {
    case Stream::Addressing: return addressing;
    case Stream::Scrolling: return scrolling;
    case Stream::Plain: break;
  }
  return plain;
}

void Finish(benchmark::State& state, const TerminalStream& t, const std::string& row) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(t.bytes.size()));
  state.counters["stream_bytes"] = static_cast<double>(t.bytes.size());
  if (row.compare(0, t.check_text.size(), t.check_text) != 0) {
    std::fprintf(stderr, "row %d shows \"%s\", not \"%s\"\n", t.check_row, row.c_str(), t.check_text.c_str());
    state.SkipWithError("the stream's last text is not where the stream put it");
  }
}

struct VTermFree {
  void operator()(VTerm* vt) const { vterm_free(vt); }
};

void BM_Libvterm(benchmark::State& state, Stream which) {
  const TerminalStream& t = StreamOf(which);
  std::unique_ptr<VTerm, VTermFree> vt(vterm_new(24, 80));
  VTermScreen* screen = vterm_obtain_screen(vt.get());
  vterm_screen_reset(screen, 1);
  auto write = [&](const char* block, std::size_t n) { return vterm_input_write(vt.get(), block, n) == n; };
  const std::vector<std::size_t> ends = BlockEnds(t.bytes);
  for (auto _ : state) {
    if (!InBlocks(t.bytes, ends, write)) {
      state.SkipWithError("libvterm did not take the whole stream");
      return;
    }
  }
  std::string row;
  for (int col = 0; col < 80; ++col) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen, VTermPos{t.check_row - 1, col}, &cell);
    row += cell.chars[0] == 0 ? ' ' : static_cast<char>(cell.chars[0]);
  }
  Finish(state, t, row);
}

#ifdef ZVK_HAVE_TERMINAL
// Like the full-screen console: the cells are drawn at frame rate, so the
// events of single writes cost nothing.
class CellConsole : public Console {
 public:
  bool LineMode() const override { return false; }
  std::optional<std::string> ReadLine() override { return std::nullopt; }
  std::optional<Key> PollKey() override { return std::nullopt; }
  bool Ended() const override { return false; }
  void Written(std::uint8_t) override {}
  void WrittenRun(const std::uint8_t*, std::size_t) override {}
  void RowChanged() override {}
  void Cleared() override {}
  void Bell() override {}
  void CursorShape(bool) override {}
  void Present(const CellArray&, int, int) override {}
};

void BM_Ours(benchmark::State& state, Stream which) {
  const TerminalStream& t = StreamOf(which);
  FakeSession f;
  Session& s = f.session;
  CellConsole cells;
  StartUp(s);
  ShowTerminalPage(s, s.terminal.cursor);
  EnterTerminal(s.terminal);
  s.screen.console = &cells;
  const LineTerminal line(s);
  auto handle = [&](const char* block, std::size_t n) {
    HandleReceived(line.terminal, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(block), n));
    return true;
  };
  const std::vector<std::size_t> ends = BlockEnds(t.bytes);
  for (auto _ : state) InBlocks(t.bytes, ends, handle);
  if (f.fake.clock.now_ms != 0) state.SkipWithError("a sequence waited for the line");
  std::string row;
  for (int col = 1; col <= 80; ++col) row += static_cast<char>(s.screen.At(col, t.check_row).ch);
  Finish(state, t, row);
}

BENCHMARK_CAPTURE(BM_Ours, plain, Stream::Plain)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Ours, addressing, Stream::Addressing)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Ours, scrolling, Stream::Scrolling)->Unit(benchmark::kMillisecond);
#endif

BENCHMARK_CAPTURE(BM_Libvterm, plain, Stream::Plain)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Libvterm, addressing, Stream::Addressing)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Libvterm, scrolling, Stream::Scrolling)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
