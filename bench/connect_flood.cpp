// CONNECT mode under a flood: a cmd: host writes 50 MB of text lines and
// then EOT, and the time from the program's start to its prompt gives the
// rate. Four rows: the program full screen on a pseudo-terminal whose
// output is read and thrown away (only frames reach it); the same in an
// 80 x 25 tmux pane; for scale, cat of the same file straight into a tmux
// pane, which passes every byte to the terminal; and the pace of the host's
// pseudo-terminal itself, read by a loop that does nothing else.
//
// Run: build/release/bench/connect_flood (needs tmux for the last two rows)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The CPU seconds of a process from its /proc stat: its own (user and
// system time of all its threads) and those of the children it has reaped
// (how the host's cat shows, as the shell waits for it); zeros when it is gone.
struct CpuTimes {
  double own = 0, children_system = 0;
};
CpuTimes CpuOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  const std::size_t end = line.rfind(')');
  if (end == std::string::npos) return {};
  std::istringstream fields(line.substr(end + 2));
  std::vector<double> f;
  for (std::string word; fields >> word && f.size() < 15;) f.push_back(std::atof(word.c_str()));
  if (f.size() < 15) return {};
  const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  return {(f[11] + f[12]) / tick, f[14] / tick};  // utime + stime, cstime
}

// The cmd: host the program started: its first child.
pid_t HostOf(pid_t program) {
  std::ifstream in("/proc/" + std::to_string(program) + "/task/" + std::to_string(program) + "/children");
  pid_t host = -1;
  in >> host;
  return host;
}

// The floods of a row: each one's time, and once they are all run, counters
// for their mean (secs, mb_per_s) and spread (fastest, slowest); where a row
// measures them, the mean CPU seconds of the reading program (cpu_s) and the
// host's system time in writing the flood to its terminal (host_sys_s).
struct Floods {
  double total = 0, fastest = 0, slowest = 0, cpu = 0, host_sys = 0;
  int count = 0;
  bool has_cpu = false;

  void Add(benchmark::State& state, double secs) {
    state.SetIterationTime(secs);
    fastest = count == 0 ? secs : std::min(fastest, secs);
    slowest = std::max(slowest, secs);
    total += secs;
    ++count;
  }
  void AddCpu(double reader_cpu, double host_system) {
    has_cpu = true;
    cpu += reader_cpu;
    host_sys += host_system;
  }
  void Report(benchmark::State& state) const {
    if (count == 0) return;
    const double secs = total / count;
    state.counters["secs"] = secs;
    state.counters["mb_per_s"] = static_cast<double>(kFloodBytes) / 1048576.0 / secs;
    state.counters["fastest"] = fastest;
    state.counters["slowest"] = slowest;
    if (!has_cpu) return;
    state.counters["cpu_s"] = cpu / count;
    state.counters["host_sys_s"] = host_sys / count;
  }
};

// Ends a flood's processes; its time counts unless it is negative, when the
// row stops with what went missing.
bool EndFlood(benchmark::State& state, Floods& floods, pid_t pid, int master, double secs, const char* missing) {
  kill(pid, SIGTERM);
  close(master);
  waitpid(pid, nullptr, 0);
  if (secs < 0) {
    state.SkipWithError(missing);
    return false;
  }
  floods.Add(state, secs);
  return true;
}

// Reads a pty until its output holds text (the last bytes are kept to find
// it across reads); false when it ended first or stayed silent for 2 minutes.
bool ReadUntil(int master, const std::string& text) {
  std::string tail;
  char buf[4096];
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 120000) <= 0) return false;
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) return false;
    tail.append(buf, static_cast<std::size_t>(n));
    if (tail.find(text) != std::string::npos) return true;
    if (tail.size() > 64) tail.erase(0, tail.size() - 64);
  }
}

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
    const bool prompt = ReadUntil(master, "ZV-Kermit>");
    const double secs = Seconds(start);
    const CpuTimes program = CpuOf(pid);
    floods.AddCpu(program.own, CpuOf(HostOf(pid)).children_system);
    if (!EndFlood(state, floods, pid, master, prompt ? secs : -1, "the prompt never came")) return;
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

// The host's pty with the same settings as the program's cmd: line (LF sent
// as CR LF), read 4 KB at a time by nothing but this loop, until the EOT:
// how fast the flood can come at all.
void BM_PtyAlone(benchmark::State& state) {
  Flood& f = TheFlood();
  Floods floods;
  for (auto _ : state) {
    winsize size{24, 80, 0, 0};
    termios login{};
    cfmakeraw(&login);
    login.c_iflag = ICRNL | IXON;
    login.c_oflag = OPOST | ONLCR;
    login.c_lflag = ICANON | ECHO | ECHOE | ECHOK | ISIG | IEXTEN;
    login.c_cflag = CS8 | CREAD;
    int master = -1;
    const auto start = std::chrono::steady_clock::now();
    const double cpu_before = ThreadCpuSeconds();
    pid_t pid = forkpty(&master, nullptr, &login, &size);
    if (pid == 0) {
      const std::string host = f.host.substr(4);
      execl(host.c_str(), host.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    const bool ended = ReadUntil(master, "\004");
    const double secs = Seconds(start);
    floods.AddCpu(ThreadCpuSeconds() - cpu_before, CpuOf(pid).children_system);
    if (!EndFlood(state, floods, pid, master, ended ? secs : -1, "the EOT never came")) return;
  }
  floods.Report(state);
}

}  // namespace

BENCHMARK(BM_FloodDiscarded)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_FloodInTmux)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_CatInTmux)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_PtyAlone)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_MAIN();
