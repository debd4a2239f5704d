// Start-up to the first frame: the real binary (no line: its port does not
// exist) and the packaged ckermit, each started on an 80 x 25
// pseudo-terminal in an empty folder, timed from just before the fork to
// the first bytes on the terminal and to its prompt's text there. Each row
// runs once untimed (the page cache), then kRuns times: the means, the
// prompt's fastest and slowest, and the times the program slept before it
// sat waiting at its prompt (voluntary context switches, that wait
// included; a busy machine adds a few, for a lock or a page).
//
// Run: build/release/bench/first_frame (bench/run prints the rows as a table).
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "tmux_pane.h"

namespace {

constexpr int kRuns = 10;
constexpr int kSilenceMs = 10000;  // a start that shows nothing for this long failed

struct Start {
  double first_ms = -1;   // the first bytes on the terminal
  double prompt_ms = -1;  // the prompt's text among them
  long sleeps = -1;       // at the prompt, that wait included
};

double MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// A line of /proc/PID/status, "" when it is not there.
std::string StatusLine(const std::string& status_path, const std::string& field) {
  std::ifstream status(status_path);
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field + ":", 0) == 0) return line.substr(field.size() + 1);
  return "";
}

// The voluntary context switches of all the threads of pid, once its main
// thread sleeps (it has drawn its prompt and waits); -1 when it ended.
long SleepsAtThePrompt(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  for (int tries = 0; StatusLine(proc + "/status", "State").find('S') == std::string::npos; ++tries) {
    if (tries > 1000 || kill(pid, 0) != 0) return -1;
    usleep(1000);
  }
  long sleeps = 0;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator(proc + "/task", ec))
    sleeps += std::atol(StatusLine((task.path() / "status").string(), "voluntary_ctxt_switches").c_str());
  return sleeps;
}

// Starts argv in folder on a fresh pty and reads it until prompt shows.
Start StartOnce(const std::vector<std::string>& argv, const std::string& folder, const std::string& prompt) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  winsize size{25, 80, 0, 0};
  int master = -1;
  Start s;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return s;
  if (pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    if (chdir(folder.c_str()) != 0) _exit(126);
    execvp(args[0], args.data());
    _exit(127);
  }
  std::string seen;
  char buf[4096];
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, kSilenceMs) <= 0) break;
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    if (s.first_ms < 0) s.first_ms = MsSince(start);
    seen.append(buf, static_cast<std::size_t>(n));
    if (seen.find(prompt) != std::string::npos) {
      s.prompt_ms = MsSince(start);
      s.sleeps = SleepsAtThePrompt(pid);
      break;
    }
  }
  kill(pid, SIGKILL);
  close(master);
  waitpid(pid, nullptr, 0);
  return s;
}

void FirstFrame(benchmark::State& state, const std::vector<std::string>& argv, const std::string& prompt) {
  TempDir folder;
  double first = 0, prompt_total = 0, fastest = 0, slowest = 0, sleeps = 0;
  for (auto _ : state) {
    StartOnce(argv, folder.path(), prompt);
    for (int run = 0; run < kRuns; ++run) {
      const Start s = StartOnce(argv, folder.path(), prompt);
      if (s.prompt_ms < 0 || s.sleeps < 0) {
        state.SkipWithError(("the terminal never showed " + prompt).c_str());
        return;
      }
      first += s.first_ms;
      prompt_total += s.prompt_ms;
      fastest = run == 0 ? s.prompt_ms : std::min(fastest, s.prompt_ms);
      slowest = std::max(slowest, s.prompt_ms);
      sleeps += static_cast<double>(s.sleeps);
    }
    state.SetIterationTime(prompt_total / kRuns / 1000);
  }
  state.counters["runs"] = kRuns;
  state.counters["first_ms"] = first / kRuns;
  state.counters["prompt_ms"] = prompt_total / kRuns;
  state.counters["fastest_ms"] = fastest;
  state.counters["slowest_ms"] = slowest;
  state.counters["sleeps"] = sleeps / kRuns;
}

void BM_Ours(benchmark::State& state) {
  FirstFrame(state, {ZVK_BINARY, "--port1", "/dev/does-not-exist"}, "ZV-Kermit>");
}

void BM_CKermit(benchmark::State& state) {
  if (!OnPath("kermit")) {
    state.SkipWithError("kermit is not installed");
    return;
  }
  FirstFrame(state, {"kermit"}, "C-Kermit>");
}

}  // namespace

BENCHMARK(BM_Ours)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CKermit)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
