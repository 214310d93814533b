// Bytes through the serial driver on the emulated UART: the receive and transmit rings and
// their limits, the CTS handshake, and the tick poll that keeps a port going when its
// interrupts never arrive.
#include <gtest/gtest.h>

#include <string>

#include "serial_fixture.h"

namespace electa::lowlevel {
namespace {

TEST_F(SerialTest, ReceivedBytesComeByInterruptAndAreReadAtMost1024AtATime) {
  testing::FakeLine& line = BuildWithCom1();
  ASSERT_EQ(Open(), 0);
  const std::string text = Pattern(2000);
  line.Send(text);
  machine->Pump();  // no tick: the interrupt alone brings them in
  EXPECT_EQ(RxCount(), 2000);
  int error = 99;
  EXPECT_EQ(driver().CommRead(1, 2000, error), text.substr(0, 1024));
  EXPECT_EQ(error, 0);
  EXPECT_EQ(RxCount(), 976);
  EXPECT_EQ(driver().CommRead(1, 1, error), text.substr(1024, 1));
  EXPECT_EQ(ReadAll(), text.substr(1025));
  EXPECT_EQ(driver().CommRead(1, 10, error), "");
  EXPECT_EQ(error, 0);
  // The ring wraps past its end without losing or repeating a byte.
  const std::string more = Pattern(7000, 7);
  line.Send(more);
  machine->Pump();
  EXPECT_EQ(ReadAll(), more);
}

TEST_F(SerialTest, AFullReceiveRingKeepsTheFirst8192Bytes) {
  testing::FakeLine& line = BuildWithCom1();
  ASSERT_EQ(Open(), 0);
  const std::string text = Pattern(8193);
  line.Send(text);
  machine->Pump();
  EXPECT_EQ(RxCount(), 8192);
  EXPECT_EQ(ReadAll(), text.substr(0, 8192));
  EXPECT_TRUE(line.incoming.empty());  // the last one was taken from the UART and lost
}

// A door reads a key at a time and polls the port's status around each read; bytes the UART
// has already put in the ring must not leave it dozing to the next second between them.
TEST_F(SerialTest, ReadingBytesFromTheRingIsNotIdling) {
  testing::FakeLine& line = BuildWithCom1();
  ASSERT_EQ(Open(), 0);
  line.Send(Pattern(500));
  machine->Pump();
  ASSERT_EQ(RxCount(), 500);
  const uint64_t waits = machine->host_waits();
  int error = 0, count = 0;
  ModemBits bits;
  for (int i = 0; i < 500; ++i) {
    for (int poll = 0; poll < 8; ++poll) {
      driver().CommModemStatus(1, bits, error);
      driver().CommRxCount(1, count, error);
    }
    EXPECT_EQ(driver().CommRead(1, 1, error).size(), 1u);
  }
  EXPECT_EQ(machine->host_waits(), waits);
}

TEST_F(SerialTest, SendQueuesTheWholeTextOrNothing) {
  testing::FakeLine& line = BuildWithCom1();
  ASSERT_EQ(Open(), 0);
  line.accept_limit = 0;  // the caller's side takes nothing for now
  EXPECT_EQ(Send(""), 0);
  const std::string first = Pattern(8000);
  EXPECT_EQ(Send(first), 0);
  const int pending = Pending();
  EXPECT_GE(pending, 8000 - 2);  // at most a byte in the holding and one in the shift register
  EXPECT_EQ(Send(Pattern(8192 - pending + 1, 1)), -8);
  EXPECT_EQ(Pending(), pending);
  const std::string fill = Pattern(size_t(8192 - pending), 3);
  EXPECT_EQ(Send(fill), 0);
  EXPECT_EQ(Pending(), 8192);
  EXPECT_EQ(Send("x"), -8);
  EXPECT_EQ(Pending(), 8192);
  line.accept_limit = SIZE_MAX;
  machine->Pump();
  EXPECT_EQ(line.received, first + fill);
  EXPECT_EQ(Pending(), 0);
}

TEST_F(SerialTest, TxStatusReportsSentBytesOnce) {
  BuildWithCom1();
  ASSERT_EQ(Open(), 0);
  ASSERT_EQ(Send("hello"), 0);
  int sent = -1, pending = -1, error = 99;
  driver().CommTxStatus(1, sent, pending, error);
  EXPECT_EQ(sent, 5);
  EXPECT_EQ(pending, 0);
  driver().CommTxStatus(1, sent, pending, error);
  EXPECT_EQ(sent, 0);
}

TEST_F(SerialTest, CtsHoldsOutputOnlyWithTheHandshakeOn) {
  for (const bool handshake : {true, false}) {
    SCOPED_TRACE(handshake ? "handshake on" : "handshake off");
    SerialPc fresh;
    testing::FakeLine& line = fresh.BuildWithCom1();
    ASSERT_EQ(fresh.Open(1, 9600), 0);
    int error = 99;
    if (handshake) fresh.driver().CommCtsFlowOn(1, error);
    // The caller's modem drops CTS once the 100th byte is through.
    line.on_receive = [&line] {
      if (line.received.size() == 100) line.inputs.cts = false;
    };
    const std::string text = Pattern(1000);
    ASSERT_EQ(fresh.Send(text), 0);
    fresh.PassTicks(3);
    if (!handshake) {
      EXPECT_EQ(line.received, text);
      continue;
    }
    // What was on its way when CTS fell still goes: the byte in progress, one behind it.
    EXPECT_GE(line.received.size(), 100u);
    EXPECT_LE(line.received.size(), 102u);
    line.inputs.cts = true;
    fresh.PassTicks(1);
    EXPECT_EQ(line.received, text);
  }
}

TEST_F(SerialTest, ModemStatusIsTheLastReadingTheInterruptTook) {
  testing::FakeLine& line = BuildWithCom1();
  ASSERT_EQ(Open(), 0);
  ModemBits bits = Modem();
  EXPECT_EQ(bits.carrier_detect, 1);
  EXPECT_EQ(bits.data_set_ready, 1);
  EXPECT_EQ(bits.clear_to_send, 1);
  EXPECT_EQ(bits.ring_indicator, 0);
  line.inputs.dcd = false;
  machine->Pump();
  bits = Modem();
  EXPECT_EQ(bits.carrier_detect, 0);
  EXPECT_EQ(bits.carrier_changed, 1);
  EXPECT_EQ(bits.clear_to_send, 1);
  EXPECT_EQ(bits.clear_to_send_changed, 0);
}

// The UART is wired to line 3, the driver told line 4: no interrupt ever reaches it.
TEST_F(SerialTest, AWrongLineStillMovesDataThroughTheTickPoll) {
  testing::FakeLine& line = BuildWithCom1(/*irq=*/3);
  ASSERT_EQ(Open(), 0);
  line.Send("hello");
  line.inputs.dcd = false;
  machine->Pump();
  EXPECT_EQ(RxCount(), 0);
  EXPECT_EQ(Modem().carrier_detect, 1);  // still the reading from the open
  PassTicks(2);
  EXPECT_EQ(RxCount(), 5);
  EXPECT_EQ(Modem().carrier_detect, 0);
  EXPECT_EQ(ReadAll(), "hello");

  // Output that stalls in the UART goes on at the next poll.
  line.accept_limit = 0;
  ASSERT_EQ(Send(Pattern(300)), 0);
  line.accept_limit = SIZE_MAX;
  machine->Pump();
  EXPECT_LT(line.received.size(), 300u);
  PassTicks(2);
  EXPECT_EQ(line.received, Pattern(300));
}

TEST_F(SerialTest, ASuspendedPortIsLeftAloneUntilResumed) {
  testing::FakeLine& line = BuildWithCom1();
  ASSERT_EQ(Open(), 0);
  int error = 99;
  driver().CommSuspend(1, error);
  line.Send("abc");
  PassTicks(3);
  ASSERT_EQ(Send("xyz"), 0);
  EXPECT_EQ(RxCount(), 0);
  EXPECT_EQ(line.received, "");
  // The send just looked at the port, so the two-tick poll is two ticks away: it is the
  // resume that has the next tick take up the work.
  driver().CommResume(1, error);
  PassTicks(1);
  EXPECT_EQ(RxCount(), 3);
  EXPECT_EQ(line.received, "xyz");
}

}  // namespace
}  // namespace electa::lowlevel
