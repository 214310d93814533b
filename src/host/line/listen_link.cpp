/*
 * Opens listening sockets and holds the run back until each has brought in one caller. Open()
 * keeps the first address of the host that can be bound, and the constructor reads back where that
 * socket ended up. WaitForCallers() sleeps in poll() and calls Accept() on the sockets that stir;
 * Accept() trades the listening descriptor for the caller's. TakeCaller() passes that one on, and
 * the destructor closes whichever descriptor is still held.
 */
#include "host/line/listen_link.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "host/line/tcp_link.h"
#include "host/signals.h"

namespace electa::host {
namespace {

// The brackets keep an IPv6 address's own colons apart from the one before the port: ::1 with 8023
// gives "[::1]:8023". The port is stored in network byte order, hence ntohs().
std::string AddressText(const sockaddr_storage& address, int& port) {
  char text[INET6_ADDRSTRLEN] = "?";
  if (address.ss_family == AF_INET6) {
    const auto& a6 = reinterpret_cast<const sockaddr_in6&>(address);
    inet_ntop(AF_INET6, &a6.sin6_addr, text, sizeof text);
    port = ntohs(a6.sin6_port);
    return "[" + std::string(text) + "]:" + std::to_string(port);
  }
  const auto& a4 = reinterpret_cast<const sockaddr_in&>(address);
  inet_ntop(AF_INET, &a4.sin_addr, text, sizeof text);
  port = ntohs(a4.sin_port);
  return std::string(text) + ":" + std::to_string(port);
}

Status BindAndListen(int socket_fd, const addrinfo& address) {
  // A door tried again at once must not find its port held by the last call's remains.
  const int on = 1;
  setsockopt(socket_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (bind(socket_fd, address.ai_addr, address.ai_addrlen) != 0) return SystemError("bind", errno);
  if (listen(socket_fd, 1) != 0) return SystemError("listen", errno);
  return Status();
}

}  // namespace

Result<std::unique_ptr<Listener>> Listener::Open(const std::string& host, int port) {
  const Result<AddressList> found = FindAddresses(host, port, AI_PASSIVE);
  if (!found.ok()) return found.error();
  const Result<int> fd =
      FirstReadySocket(found.value(), SystemError("bind", EADDRNOTAVAIL), BindAndListen);
  if (!fd.ok()) {
    return SystemError("cannot listen on " + host + ":" + std::to_string(port), fd.system_error());
  }
  return std::unique_ptr<Listener>(new Listener(fd.value()));
}

Listener::Listener(int fd) : listening_fd_(fd) {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  // Asked of the socket, not copied from the request, because binding to port 0 lets the system
  // pick the port.
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    where_ = AddressText(address, port_);
  }
}

Listener::~Listener() {
  if (listening_fd_ >= 0) close(listening_fd_);
  if (caller_fd_ >= 0) close(caller_fd_);
}

void Listener::Accept() {
  if (listening_fd_ < 0) return;
  const int fd = accept4(listening_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return;  // gone again before it was taken, or interrupted: keep waiting
  caller_fd_ = fd;
  SendWithoutDelay(fd);
  close(listening_fd_);
  listening_fd_ = -1;
}

int Listener::TakeCaller() {
  const int fd = caller_fd_;
  caller_fd_ = -1;
  return fd;
}

Status WaitForCallers(std::span<Listener* const> listeners, int wake_fd,
                      const volatile sig_atomic_t* hangup) {
  std::vector<pollfd> fds;
  std::vector<Listener*> waiting;
  for (;;) {
    fds.clear();
    waiting.clear();
    for (Listener* l : listeners) {
      if (l->has_caller()) continue;
      fds.push_back({l->listening_fd(), POLLIN, 0});
      waiting.push_back(l);
    }
    // Comes before the hang-up test, so a signal that arrives after the last caller does not turn
    // success into failure.
    if (waiting.empty()) return Status();
    if (hangup && *hangup) return Error{"a signal came before the caller", EINTR};
    // Goes in last, so that fds[i] still belongs to waiting[i] in the loop below.
    if (wake_fd >= 0) fds.push_back({wake_fd, POLLIN, 0});
    if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) return SystemError("poll", errno);
    for (size_t i = 0; i < waiting.size(); ++i) {
      if (fds[i].revents) waiting[i]->Accept();
    }
    // Without this the wake-up would stay readable and the next poll() would return at once.
    if (wake_fd >= 0 && (fds.back().revents & POLLIN)) DrainSignalWake();
  }
}

}  // namespace electa::host
