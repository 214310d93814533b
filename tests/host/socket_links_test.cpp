// tcp: and listen: on real loopback sockets: connecting by address and by name, refusals,
// and a listener that lets exactly one caller in.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "host/line/listen_link.h"
#include "host/line/tcp_link.h"

namespace electa::host {
namespace {

// A plain loopback server socket on a port the system picks.
struct Server {
  // Each step's outcome is gathered in `ok` rather than asserted, because a machine without IPv6
  // loopback fails here and its test wants to skip, not fail. Callers check `ok` before they use
  // `port`.
  explicit Server(int family = AF_INET) {
    fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Large enough for either family. Zeroing it leaves the port 0, which asks bind() for any free
    // one.
    sockaddr_storage address{};
    socklen_t size = 0;
    if (family == AF_INET6) {
      auto& a6 = reinterpret_cast<sockaddr_in6&>(address);
      a6.sin6_family = AF_INET6;
      a6.sin6_addr = in6addr_loopback;
      size = sizeof a6;
    } else {
      auto& a4 = reinterpret_cast<sockaddr_in&>(address);
      a4.sin_family = AF_INET;
      a4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      size = sizeof a4;
    }
    // The chain stops at the first failure, so `port` then comes from the zeroed field and stays
    // 0. On success getsockname() overwrites `address` with the port the system picked; without it
    // the 0 given to bind() would be read back.
    ok = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
         listen(fd, 4) == 0 && getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0;
    port = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(address).sin6_port
                                    : reinterpret_cast<sockaddr_in&>(address).sin_port);
  }
  ~Server() {
    if (fd >= 0) close(fd);
  }
  int fd = -1;
  int port = 0;
  bool ok = false;
};

// A port nobody listens on: one the system just handed out and took back.
int FreePort() {
  // The number is copied out before the destructor closes the socket, so the caller gets a port
  // whose listener is already gone.
  Server s;
  return s.port;
}

int OptionOf(int fd, int level, int name) {
  // A getsockopt() that fails leaves the 0 in place, so it reads as an option that is off.
  int value = 0;
  socklen_t size = sizeof value;
  getsockopt(fd, level, name, &value, &size);
  return value;
}

// Sends two bytes from `a` to `b`, one direction only. MSG_WAITALL holds recv() until both are
// there, since a stream may deliver them apart. A failed ASSERT leaves this helper but not the
// test that called it.
void ExpectConnected(int a, int b) {
  ASSERT_EQ(write(a, "hi", 2), 2);
  char buffer[2] = {};
  ASSERT_EQ(recv(b, buffer, 2, MSG_WAITALL), 2);
  EXPECT_EQ(std::string(buffer, 2), "hi");
}

TEST(TcpLink, ConnectsToTheBoardsServerReadyForALineSide) {
  Server server;
  ASSERT_TRUE(server.ok);
  const Result<int> connected = ConnectTcp("127.0.0.1", server.port, -1, nullptr);
  ASSERT_TRUE(connected.ok()) << connected.message();
  const int fd = *connected;
  // The kernel completes the handshake from the listen queue, so the connect above can finish
  // before accept() is called. That lets one thread play both ends.
  const int accepted = accept(server.fd, nullptr, nullptr);
  ASSERT_GE(accepted, 0);
  ExpectConnected(fd, accepted);
  EXPECT_EQ(OptionOf(fd, IPPROTO_TCP, TCP_NODELAY), 1) << "the line side batches by itself";
  EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << "a sysop's shell must not keep the call";
  close(fd);
  close(accepted);
}

TEST(TcpLink, TriesEachAddressOfAName) {
  // "localhost" may name ::1 first, where nobody listens; the IPv4 address follows.
  Server server;
  ASSERT_TRUE(server.ok);
  const Result<int> fd = ConnectTcp("localhost", server.port, -1, nullptr);
  ASSERT_TRUE(fd.ok()) << fd.message();
  close(*fd);
}

TEST(TcpLink, ConnectsOverIpv6) {
  Server server(AF_INET6);
  // `ok` is also false where ::1 cannot be bound, which says nothing about ConnectTcp.
  if (!server.ok) GTEST_SKIP() << "no IPv6 loopback here";
  const Result<int> fd = ConnectTcp("::1", server.port, -1, nullptr);
  ASSERT_TRUE(fd.ok()) << fd.message();
  close(*fd);
}

TEST(TcpLink, ARefusedConnectionIsReported) {
  const int port = FreePort();
  const Result<int> refused = ConnectTcp("127.0.0.1", port, -1, nullptr);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.message(),
            "cannot connect to 127.0.0.1:" + std::to_string(port) + ": Connection refused");
  // The errno value travels apart from the text, so both have to be right.
  EXPECT_EQ(refused.system_error(), ECONNREFUSED);
}

TEST(TcpLink, AHangupEndsTheAttemptToConnect) {
  Server server;
  ASSERT_TRUE(server.ok);
  // Set before the call, while the server is listening and reachable, so the flag is what makes
  // this attempt fail.
  volatile sig_atomic_t hangup = 1;
  const Result<int> given_up = ConnectTcp("127.0.0.1", server.port, -1, &hangup);
  ASSERT_FALSE(given_up.ok());
  EXPECT_EQ(given_up.message(),
            "a signal came before the connection to 127.0.0.1:" + std::to_string(server.port));
  EXPECT_EQ(given_up.system_error(), EINTR);
}

TEST(ListenLink, TakesOneCallerAndLetsNoSecondIn) {
  Result<std::unique_ptr<Listener>> opened = Listener::Open("127.0.0.1", FreePort());
  ASSERT_TRUE(opened.ok()) << opened.message();
  // A borrowed pointer: `opened` owns the listener and has to outlive its uses here.
  Listener* listener = opened->get();
  EXPECT_EQ(listener->where(), "127.0.0.1:" + std::to_string(listener->port()));
  // The caller connects before anyone waits; the kernel queues it, so the wait below already has
  // somebody to find.
  const Result<int> connected = ConnectTcp("127.0.0.1", listener->port(), -1, nullptr);
  ASSERT_TRUE(connected.ok()) << connected.message();
  const int caller = *connected;
  Listener* all[] = {listener};
  ASSERT_TRUE(WaitForCallers(all, -1, nullptr).ok());
  // Checked before TakeCaller(), so it is the wait itself that gives up the listening socket.
  // port() still answers afterwards, which the second attempt below relies on.
  EXPECT_EQ(listener->listening_fd(), -1);
  const int connection = listener->TakeCaller();
  ASSERT_GE(connection, 0);
  ExpectConnected(caller, connection);
  EXPECT_EQ(OptionOf(connection, IPPROTO_TCP, TCP_NODELAY), 1);
  EXPECT_NE(fcntl(connection, F_GETFD) & FD_CLOEXEC, 0);
  // The listening socket closed as the caller came in.
  const Result<int> second = ConnectTcp("127.0.0.1", listener->port(), -1, nullptr);
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.system_error(), ECONNREFUSED) << second.message();
  close(caller);
  close(connection);
}

TEST(ListenLink, ListensOnIpv6WhenAsked) {
  Result<std::unique_ptr<Listener>> opened = Listener::Open("::1", FreePort());
  if (!opened.ok()) GTEST_SKIP() << "no IPv6 loopback here: " << opened.message();
  Listener* listener = opened->get();
  // The brackets keep the address's own colons apart from the one before the port.
  EXPECT_EQ(listener->where(), "[::1]:" + std::to_string(listener->port()));
  const Result<int> caller = ConnectTcp("::1", listener->port(), -1, nullptr);
  ASSERT_TRUE(caller.ok()) << caller.message();
  Listener* all[] = {listener};
  ASSERT_TRUE(WaitForCallers(all, -1, nullptr).ok());
  close(*caller);
}

TEST(ListenLink, AHangupEndsTheWaitForACaller) {
  Result<std::unique_ptr<Listener>> opened = Listener::Open("127.0.0.1", FreePort());
  ASSERT_TRUE(opened.ok()) << opened.message();
  Listener* listener = opened->get();
  int wake[2];
  ASSERT_EQ(pipe(wake), 0);
  // The byte and the flag are both in place before the wait begins, so nothing depends on the
  // timing of a real signal.
  ASSERT_EQ(write(wake[1], "", 1), 1);  // as the signal handler does
  volatile sig_atomic_t hangup = 1;
  Listener* all[] = {listener};
  const Status waited = WaitForCallers(all, wake[0], &hangup);
  EXPECT_FALSE(waited.ok());
  EXPECT_EQ(waited.message(), "a signal came before the caller");
  EXPECT_EQ(waited.system_error(), EINTR);
  EXPECT_FALSE(listener->has_caller());
  close(wake[0]);
  close(wake[1]);
}

TEST(ListenLink, APortInUseIsReported) {
  Server taken;
  ASSERT_TRUE(taken.ok);
  // `taken` stays in scope and keeps listening through this call, which is what makes the address
  // busy.
  const Result<std::unique_ptr<Listener>> refused = Listener::Open("127.0.0.1", taken.port);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.message(), "cannot listen on 127.0.0.1:" + std::to_string(taken.port) +
                                   ": Address already in use");
  EXPECT_EQ(refused.system_error(), EADDRINUSE);
}

}  // namespace
}  // namespace electa::host
