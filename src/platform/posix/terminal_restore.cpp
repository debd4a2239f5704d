#include "platform/posix/terminal_restore.h"

#include <csignal>
#include <cstdlib>
#include <initializer_list>

namespace {

void (*volatile g_restore)() = nullptr;

void RunRestore() {
  if (g_restore) g_restore();
}

void OnFatalSignal(int sig) {
  RunRestore();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

}  // namespace

void RestoreTerminalOnExit(void (*restore)()) {
  static bool at_exit_registered = false;
  g_restore = restore;
  if (!at_exit_registered) std::atexit(RunRestore);
  at_exit_registered = true;
  // SIGHUP and SIGINT end no run at once (run_signals.h).
  // A signal the parent chose to ignore stays ignored.
  for (int sig : {SIGTERM, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE})
    if (std::signal(sig, OnFatalSignal) == SIG_IGN) std::signal(sig, SIG_IGN);
}
