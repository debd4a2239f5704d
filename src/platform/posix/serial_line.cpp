#include "platform/posix/serial_line.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/posix/read_batching.h"
#include "platform/posix/serial_device.h"

namespace {

constexpr int kRoomRetryMs = 5;
// A batch that ends with this byte ends a line or packet: ReadBatching's CR.
constexpr std::uint8_t kEndByte = '\r';
constexpr std::size_t kReadSize = 4096;

std::int64_t MonotonicMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
std::int64_t MonotonicUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
// The pace a line with no pinned speed is first taken to have when the
// foreground reads it, and its fastest: a character every 87 us, 115200 bits
// a second. A slower line shows its own pace at the first gather that ends
// too early, and a faster one (a program on a pty, a TCP peer) brings whole
// packets at once.
constexpr double kFastestCharUs = 1e6 / 11520.0;
constexpr int kDeviceRetryMs = 1000;
constexpr int kSendStallMs = 2000;
constexpr int kConnectTimeoutMs = 10000;
constexpr int kReconnectTimeoutMs = 2000;
// After its program exited, what it wrote last may still be on its way
// through the pty; the line ends when it has come or after this long.
constexpr int kExitDrainMs = 300;
// A program whose terminal closed normally exits with it.
constexpr int kExitWaitMs = 1000;

}  // namespace

PosixSerialLine::PosixSerialLine(ReceiveRing& ring) : ring_(ring) {
  wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  control_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

PosixSerialLine::~PosixSerialLine() {
  Close();
  close(wake_fd_);
  close(control_fd_);
}

std::string PosixSerialLine::OpenLine(const std::string& spec, const LineFormat& format) {
  if (!spec.empty() && spec == spec_) {
    LineState state = state_.load();
    if (state == LineState::Open || state == LineState::Waiting) {
      Apply(format);
      paused_ = false;
      Signal(control_fd_);
      if (state == LineState::Waiting) return LostText();
      return "";
    }
  }
  Close();  // an ended program starts again here
  if (spec.empty()) return "Port: no port named";

  spec_ = spec;
  format_ = format;
  std::string error;
  if (spec.rfind("tcp:", 0) == 0) {
    kind_ = Kind::kTcp;
    error = OpenTcp();
  } else if (spec.rfind("cmd:", 0) == 0) {
    kind_ = Kind::kCmd;
    error = OpenCmd();
  } else {
    kind_ = Kind::kDevice;
    error = OpenDevice();
  }
  if (!error.empty()) {
    spec_.clear();
    kind_ = Kind::kNone;
    return error;
  }
  paused_ = false;
  stop_ = false;
  state_ = LineState::Open;
  // A speed pinned to the line is its pace; a device set to a speed of the
  // program's range may be faster (a pseudo-terminal has none), so it is learnt.
  const int pinned = RealSpeed(spec_, 0);
  pacing_ = PacketPacing(pinned > 0 ? 1e7 / pinned : kFastestCharUs);
  reader_ = std::thread(&PosixSerialLine::ReaderLoop, this);
  return "";
}

std::string PosixSerialLine::OpenDevice() {
  if (SplitPinnedSpeed(spec_, path_, pinned_speed_) && !SupportedSpeed(pinned_speed_)) {
    return "Port " + spec_ + ": unsupported speed " + std::to_string(pinned_speed_);
  }
  int err = 0;
  int fd = OpenLockedDevice(path_, &err);
  if (fd < 0) return DescribePortError(spec_, path_, err);
  PostNotice(AdoptDevice(fd));
  return "";
}

std::string PosixSerialLine::AdoptDevice(int fd) {
  std::lock_guard<std::mutex> lock(mu_);
  fd_ = fd;
  is_tty_ = isatty(fd) == 1 && tcgetattr(fd, &saved_termios_) == 0;
  is_pty_ = is_tty_ && IsPseudoTerminal(fd);
  return ApplyLocked();
}

std::string PosixSerialLine::OpenTcp() {
  std::string error = ResolveTcpSpec(spec_, &addresses_);
  if (!error.empty()) return error;
  int err = EHOSTUNREACH;
  int fd = ConnectAny(addresses_, kConnectTimeoutMs, -1, &err);
  if (fd < 0) return "Port " + spec_ + ": " + std::strerror(err);
  std::lock_guard<std::mutex> lock(mu_);
  fd_ = fd;
  is_tty_ = false;
  return "";
}

std::string PosixSerialLine::OpenCmd() {
  PtyProgram program;
  std::string error = StartOnPty(spec_, utf8_programs_, &program);
  if (!error.empty()) return error;
  child_ = program.pid;
  child_reaped_ = false;
  error_fd_ = -1;  // its standard error is on its terminal
  // Without it (an old kernel) the end shows as the pty's hang-up. The system
  // call itself: the C library's header declares it without C linkage.
  pid_fd_ = static_cast<int>(syscall(SYS_pidfd_open, program.pid, 0));
  error_tail_.Clear();
  std::lock_guard<std::mutex> lock(mu_);
  fd_ = program.master;
  is_tty_ = false;
  return "";
}

void PosixSerialLine::Apply(const LineFormat& format) {
  std::string refused;
  {
    std::lock_guard<std::mutex> lock(mu_);
    format_ = format;
    refused = ApplyLocked();
  }
  PostNotice(refused);
}

std::string PosixSerialLine::ApplyLocked() {
  if (fd_ < 0 || !is_tty_) return "";
  std::string kept = ApplyLineFormat(fd_, format_, pinned_speed_);
  if (kept.empty() || is_pty_) return "";
  return "Port " + spec_ + ": the device did not take " + kept;
}

void PosixSerialLine::Pause() {
  ReadInWaits(false);
  paused_ = true;
  Signal(control_fd_);
  // A batch the reader is storing right now finishes before Pause returns.
  std::lock_guard<std::mutex> wait_for_batch(store_mu_);
}

void PosixSerialLine::Close() {
  ReadInWaits(false);
  if (reader_.joinable()) {
    stop_ = true;
    Signal(control_fd_);
    reader_.join();
    stop_ = false;
    WaitControl(0);
  }
  direct_blocked_ = false;
  held_pos_ = held_len_ = 0;
  pacing_.Forget();
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (fd_ >= 0) {
      if (is_tty_) RestoreTermios(fd_, saved_termios_);
      close(fd_);
      fd_ = -1;
    }
    is_tty_ = false;
  }
  for (int* fd : {&error_fd_, &pid_fd_}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
  ReapChild();
  state_ = LineState::Closed;
  paused_ = false;
  spec_.clear();
  kind_ = Kind::kNone;
  addresses_.clear();
}

void PosixSerialLine::ReapChild() {
  if (child_ <= 0) return;
  pid_t pid = child_;
  child_ = -1;
  if (child_reaped_.exchange(false)) return;  // the reader saw it end
  EndProgram(pid);
}

LineState PosixSerialLine::State() const { return state_.load(); }

void PosixSerialLine::Send(std::uint8_t byte) { SendBlock(&byte, 1); }

void PosixSerialLine::SendBlock(const std::uint8_t* bytes, std::size_t count) {
  if (state_.load() != LineState::Open) return;
  std::lock_guard<std::mutex> lock(mu_);
  if (fd_ < 0) return;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSendStallMs);
  while (count > 0) {
    ssize_t n = kind_ == Kind::kTcp ? send(fd_, bytes, count, MSG_NOSIGNAL) : write(fd_, bytes, count);
    if (n > 0) {
      bytes += n;
      count -= static_cast<std::size_t>(n);
      deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSendStallMs);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return;  // the reader finds out what happened to the line
    // The kernel buffer is full: wait for room, but a peer that stopped reading for
    // seconds must not freeze the program, so the rest goes after that.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0) return;
    pollfd p{fd_, POLLOUT, 0};
    if (poll(&p, 1, static_cast<int>(left)) < 0 && errno != EINTR) return;
  }
}

std::size_t PosixSerialLine::SendSome(const std::uint8_t* bytes, std::size_t count) {
  if (state_.load() != LineState::Open) return count;
  std::lock_guard<std::mutex> lock(mu_);
  if (fd_ < 0) return count;
  for (;;) {
    ssize_t n = kind_ == Kind::kTcp ? send(fd_, bytes, count, MSG_NOSIGNAL) : write(fd_, bytes, count);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno == EINTR) continue;
    // A failure is the reader's to find out; the bytes are lost with the line.
    return errno == EAGAIN ? 0 : count;
  }
}

bool PosixSerialLine::HasRoom() {
  if (state_.load() != LineState::Open) return true;
  std::lock_guard<std::mutex> lock(mu_);
  if (fd_ < 0) return true;
  pollfd p{fd_, POLLOUT, 0};
  return ::poll(&p, 1, 0) != 0;  // a hang-up or an error too: the write tells
}

int PosixSerialLine::RoomFd() {
  if (!watch_room_ || state_.load() != LineState::Open) return -1;
  std::lock_guard<std::mutex> lock(mu_);
  return fd_;
}

void PosixSerialLine::SendBreak() {
  if (state_.load() != LineState::Open) return;
  std::lock_guard<std::mutex> lock(mu_);
  if (fd_ >= 0 && is_tty_) tcsendbreak(fd_, 0);
}

void PosixSerialLine::SetModemControl(bool dtr, bool rts) {
  if (state_.load() != LineState::Open) return;
  std::lock_guard<std::mutex> lock(mu_);
  int bits = 0;
  if (fd_ < 0 || !is_tty_ || ioctl(fd_, TIOCMGET, &bits) != 0) return;
  bits = dtr ? bits | TIOCM_DTR : bits & ~TIOCM_DTR;
  bits = rts ? bits | TIOCM_RTS : bits & ~TIOCM_RTS;
  ioctl(fd_, TIOCMSET, &bits);
}

ModemStatus PosixSerialLine::Status() {
  if (state_.load() != LineState::Open) return {false, false};
  std::lock_guard<std::mutex> lock(mu_);
  int bits = 0;
  if (fd_ < 0 || !is_tty_ || ioctl(fd_, TIOCMGET, &bits) != 0) return {true, true};
  return {(bits & TIOCM_DSR) != 0, (bits & TIOCM_CAR) != 0};
}

std::string PosixSerialLine::NextNotice() {
  std::lock_guard<std::mutex> lock(notice_mu_);
  if (notices_.empty()) return "";
  std::string text = std::move(notices_.front());
  notices_.pop_front();
  return text;
}

bool PosixSerialLine::ArmWake() {
  waiting_.store(true);
  // The reader may have parked since this wait chose to wait for it.
  return stored_.load() != seen_ || Direct();
}

bool PosixSerialLine::Direct() const { return holding_; }

void PosixSerialLine::ReadInWaits(bool on) {
  if (on && (direct_blocked_ || paused_.load() || state_.load() != LineState::Open)) on = false;
  if (on == holding_) return;
  pacing_.Forget();
  holding_ = on;
  if (on) {
    // Held while the foreground reads: the reader parks at its next look
    // and touches neither the line nor the ring meanwhile.
    store_mu_.lock();
    Signal(control_fd_);
  } else {
    store_mu_.unlock();
  }
}

void PosixSerialLine::HandBack() {
  ReadInWaits(false);
  direct_blocked_ = true;
}

std::size_t PosixSerialLine::ReadDirect(bool woken) {
  // What the reader read before it parked goes first.
  const std::size_t put = ring_.PutMany(held_.data() + held_pos_, held_len_ - held_pos_);
  held_pos_ += put;
  const std::size_t room = ReceiveRing::kCapacity - ring_.Count();
  if (held_pos_ < held_len_ || room == 0) return put;
  std::uint8_t buf[kReadSize];
  const ssize_t n = read(fd_, buf, std::min(room, sizeof buf));
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
    pacing_.Read(MonotonicUs(), static_cast<int>(put), woken);
    return put;
  }
  if (n <= 0) {  // the far end or the device is gone
    HandBack();
    return put;
  }
  const std::size_t got = static_cast<std::size_t>(n);
  ring_.PutMany(buf, got);
  if (kind_ == Kind::kCmd) error_tail_.Add(buf, got);
  stored_.fetch_add(1);
  pacing_.Read(MonotonicUs(), static_cast<int>(put + got), woken);
  return put + got;
}

std::size_t PosixSerialLine::ReadArrived() {
  // While the packet awaited cannot be whole, a look would only find a part.
  return Direct() && pacing_.WorthALook(MonotonicUs()) ? ReadDirect(false) : 0;
}

void PosixSerialLine::ForeseeAnswer(int sent, int answer, int pause_ms) {
  if (!Direct()) return;
  // What came before the packet went (the end of the last one) is no part of the answer.
  ReadDirect(false);
  pacing_.Foresee(MonotonicUs(), sent, answer, pause_ms * std::int64_t{1000});
}

void PosixSerialLine::ExpectRest(int chars) {
  if (Direct()) pacing_.ExpectRest(MonotonicUs(), chars, ring_.Count());
}

int PosixSerialLine::PauseLeft(int ms) {
  if (!Direct()) return ms;
  // To the nearest millisecond: a wake-up for less is not worth it.
  return static_cast<int>((pacing_.PauseLeft(MonotonicUs(), ms * std::int64_t{1000}) + 500) / 1000);
}

std::int64_t PosixSerialLine::IdleDueUs() {
  if (!Direct()) return -1;
  return pacing_.DueUs(MonotonicUs());
}

bool PosixSerialLine::IdleReady() {
  idle_direct_ = Direct();
  idle_planned_ = idle_direct_ && !pacing_.WorthALook(MonotonicUs());
  // A packet wait looked below the ring just before (GetChar); a poll that
  // finds bytes there ends at once anyway.
  return idle_direct_ ? false : ArmWake();
}

int PosixSerialLine::IdleFd() {
  if (!idle_direct_) return wake_fd_;
  return idle_planned_ ? -1 : fd_;
}

void PosixSerialLine::IdleDone(bool fired) {
  if (!idle_direct_) {
    EndWait(fired);
    return;
  }
  if (fired && !idle_planned_) ReadDirect(true);
}

void PosixSerialLine::EndWait(bool fired) {
  bool signalled = !waiting_.exchange(false);
  if (fired || signalled) {
    std::uint64_t count;
    ssize_t ignored = read(wake_fd_, &count, sizeof count);
    (void)ignored;
  }
  seen_ = stored_.load();
}

void PosixSerialLine::NotifyRoom() {
  // Pairs with the reader's fence: either it sees the room or this sees it waiting.
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (waiting_for_room_.load(std::memory_order_relaxed)) Signal(control_fd_);
}

void PosixSerialLine::WakeWaiter() {
  if (waiting_.exchange(false)) Signal(wake_fd_);
}

void PosixSerialLine::Signal(int fd) {
  std::uint64_t one = 1;
  ssize_t ignored = write(fd, &one, sizeof one);
  (void)ignored;
}

bool PosixSerialLine::WaitControl(int timeout_ms) {
  pollfd p{control_fd_, POLLIN, 0};
  if (poll(&p, 1, timeout_ms) <= 0) return false;
  std::uint64_t count;
  ssize_t ignored = read(control_fd_, &count, sizeof count);
  (void)ignored;
  return true;
}

void PosixSerialLine::PostNotices(const std::vector<std::string>& lines, LineState state) {
  {
    std::lock_guard<std::mutex> lock(notice_mu_);
    // A program started again that ends the same way before anyone looked says it once.
    bool repeated = notices_.size() >= lines.size() &&
                    std::equal(lines.begin(), lines.end(), notices_.end() - static_cast<long>(lines.size()));
    if (!repeated) notices_.insert(notices_.end(), lines.begin(), lines.end());
    state_ = state;
  }
  Signal(wake_fd_);
}

void PosixSerialLine::PostNotice(const std::string& line) {
  if (line.empty()) return;
  {
    std::lock_guard<std::mutex> lock(notice_mu_);
    notices_.push_back(line);
  }
  Signal(wake_fd_);
}

void PosixSerialLine::ReaderLoop() {
  int fd = fd_;           // only this thread changes fd_ while it runs
  bool exited = false;    // the program of a cmd: line has exited
  bool draining = false;  // it exited or hung up: what it wrote is still taken
  ReadBatching batching;
  while (!stop_.load()) {
    LineState state = state_.load();
    if (state == LineState::Waiting) {
      if (!WaitForReturn()) return;
      std::lock_guard<std::mutex> lock(mu_);
      fd = fd_;
      continue;
    }
    if (state != LineState::Open) return;
    if (paused_.load()) {
      WaitControl(-1);
      continue;
    }
    bool holding = false;
    {
      // Parked here while the foreground holds the store to read the line itself.
      std::lock_guard<std::mutex> parked(store_mu_);
      holding = held_pos_ < held_len_;
    }
    if (draining && !holding && fd < 0 && error_fd_ < 0) {
      ProgramEnded();
      return;
    }
    int source = -1;
    if (!holding) {
      pollfd p[4] = {{control_fd_, POLLIN, 0},
                     {fd, POLLIN, 0},
                     {error_fd_, POLLIN, 0},
                     {exited ? -1 : pid_fd_, POLLIN, 0}};
      const int untold_ms = batching.UntoldMs();
      int r = poll(p, 4, untold_ms >= 0 ? untold_ms : draining ? kExitDrainMs : -1);
      if (r < 0) continue;
      if (r == 0 && untold_ms >= 0) {  // no more came: the waiting foreground is told
        batching.Told();
        WakeWaiter();
        continue;
      }
      batching.Polled(MonotonicMs());
      if (r == 0) {  // nothing more came after the end
        ProgramEnded();
        return;
      }
      if (p[0].revents != 0) WaitControl(0);
      if (p[3].revents != 0) exited = draining = true;
      if (p[1].revents != 0) {
        source = fd;
      } else if (p[2].revents != 0) {
        source = error_fd_;
      } else {
        continue;
      }
    }
    std::size_t put = 0;
    bool failed = false;
    bool ended = false;  // the batch holds the end of a line
    bool full = false;   // the ring could not take it all
    {
      std::lock_guard<std::mutex> batch(store_mu_);
      if (paused_.load()) continue;
      if (held_pos_ == held_len_) {  // the foreground may have stored them meanwhile
        if (source < 0) continue;
        const ssize_t n = read(source, held_.data(), held_.size());
        if (n > 0) {
          held_pos_ = 0;
          held_len_ = static_cast<std::size_t>(n);
          if (source == error_fd_ || kind_ == Kind::kCmd) error_tail_.Add(held_.data(), held_len_);
          if (source == fd) batching.Read(MonotonicMs(), held_len_);
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
          failed = true;
        }
      }
      put = ring_.PutMany(held_.data() + held_pos_, held_len_ - held_pos_);
      ended = put > 0 && std::memchr(held_.data() + held_pos_, kEndByte, put) != nullptr;
      held_pos_ += put;
      full = held_pos_ < held_len_;
    }
    if (put > 0) {
      stored_.fetch_add(1);
      // A full ring wakes it too: it must make room before more is stored.
      if (batching.Stored(MonotonicMs(), put, ended, full || failed, waiting_.load())) WakeWaiter();
    }
    if (failed && source == error_fd_) {
      close(error_fd_);  // the program closed its standard error, or exited
      error_fd_ = -1;
    } else if (failed && kind_ != Kind::kCmd) {
      LineLost(fd);
      fd = -1;
    } else if (failed) {
      // Its terminal hung up: the program is ending, its last words may be on the error pipe.
      std::lock_guard<std::mutex> lock(mu_);
      close(fd);
      fd_ = fd = -1;
      draining = true;
    } else if (full) {
      waiting_for_room_.store(true, std::memory_order_relaxed);
      std::atomic_thread_fence(std::memory_order_seq_cst);
      if (ring_.Full()) WaitControl(kRoomRetryMs);  // room made since is not waited for
      waiting_for_room_.store(false, std::memory_order_relaxed);
    } else if (put > 0 && source == fd && !draining && batching.PauseMs(ended) > 0) {
      // Lets the next bytes gather; a stop or pause meanwhile is seen at the top.
      WaitControl(batching.PauseMs(ended));
      batching.Paused(MonotonicMs());
    }
  }
}

std::string PosixSerialLine::LostText() const {
  if (kind_ == Kind::kTcp) return "Port " + spec_ + ": connection closed; waiting for it to come back";
  return "Port " + spec_ + " was lost; waiting for it to come back";
}

void PosixSerialLine::LineLost(int fd) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    close(fd);
    fd_ = -1;
    is_tty_ = false;
  }
  PostNotices({LostText()}, LineState::Waiting);
}

void PosixSerialLine::ProgramEnded() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (fd_ >= 0) close(fd_);  // hangs up whatever it left running on its terminal
    fd_ = -1;
  }
  int status = -1;
  bool gone = ReapWithin(child_, kExitWaitMs, &status);
  if (gone) child_reaped_ = true;
  std::vector<std::string> lines = {"Port " + spec_ +
                                    (gone ? " has ended" + ExitText(status) : " has closed its terminal")};
  for (const std::string& line : error_tail_.Lines()) lines.push_back("  " + line);
  PostNotices(lines, LineState::Ended);
}

bool PosixSerialLine::WaitForReturn() {
  WaitControl(kDeviceRetryMs);
  if (stop_.load()) return false;
  int err = 0;
  std::string refused;
  if (kind_ == Kind::kTcp) {
    int fd = ConnectAny(addresses_, kReconnectTimeoutMs, control_fd_, &err, [this] { return stop_.load(); });
    if (fd < 0) return true;
    std::lock_guard<std::mutex> lock(mu_);
    fd_ = fd;
    is_tty_ = false;
  } else {
    struct stat st {};
    if (stat(path_.c_str(), &st) != 0) return true;
    int fd = OpenLockedDevice(path_, &err);  // fails too while permissions settle after the node appears
    if (fd < 0) return true;
    refused = AdoptDevice(fd);
  }
  PostNotices({"Port " + spec_ + " is back"}, LineState::Open);
  PostNotice(refused);
  return true;
}

