#include "host/host_waiter.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>

#include "host/line/codec_line.h"
#include "host/line/descriptor_line.h"
#include "host/line/fd_line.h"
#include "host/line/telnet_session.h"
#include "host/signals.h"
#include "host/socket_line_fixture.h"
#include "platform/machine.h"
#include "platform/uart.h"

namespace electa::host {
namespace {

// These sleep for real, but only as long as the behaviour needs: a wait that should end at
// once and does not would take the whole deadline, and the bound catches that.
constexpr platform::MachineTime kFarAway = 20 * platform::kMicrosPerSecond;
constexpr int64_t kAtOnceBound = 5 * platform::kMicrosPerSecond;

class HostWaiterTest : public SocketLineTest<FdLine> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenPair(SOCK_STREAM));
    line_ = std::make_unique<FdLine>(near_, near_);
    waiter_.Add(line_.get());
  }
  // How long a wait for a deadline far away took, in host microseconds.
  int64_t TimedWait(platform::MachineTime ahead = kFarAway) {
    const int64_t start = HostClock::MonotonicMicros();
    waiter_.WaitUntil(clock_.Now() + ahead);
    return HostClock::MonotonicMicros() - start;
  }

  HostClock clock_;
  HostWaiter waiter_{clock_, -1};
};

TEST_F(HostWaiterTest, AByteFromTheCallerEndsTheWait) {
  ASSERT_EQ(write(far_, "k", 1), 1);
  EXPECT_LT(TimedWait(), kAtOnceBound);
  uint8_t b = 0;
  ASSERT_TRUE(line_->TakeByte(b));
  EXPECT_EQ(b, 'k');
}

TEST_F(HostWaiterTest, ADescriptorAskedForEndsTheWaitWhenReadableAndOnlyThen) {
  int signal[2];
  ASSERT_EQ(pipe(signal), 0);
  // Not readable: the wait runs to its deadline.
  const platform::MachineTime deadline = clock_.Now() + 30'000;
  waiter_.WaitUntilReadable(deadline, signal[0]);
  EXPECT_GE(clock_.Now(), deadline);
  // Readable: at once, and what it holds is left to whoever asked.
  ASSERT_EQ(write(signal[1], "x", 1), 1);
  const int64_t start = HostClock::MonotonicMicros();
  waiter_.WaitUntilReadable(clock_.Now() + kFarAway, signal[0]);
  EXPECT_LT(HostClock::MonotonicMicros() - start, kAtOnceBound);
  char byte = 0;
  EXPECT_EQ(read(signal[0], &byte, 1), 1);
  close(signal[0]);
  close(signal[1]);
}

TEST_F(HostWaiterTest, ReturnsAtTheDeadlineWhenNothingHappens) {
  const platform::MachineTime deadline = clock_.Now() + 30'000;
  waiter_.WaitUntil(deadline);
  EXPECT_GE(clock_.Now(), deadline);
}

TEST_F(HostWaiterTest, InputThePcIsTakingMeansNoSleepButInputItLeavesDoesNot) {
  ASSERT_EQ(write(far_, "abc", 3), 3);
  TimedWait();  // reads the three bytes
  uint8_t b;
  ASSERT_TRUE(line_->TakeByte(b));
  // The PC took a byte since the last wait and two more are there: no sleep.
  EXPECT_LT(TimedWait(), kAtOnceBound);
  // Now it took none (a receiver nobody empties): the wait sleeps to its deadline rather
  // than spin.
  const platform::MachineTime deadline = clock_.Now() + 50'000;
  waiter_.WaitUntil(deadline);
  EXPECT_GE(clock_.Now(), deadline);
}

TEST_F(HostWaiterTest, OutputWaitingForRoomIsSentWhileWaiting) {
  line_->PutByte('o');
  line_->PutByte('k');
  ASSERT_EQ(write(far_, "x", 1), 1);  // ends the wait once the output is out
  TimedWait();
  char got[2] = {};
  ASSERT_EQ(recv(far_, got, 2, MSG_DONTWAIT), 2);
  EXPECT_EQ(std::string(got, 2), "ok");
}

// The machine flushes its lines just before it waits, and that flush reads what has arrived.
// News it read there is gone from the descriptor, so the wait's poll() would not see it: the
// wait must end at once all the same, not at the next whole second. The PC's clock runs at
// a twentieth of the host's from a whole second, so a lost wake-up costs twenty seconds.
TEST(MachineWait, NewsThatReachesALineAsTheMachineGoesToWaitEndsTheWait) {
  enum class Layer { kDescriptors, kTelnet };
  struct Case {
    const char* what;
    Layer layer;
    bool caller_leaves;  // else sends a byte
  };
  const Case cases[] = {
      {"a byte on descriptors", Layer::kDescriptors, false},
      {"a byte through telnet", Layer::kTelnet, false},
      {"the caller leaving", Layer::kDescriptors, true},
      {"the caller leaving telnet", Layer::kTelnet, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    std::unique_ptr<StreamLine> line = std::make_unique<DescriptorLine>(
        fds[0], fds[0], DescriptorLine::Ownership::kOwned, nullptr);
    if (c.layer == Layer::kTelnet) {
      std::vector<std::unique_ptr<LineCodec>> codecs;
      codecs.push_back(std::make_unique<TelnetSession>());
      line = std::make_unique<CodecLine>(std::move(line), std::move(codecs));
    }
    HostClock clock(platform::FromCivil(2026, 1, 1, 12, 0, 0), 0.05);
    HostWaiter waiter(clock, -1);
    waiter.Add(line.get());
    platform::MachineConfig config;
    config.uarts.push_back({0x3F8, 4, line.get()});
    platform::Machine machine(config, platform::Wiring{.clock = &clock, .waiter = &waiter});

    if (c.caller_leaves) {
      shutdown(fds[1], SHUT_WR);
    } else {
      ASSERT_EQ(write(fds[1], "k", 1), 1);
    }
    const int64_t start = HostClock::MonotonicMicros();
    machine.WaitForHost();
    EXPECT_LT(HostClock::MonotonicMicros() - start, kAtOnceBound);
    const uint8_t status = machine.In(0x3F8 + platform::uart_register::kLineStatus);
    const uint8_t modem = machine.In(0x3F8 + platform::uart_register::kModemStatus);
    if (c.caller_leaves) {
      EXPECT_FALSE(modem & platform::uart_msr::kDcd);
    } else {
      EXPECT_TRUE(status & platform::uart_lsr::kDataReady);
      EXPECT_EQ(machine.In(0x3F8 + platform::uart_register::kData), 'k');
    }
    close(fds[1]);
  }
}

TEST(HostWaiterSignals, AHangupSignalEndsTheWaitAndDropsCarrier) {
  InstallSignalHandlers();
  HostClock clock;
  HostWaiter waiter(clock, SignalWakeFd());
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  FdLine line(fds[0], fds[0], HangupFlag());
  waiter.Add(&line);
  int signals_seen = 0;
  waiter.on_signal = [&] { ++signals_seen; };
  EXPECT_TRUE(line.Inputs().dcd);

  raise(SIGHUP);
  const int64_t start = HostClock::MonotonicMicros();
  waiter.WaitUntil(clock.Now() + kFarAway);
  EXPECT_LT(HostClock::MonotonicMicros() - start, kAtOnceBound);
  EXPECT_EQ(signals_seen, 1);
  EXPECT_EQ(HangupSignals(), 1);
  EXPECT_EQ(LastHangupSignal(), SIGHUP);
  EXPECT_FALSE(line.Inputs().dcd);
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace electa::host
