/*
 * Builds everything the child needs beforehand, as an argument vector, attributes, file actions
 * and an environment, then hands them to posix_spawn in one call. The child applies the attributes
 * first, then the file actions in the order they were added, then runs the program. Spawn does not
 * wait; its pid goes to WaitFor, which reaps the child.
 */
#include "platform/posix/spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

extern char** environ;

namespace posix {

pid_t Spawn(const std::string& path, const std::vector<std::string>& args, const SpawnOptions& options,
            int* error) {
  // These pointers borrow from path, args and options, which outlive the call.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(options.name.empty() ? path.c_str() : options.name.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);

  // Ignored signals would stay ignored in the child; give it the defaults
  // and an empty mask whatever this program did with them.
  sigset_t defaults;
  sigemptyset(&defaults);
  for (const int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGTSTP, SIGTTIN, SIGTTOU, SIGCHLD,
                         SIGWINCH}) {
    sigaddset(&defaults, sig);
  }
  sigset_t empty;
  sigemptyset(&empty);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &empty);
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  if (!options.terminal.empty()) {
    // The session comes first, so that opening the terminal (without
    // O_NOCTTY) makes it the controlling one.
    flags |= POSIX_SPAWN_SETSID;
    posix_spawn_file_actions_addopen(&actions, 0, options.terminal.c_str(), O_RDWR, 0);
    posix_spawn_file_actions_adddup2(&actions, 0, 1);
    if (options.stderr_fd < 0) posix_spawn_file_actions_adddup2(&actions, 0, 2);
  }
  posix_spawnattr_setflags(&attr, flags);

  // Added after the terminal's actions, so a given descriptor replaces the terminal on 0 or 2;
  // quiet comes later still and wins over stderr_fd.
  if (options.stdin_fd >= 0) posix_spawn_file_actions_adddup2(&actions, options.stdin_fd, 0);
  if (options.stderr_fd >= 0) posix_spawn_file_actions_adddup2(&actions, options.stderr_fd, 2);
  if (options.quiet) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  // Last, so a relative terminal path is opened from our directory, while a relative program path
  // counts from cwd.
  if (!options.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());

  // Our environment with the given variables in place of ours of those names.
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string_view var = *e;
    bool replaced = false;
    // The '=' is part of the comparison: a given "TERM=dumb" replaces "TERM=xterm" but leaves
    // "TERMINFO=/x" alone.
    for (const std::string& given : options.environment)
      replaced = replaced || var.substr(0, var.find('=') + 1) == std::string_view(given).substr(0, given.find('=') + 1);
    if (!replaced) env_text.emplace_back(var);
  }
  for (const std::string& given : options.environment) env_text.push_back(given);
  // Pointers are taken only once env_text is complete, as its growth could move the strings.
  std::vector<char*> envp;
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  const int rc = options.search_path
                     ? posix_spawnp(&pid, path.c_str(), &actions, &attr, argv.data(), envp.data())
                     : posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // posix_spawn returns the error number itself; errno is not consulted.
  if (rc != 0) {
    *error = rc;
    return -1;
  }
  return pid;
}

// The status is undecoded: on Linux, exit code 3 comes back as 768, so callers need WIFEXITED and
// WEXITSTATUS.
int WaitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

}  // namespace posix
