#include "platform/posix/console.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/terminal_restore.h"

namespace {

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
  if (!block) {
    pollfd p{in_fd_, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return false;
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

std::optional<std::string> PosixConsole::ReadLine() {
  Flush();
  // Only the bytes read since the last look are searched, so a very long
  // line is searched once, not once for every read.
  std::size_t scanned = 0;
  for (;;) {
    std::size_t eol = pending_.find('\n', scanned);
    if (eol != std::string::npos) {
      std::string line = pending_.substr(0, eol);
      pending_.erase(0, eol + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    scanned = pending_.size();
    if (!Fill(true)) break;
  }
  if (pending_.empty()) return std::nullopt;
  std::string last;  // a last line without its line end still counts
  last.swap(pending_);
  return last;
}

std::optional<Key> PosixConsole::PollKey() {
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
    pending_.erase(0, 1);
  }
}

std::optional<std::string> PosixConsole::TakeTerminalReply() {
  // Only a terminal answers; piped bytes stay where they are for ReadLine.
  if (raw_) {
    Fill(false);
    for (char c : pending_) decoder_.Feed(static_cast<std::uint8_t>(c));
    pending_.clear();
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
