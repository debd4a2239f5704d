// The program while nothing happens, full screen on a terminal (a tmux pane):
// at the prompt with no line, at the prompt with a silent line open, and in
// a RECEIVE from a peer that never sends. An idle program sleeps until
// something can happen; over a 10 s window this counts its wake-ups (context
// switches of all its threads, voluntary or not) and its CPU time, both in
// the kernel's clock ticks (utime + stime) and in the scheduler's
// nanoseconds.
//
// Run: build/release/bench/idle_cpu (needs tmux)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

constexpr int kWindowSeconds = 10;

// Runs tmux (no shell in between) and returns what it printed.
std::string Tmux(const std::string& server, std::vector<std::string> args) {
  args.insert(args.begin(), {"tmux", "-L", server, "-f", "/dev/null"});
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int out[2];
  if (pipe(out) != 0) return "";
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_addclose(&fa, out[0]);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, "tmux", &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(out[1]);
  // The server a client starts keeps the pipe open: read what the client
  // left in it (far less than a pipe holds) once it has ended.
  if (rc == 0) waitpid(pid, nullptr, 0);
  fcntl(out[0], F_SETFL, O_NONBLOCK);
  std::string text;
  char buf[4096];
  for (ssize_t n; rc == 0 && (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
  close(out[0]);
  return text;
}

// The program alone in an 80 x 25 pane of a tmux server of our own.
class Pane {
 public:
  explicit Pane(const std::string& port)
      : server_("zvk-bench-" + std::to_string(getpid()) + "-" + std::to_string(++panes_)) {
    // exec: the pane's process is the program itself, not a shell.
    std::string out = Tmux(server_, {"new-session", "-d", "-x", "80", "-y", "25", "-P", "-F", "#{pane_pid}",
                                     "exec '" + std::string(ZVK_BINARY) + "' --port1 '" + port + "'"});
    pid_ = static_cast<pid_t>(std::atol(out.c_str()));
  }
  ~Pane() { Tmux(server_, {"kill-server"}); }
  Pane(const Pane&) = delete;
  Pane& operator=(const Pane&) = delete;

  pid_t pid() const { return pid_; }
  std::string Screen() { return Tmux(server_, {"capture-pane", "-p"}); }
  int Prompts() {
    std::string screen = Screen();
    int n = 0;
    for (std::size_t at = 0; (at = screen.find("ZV-Kermit>", at)) != std::string::npos; ++at) ++n;
    return n;
  }
  void Type(const std::string& line) {
    Tmux(server_, {"send-keys", "-l", line});
    Tmux(server_, {"send-keys", "Enter"});
  }
  bool WaitFor(const std::string& text) {
    for (int i = 0; i < 200; ++i) {
      if (Screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  static inline int panes_ = 0;
  std::string server_;
  pid_t pid_ = 0;
};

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
  Pane pane(port);
  if (pane.pid() <= 0 || !pane.WaitFor("ZV-Kermit>")) {
    state.SkipWithError("the program did not come to its prompt in tmux");
    return;
  }
  if (!command.empty()) pane.Type(command);
  if (!pane.WaitFor(ready)) {
    state.SkipWithError(("the screen never showed " + ready).c_str());
    return;
  }
  std::this_thread::sleep_for(std::chrono::seconds(1));  // the last of the drawing
  // A RECEIVE that gave up, or anything else that ends, shows a new prompt.
  int prompts = pane.Prompts();
  for (auto _ : state) {
    Usage before = Measure(pane.pid());
    std::this_thread::sleep_for(std::chrono::seconds(kWindowSeconds));
    Usage after = Measure(pane.pid());
    if (kill(pane.pid(), 0) != 0) {
      state.SkipWithError("the program ended during the window");
      break;
    }
    if (pane.Prompts() != prompts) {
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

}  // namespace

BENCHMARK(BM_PromptNoLine)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_PromptSilentLine)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_ReceiveSilentPeer)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_MAIN();
