// A socket the host owns, closed at the end of a call while the caller still sends: the
// caller must get all the door sent, then an orderly end, not a reset.
#include "host/line/descriptor_line.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace electa::host {
namespace {

// Both ends of a real TCP connection on the loopback.
bool TcpPair(int& door, int& caller) {
  const int server = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  bool ok = bind(server, reinterpret_cast<sockaddr*>(&a), size) == 0 && listen(server, 1) == 0 &&
            getsockname(server, reinterpret_cast<sockaddr*>(&a), &size) == 0;
  caller = socket(AF_INET, SOCK_STREAM, 0);
  ok = ok && connect(caller, reinterpret_cast<sockaddr*>(&a), size) == 0;
  door = ok ? accept(server, nullptr, nullptr) : -1;
  close(server);
  return ok && door >= 0;
}

TEST(DescriptorLine, AnOwnedSocketEndsTheCallWithoutResettingIt) {
  int door = -1, caller = -1;
  ASSERT_TRUE(TcpPair(door, caller));
  auto line =
      std::make_unique<DescriptorLine>(door, door, DescriptorLine::Ownership::kOwned, nullptr);
  // Keys the door never reads, then the caller hangs up its sending side.
  ASSERT_EQ(write(caller, "123456", 6), 6);
  shutdown(caller, SHUT_WR);
  const std::string goodbye = "Returning you to the board...\r\n";
  for (char c : goodbye)
    ASSERT_TRUE(line->PutByte(uint8_t(c)));
  line->Drain(1000);
  line.reset();
  std::string got;
  for (int round = 0; round < 100; ++round) {
    pollfd p{caller, POLLIN, 0};
    ASSERT_GT(poll(&p, 1, 1000), 0);
    char buffer[256];
    const ssize_t n = read(caller, buffer, sizeof buffer);
    ASSERT_GE(n, 0) << "the connection was reset: " << strerror(errno);
    if (n == 0) break;
    got.append(buffer, size_t(n));
  }
  EXPECT_EQ(got, goodbye);
  close(caller);
}

}  // namespace
}  // namespace electa::host
