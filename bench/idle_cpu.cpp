// The program while nothing happens, full screen on a terminal (a tmux pane):
// at the prompt with no line, at the prompt with a silent line open, and in
// a RECEIVE from a peer that never sends, and in CONNECT mode on that line. An idle program sleeps until
// something can happen; over a 10 s window this counts its wake-ups (context
// switches of all its threads, voluntary or not) and its CPU time, both in
// the kernel's clock ticks (utime + stime) and in the scheduler's
// nanoseconds.
//
// Run: build/release/bench/idle_cpu (needs tmux)
#include <benchmark/benchmark.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tmux_pane.h"

namespace {

constexpr int kWindowSeconds = 10;

// The program itself in the pane: the child of the pane's shell.
pid_t ProgramIn(Tmux& tmux) {
  std::string shell = std::to_string(std::atol(tmux.Run("display-message -p '#{pane_pid}'").c_str()));
  std::ifstream children("/proc/" + shell + "/task/" + shell + "/children");
  for (long pid = 0; children >> pid;) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    if (comm >> name && name == "zvkermit") return static_cast<pid_t>(pid);
  }
  return -1;
}

int Prompts(Tmux& tmux) {
  std::string screen = tmux.Pane();
  int n = 0;
  for (std::size_t at = 0; (at = screen.find("ZV-Kermit>", at)) != std::string::npos; ++at) ++n;
  return n;
}

struct Usage {
  long switches = 0;  // of the threads alive now
  long ticks = 0;     // of the whole process
  double cpu_seconds = 0;
};

Usage Measure(pid_t pid) {
  Usage u;
  const std::string proc = "/proc/" + std::to_string(pid);
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator(proc + "/task", ec)) {
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);) {
      long n = 0;
      if (std::sscanf(line.c_str(), "voluntary_ctxt_switches: %ld", &n) == 1 ||
          std::sscanf(line.c_str(), "nonvoluntary_ctxt_switches: %ld", &n) == 1)
        u.switches += n;
    }
    std::ifstream sched(task.path() / "schedstat");
    unsigned long long ns = 0;
    if (sched >> ns) u.cpu_seconds += static_cast<double>(ns) / 1e9;
  }
  // Fields 14 and 15 of stat, counted after the command name's closing parenthesis.
  std::ifstream stat(proc + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  std::size_t close_paren = text.rfind(')');
  if (close_paren != std::string::npos) {
    std::istringstream fields(text.substr(close_paren + 2));
    std::string skip;
    for (int field = 3; field < 14; ++field) fields >> skip;
    long utime = 0, stime = 0;
    fields >> utime >> stime;
    u.ticks = utime + stime;
  }
  return u;
}

// Starts the program on port, brings it to its idle state with the typed
// command (if any) until the screen shows ready, then measures the window.
void Idle(benchmark::State& state, const std::string& port, const std::string& command, const std::string& ready) {
  Tmux tmux;
  tmux.Start(80, 25, "--port1 '" + port + "'");
  std::string screen;
  pid_t pid = tmux.WaitFor("ZV-Kermit>", screen) ? ProgramIn(tmux) : -1;
  if (pid <= 0) {
    state.SkipWithError("the program did not come to its prompt in tmux");
    return;
  }
  if (!command.empty()) tmux.Type(command);
  if (!tmux.WaitFor(ready, screen)) {
    state.SkipWithError(("the screen never showed " + ready).c_str());
    return;
  }
  std::this_thread::sleep_for(std::chrono::seconds(1));  // the last of the drawing
  // A RECEIVE that gave up, or anything else that ends, shows a new prompt.
  int prompts = Prompts(tmux);
  for (auto _ : state) {
    Usage before = Measure(pid);
    std::this_thread::sleep_for(std::chrono::seconds(kWindowSeconds));
    Usage after = Measure(pid);
    if (kill(pid, 0) != 0) {
      state.SkipWithError("the program ended during the window");
      break;
    }
    if (Prompts(tmux) != prompts) {
      state.SkipWithError("the program left its idle state during the window");
      break;
    }
    state.counters["wakeups"] = static_cast<double>(after.switches - before.switches);
    state.counters["wakeups_per_s"] = static_cast<double>(after.switches - before.switches) / kWindowSeconds;
    state.counters["ticks"] = static_cast<double>(after.ticks - before.ticks);
    state.counters["cpu_ms"] = (after.cpu_seconds - before.cpu_seconds) * 1000;
    state.SetIterationTime(kWindowSeconds);
  }
}

const char* const kSilentLine = "cmd:/bin/sleep 1000";

void BM_PromptNoLine(benchmark::State& s) { Idle(s, "/dev/does-not-exist", "", "ZV-Kermit>"); }
void BM_PromptSilentLine(benchmark::State& s) { Idle(s, kSilentLine, "", "ZV-Kermit>"); }
void BM_ReceiveSilentPeer(benchmark::State& s) {
  Idle(s, kSilentLine, "RECEIVE", "Number of Data Packets Received =");
}
void BM_ConnectSilentLine(benchmark::State& s) { Idle(s, kSilentLine, "CONNECT", "ExitChar=CTL"); }

}  // namespace

BENCHMARK(BM_PromptNoLine)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_PromptSilentLine)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_ReceiveSilentPeer)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_ConnectSilentLine)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_MAIN();
