#include "platform/posix/console.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/pc_keys.h"
#include "platform/posix/run_signals.h"
#include "platform/posix/terminal_restore.h"

namespace {

constexpr std::uint8_t kCtrlC = 3;

termios saved_termios, raw_termios;
bool termios_saved = false;

void RestoreTerminal() {
  if (termios_saved) tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
}

void WriteAll(int fd, const std::string& s) {
  std::size_t done = 0;
  while (done < s.size()) {
    ssize_t n = ::write(fd, s.data() + done, s.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // stdout gone: nothing more can be shown
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

PosixConsole::PosixConsole(int in_fd, int out_fd) : in_fd_(in_fd), out_fd_(out_fd) {
  raw_ = isatty(in_fd_) && isatty(out_fd_);
  if (raw_ && tcgetattr(in_fd_, &saved_termios) == 0) {
    termios_saved = true;
    RestoreTerminalOnExit(RestoreTerminal);
    termios t = saved_termios;
    t.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
    t.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR));
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(in_fd_, TCSANOW, &t);
    raw_termios = t;
  } else {
    raw_ = false;
  }
}

PosixConsole::~PosixConsole() {
  transcript_.Finish();
  Flush();
  RestoreTerminal();
}

bool PosixConsole::Fill(bool block) {
  if (ended_) return false;
  // A blocking read waits for the signals too: a hang-up ends it.
  pollfd p[2] = {{in_fd_, POLLIN, 0}, {SignalWakeFd(), POLLIN, 0}};
  for (;;) {
    if (HungUp()) return false;
    const int n = ::poll(p, block ? 2 : 1, block ? -1 : 0);
    if (n < 0 && errno == EINTR) continue;
    if (block && (p[1].revents & POLLIN)) DrainSignalWake();
    if (p[0].revents != 0) break;
    if (!block || n < 0) return false;
  }
  char buf[512];
  for (;;) {
    ssize_t n = ::read(in_fd_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ended_ = true;
      return false;
    }
    pending_.append(buf, static_cast<std::size_t>(n));
    return true;
  }
}

void PosixConsole::DropFront(std::size_t n) {
  pending_.erase(0, n);
  no_ctrl_c_ = no_ctrl_c_ > n ? no_ctrl_c_ - n : 0;
}

std::optional<std::string> PosixConsole::ReadLine() {
  Flush();
  // A SIGINT at the prompt has nothing to end.
  TakeSignalInterrupt();
  // Only the bytes read since the last look are searched, so a very long
  // line is searched once, not once for every read.
  std::size_t scanned = 0;
  for (;;) {
    std::size_t eol = pending_.find('\n', scanned);
    if (eol != std::string::npos) {
      std::string line = pending_.substr(0, eol);
      DropFront(eol + 1);
      TakeSignalInterrupt();
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    scanned = pending_.size();
    if (!Fill(true)) break;
  }
  if (pending_.empty() || HungUp()) return std::nullopt;
  std::string last;  // a last line without its line end still counts
  last.swap(pending_);
  no_ctrl_c_ = 0;
  return last;
}

std::optional<Key> PosixConsole::PollKey() {
  if (TakeSignalInterrupt()) return Key{kCtrlC, ScanCodeOf(kCtrlC)};
  if (!keys_.empty()) {
    Key k = keys_.front();
    keys_.pop_front();
    return k;
  }
  // Bytes go to the decoder one at a time, so a key read takes only its own
  // bytes and the typed lines after it stay for ReadLine.
  for (;;) {
    if (pending_.empty()) Fill(false);
    if (std::optional<Key> k = decoder_.Next(!pending_.empty() || !ended_)) return k;
    if (pending_.empty()) return std::nullopt;
    decoder_.Feed(static_cast<std::uint8_t>(pending_.front()));
    DropFront(1);
  }
}

bool PosixConsole::TakeInterrupt() {
  if (HungUp() || TakeSignalInterrupt()) return true;
  while (Fill(false)) {
  }
  for (auto k = keys_.begin(); k != keys_.end(); ++k) {
    if (k->ch == kCtrlC) {
      keys_.erase(k);
      return true;
    }
  }
  const std::size_t at = pending_.find(static_cast<char>(kCtrlC), no_ctrl_c_);
  if (at == std::string::npos) {
    no_ctrl_c_ = pending_.size();
    return false;
  }
  pending_.erase(at, 1);
  no_ctrl_c_ = at;
  return true;
}

bool PosixConsole::HungUp() const { return HungUpBySignal(); }

void PosixConsole::InputWoke(bool fired) {
  if (fired && use_ != KeyUse::Keys) Fill(false);
}

std::optional<std::string> PosixConsole::TakeTerminalReply() {
  // Only a terminal answers; piped bytes stay where they are for ReadLine.
  if (raw_) {
    Fill(false);
    for (char c : pending_) decoder_.Feed(static_cast<std::uint8_t>(c));
    pending_.clear();
    no_ctrl_c_ = 0;
    while (std::optional<Key> k = decoder_.Next(!ended_)) keys_.push_back(*k);
  }
  return decoder_.NextReply();
}

void PosixConsole::Written(std::uint8_t ch) {
  transcript_.Written(ch);
  if (transcript_.text().size() > 8192) Flush();
}

void PosixConsole::WrittenRun(const std::uint8_t* chars, std::size_t count) {
  transcript_.WrittenRun(chars, count);
  if (transcript_.text().size() > 8192) Flush();
}

void PosixConsole::Bell() {
  if (raw_) {
    transcript_.text() += '\a';
    Flush();
  }
}

void PosixConsole::Present(const CellArray&, int, int) { Flush(); }

// A started program gets the terminal as the shell left it.
void PosixConsole::HandOver() {
  Flush();
  if (raw_) RestoreTerminal();
}

void PosixConsole::TakeBack() {
  if (raw_ && termios_saved) tcsetattr(in_fd_, TCSANOW, &raw_termios);
}

void PosixConsole::Flush() {
  WriteAll(out_fd_, transcript_.text());
  transcript_.text().clear();
}
