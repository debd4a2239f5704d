/*
 * Turns a spec into a list of socket addresses, then tries them in order until one connects.
 * ResolveTcpSpec fills the list that ConnectAny walks, so a later reconnection can start from the
 * same list. The socket handed back is still non-blocking, closes on exec and has Nagle's delay
 * turned off.
 */
#include "platform/posix/tcp_link.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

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
    // poll skips a negative descriptor, so a cancel_fd of -1 means no cancelling.
    pollfd p[2] = {{fd, POLLOUT, 0}, {cancel_fd, POLLIN, 0}};
    int r;
    while ((r = poll(p, 2, timeout_ms)) < 0 && errno == EINTR) {
    }
    int so_error = 0;
    socklen_t len = sizeof so_error;
    // Woken with nothing on the socket means cancel_fd woke us; if both are ready, the socket's
    // own result counts. Writable alone does not mean connected, so SO_ERROR tells how the attempt
    // ended.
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

// spec must already start with "tcp:", as four characters are dropped unchecked. On failure the
// caller's list is left untouched.
std::string ResolveTcpSpec(const std::string& spec, std::vector<TcpAddress>* addresses) {
  std::string rest = spec.substr(4);
  std::string host, port;
  if (!rest.empty() && rest[0] == '[') {
    std::size_t close_bracket = rest.find(']');
    if (close_bracket != std::string::npos && close_bracket + 1 < rest.size() &&
        rest[close_bracket + 1] == ':') {
      // For "[::1]:23" the bracket closes at 4, giving host "::1" and port "23".
      host = rest.substr(1, close_bracket - 1);
      port = rest.substr(close_bracket + 2);
    }
  } else {
    // The last colon splits, so an unbracketed "::1:23" also gives "::1" and "23".
    std::size_t colon = rest.rfind(':');
    if (colon != std::string::npos) {
      host = rest.substr(0, colon);
      port = rest.substr(colon + 1);
    }
  }
  if (host.empty() || port.empty()) return "Port " + spec + ": expected tcp:HOST:PORT";

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  int gai = getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
  if (gai != 0) return "Port " + spec + ": " + gai_strerror(gai);
  // Kept, so that a reconnection needs no name service.
  addresses->clear();
  for (addrinfo* ai = found; ai != nullptr; ai = ai->ai_next) {
    if (ai->ai_addrlen > sizeof(sockaddr_storage)) continue;
    TcpAddress a;
    a.family = ai->ai_family;
    a.socktype = ai->ai_socktype;
    a.protocol = ai->ai_protocol;
    std::memcpy(&a.addr, ai->ai_addr, ai->ai_addrlen);
    a.len = ai->ai_addrlen;
    addresses->push_back(a);
  }
  freeaddrinfo(found);
  return "";
}

// The time limit applies to each address: three silent ones at 5000 ms take about 15 seconds. On
// failure *err is from the last try.
int ConnectAny(const std::vector<TcpAddress>& addresses, int timeout_ms, int cancel_fd, int* err,
               const std::function<bool()>& give_up) {
  for (const TcpAddress& a : addresses) {
    int fd = ConnectWithin(a.family, a.socktype, a.protocol, reinterpret_cast<const sockaddr*>(&a.addr),
                           a.len, timeout_ms, cancel_fd, err);
    if (fd >= 0 || (give_up && give_up())) return fd;
  }
  return -1;
}
