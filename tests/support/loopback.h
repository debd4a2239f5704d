// A TCP server on the loopback address for the tests of tcp: lines.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

// A listening socket on 127.0.0.1; port 0 takes a free one. -1 on failure.
inline int Listen(std::uint16_t port) {
  int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (server < 0) return -1;
  int one = 1;
  setsockopt(server, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  if (bind(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(server, 1) != 0) {
    close(server);
    return -1;
  }
  return server;
}

inline std::uint16_t PortOf(int server) {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  getsockname(server, reinterpret_cast<sockaddr*>(&addr), &len);
  return ntohs(addr.sin_port);
}

// The next connection within ms, or -1.
inline int AcceptWithin(int server, int ms) {
  pollfd p{server, POLLIN, 0};
  if (poll(&p, 1, ms) != 1) return -1;
  return accept(server, nullptr, nullptr);
}
