#include "platform/posix/serial_line.h"

#include <fcntl.h>
#include <grp.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr int kRoomRetryMs = 5;
constexpr int kDeviceRetryMs = 1000;
constexpr int kSendStallMs = 2000;
constexpr int kConnectTimeoutMs = 10000;
constexpr int kReconnectTimeoutMs = 2000;
// After its program exited, what it wrote last may still be on its way
// through the pty; the line ends when it has come or after this long.
constexpr int kExitDrainMs = 300;
// A program whose terminal closed normally exits with it.
constexpr int kExitWaitMs = 1000;
constexpr std::size_t kErrorLines = 5;
constexpr std::size_t kErrorLineWidth = 240;

struct SpeedCode {
  int baud;
  speed_t code;
};
constexpr SpeedCode kSpeeds[] = {
    {50, B50},         {75, B75},           {110, B110},         {134, B134},
    {150, B150},       {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},     {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},     {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200}, {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000}, {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

bool SpeedFor(int baud, speed_t* code) {
  for (const SpeedCode& s : kSpeeds) {
    if (s.baud == baud) {
      *code = s.code;
      return true;
    }
  }
  return false;
}

std::string ErrorText(int err) { return std::strerror(err); }

std::string GroupOf(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return "";
  std::vector<char> buf(4096);
  group g{};
  group* found = nullptr;
  if (getgrgid_r(st.st_gid, &g, buf.data(), buf.size(), &found) != 0 || found == nullptr) {
    return "";
  }
  return found->gr_name;
}

// Blanks separate the words of a cmd: line; there is no quoting, as there is no shell.
std::vector<std::string> SplitWords(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// A name without '/' is looked up in PATH here, before fork, so that the child
// only calls execv: the search needs memory, which a forked child of a
// threaded program must not allocate.
std::string FindProgram(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* env = std::getenv("PATH");
  std::string path = env != nullptr && *env != '\0' ? env : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string dir = path.substr(start, end - start);
    std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    struct stat st {};
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    start = end + 1;
  }
  return "";
}

void SleepMs(int ms) {
  timespec ts{0, static_cast<long>(ms) * 1000000L};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

// True when the child is gone (reaped, or not ours to reap) within ms; status
// then holds its wait status, or -1 when it was not ours to reap.
bool ReapWithin(pid_t pid, int ms, int* status = nullptr) {
  for (int waited = 0;; waited += 5) {
    int st = 0;
    pid_t r = waitpid(pid, &st, WNOHANG);
    if (r == pid || (r < 0 && errno != EINTR)) {
      if (status != nullptr) *status = r == pid ? st : -1;
      return true;
    }
    if (waited >= ms) return false;
    SleepMs(5);
  }
}

// How a program ended, to follow "has ended".
std::string ExitText(int status) {
  if (status < 0) return "";
  if (WIFEXITED(status)) return " with exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return ", killed by signal " + std::to_string(WTERMSIG(status));
  return "";
}

// A readable cancel_fd (not read here) gives up the wait as a time-out does.
int ConnectWithin(int family, int socktype, int protocol, const sockaddr* addr, socklen_t addr_len,
                  int timeout_ms, int cancel_fd, int* err) {
  int fd = socket(family, socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol);
  if (fd < 0) {
    *err = errno;
    return -1;
  }
  if (connect(fd, addr, addr_len) != 0) {
    if (errno != EINPROGRESS) {
      *err = errno;
      close(fd);
      return -1;
    }
    pollfd p[2] = {{fd, POLLOUT, 0}, {cancel_fd, POLLIN, 0}};
    int r;
    while ((r = poll(p, 2, timeout_ms)) < 0 && errno == EINTR) {
    }
    int so_error = 0;
    socklen_t len = sizeof so_error;
    if (r == 0 || (r > 0 && p[0].revents == 0)) {
      so_error = ETIMEDOUT;
    } else if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &so_error, &len) != 0) {
      so_error = errno;
    }
    if (so_error != 0) {
      *err = so_error;
      close(fd);
      return -1;
    }
  }
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

}  // namespace

std::string DescribePortError(const std::string& spec, const std::string& path, int err) {
  std::string head = "Port " + spec + ": ";
  if (err == EWOULDBLOCK) return head + "in use by another program";
  if (err == EACCES || err == EPERM) {
    std::string group = GroupOf(path);
    return head + "permission denied; you may need to be in the group " +
           (group.empty() ? std::string("that owns the device") : "'" + group + "'");
  }
  return head + ErrorText(err);
}

void MakeLineTermios(termios* t, const LineFormat& format, int pinned_speed) {
  cfmakeraw(t);
  // No flow control of any kind: the line protocols are the program's own.
  t->c_iflag &= ~static_cast<tcflag_t>(IXOFF | IXANY | INPCK);
  t->c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CRTSCTS | CSTOPB);
  t->c_cflag |= CREAD | CLOCAL;
  switch (format.parity) {
    case 0:
      t->c_cflag |= CS7 | PARENB | PARODD;
      break;
    case 1:
      t->c_cflag |= CS7 | PARENB;
      break;
    case 2:
      t->c_cflag |= CS7 | PARENB | CMSPAR | PARODD;
      break;
    default:
      t->c_cflag |= CS8;
      break;
  }
  t->c_cc[VMIN] = 1;
  t->c_cc[VTIME] = 0;
  speed_t speed;
  if (SpeedFor(pinned_speed != 0 ? pinned_speed : format.baud, &speed)) {
    cfsetispeed(t, speed);
    cfsetospeed(t, speed);
  }
}

PosixSerialLine::PosixSerialLine(ReceiveRing& ring) : ring_(ring) {
  wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  control_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

PosixSerialLine::~PosixSerialLine() {
  Close();
  close(wake_fd_);
  close(control_fd_);
}

std::string PosixSerialLine::Open(const std::string& spec, const LineFormat& format) {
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
  reader_ = std::thread(&PosixSerialLine::ReaderLoop, this);
  return "";
}

std::string PosixSerialLine::OpenDevice() {
  if (SplitPinnedSpeed(spec_, path_, pinned_speed_)) {
    speed_t unused;
    if (!SpeedFor(pinned_speed_, &unused)) {
      return "Port " + spec_ + ": unsupported speed " + std::to_string(pinned_speed_);
    }
  }
  int err = 0;
  int fd = ReopenDevice(&err);
  if (fd < 0) return DescribePortError(spec_, path_, err);
  std::lock_guard<std::mutex> lock(mu_);
  fd_ = fd;
  termios t{};
  is_tty_ = isatty(fd) == 1 && tcgetattr(fd, &t) == 0;
  ApplyLocked();
  return "";
}

int PosixSerialLine::ReopenDevice(int* error) {
  // O_NONBLOCK stays: the reader and Send both poll, and open must not wait for carrier.
  int fd = open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *error = errno;
    return -1;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    *error = errno;
    close(fd);
    return -1;
  }
  return fd;
}

std::string PosixSerialLine::OpenTcp() {
  std::string rest = spec_.substr(4);
  std::string host, port;
  if (!rest.empty() && rest[0] == '[') {
    std::size_t close_bracket = rest.find(']');
    if (close_bracket != std::string::npos && close_bracket + 1 < rest.size() &&
        rest[close_bracket + 1] == ':') {
      host = rest.substr(1, close_bracket - 1);
      port = rest.substr(close_bracket + 2);
    }
  } else {
    std::size_t colon = rest.rfind(':');
    if (colon != std::string::npos) {
      host = rest.substr(0, colon);
      port = rest.substr(colon + 1);
    }
  }
  if (host.empty() || port.empty()) return "Port " + spec_ + ": expected tcp:HOST:PORT";

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  int gai = getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
  if (gai != 0) return "Port " + spec_ + ": " + gai_strerror(gai);
  // Kept, so that a reconnection needs no name service.
  addresses_.clear();
  for (addrinfo* ai = found; ai != nullptr; ai = ai->ai_next) {
    if (ai->ai_addrlen > sizeof(sockaddr_storage)) continue;
    TcpAddress a;
    a.family = ai->ai_family;
    a.socktype = ai->ai_socktype;
    a.protocol = ai->ai_protocol;
    std::memcpy(&a.addr, ai->ai_addr, ai->ai_addrlen);
    a.len = ai->ai_addrlen;
    addresses_.push_back(a);
  }
  freeaddrinfo(found);
  int err = EHOSTUNREACH;
  int fd = -1;
  for (const TcpAddress& a : addresses_) {
    fd = ConnectWithin(a.family, a.socktype, a.protocol, reinterpret_cast<const sockaddr*>(&a.addr),
                       a.len, kConnectTimeoutMs, -1, &err);
    if (fd >= 0) break;
  }
  if (fd < 0) return "Port " + spec_ + ": " + ErrorText(err);
  std::lock_guard<std::mutex> lock(mu_);
  fd_ = fd;
  is_tty_ = false;
  return "";
}

std::string PosixSerialLine::OpenCmd() {
  std::vector<std::string> words = SplitWords(spec_.substr(4));
  if (words.empty()) return "Port " + spec_ + ": no program named";
  std::string program = FindProgram(words[0]);
  if (program.empty()) return "Port " + spec_ + ": " + words[0] + ": " + ErrorText(ENOENT);

  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return "Port " + spec_ + ": " + ErrorText(errno);
  char slave_name[128];
  if (grantpt(master) != 0 || unlockpt(master) != 0 ||
      ptsname_r(master, slave_name, sizeof slave_name) != 0) {
    int err = errno;
    close(master);
    return "Port " + spec_ + ": " + ErrorText(err);
  }
  int slave = open(slave_name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) {
    int err = errno;
    close(master);
    return "Port " + spec_ + ": " + ErrorText(err);
  }
  // Raw before the program starts, so not even its first bytes are cooked or echoed.
  termios t{};
  if (tcgetattr(slave, &t) == 0) {
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
  }
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    int err = errno;
    close(slave);
    close(master);
    return "Port " + spec_ + ": " + ErrorText(err);
  }
  int error_pipe[2];
  if (pipe2(error_pipe, O_CLOEXEC) != 0) {
    int err = errno;
    close(report[0]);
    close(report[1]);
    close(slave);
    close(master);
    return "Port " + spec_ + ": " + ErrorText(err);
  }
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  pid_t pid = fork();
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec.
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(error_pipe[1], 2);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGCHLD, SIGTSTP, SIGWINCH}) {
      sigaction(sig, &dfl, nullptr);
    }
    execv(program.c_str(), argv.data());
    int err = errno;
    ssize_t ignored = write(report[1], &err, sizeof err);
    (void)ignored;
    _exit(127);
  }
  int fork_error = errno;
  close(slave);
  close(report[1]);
  close(error_pipe[1]);
  if (pid < 0) {
    close(report[0]);
    close(error_pipe[0]);
    close(master);
    return "Port " + spec_ + ": " + ErrorText(fork_error);
  }
  // The report pipe closes unread on a successful exec.
  int exec_error = 0;
  ssize_t n;
  while ((n = read(report[0], &exec_error, sizeof exec_error)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  if (n == static_cast<ssize_t>(sizeof exec_error)) {
    ReapWithin(pid, 1000);
    close(error_pipe[0]);
    close(master);
    return "Port " + spec_ + ": " + words[0] + ": " + ErrorText(exec_error);
  }
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  fcntl(error_pipe[0], F_SETFL, fcntl(error_pipe[0], F_GETFL) | O_NONBLOCK);
  child_ = pid;
  child_reaped_ = false;
  error_fd_ = error_pipe[0];
  // Without it (an old kernel) the end shows as the pty's hang-up. The system
  // call itself: the C library's header declares it without C linkage.
  pid_fd_ = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  error_tail_.Clear();
  std::lock_guard<std::mutex> lock(mu_);
  fd_ = master;
  is_tty_ = false;
  return "";
}

void PosixSerialLine::Apply(const LineFormat& format) {
  std::lock_guard<std::mutex> lock(mu_);
  format_ = format;
  ApplyLocked();
}

void PosixSerialLine::ApplyLocked() {
  if (fd_ < 0 || !is_tty_) return;
  termios t{};
  if (tcgetattr(fd_, &t) != 0) return;
  MakeLineTermios(&t, format_, pinned_speed_);
  tcsetattr(fd_, TCSANOW, &t);
}

void PosixSerialLine::Pause() {
  paused_ = true;
  Signal(control_fd_);
  // A batch the reader is storing right now finishes before Pause returns.
  std::lock_guard<std::mutex> wait_for_batch(store_mu_);
}

void PosixSerialLine::Close() {
  if (reader_.joinable()) {
    stop_ = true;
    Signal(control_fd_);
    reader_.join();
    stop_ = false;
    WaitControl(0);
  }
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (fd_ >= 0) {
      termios t{};
      // Without HUPCL the last close leaves DTR, and so the modem's call, as it is.
      if (is_tty_ && tcgetattr(fd_, &t) == 0) {
        t.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
        tcsetattr(fd_, TCSANOW, &t);
      }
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
  // The program leads its own process group; the signals reach whatever it started too.
  // Closing the master has already hung up its terminal.
  if (ReapWithin(pid, 200)) return;
  if (kill(-pid, SIGHUP) != 0) kill(pid, SIGHUP);
  if (ReapWithin(pid, 300)) return;
  if (kill(-pid, SIGTERM) != 0) kill(pid, SIGTERM);
  if (ReapWithin(pid, 1000)) return;
  if (kill(-pid, SIGKILL) != 0) kill(pid, SIGKILL);
  ReapWithin(pid, 1000);
}

LineState PosixSerialLine::State() const { return state_.load(); }

void PosixSerialLine::Send(std::uint8_t byte) {
  if (state_.load() != LineState::Open) return;
  std::lock_guard<std::mutex> lock(mu_);
  if (fd_ < 0) return;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSendStallMs);
  for (;;) {
    ssize_t n = kind_ == Kind::kTcp ? send(fd_, &byte, 1, MSG_NOSIGNAL) : write(fd_, &byte, 1);
    if (n == 1) return;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return;  // the reader finds out what happened to the line
    // The kernel buffer is full: wait for room, but a peer that stopped reading for
    // seconds must not freeze the program, so the byte goes after that.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0) return;
    pollfd p{fd_, POLLOUT, 0};
    if (poll(&p, 1, static_cast<int>(left)) < 0 && errno != EINTR) return;
  }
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

std::string PosixSerialLine::TakeNotice() {
  std::lock_guard<std::mutex> lock(notice_mu_);
  if (notices_.empty()) return "";
  std::string text = std::move(notices_.front());
  notices_.pop_front();
  return text;
}

void PosixSerialLine::DrainWake() {
  std::uint64_t count;
  ssize_t ignored = read(wake_fd_, &count, sizeof count);
  (void)ignored;
}

void PosixSerialLine::NotifyRoom() {
  if (waiting_for_room_.load(std::memory_order_relaxed)) Signal(control_fd_);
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

void PosixSerialLine::ReaderLoop() {
  std::uint8_t buf[4096];
  std::size_t pos = 0, len = 0;  // bytes read but not yet in the ring
  int fd = fd_;                  // only this thread changes fd_ while it runs
  bool exited = false;           // the program of a cmd: line has exited
  bool draining = false;         // it exited or hung up: what it wrote is still taken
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
    if (draining && pos == len && fd < 0 && error_fd_ < 0) {
      ProgramEnded();
      return;
    }
    int source = -1;
    if (pos == len) {
      pollfd p[4] = {{control_fd_, POLLIN, 0},
                     {fd, POLLIN, 0},
                     {error_fd_, POLLIN, 0},
                     {exited ? -1 : pid_fd_, POLLIN, 0}};
      int r = poll(p, 4, draining ? kExitDrainMs : -1);
      if (r < 0) continue;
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
    bool stored = false;
    bool failed = false;
    {
      std::lock_guard<std::mutex> batch(store_mu_);
      if (paused_.load()) continue;
      if (pos == len) {
        ssize_t n = read(source, buf, sizeof buf);
        if (n > 0) {
          pos = 0;
          len = static_cast<std::size_t>(n);
          if (source == error_fd_) error_tail_.Add(buf, len);
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
          failed = true;
        }
      }
      while (pos < len && ring_.Put(buf[pos])) {
        ++pos;
        stored = true;
      }
    }
    if (stored) Signal(wake_fd_);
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
    } else if (pos < len) {
      waiting_for_room_ = true;
      WaitControl(kRoomRetryMs);
      waiting_for_room_ = false;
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
  int fd = -1;
  if (kind_ == Kind::kTcp) {
    fd = Reconnect();
  } else {
    struct stat st {};
    if (stat(path_.c_str(), &st) != 0) return true;
    int err = 0;
    fd = ReopenDevice(&err);  // fails too while permissions settle after the node appears
  }
  if (fd < 0) return true;
  {
    std::lock_guard<std::mutex> lock(mu_);
    fd_ = fd;
    termios t{};
    is_tty_ = kind_ == Kind::kDevice && isatty(fd) == 1 && tcgetattr(fd, &t) == 0;
    ApplyLocked();
  }
  PostNotices({"Port " + spec_ + " is back"}, LineState::Open);
  return true;
}

int PosixSerialLine::Reconnect() {
  for (const TcpAddress& a : addresses_) {
    int err = 0;
    int fd = ConnectWithin(a.family, a.socktype, a.protocol, reinterpret_cast<const sockaddr*>(&a.addr),
                           a.len, kReconnectTimeoutMs, control_fd_, &err);
    if (fd >= 0 || stop_.load()) return fd;
  }
  return -1;
}

void PosixSerialLine::ErrorTail::Add(const std::uint8_t* bytes, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    std::uint8_t c = bytes[i];
    if (c == '\n') {
      EndLine();
      continue;
    }
    if (c == '\t') c = ' ';
    if (c < 32 || c == 127) continue;  // CR and other controls show nothing
    if (c > 127) c = '?';              // not text the screen's code page would show right
    if (partial_.size() < kErrorLineWidth) partial_ += static_cast<char>(c);
  }
}

void PosixSerialLine::ErrorTail::EndLine() {
  while (!partial_.empty() && partial_.back() == ' ') partial_.pop_back();
  if (!partial_.empty()) lines_.push_back(std::move(partial_));
  if (lines_.size() > kErrorLines) lines_.pop_front();
  partial_.clear();
}

std::vector<std::string> PosixSerialLine::ErrorTail::Lines() const {
  ErrorTail all = *this;
  all.EndLine();  // a last line without its line end counts too
  return {all.lines_.begin(), all.lines_.end()};
}

void PosixSerialLine::ErrorTail::Clear() {
  lines_.clear();
  partial_.clear();
}
