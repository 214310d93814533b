// Telnet and UTF-8 layers over a real socket: what leaves and when, what the door reads,
// carrier and backpressure through the layers.
#include "host/line/codec_line.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "host/host_clock.h"
#include "host/host_waiter.h"
#include "host/line/descriptor_line.h"
#include "host/line/fd_line.h"
#include "host/line/telnet_session.h"
#include "host/line/utf8_codec.h"
#include "host/socket_line_fixture.h"

namespace electa::host {
namespace {

using namespace std::string_literals;

const std::string kOpening =
    "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x03\xff\xfb\x00\xff\xfd\x00"s;  // see telnet_session

class CodecLineTest : public SocketLineTest<CodecLine> {
 protected:
  // The door's side on `near_`, the caller on `far_`; `type` SOCK_SEQPACKET shows writes.
  void Open(bool telnet, bool utf8, int type = SOCK_STREAM) {
    ASSERT_NO_FATAL_FAILURE(OpenPair(type));
    std::vector<std::unique_ptr<LineCodec>> codecs;
    if (telnet) codecs.push_back(std::make_unique<TelnetSession>());
    if (utf8) codecs.push_back(std::make_unique<Utf8Codec>());
    line_ = std::make_unique<CodecLine>(
        std::make_unique<DescriptorLine>(near_, near_, DescriptorLine::Ownership::kBorrowed,
                                         &hangup_),
        std::move(codecs), &hangup_);
  }
  void WriteFar(const std::string& bytes) {
    ASSERT_EQ(write(far_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  // Hands the line `byte` until it refuses one, as a door does to a caller who reads
  // nothing; returns how many it took, kMostPuts if it never refused.
  static constexpr size_t kMostPuts = 10'000'000;
  size_t PutUntilRefused(uint8_t byte) {
    size_t accepted = 0;
    while (accepted < kMostPuts && line_->PutByte(byte))
      ++accepted;
    return accepted;
  }
};

TEST_F(CodecLineTest, TelnetOffersLeaveAtOnceAndTheDoorsOutputInOneWritePerFlush) {
  Open(/*telnet=*/true, /*utf8=*/false, SOCK_SEQPACKET);
  EXPECT_EQ(ReadFar(), kOpening);
  Put("\x1b[2JChoose \xff\r\n");
  EXPECT_EQ(ReadFar(), "") << "nothing leaves before Flush()";
  line_->Flush();
  EXPECT_EQ(ReadFar(), "\x1b[2JChoose \xff\xff\r\n");
  EXPECT_EQ(ReadFar(), "") << "in one write";
}

TEST_F(CodecLineTest, NegotiationsAreAnsweredWhileTheDoorReadsNothing) {
  Open(true, false, SOCK_SEQPACKET);
  ReadFar();
  WriteFar("\xff\xfd\x1f"s + "1\r\x00"s);  // DO NAWS, a key and Enter
  Poll();
  EXPECT_EQ(ReadFar(), "\xff\xfc\x1f") << "WONT NAWS, without a flush by the door";
  EXPECT_EQ(TakeAll(), "1\r");
}

TEST_F(CodecLineTest, TelnetCarriesUtf8BothWays) {
  Open(true, true);
  ReadFar();
  Put("\xdf\xdc\xff");  // half blocks and a no-break space: no 0xFF reaches telnet
  line_->Flush();
  EXPECT_EQ(ReadFar(), "\u2580\u2584\u00a0");
  WriteFar("\u00e9\xff\xff\r\n");  // IAC IAC is an 0xFF, and an 0xFF is no UTF-8
  Poll();
  EXPECT_EQ(TakeAll(), "\x82?\r");
}

TEST_F(CodecLineTest, WhatCameBeforeTheCallerLeftIsReadBeforeTheCarrierDrops) {
  Open(true, false);
  WriteFar("bye\xff\xf1");
  close(far_);
  far_ = -1;
  Poll();
  Poll();
  EXPECT_TRUE(line_->Inputs().dcd);
  EXPECT_EQ(TakeAll(), "bye");
  usleep(useconds_t(FdLine::kReadGraceMicros + 20'000));
  line_->Flush();
  EXPECT_FALSE(line_->Inputs().dcd);
  EXPECT_TRUE(line_->PutByte('x')) << "output to nobody goes nowhere and never blocks";
}

// The UART asks a line only when its change count moves: through the telnet layer too, bytes
// that arrived, the last of them before a hang-up (which takes the carrier) and the hang-up
// signal move it.
TEST_F(CodecLineTest, WhatTheUartMustSeeMovesTheChangeCountThroughTheLayers) {
  Open(true, false);
  ASSERT_NE(line_->changes(), nullptr);
  ChangeCountMoved();
  WriteFar("ab");
  close(far_);
  far_ = -1;
  Poll();
  EXPECT_TRUE(ChangeCountMoved()) << "bytes and the end of the input";
  uint8_t b;
  EXPECT_TRUE(line_->TakeByte(b));
  EXPECT_TRUE(line_->Inputs().dcd);
  ChangeCountMoved();
  EXPECT_TRUE(line_->TakeByte(b));
  EXPECT_TRUE(ChangeCountMoved()) << "the last byte before the end";
  usleep(useconds_t(FdLine::kReadGraceMicros + 20'000));
  line_->Flush();
  EXPECT_TRUE(ChangeCountMoved()) << "the carrier drops once the program had time to read";
  EXPECT_FALSE(line_->Inputs().dcd);
  hangup_ = 1;
  EXPECT_TRUE(ChangeCountMoved()) << "a hang-up signal";
}

// A caller who sends requests but reads nothing fills the way back with their answers; the
// door then takes no more of what the caller sends, and once the answers have left, that is
// a change for the UART, which would otherwise never ask for the key behind them.
TEST_F(CodecLineTest, InputHeldBehindUnsentAnswersIsAChangeOnceTheyLeave) {
  Open(true, false);
  ReadFar();
  const size_t accepted = PutUntilRefused('.');
  ASSERT_LT(accepted, kMostPuts) << "the line never pushed back";
  // DO for an option the door refuses is answered WONT every time: three bytes each.
  std::string requests;
  while (requests.size() < 2 * CodecLine::kHeldAnswerLimit)
    requests += "\xff\xfd\x63"s;
  WriteFar(requests + "k");
  Poll();
  uint8_t byte = 0;
  EXPECT_FALSE(line_->TakeByte(byte)) << "the key waits behind the answers";
  ChangeCountMoved();
  // The caller reads at last; the line sends, but reads nothing itself.
  size_t received = 0;
  for (int quiet_rounds = 0; quiet_rounds < 3;) {
    line_->FlushOutput();
    const size_t got = ReadFar().size();
    received += got;
    quiet_rounds = got ? 0 : quiet_rounds + 1;
  }
  EXPECT_GT(received, accepted) << "the answers left behind the door's bytes";
  EXPECT_TRUE(ChangeCountMoved());
  ASSERT_TRUE(line_->TakeByte(byte));
  EXPECT_EQ(byte, 'k');
}

TEST_F(CodecLineTest, AHangupSignalDropsCarrierAtOnce) {
  Open(false, true);
  WriteFar("unread");
  Poll();
  hangup_ = 1;
  EXPECT_FALSE(line_->Inputs().dcd);
}

TEST_F(CodecLineTest, ACallerWhoDoesNotReadHoldsTheDoorBackAndNothingIsLost) {
  Open(false, true);
  // Each full block is three bytes on the wire; a piece is never split by a refusal.
  const size_t accepted = PutUntilRefused(0xDB);
  ASSERT_LT(accepted, kMostPuts) << "the line never pushed back";
  EXPECT_FALSE(line_->PutByte(0xDB)) << "still full";
  const std::string received = ReadFarUntil(3 * accepted);
  std::string expected;
  for (size_t i = 0; i < accepted; ++i)
    expected += "\u2588";
  EXPECT_EQ(received, expected);
  EXPECT_TRUE(line_->PutByte(0xDB));
}

TEST_F(CodecLineTest, AWaitingDoorSleepsUntilTheCallersKeyAndWakesForIt) {
  Open(true, true);
  ReadFar();
  HostClock clock;
  HostWaiter waiter(clock, -1);
  waiter.Add(line_.get());
  // With nothing to read, the wait sleeps the whole way to the deadline.
  const platform::MachineTime deadline = clock.Now() + 100'000;
  waiter.WaitUntil(deadline);
  EXPECT_GE(clock.Now(), deadline);
  // A negotiation alone is answered in the wait, and a key ends it long before the deadline.
  WriteFar("\xff\xfb\x18"s + "k");
  const int64_t before_key = HostClock::MonotonicMicros();
  waiter.WaitUntil(clock.Now() + 20'000'000);
  EXPECT_LT(HostClock::MonotonicMicros() - before_key, 5'000'000);
  EXPECT_EQ(ReadFar(), "\xff\xfe\x18");
  EXPECT_EQ(TakeAll(), "k");
}

}  // namespace
}  // namespace electa::host
