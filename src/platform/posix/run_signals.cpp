#include "platform/posix/run_signals.h"

#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>

namespace {

int g_wake_fd = -1;
std::atomic<bool> g_interrupt{false};
std::atomic<bool> g_hung_up{false};
// The programs of cmd: lines of this run, the latest last; a handful is
// enough, as a line starts its program again only when opened again.
constexpr std::size_t kPrograms = 8;
std::array<std::atomic<pid_t>, kPrograms> g_programs{};
std::atomic<std::size_t> g_next_program{0};
static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

void Wake() {
  const int saved = errno;
  const std::uint64_t one = 1;
  ssize_t ignored = ::write(g_wake_fd, &one, sizeof one);
  (void)ignored;
  errno = saved;
}

bool FromLineProgram(const siginfo_t* info) {
  if (info == nullptr || (info->si_code != SI_USER && info->si_code != SI_QUEUE)) return false;
  for (const auto& pid : g_programs)
    if (pid.load() > 0 && pid.load() == info->si_pid) return true;
  return false;
}

void OnInterrupt(int) {
  g_interrupt = true;
  Wake();
}

void OnHangUp(int, siginfo_t* info, void*) {
  if (FromLineProgram(info)) return;
  g_hung_up = true;
  Wake();
}

// Installs the handler unless the signal is ignored. Reads and writes go on
// after it; a poll returns, and the wake fd tells why.
void Install(int sig, struct sigaction& act) {
  struct sigaction was {};
  if (sigaction(sig, nullptr, &was) == 0 && was.sa_handler == SIG_IGN) return;
  sigemptyset(&act.sa_mask);
  act.sa_flags |= SA_RESTART;
  sigaction(sig, &act, nullptr);
}

}  // namespace

void InstallRunSignals() {
  if (g_wake_fd < 0) g_wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  struct sigaction interrupt {};
  interrupt.sa_handler = OnInterrupt;
  Install(SIGINT, interrupt);
  struct sigaction hang_up {};
  hang_up.sa_sigaction = OnHangUp;
  hang_up.sa_flags = SA_SIGINFO;
  Install(SIGHUP, hang_up);
}

int SignalWakeFd() { return g_wake_fd; }

void DrainSignalWake() {
  std::uint64_t count = 0;
  if (g_wake_fd >= 0) {
    ssize_t ignored = ::read(g_wake_fd, &count, sizeof count);
    (void)ignored;
  }
}

bool TakeSignalInterrupt() { return g_interrupt.exchange(false); }

bool HungUpBySignal() { return g_hung_up.load(); }

void NoteLineProgram(pid_t pid) {
  g_programs[g_next_program.fetch_add(1) % kPrograms].store(pid);
}
