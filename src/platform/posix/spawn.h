// Starting a program without a shell: every program this one starts (the
// program runner, the printer, the program of a cmd: line) goes through here.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace posix {

struct SpawnOptions {
  std::string cwd;         // empty: ours
  int stdin_fd = -1;       // dup'ed onto the child's 0 when >= 0
  bool quiet = false;      // child's 1 and 2 go to /dev/null
  bool search_path = false;
  std::string name;        // the child's argv[0]; empty: path
  // Not empty: the child leads a new session with this terminal as its
  // controlling one,
  std::string terminal;
  // on its 0, 1 and 2 unless stderr_fd is given.
  int stderr_fd = -1;      // dup'ed onto the child's 2 when >= 0
  std::vector<std::string> environment;  // "NAME=value" set over ours
};

// The child's pid, or -1 with *error set to the errno of the failure.
pid_t Spawn(const std::string& path, const std::vector<std::string>& args, const SpawnOptions& options,
            int* error);

// Waits for the child, riding over interrupted waits; its wait status or -1.
int WaitFor(pid_t pid);

}  // namespace posix
