// Start-up with a large KERMIT.DEF: the real binary started in a folder
// whose KERMIT.DEF holds N defined words (each on a line "Wnnnnnnn ECHO word
// n"), given QUIT, timed from its start to its exit; N = 0 is the program
// without the file. Reading the file should take time in step with its size,
// so 200,000 words cost about twice what 100,000 do. Every row checks that
// the run ended normally and that the last word was read (typed, it runs).
//
// Run: build/release/bench/defined_words_startup (bench/run prints the rows as a table).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "run_binary.h"
#include "temp_dir.h"

namespace {

std::string WordLine(int i) {
  std::string n = std::to_string(i);
  return "W" + std::string(7 - std::min<std::size_t>(n.size(), 7), '0') + n + " ECHO word " + n + "\n";
}

void BM_StartUpWithDefinedWords(benchmark::State& state) {
  const int words = static_cast<int>(state.range(0));
  TempDir dir;
  if (words > 0) {
    std::string file;
    for (int i = 1; i <= words; ++i) file += WordLine(i);
    dir.Write("KERMIT.DEF", file);
  }
  // The last word typed, and what it then writes.
  const std::string last = words > 0 ? WordLine(words).substr(0, 8) : "W0000000";
  const std::string shown = words > 0 ? "word " + std::to_string(words) + " \n" : "Invalid Command >>>>>  W0000000";
  double secs = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    RunResult r = RunBinary({"--port1", "cmd:/bin/cat"}, last + "\nQUIT\n", {}, dir.path(), 600 * 1000);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(took);
    secs += took;
    if (r.exit_code != 0) {
      state.SkipWithError("the program did not end normally");
      return;
    }
    if (r.out.find(shown) == std::string::npos) {
      state.SkipWithError("the words were not all read");
      return;
    }
  }
  state.counters["words"] = words;
  state.counters["secs"] = secs / static_cast<double>(state.iterations());
}
BENCHMARK(BM_StartUpWithDefinedWords)
    ->Arg(0)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(200000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
