// The interrupt-driven driver for 8250-family UARTs: 16 logical ports, two of them in use at
// a time, 8192-byte receive and transmit rings, CTS handshake, a two-tick poll from the timer
// tick, and hooks on the DOS termination calls that put the UART and every vector back.
// Errors come back through the out-parameter: 0 for success, a negative code otherwise.
#pragma once

#include <cstdint>
#include <string>

#include "lowlevel/channel_block.h"

namespace electa::platform {
class Machine;
}
namespace electa::runtime {
class Runtime;
}

namespace electa::lowlevel {

struct LibraryState;

namespace comm_error {
constexpr int kNone = 0;
constexpr int kBadPort = -1;
constexpr int kBadBaud = -2;
constexpr int kBadParity = -3;
constexpr int kBadStopBits = -4;
constexpr int kBadDataBits = -5;
constexpr int kNotOpen = -7;
constexpr int kNoRoom = -8;
constexpr int kNoUart = -9;
constexpr int kBadIrq = -14;
constexpr int kNoBlock = -26;
}  // namespace comm_error

// The eight modem status bits, most significant first.
struct ModemBits {
  int carrier_detect = 0;       // b7
  int ring_indicator = 0;       // b6
  int data_set_ready = 0;       // b5
  int clear_to_send = 0;        // b4
  int carrier_changed = 0;      // b3
  int ring_ended = 0;           // b2
  int data_set_ready_changed = 0;  // b1
  int clear_to_send_changed = 0;   // b0
};

class SerialDriver {
 public:
  SerialDriver(platform::Machine& machine, runtime::Runtime& runtime, LibraryState& state);

  // The library's one-time initialisation, at the first call of any operation.
  void Initialise();

  void CommUsePs2Ports();
  void CommSetAddress(int port, int base_address, int irq, int& error);
  void CommOpen(int port, int baud_code, int parity, int stop_bits, int data_bits, int& error);
  void CommCtsFlowOn(int port, int& error);
  void CommCtsFlowOff(int port, int& error);
  void CommClose(int port, int& error);
  void CommSend(int port, const std::string& text, int& error);
  std::string CommRead(int port, int max_count, int& error);
  void CommRxCount(int port, int& count, int& error);
  void CommTxStatus(int port, int& sent, int& pending, int& error);
  void CommModemStatus(int port, ModemBits& bits, int& error);
  void CommSuspend(int port, int& error);
  void CommResume(int port, int& error);
  void DriverShutdown();

 private:
  platform::Machine& machine_;
  runtime::Runtime& runtime_;
  LibraryState& state_;
};

}  // namespace electa::lowlevel
