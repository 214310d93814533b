// A line side on a socket pair, for the tests of the kinds of line: the door's end is
// `near_`, on which the test makes `line_`, and the caller's is `far_`.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace electa::host {

template <typename Line>
class SocketLineTest : public ::testing::Test {
 protected:
  // A pair of `type`: SOCK_SEQPACKET keeps each write a record of its own, so the far end
  // sees how the line batches.
  void OpenPair(int type) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, type, 0, fds), 0);
    near_ = fds[0];
    far_ = fds[1];
  }
  void TearDown() override {
    line_.reset();
    if (near_ >= 0) close(near_);
    if (far_ >= 0) close(far_);
  }

  // Lets the line take what poll() reports, as the idle wait does.
  void Poll(int timeout_ms = 1000) {
    std::vector<pollfd> fds;
    line_->AddPollFds(fds);
    if (fds.empty()) return;
    poll(fds.data(), fds.size(), timeout_ms);
    line_->PollResult(fds);
  }
  // Hands the line `bytes`, each one of which it must accept; returns them.
  std::string Put(const std::string& bytes) {
    for (char c : bytes)
      EXPECT_TRUE(line_->PutByte(uint8_t(c)));
    return bytes;
  }
  std::string TakeAll() {
    std::string got;
    for (uint8_t b; line_->TakeByte(b);)
      got.push_back(char(b));
    return got;
  }
  // What has arrived at the caller's end (one record on a packet socket).
  std::string ReadFar() {
    char buffer[65536];
    const ssize_t n = recv(far_, buffer, sizeof buffer, MSG_DONTWAIT);
    return n > 0 ? std::string(buffer, size_t(n)) : std::string();
  }
  // The caller reads while the line flushes, until `size` bytes came or the rounds run out.
  std::string ReadFarUntil(size_t size) {
    std::string received;
    for (int round = 0; round < 100'000 && received.size() < size; ++round) {
      line_->Flush();
      const std::string got = ReadFar();
      if (got.empty()) Poll(100);
      received += got;
    }
    return received;
  }

  // Whether the line's change count moved since the last ask (or since the line was made).
  bool ChangeCountMoved() {
    const uint64_t now = line_->changes()->count();
    const bool moved = now != changes_seen_;
    changes_seen_ = now;
    return moved;
  }

  int near_ = -1, far_ = -1;
  volatile sig_atomic_t hangup_ = 0;
  uint64_t changes_seen_ = 0;
  std::unique_ptr<Line> line_;
};

}  // namespace electa::host
