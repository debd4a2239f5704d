// zvk_line_simulator: two pseudo-terminals joined as if by a serial line.
//
// Each side, A and B, is the slave end of a pty that a serial program opens as
// its device; what one side writes arrives at the other, optionally slowed to a
// line speed, delayed, and spoiled by noise. Both slaves are raw (8-bit clean).
//
//   zvk_line_simulator [--baud N] [--delay MS] [--flip P] [--drop P] [--seed N]
//                      [--duration S] [--paths FILE] [--link-a PATH] [--link-b PATH]
//                      [--exec-b 'PROGRAM ARG...']
//
// It prints the slave paths of A and B, one a line (or writes them to FILE,
// complete when it appears), and can point symlinks at them. With --exec-b
// the program runs on B's slave as its stdin and stdout, and the simulator
// ends once it has exited and its last output has crossed. It also ends after
// --duration seconds and on SIGTERM or SIGINT, then prints one line a direction
// to stderr ("A->B passed N flipped N dropped N") and exits 0.
//
// Example, a transfer rehearsal with a peer on B:
//   zvk_line_simulator --baud 9600 --flip 0.0001 --link-a /tmp/line-a --exec-b 'gkermit -r' &
//   zvkermit --port1 /tmp/line-a
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "line_direction.h"

namespace {

using Nanos = std::chrono::nanoseconds;
using namespace std::chrono_literals;

constexpr std::size_t kChunk = 64 * 1024;
// While no program has a slave open the master reports hang-up at once; look again this late.
constexpr Nanos kRetry = 50ms;
// After the B program ends, how long its side may stay silent before we stop listening.
constexpr Nanos kDrainQuiet = 200ms;
constexpr Nanos kDrainLimit = 5s;
// Closing a master hangs up its slave, which discards unread input; wait this long at most.
constexpr Nanos kLingerLimit = 2s;

struct Options {
  LineSettings line;
  std::optional<double> duration;
  std::string paths_file, link_a, link_b, exec_b;
};

void Usage() {
  std::fputs(
      "usage: zvk_line_simulator [--baud N] [--delay MS] [--flip P] [--drop P] [--seed N]\n"
      "                          [--duration S] [--paths FILE] [--link-a PATH] [--link-b PATH]\n"
      "                          [--exec-b 'PROGRAM ARG...']\n",
      stderr);
}

bool ParseNumber(const std::string& text, double& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end && std::isfinite(out);
}

bool ParseNumber(const std::string& text, std::uint64_t& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

std::optional<Options> ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string name = argv[i], value;
    if (auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    } else if (name == "--help" || name == "-h") {
      Usage();
      std::exit(0);
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      std::fprintf(stderr, "zvk_line_simulator: %s needs a value\n", name.c_str());
      return std::nullopt;
    }
    double d = 0;
    bool ok = true;
    if (name == "--baud") {
      ok = ParseNumber(value, o.line.baud) && o.line.baud <= 100'000'000;
    } else if (name == "--delay") {
      ok = ParseNumber(value, d) && d >= 0 && d <= 3'600'000;
      o.line.delay = Nanos(static_cast<std::int64_t>(d * 1e6));
    } else if (name == "--flip") {
      ok = ParseNumber(value, o.line.flip) && o.line.flip >= 0 && o.line.flip <= 1;
    } else if (name == "--drop") {
      ok = ParseNumber(value, o.line.drop) && o.line.drop >= 0 && o.line.drop <= 1;
    } else if (name == "--seed") {
      ok = ParseNumber(value, o.line.seed);
    } else if (name == "--duration") {
      ok = ParseNumber(value, d) && d >= 0;
      o.duration = d;
    } else if (name == "--paths") {
      o.paths_file = value;
    } else if (name == "--link-a") {
      o.link_a = value;
    } else if (name == "--link-b") {
      o.link_b = value;
    } else if (name == "--exec-b") {
      o.exec_b = value;
    } else {
      std::fprintf(stderr, "zvk_line_simulator: unknown option %s\n", name.c_str());
      Usage();
      return std::nullopt;
    }
    if (!ok || value.empty()) {
      std::fprintf(stderr, "zvk_line_simulator: bad value for %s: '%s'\n", name.c_str(),
                   value.c_str());
      return std::nullopt;
    }
  }
  return o;
}

Nanos Now() {
  return std::chrono::duration_cast<Nanos>(std::chrono::steady_clock::now().time_since_epoch());
}

int signal_pipe[2] = {-1, -1};

void OnSignal(int sig) {
  int saved = errno;
  auto b = static_cast<unsigned char>(sig);
  (void)!write(signal_pipe[1], &b, 1);
  errno = saved;
}

struct Side {
  int master = -1;
  std::string slave;
  Nanos quiet_until{0};  // no slave open: leave the master alone until then
  bool Quiet(Nanos now) const { return now < quiet_until; }
};

// One direction: bytes read on `from`, carried by `line`, written on `to`.
struct Path {
  const char* name;
  Side& from;
  Side& to;
  LineDirection line;
  std::vector<std::uint8_t> out;  // due, not yet written
  std::size_t out_pos = 0;
  std::uint64_t written = 0;
  bool HasOutput() const { return out_pos < out.size(); }
};

bool OpenPty(Side& side) {
  side.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  char name[256] = "";
  if (side.master < 0 || grantpt(side.master) != 0 || unlockpt(side.master) != 0 ||
      ptsname_r(side.master, name, sizeof name) != 0) {
    std::fprintf(stderr, "zvk_line_simulator: cannot make a pty: %s\n", std::strerror(errno));
    return false;
  }
  side.slave = name;
  // Raw before anyone writes, or the first bytes would be echoed and cooked;
  // the setting stays with the pty across later opens.
  int fd = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios t{};
  if (fd < 0 || tcgetattr(fd, &t) != 0) {
    std::fprintf(stderr, "zvk_line_simulator: cannot open %s: %s\n", name, std::strerror(errno));
    if (fd >= 0) close(fd);
    return false;
  }
  cfmakeraw(&t);
  tcsetattr(fd, TCSANOW, &t);
  close(fd);
  return true;
}

// Replaces `path` in one step, so a reader never sees a half-made file or link.
bool PublishLink(const std::string& path, const std::string& target) {
  std::string tmp = path + ".tmp" + std::to_string(getpid());
  unlink(tmp.c_str());
  if (symlink(target.c_str(), tmp.c_str()) != 0 || rename(tmp.c_str(), path.c_str()) != 0) {
    std::fprintf(stderr, "zvk_line_simulator: cannot link %s: %s\n", path.c_str(),
                 std::strerror(errno));
    unlink(tmp.c_str());
    return false;
  }
  return true;
}

bool PublishFile(const std::string& path, const std::string& text) {
  std::string tmp = path + ".tmp" + std::to_string(getpid());
  FILE* f = std::fopen(tmp.c_str(), "w");
  bool ok = f && std::fputs(text.c_str(), f) >= 0;
  if (f) ok = std::fclose(f) == 0 && ok;
  if (!ok || rename(tmp.c_str(), path.c_str()) != 0) {
    std::fprintf(stderr, "zvk_line_simulator: cannot write %s: %s\n", path.c_str(),
                 std::strerror(errno));
    unlink(tmp.c_str());
    return false;
  }
  return true;
}

void RemoveLink(const std::string& path, const std::string& target) {
  if (path.empty()) return;
  char buf[512];
  ssize_t n = readlink(path.c_str(), buf, sizeof buf);
  // Only our own link: another run may have taken the name since.
  if (n > 0 && std::string(buf, static_cast<std::size_t>(n)) == target) unlink(path.c_str());
}

std::vector<std::string> SplitWords(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

pid_t StartOnSlave(const std::string& command, const std::string& slave) {
  std::vector<std::string> words = SplitWords(command);
  if (words.empty()) return -1;
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid != 0) return pid;
  // The child: its own session with the slave as controlling terminal.
  setsid();
  int fd = open(slave.c_str(), O_RDWR);
  if (fd < 0 || ioctl(fd, TIOCSCTTY, 0) != 0 || dup2(fd, 0) < 0 || dup2(fd, 1) < 0) _exit(126);
  if (fd > 1) close(fd);
  execvp(argv[0], argv.data());
  std::fprintf(stderr, "zvk_line_simulator: cannot run %s: %s\n", argv[0], std::strerror(errno));
  _exit(127);
}

// Writes what is due without blocking; false when the far side has no slave open.
bool Deliver(Path& p, Nanos now) {
  if (!p.HasOutput()) {
    p.out.clear();
    p.out_pos = 0;
    p.line.TakeDue(now, p.out, kChunk);
  }
  while (p.HasOutput() && !p.to.Quiet(now)) {
    ssize_t n = write(p.to.master, p.out.data() + p.out_pos, p.out.size() - p.out_pos);
    if (n > 0) {
      p.out_pos += static_cast<std::size_t>(n);
      p.written += static_cast<std::uint64_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      if (n < 0 && errno == EIO) p.to.quiet_until = now + kRetry;
      return false;
    }
  }
  return true;
}

// Waits until the program on `side` has read what it was sent, or has closed its device.
void Linger(const Side& side, Nanos limit) {
  int empty_checks = 0;
  while (Now() < limit) {
    pollfd p{side.master, 0, 0};
    if (poll(&p, 1, 0) == 1 && (p.revents & POLLHUP)) return;
    int fd = open(side.slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    int unread = 0;
    if (fd < 0 || ioctl(fd, FIONREAD, &unread) != 0) unread = 0;
    if (fd >= 0) close(fd);
    // Twice empty, since bytes may still be on their way into the slave's queue.
    empty_checks = unread == 0 ? empty_checks + 1 : 0;
    if (empty_checks >= 2) return;
    poll(nullptr, 0, 10);
  }
}

int PollMs(Nanos wait) {
  if (wait <= 0ns) return 0;
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
  return static_cast<int>(std::min<std::int64_t>(ms, 60'000));
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<Options> opts = ParseOptions(argc, argv);
  if (!opts) return 2;

  if (pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return 1;
  struct sigaction sa{};
  sa.sa_handler = OnSignal;
  sa.sa_flags = SA_NOCLDSTOP;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGCHLD, &sa, nullptr);

  Side a, b;
  if (!OpenPty(a) || !OpenPty(b)) return 1;

  LineSettings ab_settings = opts->line, ba_settings = opts->line;
  // Each direction its own stream of numbers, so one does not depend on the other's traffic.
  ba_settings.seed = opts->line.seed ^ 0x9e3779b97f4a7c15ull;
  Path ab{"A->B", a, b, LineDirection(ab_settings), {}, 0, 0};
  Path ba{"B->A", b, a, LineDirection(ba_settings), {}, 0, 0};

  std::string paths = a.slave + "\n" + b.slave + "\n";
  if (!opts->link_a.empty() && !PublishLink(opts->link_a, a.slave)) return 1;
  if (!opts->link_b.empty() && !PublishLink(opts->link_b, b.slave)) return 1;
  if (!opts->paths_file.empty()) {
    if (!PublishFile(opts->paths_file, paths)) return 1;
  } else {
    std::fputs(paths.c_str(), stdout);
    std::fflush(stdout);
  }

  pid_t child = -1;
  if (!opts->exec_b.empty()) {
    child = StartOnSlave(opts->exec_b, b.slave);
    if (child < 0) {
      std::fprintf(stderr, "zvk_line_simulator: cannot start '%s'\n", opts->exec_b.c_str());
      return 1;
    }
  }

  const Nanos start = Now();
  std::optional<Nanos> end;
  if (opts->duration) end = start + Nanos(static_cast<std::int64_t>(*opts->duration * 1e9));
  bool stop = false;
  bool draining = false;  // the B program is gone: pass on what it left, then end
  bool b_closed = false;
  Nanos drain_limit{0}, last_b_input{0};
  int child_status = -1;
  std::vector<std::uint8_t> buf(kChunk);

  while (!stop) {
    Nanos now = Now();
    if (end && now >= *end) break;
    Deliver(ab, now);
    Deliver(ba, now);
    if (draining) {
      bool b_done = b_closed || now - last_b_input >= kDrainQuiet;
      if ((b_done && ba.line.Pending() == 0 && !ba.HasOutput()) || now >= drain_limit) break;
    }

    pollfd fds[3] = {{signal_pipe[0], POLLIN, 0}, {-1, 0, 0}, {-1, 0, 0}};
    std::optional<Nanos> wake = end;
    auto wake_at = [&](Nanos t) { wake = wake ? std::min(*wake, t) : t; };
    Path* inbound[2] = {&ab, &ba};  // read on side i
    Path* outbound[2] = {&ba, &ab};  // written on side i
    Side* sides[2] = {&a, &b};
    for (int i = 0; i < 2; ++i) {
      Side& s = *sides[i];
      Path& in = *inbound[i];
      Path& out = *outbound[i];
      if (s.Quiet(now)) {
        wake_at(s.quiet_until);
      } else {
        bool listen = !(draining && i == 0) && !(draining && b_closed && i == 1);
        short events = 0;
        if (listen && in.line.Room(now) > 0) events |= POLLIN;
        if (out.HasOutput()) events |= POLLOUT;
        if (events) fds[1 + i] = {s.master, events, 0};
      }
      if (in.line.Room(now) == 0 && in.line.RoomAt(now) > now) wake_at(in.line.RoomAt(now));
      if (!out.HasOutput()) {
        if (auto due = out.line.NextDue()) wake_at(*due);
      }
    }
    if (draining) {
      wake_at(drain_limit);
      if (!b_closed) wake_at(last_b_input + kDrainQuiet);
    }

    int timeout = wake ? PollMs(*wake - now) : -1;
    if (poll(fds, 3, timeout) < 0 && errno != EINTR) {
      std::fprintf(stderr, "zvk_line_simulator: poll: %s\n", std::strerror(errno));
      break;
    }
    now = Now();

    if (fds[0].revents & POLLIN) {
      unsigned char sig;
      while (read(signal_pipe[0], &sig, 1) == 1) {
        if (sig == SIGINT || sig == SIGTERM) stop = true;
      }
      int status = 0;
      if (child > 0 && waitpid(child, &status, WNOHANG) == child) {
        child = -1;
        child_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        draining = true;
        drain_limit = now + opts->line.delay + kDrainLimit;
        last_b_input = now;
      }
    }
    for (int i = 0; i < 2; ++i) {
      pollfd& p = fds[1 + i];
      Side& s = *sides[i];
      if (p.fd < 0 || p.revents == 0) continue;
      bool hangup = false;
      if (p.events & POLLIN) {
        std::size_t room = std::min(kChunk, inbound[i]->line.Room(now));
        ssize_t n = room > 0 ? read(s.master, buf.data(), room) : -1;
        if (n > 0) {
          inbound[i]->line.Feed({buf.data(), static_cast<std::size_t>(n)}, now);
          if (i == 1) last_b_input = now;
        } else if (n == 0 || (n < 0 && errno == EIO)) {
          hangup = true;
        }
      } else if (p.revents & (POLLHUP | POLLERR)) {
        hangup = true;
      }
      if (hangup) {
        s.quiet_until = now + kRetry;
        if (draining && i == 1) b_closed = true;
      }
    }
  }

  // A last try at what is already due, without waiting.
  Nanos now = Now();
  a.quiet_until = b.quiet_until = Nanos(0);
  Deliver(ab, now);
  Deliver(ba, now);
  Linger(a, now + kLingerLimit);
  Linger(b, now + kLingerLimit);

  if (child > 0) {
    // A program that ignores SIGTERM (a Kermit server does) gets two seconds, then SIGKILL.
    kill(child, SIGTERM);
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 100 && !ended; ++i) {
      ended = waitpid(child, &status, WNOHANG) == child;
      if (!ended) usleep(20000);
    }
    if (!ended) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
    }
  } else if (child_status >= 0) {
    std::fprintf(stderr, "B program exited with status %d\n", child_status);
  }
  RemoveLink(opts->link_a, a.slave);
  RemoveLink(opts->link_b, b.slave);
  for (Path* p : {&ab, &ba}) {
    const LineCounters& c = p->line.counters();
    std::fprintf(stderr, "%s passed %llu flipped %llu dropped %llu\n", p->name,
                 static_cast<unsigned long long>(p->written),
                 static_cast<unsigned long long>(c.flipped),
                 static_cast<unsigned long long>(c.dropped));
  }
  return 0;
}
