// A serial device as the line side: the rate and frame mapping, and the device itself on a
// real pseudo-terminal (its slave is the device, its master the modem).
#include "host/line/serial_device_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "harness/scenario.h"
#include "host/line/fd_line.h"

namespace electa::host {
namespace {

TEST(SerialDeviceSettings, TheDivisorGivesTheNearestSpeed) {
  struct Case {
    uint16_t divisor;
    speed_t speed;
  };
  const Case cases[] = {
      {1, B115200},
      {2, B57600},
      {3, B38400},
      {6, B19200},
      {12, B9600},
      {24, B4800},
      {48, B2400},
      {96, B1200},
      {384, B300},
      {1047, B110},
      {857, B134},
      {2304, B50},
      // Between the standard rates: 23040 is nearer 19200, 1280 nearer 1200 than 1800.
      {5, B19200},
      {90, B1200},
      {0, B50},
      {65535, B50},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NearestSpeed(c.divisor), c.speed) << "divisor " << c.divisor;
}

TEST(SerialDeviceSettings, TheFrameBecomesControlFlags) {
  struct Case {
    int data_bits;
    char parity;
    int stop_bits;
    tcflag_t set;
  };
  const tcflag_t kFrame = CSIZE | PARENB | PARODD | CSTOPB | CMSPAR;
  const Case cases[] = {
      {8, 'N', 1, CS8},
      {7, 'E', 1, CS7 | PARENB},
      {7, 'O', 2, CS7 | PARENB | PARODD | CSTOPB},
      {7, 'M', 1, CS7 | PARENB | CMSPAR | PARODD},
      {7, 'S', 1, CS7 | PARENB | CMSPAR},
      {6, 'N', 2, CS6 | CSTOPB},
      {5, 'N', 2, CS5 | CSTOPB},  // 1.5 stop bits on the chip, reported as 2
  };
  for (const Case& c : cases) {
    // Whatever frame was there before is replaced, and flags outside it are kept.
    termios t{};
    t.c_cflag = CREAD | CS8 | PARENB | PARODD | CSTOPB | CMSPAR;
    platform::LineSettings s;
    s.divisor = 48;
    s.data_bits = c.data_bits;
    s.parity = c.parity;
    s.stop_bits = c.stop_bits;
    ApplyLineSettings(s, t);
    EXPECT_EQ(t.c_cflag & kFrame, c.set) << c.data_bits << c.parity << c.stop_bits;
    EXPECT_NE(t.c_cflag & CREAD, 0u);
    EXPECT_EQ(cfgetospeed(&t), B2400);
    EXPECT_EQ(cfgetispeed(&t), B2400);
  }
}

// A pseudo-terminal whose slave the line opens by its path.
class PtyDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&master_, &slave_, name_, nullptr, nullptr), 0);
    // As a board may leave its port: hang up on close, modem lines ignored.
    ASSERT_EQ(tcgetattr(slave_, &before_), 0);
    before_.c_cflag |= HUPCL | CLOCAL;
    ASSERT_EQ(tcsetattr(slave_, TCSANOW, &before_), 0);
    ASSERT_EQ(tcgetattr(slave_, &before_), 0);
    Result<std::unique_ptr<SerialDeviceLine>> opened = SerialDeviceLine::Open(name_, &hangup_);
    ASSERT_TRUE(opened.ok()) << opened.message();
    line_ = std::move(*opened);
  }
  void TearDown() override {
    line_.reset();
    if (master_ >= 0) close(master_);
    close(slave_);
  }
  termios Now() {
    termios t{};
    EXPECT_EQ(tcgetattr(slave_, &t), 0);
    return t;
  }
  void Poll() {
    std::vector<pollfd> fds;
    line_->AddPollFds(fds);
    if (fds.empty()) return;
    poll(fds.data(), fds.size(), 1000);
    line_->PollResult(fds);
  }

  int master_ = -1, slave_ = -1;
  char name_[256] = {};
  termios before_{};
  volatile sig_atomic_t hangup_ = 0;
  std::unique_ptr<SerialDeviceLine> line_;
};

TEST_F(PtyDeviceTest, OpensRawWithModemControlAndNoHangupOnClose) {
  const termios t = Now();
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_iflag & (ICRNL | IXON | IXOFF), 0u);
  EXPECT_EQ(t.c_cflag & CLOCAL, 0u) << "the kernel watches the carrier";
  EXPECT_EQ(t.c_cflag & HUPCL, 0u);
  EXPECT_EQ(t.c_cflag & CRTSCTS, 0u) << "flow control is the driver's";
  EXPECT_EQ(cfgetospeed(&t), B9600) << "as the UART starts";
}

TEST_F(PtyDeviceTest, FollowsTheRateAndFrameTheProgramSets) {
  platform::LineSettings s;
  s.divisor = 3;
  s.stop_bits = 2;
  s.parity = 'O';
  s.data_bits = 7;
  line_->SetLineSettings(s);
  const termios t = Now();
  EXPECT_EQ(cfgetospeed(&t), B38400);
  EXPECT_EQ(cfgetispeed(&t), B38400);
  EXPECT_NE(t.c_cflag & CSTOPB, 0u);
  EXPECT_NE(t.c_cflag & PARODD, 0u);
  // A pty keeps 8 bits without parity whatever it is told; a real port takes the frame as
  // the mapping above gives it.
  s.divisor = 96;
  s.stop_bits = 1;
  line_->SetLineSettings(s);
  const termios slower = Now();
  EXPECT_EQ(cfgetospeed(&slower), B1200);
  EXPECT_EQ(slower.c_cflag & CSTOPB, 0u);
}

TEST_F(PtyDeviceTest, CarriesBytesWithCarrierWhileTheOtherSideIsOpen) {
  line_->SetOutputs(false, true);  // a pty has no modem lines to set: no harm done
  EXPECT_TRUE(line_->Inputs().dcd);
  ASSERT_EQ(write(master_, "1\r", 2), 2);
  Poll();
  std::string got;
  for (uint8_t b; line_->TakeByte(b);)
    got.push_back(char(b));
  EXPECT_EQ(got, "1\r");
  for (char c : std::string("Thanks\r\n"))
    EXPECT_TRUE(line_->PutByte(uint8_t(c)));
  line_->Flush();
  char buffer[64];
  pollfd p{master_, POLLIN, 0};
  ASSERT_GT(poll(&p, 1, 1000), 0);
  EXPECT_EQ(std::string(buffer, size_t(read(master_, buffer, sizeof buffer))), "Thanks\r\n")
      << "raw: no CR added, no LF turned into CR LF";
  // The modem goes away.
  close(master_);
  master_ = -1;
  Poll();
  usleep(useconds_t(FdLine::kReadGraceMicros + 20'000));
  line_->Flush();
  const platform::ModemInputs gone = line_->Inputs();
  EXPECT_FALSE(gone.dcd);
  EXPECT_FALSE(gone.dsr);
}

TEST_F(PtyDeviceTest, PutsTheBoardsSettingsBackButLeavesHangupOnCloseOff) {
  ASSERT_NE(before_.c_cflag & HUPCL, 0u);
  line_.reset();
  const termios after = Now();
  EXPECT_EQ(after.c_lflag, before_.c_lflag);
  EXPECT_EQ(after.c_iflag, before_.c_iflag);
  EXPECT_EQ(after.c_oflag, before_.c_oflag);
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before_));
  EXPECT_EQ(after.c_cflag, before_.c_cflag & ~tcflag_t(HUPCL));
}

TEST(SerialDeviceOpen, RefusesWhatIsNoSerialDevice) {
  const auto missing = SerialDeviceLine::Open("/nonexistent/ttyS9", nullptr);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.message(), "cannot open /nonexistent/ttyS9: No such file or directory");
  EXPECT_EQ(missing.system_error(), ENOENT);
  const testing::TempFolder folder;
  const std::string file = folder.File("not_a_tty");
  close(open(file.c_str(), O_CREAT | O_WRONLY, 0600));
  const auto plain_file = SerialDeviceLine::Open(file, nullptr);
  ASSERT_FALSE(plain_file.ok());
  EXPECT_EQ(plain_file.message(), file + " is not a serial device");
}

}  // namespace
}  // namespace electa::host
