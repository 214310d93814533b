/*
 * Makes outgoing TCP connections and supplies the address lookup and socket loop that listening
 * uses too. ConnectTcp() resolves the host, then FirstReadySocket() runs its callback on a fresh
 * socket for each address until one succeeds. The sockets are non-blocking, so a connection in
 * progress is waited for in poll(), where a signal can end it.
 */
#include "host/line/tcp_link.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "host/signals.h"

namespace electa::host {
namespace {

// Waits until the connection attempt on `fd` has its outcome.
Status AwaitConnection(int fd, int wake_fd, const volatile sig_atomic_t* hangup) {
  for (;;) {
    // With no wake-up descriptor only the first entry is passed to poll(); the second is then
    // ignored.
    pollfd fds[2] = {{fd, POLLOUT, 0}, {wake_fd, POLLIN, 0}};
    const int n = poll(fds, wake_fd >= 0 ? 2 : 1, -1);
    if (n < 0 && errno != EINTR) return SystemError("poll", errno);
    if (wake_fd >= 0 && (fds[1].revents & POLLIN)) DrainSignalWake();
    // Tested before the outcome, so a hang-up wins even if the connection completed in the same
    // round.
    if (hangup && *hangup) return SystemError("connect", EINTR);
    if (n > 0 && fds[0].revents) {
      int outcome = 0;
      socklen_t size = sizeof outcome;
      // A refused connection also makes the socket ready, so only SO_ERROR tells success (0) from
      // failure.
      if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &outcome, &size) != 0) {
        return SystemError("getsockopt", errno);
      }
      return outcome == 0 ? Status() : SystemError("connect", outcome);
    }
  }
}

}  // namespace

void SendWithoutDelay(int fd) {
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

Result<AddressList> FindAddresses(const std::string& host, int port, int flags) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = flags | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (const int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0) {
    // errno means something here only for EAI_SYSTEM; other lookup failures carry 0.
    return Error{"cannot find " + host + ": " + gai_strerror(rc), rc == EAI_SYSTEM ? errno : 0};
  }
  return AddressList(found, freeaddrinfo);
}

Result<int> FirstReadySocket(const AddressList& addresses, const Error& none,
                             const std::function<Status(int fd, const addrinfo& address)>& ready) {
  // Holds the latest failure: if the first address is refused and the second times out, the
  // time-out is reported. `none` survives only when the list is empty.
  Error last = none;
  for (const addrinfo* a = addresses.get(); a; a = a->ai_next) {
    const int fd =
        socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      last = SystemError("socket", errno);
      continue;
    }
    const Status readied = ready(fd, *a);
    // The descriptor is now the caller's to close.
    if (readied.ok()) return fd;
    close(fd);
    last = readied.error();
    if (last.system_error == EINTR) break;  // a signal: no use trying the other addresses
  }
  return last;
}

Result<int> ConnectTcp(const std::string& host, int port, int wake_fd,
                       const volatile sig_atomic_t* hangup) {
  const Result<AddressList> found = FindAddresses(host, port, 0);
  if (!found.ok()) return found.error();
  const auto connect_one = [&](int socket_fd, const addrinfo& a) -> Status {
    if (connect(socket_fd, a.ai_addr, a.ai_addrlen) == 0) return Status();
    // EINPROGRESS is the usual answer of a non-blocking connect; any other error is final for this
    // address.
    if (errno != EINPROGRESS) return SystemError("connect", errno);
    return AwaitConnection(socket_fd, wake_fd, hangup);
  };
  const Result<int> fd =
      FirstReadySocket(found.value(), SystemError("connect", ECONNREFUSED), connect_one);
  if (!fd.ok()) {
    const std::string where = host + ":" + std::to_string(port);
    // Keeps EINTR as the errno, so a caller can tell a signal from a failed connection.
    if (fd.system_error() == EINTR) {
      return Error{"a signal came before the connection to " + where, EINTR};
    }
    return SystemError("cannot connect to " + where, fd.system_error());
  }
  SendWithoutDelay(fd.value());
  return fd;
}

}  // namespace electa::host
