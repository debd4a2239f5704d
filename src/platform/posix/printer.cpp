#include "platform/posix/printer.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/posix/spawn.h"
#include "platform/program_words.h"

namespace {

// One byte to fd. A pipe whose reader is gone must give EPIPE and not kill
// us, so SIGPIPE is held back for this thread during the write and a signal
// raised by it is taken off again.
ssize_t WriteHoldingSigpipe(int fd, const std::uint8_t* data, std::size_t size) {
  sigset_t pipe_set, old_mask, pending;
  sigemptyset(&pipe_set);
  sigaddset(&pipe_set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_set, &old_mask);
  sigpending(&pending);
  const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
  ssize_t n;
  do {
    n = ::write(fd, data, size);
  } while (n < 0 && errno == EINTR);
  const int err = errno;
  if (n < 0 && err == EPIPE && !was_pending) {
    const timespec zero{};
    while (sigtimedwait(&pipe_set, nullptr, &zero) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  errno = err;
  return n;
}

}  // namespace

PosixPrinter::PosixPrinter(std::string target) : target_(std::move(target)) {
  is_program_ = !target_.empty() && target_[0] == '|';
}

PosixPrinter::~PosixPrinter() { Shut(); }

void PosixPrinter::Shut() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (child_ > 0) posix::WaitFor(child_);
  child_ = -1;
}

bool PosixPrinter::Fail(int err) {
  error_ = "Printer: " + target_ + ": " + std::strerror(err);
  // A program is waited for only at the end, in case it lingers.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (is_program_) broken_ = true;
  return false;
}

bool PosixPrinter::Open() {
  if (!is_program_) {
    fd_ = ::open(target_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    return fd_ >= 0 ? true : Fail(errno);
  }
  const std::vector<std::string> words = ProgramWords(std::string_view(target_).substr(1));
  if (words.empty()) return Fail(ENOENT);
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return Fail(errno);
  posix::SpawnOptions options;
  options.stdin_fd = ends[0];
  options.quiet = true;  // its output would spoil our screen
  options.search_path = true;
  int error = 0;
  const pid_t pid =
      posix::Spawn(words[0], std::vector<std::string>(words.begin() + 1, words.end()), options, &error);
  ::close(ends[0]);
  if (pid < 0) {
    ::close(ends[1]);
    return Fail(error);
  }
  child_ = pid;
  fd_ = ends[1];
  return true;
}

Fault PosixPrinter::Print(std::uint8_t ch) {
  if (broken_ || (fd_ < 0 && !Open())) return Fault::Failed(error_);
  const ssize_t n = WriteHoldingSigpipe(fd_, &ch, 1);
  if (n != 1) {
    Fail(n < 0 ? errno : EIO);
    return Fault::Failed(error_);
  }
  return {};
}
