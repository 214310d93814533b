// Loopback TCP for the tests that hand the built program a tcp: or listen: line side: a
// server socket on a port the system picks, a port nobody listens on, and a connection.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace electa::testing {

// A loopback server socket on a port the system picks (the board's temporary server).
struct LoopbackServer {
  explicit LoopbackServer(int family = AF_INET) {
    fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in6 a6{};
    sockaddr_in a4{};
    sockaddr* address = nullptr;
    socklen_t size = 0;
    if (family == AF_INET6) {
      a6.sin6_family = AF_INET6;
      a6.sin6_addr = in6addr_loopback;
      address = reinterpret_cast<sockaddr*>(&a6), size = sizeof a6;
    } else {
      a4.sin_family = AF_INET;
      a4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      address = reinterpret_cast<sockaddr*>(&a4), size = sizeof a4;
    }
    ok = fd >= 0 && bind(fd, address, size) == 0 && listen(fd, 4) == 0 &&
         getsockname(fd, address, &size) == 0;
    port = ntohs(family == AF_INET6 ? a6.sin6_port : a4.sin_port);
  }
  ~LoopbackServer() {
    if (fd >= 0) close(fd);
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // The program's connection, or -1 if none came within `timeout_ms`.
  int Accept(int timeout_ms) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return -1;
    return accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
  }

  int fd = -1;
  int port = 0;
  bool ok = false;
};

// A port nobody listens on: one the system just handed out and took back.
inline int FreePort() {
  LoopbackServer s;
  return s.port;
}

// A connection to 127.0.0.1:`port`, or -1 when nobody listens there.
inline int ConnectTo(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace electa::testing
