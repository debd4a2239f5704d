// The TCP connection of a tcp:HOST:PORT line: the address looked up once at
// open, so that reconnecting needs no name service.
#pragma once

#include <sys/socket.h>

#include <functional>
#include <string>
#include <vector>

struct TcpAddress {
  int family = 0, socktype = 0, protocol = 0;
  sockaddr_storage addr{};
  socklen_t len = 0;
};

// The addresses of spec's HOST:PORT ("[V6]:PORT" too): "" on success, else
// the one-line message.
std::string ResolveTcpSpec(const std::string& spec, std::vector<TcpAddress>* addresses);

// A connection to the first address that answers within timeout_ms each, or
// -1 with *err set. A readable cancel_fd (not read here) gives up a wait as a
// time-out does; give_up, when set, ends the tries early.
int ConnectAny(const std::vector<TcpAddress>& addresses, int timeout_ms, int cancel_fd, int* err,
               const std::function<bool()>& give_up = {});
