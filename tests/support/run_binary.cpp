/*
 * Runs a child program on three pipes and gathers its output, exit code and CPU time. The
 * constructor spawns it, and Type, WaitFor and Finish then drive the same poll loop, Pump, each
 * with its own stop condition. Data moves only inside those calls, since no thread reads in the
 * background. Output piles up in result_, while typed text waits in pending_ until written. Finish
 * ends the input, reaps the child and sets pid_ to -1, so a later Finish returns the saved result.
 */
#include "run_binary.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

extern char** environ;

namespace {
// Monotonic, so a change of the wall clock cannot shift a deadline; 2 s and 345678901 ns give
// 2345.
long long NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

std::vector<std::string> BinaryArgv(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {ZVK_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}
}  // namespace

RunningBinary::RunningBinary(const std::vector<std::string>& args, const std::vector<std::string>& env,
                             const std::string& cwd)
    : RunningBinary(Command{BinaryArgv(args)}, env, cwd) {}

RunningBinary::RunningBinary(Command command, const std::vector<std::string>& env, const std::string& cwd) {
  int in[2], out[2], err[2];
  // Close-on-exec keeps the child from holding the write end of its own input, which would hide
  // end-of-file from it. The copies made by dup2 on 0, 1 and 2 stay open across exec.
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) return;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_adddup2(&fa, err[1], 2);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
  std::vector<char*> argv;
  for (auto& a : command.argv) argv.push_back(a.data());
  argv.push_back(nullptr);
  // A given entry takes the place of ours of the same name.
  const auto given = [&env](std::string_view entry) {
    // The '=' is part of the compared name, so HOME=/x replaces HOME=/root but leaves HOMEDIR=/y
    // alone.
    const std::string_view name = entry.substr(0, entry.find('=') + 1);
    for (const std::string& e : env)
      if (std::string_view(e).substr(0, e.find('=') + 1) == name) return true;
    return false;
  };
  std::vector<std::string> env_s;
  for (char** e = environ; *e; ++e)
    if (!given(*e)) env_s.emplace_back(*e);
  env_s.insert(env_s.end(), env.begin(), env.end());
  // Pointers are taken only once env_s is complete, because growing the vector could move its
  // strings.
  std::vector<char*> envp;
  for (auto& e : env_s) envp.push_back(e.data());
  envp.push_back(nullptr);
  int rc = posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  // The child's ends must be closed here: while this process held a write end of an output pipe,
  // read would never report its end.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (rc != 0) {
    pid_ = -1;
    close(in[1]);
    close(out[0]);
    close(err[0]);
    return;
  }
  // Process-wide. Writing to a program that closed its input now fails with an error, which Pump
  // handles, instead of killing the test.
  signal(SIGPIPE, SIG_IGN);
  in_ = in[1];
  out_ = out[0];
  err_ = err[0];
}

RunningBinary::~RunningBinary() {
  if (pid_ > 0) Finish(0);
}

// done() is tested before the deadline, so a condition already met succeeds even with no time
// left. Both outputs are drained whichever one the caller wants, as a full pipe would stall the
// program.
template <typename Done>
bool RunningBinary::Pump(long long deadline, Done done) {
  while (!done()) {
    if (end_input_ && pending_.empty() && in_ >= 0) {
      close(in_);
      in_ = -1;
    }
    if (out_ < 0 && err_ < 0) return false;
    std::vector<pollfd> fds;
    if (out_ >= 0) fds.push_back({out_, POLLIN, 0});
    if (err_ >= 0) fds.push_back({err_, POLLIN, 0});
    if (in_ >= 0 && !pending_.empty()) fds.push_back({in_, POLLOUT, 0});
    long long left = deadline - NowMs();
    if (left <= 0) return false;
    if (poll(fds.data(), fds.size(), static_cast<int>(left)) < 0 && errno != EINTR) return false;
    for (const pollfd& p : fds) {
      // Any event counts, not only the requested one: a hang-up may arrive without POLLIN, and the
      // read then finds the end.
      if (!p.revents) continue;
      if (p.fd == in_) {
        ssize_t n = write(in_, pending_.data(), pending_.size());
        if (n > 0) pending_.erase(0, static_cast<std::size_t>(n));
        if (n < 0) {  // the program closed its input: nothing more goes
          pending_.clear();
          end_input_ = true;
        }
        continue;
      }
      char buf[4096];
      ssize_t n = read(p.fd, buf, sizeof buf);
      std::string& dst = p.fd == out_ ? result_.out : result_.err;
      if (n > 0) {
        dst.append(buf, static_cast<std::size_t>(n));
      } else {
        // End of file and a read error both retire the stream; -1 keeps it out of the next poll.
        close(p.fd);
        (p.fd == out_ ? out_ : err_) = -1;
      }
    }
  }
  return true;
}

void RunningBinary::Type(const std::string& text) {
  pending_ += text;
  Pump(NowMs() + 10000, [&] { return pending_.empty(); });
}

// Searches all output kept so far, so passing the earlier out().size() as from matches only newer
// text.
bool RunningBinary::WaitFor(const std::string& text, std::size_t from, int timeout_ms) {
  return Pump(NowMs() + timeout_ms, [&] {
    return result_.out.size() >= from && result_.out.find(text, from) != std::string::npos;
  });
}

RunResult RunningBinary::Finish(int timeout_ms) {
  if (pid_ <= 0) return result_;
  end_input_ = true;
  // With a timeout of 0, as from the destructor, the program is killed unless both outputs have
  // already closed. A killed program leaves exit_code at -1.
  if (!Pump(NowMs() + timeout_ms, [&] { return out_ < 0 && err_ < 0; }) && (out_ >= 0 || err_ >= 0))
    kill(pid_, SIGKILL);
  for (int* fd : {&in_, &out_, &err_}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid_, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  // Seconds and microseconds are summed apart: 1.7 s user and 0.5 s system give 1 + 1200000 / 1e6
  // = 2.2.
  result_.cpu_seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  if (WIFEXITED(status)) result_.exit_code = WEXITSTATUS(status);
  return result_;
}

RunResult RunBinary(const std::vector<std::string>& args, const std::string& input,
                    const std::vector<std::string>& env, const std::string& cwd, int timeout_ms) {
  RunningBinary program(args, env, cwd);
  // Text still pending when Type returns can go out during Finish, which closes the input only
  // after pending_ is empty.
  program.Type(input);
  return program.Finish(timeout_ms);
}

RunResult RunBinaryWithFileSizeLimit(long long limit_bytes, const std::vector<std::string>& args,
                                     const std::string& input, const std::string& cwd, int timeout_ms) {
  // A full path is needed because posix_spawn does not search PATH.
  std::vector<std::string> argv = {"/usr/bin/prlimit", "--fsize=" + std::to_string(limit_bytes), ZVK_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  RunningBinary program(RunningBinary::Command{std::move(argv)}, {}, cwd);
  program.Type(input);
  return program.Finish(timeout_ms);
}
