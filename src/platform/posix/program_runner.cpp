#include "platform/posix/program_runner.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <cstdlib>

#include "platform/file_system.h"
#include "platform/posix/spawn.h"

namespace {

// A name that is only ".EXE" keeps it: without it the path would be the folder.
bool EndsWithExe(const std::string& path) {
  if (path.size() < 5 || path[path.size() - 5] == '/') return false;
  const std::string tail = path.substr(path.size() - 4);
  return tail[0] == '.' && (tail[1] | 0x20) == 'e' && (tail[2] | 0x20) == 'x' && (tail[3] | 0x20) == 'e';
}

bool Exists(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0;
}

// Program names typed for the PC carry ".EXE"; the Linux program does not.
std::string WithoutMissingExe(const std::string& path) {
  if (EndsWithExe(path) && !Exists(path)) return path.substr(0, path.size() - 4);
  return path;
}

// A folder of that name is no program the user could have meant.
bool HoldsFile(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool IsProgramFile(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The first program of that name in the folders of list, as a shell finds
// it; an empty or relative folder counts from cwd. Empty when none has it.
std::string FindAlong(const std::string& list, const std::string& name, const std::string& cwd) {
  for (std::size_t start = 0; start <= list.size();) {
    std::size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    std::string folder = list.substr(start, end - start);
    start = end + 1;
    if (folder.empty()) folder = cwd;
    else if (folder.front() != '/') folder = cwd + "/" + folder;
    const std::string candidate = folder + "/" + name;
    if (IsProgramFile(candidate)) return candidate;
    if (EndsWithExe(candidate)) {
      const std::string bare = candidate.substr(0, candidate.size() - 4);
      if (IsProgramFile(bare)) return bare;
    }
  }
  return {};
}

std::string DefaultSearchList() {
  if (const char* path = std::getenv("PATH")) return path;
  std::string list(::confstr(_CS_PATH, nullptr, 0), '\0');
  if (list.empty()) return "/bin:/usr/bin";
  ::confstr(_CS_PATH, list.data(), list.size());
  list.pop_back();  // its terminating NUL
  return list;
}

// While we wait, Ctrl-C and Ctrl-\ typed on the terminal are for the
// program (which gets the default actions back), not for us.
class KeyboardSignalsIgnored {
 public:
  KeyboardSignalsIgnored() {
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &old_int_);
    ::sigaction(SIGQUIT, &ignore, &old_quit_);
  }
  ~KeyboardSignalsIgnored() {
    ::sigaction(SIGINT, &old_int_, nullptr);
    ::sigaction(SIGQUIT, &old_quit_, nullptr);
  }
  KeyboardSignalsIgnored(const KeyboardSignalsIgnored&) = delete;
  KeyboardSignalsIgnored& operator=(const KeyboardSignalsIgnored&) = delete;

 private:
  struct sigaction old_int_{}, old_quit_{};
};

int CodeOfSpawnError(int err) {
  switch (err) {
    case ENOENT:
      return kResultFileNotFound;
    case ENOMEM:
    case E2BIG:
      return kResultNotEnoughMemory;
    case ENOEXEC:
      return kResultInvalidFormat;
    default:
      return kResultAccessDenied;
  }
}

}  // namespace

PosixProgramRunner::PosixProgramRunner() : search_list_(DefaultSearchList()) {}

Fault PosixProgramRunner::Run(const std::string& path, const std::vector<std::string>& args,
                              const std::string& cwd, bool search) {
  // A missing working directory would otherwise look like a missing program.
  if (!cwd.empty()) {
    struct stat st{};
    if (::stat(cwd.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {kResultPathNotFound, "No such working folder"};
  }
  std::string program = WithoutMissingExe(path);
  if (search && !HoldsFile(program)) {
    const std::string name = path.substr(path.rfind('/') + 1);
    if (std::string found = FindAlong(search_list_, name, cwd); !found.empty()) program = found;
  }
  posix::SpawnOptions options;
  options.cwd = cwd;
  KeyboardSignalsIgnored quiet_keyboard;
  int error = 0;
  const pid_t pid = posix::Spawn(program, args, options, &error);
  if (pid < 0) return {CodeOfSpawnError(error), std::strerror(error)};
  posix::WaitFor(pid);
  return {};
}
