// CPU time of the program while nothing happens: at the prompt on a
// terminal, with a silent line open. An idle program must sleep in poll(),
// not spin; the figure is CPU seconds per wall second.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

// Time on a CPU of a process and all its threads, in seconds, from the
// scheduler's nanosecond counts.
double CpuSeconds(pid_t pid) {
  double total = 0;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream in(task.path() / "schedstat");
    unsigned long long ns = 0;
    if (in >> ns) total += static_cast<double>(ns) / 1e9;
  }
  return total;
}

// Reads whatever the program drew until quiet for ms.
void Drain(int fd, int ms) {
  char buf[4096];
  pollfd p{fd, POLLIN, 0};
  while (poll(&p, 1, ms) > 0 && read(fd, buf, sizeof buf) > 0) {
  }
}

void IdleAtPrompt(benchmark::State& state, const char* port) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  grantpt(master);
  unlockpt(master);
  std::string slave = ptsname(master);
  winsize ws{25, 80, 0, 0};
  ioctl(master, TIOCSWINSZ, &ws);
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    int s = open(slave.c_str(), O_RDWR);
    ioctl(s, TIOCSCTTY, 0);
    dup2(s, 0);
    dup2(s, 1);
    dup2(s, 2);
    setenv("TERM", "xterm-256color", 1);
    execl(ZVK_BINARY, ZVK_BINARY, "--port1", port, static_cast<char*>(nullptr));
    _exit(127);
  }
  Drain(master, 1000);  // start-up and the first prompt
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    double before = CpuSeconds(pid);
    auto start = std::chrono::steady_clock::now();
    Drain(master, 2000);
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cpu += CpuSeconds(pid) - before;
  }
  state.counters["cpu_per_wall_s"] = cpu / wall;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  close(master);
}

void BM_IdlePromptSilentLine(benchmark::State& state) { IdleAtPrompt(state, "cmd:/bin/cat"); }
void BM_IdlePromptClosedLine(benchmark::State& state) { IdleAtPrompt(state, "/dev/does-not-exist"); }

}  // namespace

BENCHMARK(BM_IdlePromptSilentLine)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_IdlePromptClosedLine)->Iterations(2)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_MAIN();
