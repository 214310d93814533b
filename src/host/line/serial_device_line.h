// A real serial line as the UART's far side: /dev/ttyS0, a USB adapter, or a pty's slave.
//
// The device is put in raw mode with modem control on (CLOCAL off), so the kernel watches
// the carrier, and with hang-up-on-close off, because the door never hangs up a caller:
// closing it leaves DTR as it was. The rate and frame the program programs into the UART
// become the device's speed and frame, from the UART's power-on 9600 8N1 on; DTR and RTS
// follow modem control. Carrier, CTS, DSR and ring are read from the modem lines at each
// flush and wait, at most every 50 ms. A device without modem lines (a pty) shows carrier
// while its other side is open.
//
// Flow control stays with the door's own driver, which watches CTS as on a PC: the kernel
// does none (no CRTSCTS, no XON/XOFF), so RTS is the driver's to set.
#pragma once

#include <termios.h>

#include <csignal>
#include <memory>
#include <string>

#include "host/line/stream_line.h"
#include "host/status.h"

namespace electa::host {

class FdLine;

// The termios speed nearest to 115200 / divisor bits per second (0 means 65536).
speed_t NearestSpeed(uint16_t divisor);
// `settings` as termios control flags and speed, in `t`; the rest of `t` is left alone.
void ApplyLineSettings(const platform::LineSettings& settings, termios& t);

class SerialDeviceLine : public StreamLine {
 public:
  static constexpr int64_t kModemPollMicros = 50'000;

  // Opens `path`; fails when it cannot be opened or is not a terminal device. `hangup` is
  // the process's hang-up flag, or null.
  static Result<std::unique_ptr<SerialDeviceLine>> Open(const std::string& path,
                                                        const volatile sig_atomic_t* hangup);
  ~SerialDeviceLine() override;
  SerialDeviceLine(const SerialDeviceLine&) = delete;
  SerialDeviceLine& operator=(const SerialDeviceLine&) = delete;

  bool TakeByte(uint8_t& byte) override;
  bool PutByte(uint8_t byte) override;
  platform::ModemInputs Inputs() override;
  void SetOutputs(bool dtr, bool rts) override;
  void SetLineSettings(const platform::LineSettings& settings) override;
  void Flush() override;
  void FlushOutput() override;

  bool ReadyForPc() override;
  void AddPollFds(std::vector<pollfd>& fds) override;
  void PollResult(std::span<const pollfd> fds) override;
  int64_t MaxSleepMicros() override;

  void Drain(int timeout_ms) override;

  int fd() const { return fd_; }

 private:
  SerialDeviceLine(int fd, const volatile sig_atomic_t* hangup);
  void ReadModemLines(bool even_if_recent);

  int fd_;
  std::unique_ptr<FdLine> line_;
  bool has_modem_lines_ = true;  // false once the device says it has none (a pty)
  int modem_status_ = 0;         // TIOCM_* bits as last read
  bool cts_seen_ = false;        // CTS was on at some time: the cable carries it
  int64_t modem_read_at_ = 0;
  bool break_on_ = false;
};

}  // namespace electa::host
