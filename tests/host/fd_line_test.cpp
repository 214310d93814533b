#include "host/line/fd_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "host/signals.h"
#include "host/socket_line_fixture.h"

namespace electa::host {
namespace {

// Both ends of a connection: `line_` for the door's side, `far_` for the caller's.
class FdLineTest : public SocketLineTest<FdLine> {
 protected:
  void Connect(int type) {
    ASSERT_NO_FATAL_FAILURE(OpenPair(type));
    line_ = std::make_unique<FdLine>(near_, near_, &hangup_);
  }
};

TEST_F(FdLineTest, ManyBytesLeaveInOneWriteAtFlush) {
  // A packet socket keeps each write a record of its own, so the far end sees the batching.
  Connect(SOCK_SEQPACKET);
  const std::string text = Put(std::string(1000, 'x') + "\r\nVote now!");
  EXPECT_EQ(ReadFar(), "") << "nothing leaves before Flush()";
  line_->Flush();
  EXPECT_EQ(ReadFar(), text);
  EXPECT_EQ(ReadFar(), "") << "in one write";
}

TEST_F(FdLineTest, InputIsServedInOrderAfterPollSaysItIsThere) {
  Connect(SOCK_STREAM);
  uint8_t b;
  EXPECT_FALSE(line_->TakeByte(b));
  ASSERT_EQ(write(far_, "1\r", 2), 2);
  Poll();
  EXPECT_EQ(TakeAll(), "1\r");
  // Flush() reads too, for a program too busy to wait.
  ASSERT_EQ(write(far_, "2", 1), 1);
  line_->Flush();
  EXPECT_EQ(TakeAll(), "2");
  EXPECT_TRUE(line_->Inputs().dcd);
}

TEST_F(FdLineTest, EndOfFileDropsCarrierOnceWhatCameBeforeIsTaken) {
  Connect(SOCK_STREAM);
  ASSERT_EQ(write(far_, "bye", 3), 3);
  close(far_);
  far_ = -1;
  Poll();
  Poll();
  const platform::ModemInputs before = line_->Inputs();
  EXPECT_TRUE(before.dcd) << "the bytes sent before hanging up are still there";
  EXPECT_EQ(TakeAll(), "bye");
  // Taken by the UART is not yet read by the program: the carrier waits a moment for it.
  EXPECT_TRUE(line_->Inputs().dcd);
  EXPECT_GT(line_->MaxSleepMicros(), 0) << "the wait wakes when the moment is over";
  EXPECT_LE(line_->MaxSleepMicros(), FdLine::kReadGraceMicros);
  usleep(useconds_t(FdLine::kReadGraceMicros + 20'000));
  const platform::ModemInputs after = line_->Inputs();
  EXPECT_FALSE(after.dcd);
  EXPECT_FALSE(after.cts);
  EXPECT_FALSE(after.dsr);
  EXPECT_EQ(line_->MaxSleepMicros(), -1);
  // Output to nobody goes nowhere and never blocks the UART.
  EXPECT_TRUE(line_->PutByte('x'));
}

TEST_F(FdLineTest, AFloodBeforeTheEndHoldsTheCarrierOnlyAMoment) {
  Connect(SOCK_STREAM);
  const std::string flood(FdLine::kInputCapacity / 2, 'x');
  ASSERT_EQ(write(far_, flood.data(), flood.size()), ssize_t(flood.size()));
  close(far_);
  far_ = -1;
  Poll();
  Poll();
  uint8_t b;
  ASSERT_TRUE(line_->TakeByte(b));
  EXPECT_TRUE(line_->Inputs().dcd) << "the program still reads what came";
  // A program that reads no more is not waited for beyond the bound.
  usleep(useconds_t(FdLine::kEndBoundMicros + 20'000));
  EXPECT_FALSE(line_->Inputs().dcd);
  EXPECT_FALSE(line_->TakeByte(b));
}

TEST_F(FdLineTest, AnEndWithNothingLeftToReadDropsTheCarrierAtOnce) {
  Connect(SOCK_STREAM);
  ASSERT_EQ(write(far_, "a", 1), 1);
  Poll();
  EXPECT_EQ(TakeAll(), "a");
  line_->Flush();  // as the machine does at every timer tick
  usleep(useconds_t(FdLine::kReadGraceMicros + 20'000));
  close(far_);
  far_ = -1;
  Poll();
  EXPECT_FALSE(line_->Inputs().dcd);
}

TEST_F(FdLineTest, ABrokenPipeDropsCarrierWithoutKillingTheProgram) {
  InstallSignalHandlers();  // as the program does: a broken pipe is no reason to die
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  int in[2];
  ASSERT_EQ(pipe(in), 0);
  {
    FdLine line(in[0], fds[1], &hangup_);
    close(fds[0]);  // the caller stops reading
    line.PutByte('x');
    line.Flush();
    EXPECT_FALSE(line.Inputs().dcd);
  }
  close(fds[1]);
  close(in[0]);
  close(in[1]);
}

TEST_F(FdLineTest, AHangupSignalDropsCarrier) {
  Connect(SOCK_STREAM);
  EXPECT_TRUE(line_->Inputs().dcd);
  hangup_ = 1;
  EXPECT_FALSE(line_->Inputs().dcd);
}

// The UART asks the line only when its change count moves: every change of what TakeByte or
// Inputs would say must move it.
TEST_F(FdLineTest, EveryChangeTheUartMustSeeMovesTheChangeCount) {
  Connect(SOCK_STREAM);
  ASSERT_NE(line_->changes(), nullptr);
  ChangeCountMoved();
  uint8_t b;
  ASSERT_EQ(write(far_, "1", 1), 1);
  Poll();
  EXPECT_TRUE(ChangeCountMoved()) << "bytes a wake-up read";
  EXPECT_TRUE(line_->TakeByte(b));
  ASSERT_EQ(write(far_, "2", 1), 1);
  line_->Flush();
  EXPECT_TRUE(ChangeCountMoved()) << "bytes a flush read";
  close(far_);
  far_ = -1;
  Poll();
  EXPECT_TRUE(ChangeCountMoved()) << "the end of the input";
  EXPECT_TRUE(line_->Inputs().dcd);
  EXPECT_TRUE(line_->TakeByte(b));
  EXPECT_TRUE(ChangeCountMoved()) << "the last byte before the end";
  EXPECT_TRUE(line_->Inputs().dcd);
  usleep(useconds_t(FdLine::kReadGraceMicros + 20'000));
  EXPECT_TRUE(line_->ReadyForPc()) << "the wait ends for the carrier's drop";
  EXPECT_TRUE(ChangeCountMoved()) << "the carrier drops once the program had time to read";
  EXPECT_FALSE(line_->Inputs().dcd);
  hangup_ = 1;
  EXPECT_TRUE(ChangeCountMoved()) << "a hang-up signal";
}

TEST_F(FdLineTest, AFarEndThatDoesNotReadHoldsTheUartBackAndNothingIsLost) {
  Connect(SOCK_STREAM);
  std::string sent;
  size_t accepted = 0;
  for (; accepted < 10'000'000; ++accepted) {
    const uint8_t byte = uint8_t('a' + accepted % 26);
    if (!line_->PutByte(byte)) break;
    sent.push_back(char(byte));
  }
  ASSERT_LT(accepted, 10'000'000u) << "the line never pushed back";
  EXPECT_GE(accepted, FdLine::kOutputCapacity);
  EXPECT_FALSE(line_->PutByte('!')) << "still full";
  // The caller reads everything; the rest flows.
  EXPECT_EQ(ReadFarUntil(sent.size()), sent);
  EXPECT_TRUE(line_->PutByte('!'));
}

TEST_F(FdLineTest, DescriptorsArePutBackNonBlockingOnlyForTheRun) {
  Connect(SOCK_STREAM);
  EXPECT_NE(fcntl(near_, F_GETFL) & O_NONBLOCK, 0);
  line_.reset();
  EXPECT_EQ(fcntl(near_, F_GETFL) & O_NONBLOCK, 0);
}

}  // namespace
}  // namespace electa::host
