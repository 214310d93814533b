// The transports as the emulated PC sees them: a UART driven through its registers, with a
// telnet or UTF-8 connection or a serial device (a pty) as its far side.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "harness/fakes.h"
#include "host/line/codec_line.h"
#include "host/line/descriptor_line.h"
#include "host/line/fd_line.h"
#include "host/line/serial_device_line.h"
#include "host/line/telnet_session.h"
#include "host/line/utf8_codec.h"
#include "platform/machine.h"
#include "platform/uart.h"

namespace electa::host {
namespace {

using namespace std::string_literals;
namespace reg = platform::uart_register;

// A PC with one UART at `base` on `line`, driven as a polling driver would drive it.
class PcWithLine {
 public:
  PcWithLine(uint16_t base, int irq, platform::LineSide* line) : base_(base) {
    pc_.uart_configs.push_back({base, irq, line});
    machine_ = &pc_.Build();
  }
  uint8_t Read(uint16_t r) { return machine_->In(uint16_t(base_ + r)); }
  void Write(uint16_t r, uint8_t value) { machine_->Out(uint16_t(base_ + r), value); }
  void Send(const std::string& bytes) {
    for (char c : bytes) {
      for (int i = 0; i < 1000 && !TransmitterReady(); ++i)
        machine_->WaitForHost();
      Write(reg::kData, uint8_t(c));
    }
  }
  // What the receiver gives until it has had nothing for a few waits.
  std::string Receive() {
    std::string got;
    for (int idle = 0; idle < 3;) {
      if (Read(reg::kLineStatus) & platform::uart_lsr::kDataReady) {
        got.push_back(char(Read(reg::kData)));
        idle = 0;
      } else {
        machine_->WaitForHost();  // the lines are flushed, and so read, before each wait
        ++idle;
      }
    }
    return got;
  }
  bool TransmitterReady() {
    return Read(reg::kLineStatus) & platform::uart_lsr::kTransmitterHoldingEmpty;
  }
  void SetRate(uint16_t divisor, uint8_t line_control) {
    Write(reg::kLineControl, 0x80);
    Write(reg::kData, uint8_t(divisor));
    Write(reg::kInterruptEnable, uint8_t(divisor >> 8));
    Write(reg::kLineControl, line_control);
  }
  platform::Machine& machine() { return *machine_; }

 private:
  uint16_t base_;
  testing::TestPc pc_;
  platform::Machine* machine_ = nullptr;
};

std::string ReadAvailable(int fd) {
  std::string got;
  char buffer[4096];
  pollfd p{fd, POLLIN, 0};
  while (poll(&p, 1, 100) > 0 && (p.revents & POLLIN)) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, size_t(n));
  }
  return got;
}

TEST(TransportOnAUart, ATelnetCallerWithUtf8SeesTheDoorsBytesAndTypesIntoItsReceiver) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  const int caller = fds[1];
  std::vector<std::unique_ptr<LineCodec>> codecs;
  codecs.push_back(std::make_unique<TelnetSession>());
  codecs.push_back(std::make_unique<Utf8Codec>());
  CodecLine line(
      std::make_unique<DescriptorLine>(fds[0], fds[0], DescriptorLine::Ownership::kOwned, nullptr),
      std::move(codecs));
  PcWithLine pc(0x3F8, 4, &line);
  ASSERT_NE(ReadAvailable(caller).find("\xff\xfb\x01"), std::string::npos) << "WILL ECHO";

  pc.Send("\xdf\xdc Vote\r\n");
  pc.machine().WaitForHost();
  EXPECT_EQ(ReadAvailable(caller), "\u2580\u2584 Vote\r\n");

  const std::string keys = "\xff\xfb\x1f"s + "\u00e9" + "2\r\x00"s;  // WILL NAWS, é, 2, Enter
  ASSERT_EQ(write(caller, keys.data(), keys.size()), ssize_t(keys.size()));
  EXPECT_EQ(pc.Receive(),
            "\x82"
            "2\r");
  EXPECT_EQ(ReadAvailable(caller), "\xff\xfe\x1f") << "DONT NAWS";

  EXPECT_NE(pc.Read(reg::kModemStatus) & platform::uart_msr::kDcd, 0);
  close(caller);
  pc.Receive();
  usleep(useconds_t(FdLine::kReadGraceMicros + 20'000));
  pc.Receive();
  const uint8_t msr = pc.Read(reg::kModemStatus);
  EXPECT_EQ(msr & platform::uart_msr::kDcd, 0) << "the caller hung up";
  EXPECT_NE(msr & platform::uart_msr::kDeltaDcd, 0);
}

TEST(TransportOnAUart, ASerialDeviceAtAnotherAddressTakesTheRateAndCarriesTheBytes) {
  int master = -1, slave = -1;
  char name[256] = {};
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  Result<std::unique_ptr<SerialDeviceLine>> opened = SerialDeviceLine::Open(name, nullptr);
  ASSERT_TRUE(opened.ok()) << opened.message();
  std::unique_ptr<SerialDeviceLine> line = std::move(*opened);
  PcWithLine pc(0x2A0, 5, line.get());

  pc.SetRate(48, 0x03);  // 2400 bits per second, 8N1
  termios t{};
  ASSERT_EQ(tcgetattr(slave, &t), 0);
  EXPECT_EQ(cfgetospeed(&t), B2400);
  pc.SetRate(1, 0x07);  // 115200, two stop bits
  ASSERT_EQ(tcgetattr(slave, &t), 0);
  EXPECT_EQ(cfgetospeed(&t), B115200);
  EXPECT_NE(t.c_cflag & CSTOPB, 0u);
  pc.Write(reg::kModemControl, 0x0A);  // DTR off, RTS and OUT2 on: a pty has no pins

  pc.Send("CONNECT\r\n");
  pc.machine().WaitForHost();
  EXPECT_EQ(ReadAvailable(master), "CONNECT\r\n");
  ASSERT_EQ(write(master, "Y\r", 2), 2);
  EXPECT_EQ(pc.Receive(), "Y\r");

  EXPECT_NE(pc.Read(reg::kModemStatus) & platform::uart_msr::kDcd, 0);
  close(master);
  pc.Receive();
  usleep(useconds_t(FdLine::kReadGraceMicros + 20'000));
  pc.Receive();
  EXPECT_EQ(pc.Read(reg::kModemStatus) & platform::uart_msr::kDcd, 0) << "the other side closed";
  line.reset();
  close(slave);
}

}  // namespace
}  // namespace electa::host
