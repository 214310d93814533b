#include "host/line/tcp_link.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/signals.h"

namespace electa::host {
namespace {

// Waits until the connection attempt on `fd` has its outcome: 0 or an errno value.
int AwaitConnection(int fd, int wake_fd, const volatile sig_atomic_t* hangup) {
  for (;;) {
    pollfd fds[2] = {{fd, POLLOUT, 0}, {wake_fd, POLLIN, 0}};
    const int n = poll(fds, wake_fd >= 0 ? 2 : 1, -1);
    if (n < 0 && errno != EINTR) return errno;
    if (wake_fd >= 0 && (fds[1].revents & POLLIN)) DrainSignalWake();
    if (hangup && *hangup) return EINTR;
    if (n > 0 && fds[0].revents) {
      int error = 0;
      socklen_t size = sizeof error;
      if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
      return error;
    }
  }
}

}  // namespace

void SendWithoutDelay(int fd) {
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

AddressList FindAddresses(const std::string& host, int port, int flags, std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = flags | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (const int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0) {
    error = "cannot find " + host + ": " + gai_strerror(rc);
    return AddressList(nullptr, freeaddrinfo);
  }
  return AddressList(found, freeaddrinfo);
}

int FirstReadySocket(const AddressList& addresses, int& failure,
                     const std::function<int(int fd, const addrinfo& address)>& ready) {
  for (const addrinfo* a = addresses.get(); a; a = a->ai_next) {
    const int fd =
        socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      failure = errno;
      continue;
    }
    failure = ready(fd, *a);
    if (failure == 0) return fd;
    close(fd);
    if (failure == EINTR) break;  // a signal: no use trying the other addresses
  }
  return -1;
}

int ConnectTcp(const std::string& host, int port, int wake_fd, const volatile sig_atomic_t* hangup,
               std::string& error) {
  const AddressList found = FindAddresses(host, port, 0, error);
  if (!found) return -1;
  int last_error = ECONNREFUSED;
  const int fd = FirstReadySocket(found, last_error, [&](int socket_fd, const addrinfo& a) {
    const int outcome = connect(socket_fd, a.ai_addr, a.ai_addrlen) == 0 ? 0 : errno;
    return outcome == EINPROGRESS ? AwaitConnection(socket_fd, wake_fd, hangup) : outcome;
  });
  if (fd < 0) {
    const std::string where = host + ":" + std::to_string(port);
    error = last_error == EINTR ? "a signal came before the connection to " + where
                                : "cannot connect to " + where + ": " + std::strerror(last_error);
    return -1;
  }
  SendWithoutDelay(fd);
  return fd;
}

}  // namespace electa::host
