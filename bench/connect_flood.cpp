// CONNECT mode under a flood: a cmd: host writes 50 MB of text lines and
// then EOT, and the time from the program's start to its prompt gives the
// rate. Three rows: the program full screen on a pseudo-terminal whose
// output is read and thrown away (only frames reach it); the same in an
// 80 x 25 tmux pane; and, for scale, cat of the same file straight into a
// tmux pane, which passes every byte to the terminal.
//
// Run: build/release/bench/connect_flood (needs tmux for the last two rows)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "temp_dir.h"
#include "tmux_pane.h"

namespace {

constexpr std::size_t kFloodBytes = 50u << 20;

// The flood and its host, made once for all rows.
struct Flood {
  TempDir dir;
  std::string text, host;
  Flood() {
    std::string lines;
    lines.reserve(kFloodBytes);
    for (unsigned i = 0; lines.size() < kFloodBytes; ++i) {
      lines += "line " + std::to_string(i) + " ";
      lines.append(10 + (i * 7919u) % 60, static_cast<char>('a' + i % 26));
      lines += '\n';
    }
    lines.resize(kFloodBytes);
    dir.Write("flood.txt", lines);
    text = dir / "flood.txt";
    dir.Write("host.sh", "#!/bin/sh\ncat " + text + "\nprintf '\\004'\nexec sleep 1000\n", true);
    host = "cmd:" + (dir / "host.sh");
  }
};

Flood& TheFlood() {
  static Flood f;
  return f;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The floods of a row: each one's time, and once they are all run, counters
// for their mean (secs, mb_per_s) and spread (fastest, slowest).
struct Floods {
  double total = 0, fastest = 0, slowest = 0;
  int count = 0;

  void Add(benchmark::State& state, double secs) {
    state.SetIterationTime(secs);
    fastest = count == 0 ? secs : std::min(fastest, secs);
    slowest = std::max(slowest, secs);
    total += secs;
    ++count;
  }
  void Report(benchmark::State& state) const {
    if (count == 0) return;
    const double secs = total / count;
    state.counters["secs"] = secs;
    state.counters["mb_per_s"] = static_cast<double>(kFloodBytes) / 1048576.0 / secs;
    state.counters["fastest"] = fastest;
    state.counters["slowest"] = slowest;
  }
};

// Full screen on a pseudo-terminal of 80 x 25 whose output nobody shows.
void BM_FloodDiscarded(benchmark::State& state) {
  Flood& f = TheFlood();
  Floods floods;
  for (auto _ : state) {
    winsize size{25, 80, 0, 0};
    int master = -1;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
      setenv("TERM", "xterm-256color", 1);
      execl(ZVK_BINARY, ZVK_BINARY, "--port1", f.host.c_str(), "CONNECT", static_cast<char*>(nullptr));
      _exit(127);
    }
    std::string tail;
    bool prompt = false;
    char buf[65536];
    while (!prompt) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 120000) <= 0) break;
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      tail.append(buf, static_cast<std::size_t>(n));
      prompt = tail.find("ZV-Kermit>") != std::string::npos;
      if (tail.size() > 64) tail.erase(0, tail.size() - 64);
    }
    const double secs = Seconds(start);
    kill(pid, SIGTERM);
    close(master);
    waitpid(pid, nullptr, 0);
    if (!prompt) {
      state.SkipWithError("the prompt never came");
      return;
    }
    floods.Add(state, secs);
  }
  floods.Report(state);
}

// Times a pane from the start its command gives it until it shows done.
template <typename StartPane>
void InTmux(benchmark::State& state, StartPane start_pane, const std::string& done) {
  if (!OnPath("tmux")) {
    state.SkipWithError("tmux is not installed");
    return;
  }
  Floods floods;
  for (auto _ : state) {
    Tmux tmux;
    const auto start = std::chrono::steady_clock::now();
    start_pane(tmux);
    std::string pane;
    if (!PollFor(done, pane, [&] { return tmux.Pane(); }, 300000)) {
      state.SkipWithError(("the pane never showed " + done).c_str());
      return;
    }
    floods.Add(state, Seconds(start));
  }
  floods.Report(state);
}

void BM_FloodInTmux(benchmark::State& state) {
  InTmux(state, [](Tmux& t) { t.Start(80, 25, "--port1 '" + TheFlood().host + "' CONNECT"); }, "ZV-Kermit>");
}

void BM_CatInTmux(benchmark::State& state) {
  InTmux(state,
         [](Tmux& t) { t.Run("new-session -d -x 80 -y 25 \"cat '" + TheFlood().text + "'; echo CAT-DONE; sleep 60\""); },
         "CAT-DONE");
}

}  // namespace

BENCHMARK(BM_FloodDiscarded)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_FloodInTmux)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_CatInTmux)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_MAIN();
