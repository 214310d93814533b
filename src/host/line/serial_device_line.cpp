#include "host/line/serial_device_line.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "host/host_clock.h"
#include "host/line/fd_line.h"

namespace electa::host {
namespace {

struct Speed {
  int bps;
  speed_t code;
};
constexpr Speed kSpeeds[] = {
    {50, B50},       {75, B75},         {110, B110},   {134, B134},     {150, B150},
    {200, B200},     {300, B300},       {600, B600},   {1200, B1200},   {1800, B1800},
    {2400, B2400},   {4800, B4800},     {9600, B9600}, {19200, B19200}, {38400, B38400},
    {57600, B57600}, {115200, B115200},
};

// A device without modem control lines says so instead of answering.
bool NoModemLines(int error) {
  return error == ENOTTY || error == EINVAL;
}

}  // namespace

speed_t NearestSpeed(uint16_t divisor) {
  const double bps = 115200.0 / (divisor == 0 ? 65536 : divisor);
  // Nearest by ratio: 150 is nearer to 134.5 than to 200 as a modem would see it.
  const Speed* best = &kSpeeds[0];
  for (const Speed& s : kSpeeds) {
    if (std::fabs(std::log(bps / s.bps)) < std::fabs(std::log(bps / best->bps))) best = &s;
  }
  return best->code;
}

void ApplyLineSettings(const platform::LineSettings& settings, termios& t) {
  t.c_cflag &= ~tcflag_t(CSIZE | PARENB | PARODD | CSTOPB);
#ifdef CMSPAR
  t.c_cflag &= ~tcflag_t(CMSPAR);
#endif
  switch (settings.data_bits) {
    case 5:
      t.c_cflag |= CS5;
      break;
    case 6:
      t.c_cflag |= CS6;
      break;
    case 7:
      t.c_cflag |= CS7;
      break;
    default:
      t.c_cflag |= CS8;
      break;
  }
  switch (settings.parity) {
    case 'O':
      t.c_cflag |= PARENB | PARODD;
      break;
    case 'E':
      t.c_cflag |= PARENB;
      break;
#ifdef CMSPAR
    // Stick parity: the parity bit always 1 (mark) or always 0 (space).
    case 'M':
      t.c_cflag |= PARENB | CMSPAR | PARODD;
      break;
    case 'S':
      t.c_cflag |= PARENB | CMSPAR;
      break;
#endif
    default:
      break;  // none, and mark or space where the system has no stick parity
  }
  if (settings.stop_bits >= 2) t.c_cflag |= CSTOPB;
  const speed_t speed = NearestSpeed(settings.divisor);
  cfsetispeed(&t, speed);
  cfsetospeed(&t, speed);
}

Result<std::unique_ptr<SerialDeviceLine>> SerialDeviceLine::Open(
    const std::string& path, const volatile sig_atomic_t* hangup) {
  // Without O_NONBLOCK the open would wait for a carrier; without O_NOCTTY the device could
  // become the program's controlling terminal.
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int cause = errno;
    return SystemError("cannot open " + path, cause);
  }
  termios t{};
  if (!isatty(fd) || tcgetattr(fd, &t) != 0) {
    const int cause = errno;
    close(fd);
    return Error{path + " is not a serial device", cause};
  }
  return std::unique_ptr<SerialDeviceLine>(new SerialDeviceLine(fd, hangup));
}

SerialDeviceLine::SerialDeviceLine(int fd, const volatile sig_atomic_t* hangup)
    : fd_(fd), line_(std::make_unique<FdLine>(fd, fd, hangup)) {
  // The FdLine has saved the device's settings and made it raw; the rest is a modem line's.
  termios t{};
  tcgetattr(fd_, &t);
  t.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY | INPCK);
  t.c_iflag |= IGNPAR;  // line errors never reach the UART from a stream
  t.c_cflag &= ~tcflag_t(CLOCAL | HUPCL);
#ifdef CRTSCTS
  t.c_cflag &= ~tcflag_t(CRTSCTS);
#endif
  t.c_cflag |= CREAD;
  ApplyLineSettings(platform::LineSettings{}, t);
  tcsetattr(fd_, TCSANOW, &t);
  set_changes(line_->changes());
  ReadModemLines(true);
}

SerialDeviceLine::~SerialDeviceLine() {
  // The FdLine puts the board's settings back; hang-up-on-close stays off all the same, so
  // closing the device does not drop DTR under the caller.
  line_.reset();
  termios t{};
  if (tcgetattr(fd_, &t) == 0 && (t.c_cflag & HUPCL)) {
    t.c_cflag &= ~tcflag_t(HUPCL);
    tcsetattr(fd_, TCSANOW, &t);
  }
  close(fd_);
}

bool SerialDeviceLine::TakeByte(uint8_t& byte) {
  return line_->TakeByte(byte);
}

bool SerialDeviceLine::PutByte(uint8_t byte) {
  return line_->PutByte(byte);
}

void SerialDeviceLine::ReadModemLines(bool even_if_recent) {
  if (!has_modem_lines_) return;
  const int64_t now = HostClock::MonotonicMicros();
  if (!even_if_recent && now - modem_read_at_ < kModemPollMicros) return;
  modem_read_at_ = now;
  const int status_before = modem_status_;
  int status = 0;
  if (ioctl(fd_, TIOCMGET, &status) == 0) {
    modem_status_ = status;
    if (status & TIOCM_CTS) cts_seen_ = true;
  } else if (NoModemLines(errno)) {
    has_modem_lines_ = false;
    NoteChange();
  } else {
    modem_status_ = 0;  // hung up: EIO until the device is opened again
  }
  if (modem_status_ != status_before) NoteChange();
}

platform::ModemInputs SerialDeviceLine::Inputs() {
  // The stream's own carrier covers an end of file, an error and a hang-up signal.
  const platform::ModemInputs stream = line_->Inputs();
  if (!has_modem_lines_) return stream;
  platform::ModemInputs in;
  in.dcd = stream.dcd && (modem_status_ & TIOCM_CAR);
  in.cts = modem_status_ & TIOCM_CTS;
  in.dsr = modem_status_ & TIOCM_DSR;
  in.ri = modem_status_ & TIOCM_RNG;
  return in;
}

void SerialDeviceLine::SetOutputs(bool dtr, bool rts) {
  int on = (dtr ? TIOCM_DTR : 0) | (rts ? TIOCM_RTS : 0);
  int off = (dtr ? 0 : TIOCM_DTR) | (rts ? 0 : TIOCM_RTS);
  // A pty has no modem lines to set; that is no error.
  if (on) ioctl(fd_, TIOCMBIS, &on);
  if (off) ioctl(fd_, TIOCMBIC, &off);
}

void SerialDeviceLine::SetLineSettings(const platform::LineSettings& settings) {
  termios t{};
  // At once, as on the chip: waiting here for a slow line to drain would stop the PC.
  if (tcgetattr(fd_, &t) == 0) {
    ApplyLineSettings(settings, t);
    tcsetattr(fd_, TCSANOW, &t);
  }
  if (settings.break_on != break_on_) {
    break_on_ = settings.break_on;
    ioctl(fd_, break_on_ ? TIOCSBRK : TIOCCBRK);
  }
}

void SerialDeviceLine::Flush() {
  line_->Flush();
  ReadModemLines(false);
}

void SerialDeviceLine::FlushOutput() {
  line_->FlushOutput();
}

bool SerialDeviceLine::ReadyForPc() {
  return line_->ReadyForPc();
}

void SerialDeviceLine::AddPollFds(std::vector<pollfd>& fds) {
  ReadModemLines(false);
  line_->AddPollFds(fds);
}

void SerialDeviceLine::PollResult(std::span<const pollfd> fds) {
  line_->PollResult(fds);
  ReadModemLines(false);
}

int64_t SerialDeviceLine::MaxSleepMicros() {
  // poll() hears of no modem line but the carrier (as a hang-up). While CTS is off after it
  // was on, the modem is holding the driver's output back, so its return is looked for
  // often; otherwise (and on a cable that never had CTS) the once-a-second wake-up is soon
  // enough for DSR and ring.
  const int64_t stream = line_->MaxSleepMicros();
  if (has_modem_lines_ && cts_seen_ && !(modem_status_ & TIOCM_CTS)) {
    return stream >= 0 ? std::min(stream, kModemPollMicros) : kModemPollMicros;
  }
  return stream;
}

void SerialDeviceLine::Drain(int timeout_ms) {
  line_->Drain(timeout_ms);
}

}  // namespace electa::host
