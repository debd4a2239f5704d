#include "platform/posix/program_runner.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/file_system.h"
#include "platform/posix/spawn.h"

namespace {

constexpr int kResultNotEnoughMemory = 8;
constexpr int kResultInvalidFormat = 11;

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

int ResultFromSpawnError(int err) {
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

int PosixProgramRunner::Run(const std::string& path, const std::vector<std::string>& args,
                            const std::string& cwd) {
  // Program names typed for the PC carry ".EXE"; the Linux program does not.
  std::string program = path;
  if (EndsWithExe(program) && !Exists(program)) program.resize(program.size() - 4);
  // A missing working directory would otherwise look like a missing program.
  if (!cwd.empty()) {
    struct stat st{};
    if (::stat(cwd.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kResultPathNotFound;
  }
  posix::SpawnOptions options;
  options.cwd = cwd;
  int error = 0;
  const pid_t pid = posix::Spawn(program, args, options, &error);
  if (pid < 0) return ResultFromSpawnError(error);
  posix::WaitFor(pid);
  return kResultOk;
}
