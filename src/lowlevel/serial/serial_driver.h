// The interrupt-driven driver for 8250-family UARTs: 16 logical ports, two of them in use at
// a time, 8192-byte receive and transmit rings, CTS handshake, a two-tick poll from the timer
// tick, and hooks on the DOS termination calls that put the UART and every vector back.
// Errors come back through the out-parameter: 0 for success, a negative code otherwise.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "lowlevel/channel_block.h"
#include "platform/registers.h"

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
  int carrier_detect = 0;          // b7
  int ring_indicator = 0;          // b6
  int data_set_ready = 0;          // b5
  int clear_to_send = 0;           // b4
  int carrier_changed = 0;         // b3
  int ring_ended = 0;              // b2
  int data_set_ready_changed = 0;  // b1
  int clear_to_send_changed = 0;   // b0
};

class SerialDriver {
 public:
  SerialDriver(platform::Machine& machine, runtime::Runtime& runtime, LibraryState& state);

  // The library's one-time initialisation, at the first call of any operation; later calls
  // find it done and return.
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
  // The blocks served by one interrupt line, in the order they took it.
  struct LineUse {
    std::array<int, 2> blocks{};  // block numbers 1 or 2
    int count = 0;
  };

  // Port table and claiming (port_table.cpp).
  void SetDefaultPortTable();
  void ApplyPs2Table();
  bool SystemIsPs2();
  // The block the port holds, claiming the first free one at the port's first use; null
  // with the error code when there is none.
  ChannelBlock* LookUpPort(int port, int& error);
  // The same, for operations that need the port open (-7).
  ChannelBlock* LookUpOpenPort(int port, int& error);
  ChannelBlock& Block(int number);  // 1 or 2
  int BlockNumber(const ChannelBlock& block) const;

  // Opening and closing (comm_open.cpp).
  void DrainUart(PortRecord& record);
  void RestoreUart(ChannelBlock& block);
  void TakeLine(ChannelBlock& block);
  // Off the line's list; the line's vector goes back when the last block leaves it.
  void LeaveLine(ChannelBlock& block);
  void ClosePort(ChannelBlock& block);  // RestoreUart, then LeaveLine
  bool OnItsLine(const ChannelBlock& block) const;
  platform::FarPtr LineHandler(int line);

  // The interrupt side (uart_service.cpp, tick_service.cpp).
  void LineInterrupt(int line);
  void ServiceUart(ChannelBlock& block);
  void KickTransmitter(ChannelBlock& block);
  void TickService(platform::Registers& regs);

  // The tick service and the termination hooks (termination_hooks.cpp).
  void InstallHooks();
  void DosHook(platform::Registers& regs);
  void TerminateHook(platform::Registers& regs);
  // A terminate call through either hook: a child program's end, or the door's.
  void Terminating();

  platform::Machine& machine_;
  runtime::Runtime& runtime_;
  LibraryState& state_;

  std::array<LineUse, 16> lines_{};
  // The line each block's saved vector belongs to; -1 before the first.
  std::array<int, 2> saved_vector_line_{-1, -1};
  std::array<platform::FarPtr, 16> line_handlers_{};  // installed at a line's first use
  std::array<bool, 16> line_handler_installed_{};

  bool hooks_installed_ = false;  // INT 1Ch, 20h and 21h point at the driver
  bool shutdown_done_ = false;
  bool tick_busy_ = false;
  int service_depth_ = 0;
  int block_in_service_ = 0;  // 0 none, else the block ServiceUart is working on
  int child_depth_ = 0;       // child programs started through DOS and not yet ended
  platform::FarPtr previous_tick_, previous_terminate_, previous_dos_;
  bool routines_installed_ = false;
  platform::FarPtr tick_routine_, terminate_routine_, dos_routine_;
};

}  // namespace electa::lowlevel
