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
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

// utime + stime of a process and all its threads, in seconds.
double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string f;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> f; ++i) {
    if (i == 14) utime = std::stoull(f);
    if (i == 15) stime = std::stoull(f);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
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
