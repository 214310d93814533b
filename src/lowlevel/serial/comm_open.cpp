// Opening and closing a port: the UART programmed and put back, the line's vector taken and
// returned, the line unmasked and masked at the interrupt controller.
#include "lowlevel/library.h"
#include "lowlevel/serial/dos_vectors.h"
#include "lowlevel/serial/irq_line.h"
#include "lowlevel/serial/line_settings.h"
#include "lowlevel/serial/serial_driver.h"
#include "lowlevel/serial/uart_registers.h"
#include "platform/machine.h"

namespace electa::lowlevel {
namespace {

// How long the drain at open may take at most, in timer ticks (about a second).
constexpr uint16_t kDrainTicks = 18;

void SetRegisterPorts(PortRecord& r) {
  r.data_port = uint16_t(r.base_address + uart::kData);
  r.interrupt_enable_port = uint16_t(r.base_address + uart::kInterruptEnable);
  r.interrupt_id_port = uint16_t(r.base_address + uart::kInterruptId);
  r.line_control_port = uint16_t(r.base_address + uart::kLineControl);
  r.modem_control_port = uint16_t(r.base_address + uart::kModemControl);
  r.line_status_port = uint16_t(r.base_address + uart::kLineStatus);
  r.modem_status_port = uint16_t(r.base_address + uart::kModemStatus);
}

int CheckLineSettings(int baud_code, int parity, int stop_bits, int data_bits, uint16_t& divisor) {
  if (!DivisorForBaudCode(baud_code, divisor)) return comm_error::kBadBaud;
  if (parity < 0 || parity > 4) return comm_error::kBadParity;
  if (stop_bits != 1 && stop_bits != 2) return comm_error::kBadStopBits;
  if (data_bits < 5 || data_bits > 8) return comm_error::kBadDataBits;
  return comm_error::kNone;
}

}  // namespace

void SerialDriver::CommOpen(int port, int baud_code, int parity, int stop_bits, int data_bits,
                            int& error) {
  ChannelBlock* block = LookUpPort(port, error);
  if (!block) return;
  uint16_t divisor = 0;
  error = CheckLineSettings(baud_code, parity, stop_bits, data_bits, divisor);
  if (error != comm_error::kNone) return;

  PortRecord& r = block->port_record;
  // Opening an open port starts over from the UART as it was before the first open, so the
  // registers saved below are the board's, never the driver's own.
  if (r.open) ClosePort(*block);
  const PortTableEntry& entry = state_.port_table[size_t(port)];
  r.base_address = entry.base_address;
  r.irq = entry.irq;
  r.baud_code = int16_t(baud_code);
  r.parity = uint8_t(parity);
  r.stop_bits = uint8_t(stop_bits);
  r.data_bits = uint8_t(data_bits);
  SetRegisterPorts(r);

  r.saved_modem_control = machine_.In(r.modem_control_port);
  r.saved_interrupt_enable = machine_.In(r.interrupt_enable_port);
  r.saved_line_control = machine_.In(r.line_control_port);
  machine_.Out(r.line_control_port, uint8_t(r.saved_line_control | uart::kDivisorLatchAccess));
  r.saved_divisor_low = machine_.In(r.data_port);
  r.saved_divisor_high = machine_.In(r.interrupt_enable_port);

  const uint8_t line_control = LineControlByte(parity, stop_bits, data_bits);
  machine_.Out(r.line_control_port, line_control);
  machine_.Out(r.line_control_port, uint8_t(line_control | uart::kDivisorLatchAccess));
  machine_.Out(r.data_port, uint8_t(divisor));
  machine_.Out(r.interrupt_enable_port, uint8_t(divisor >> 8));
  machine_.Out(r.line_control_port, line_control);

  TakeLine(*block);
  if (!hooks_installed_) InstallHooks();

  machine_.Out(r.interrupt_enable_port, uart::kAllInterrupts);
  machine_.Out(r.modem_control_port, uart::kDtr | uart::kRts | uart::kOut2);
  DrainUart(r);

  r.open = 1;
  r.suspended = 0;
  r.sent_count = 0;
  r.rx_count = r.rx_read = r.rx_write = 0;
  r.tx_count = r.tx_read = r.tx_write = 0;
  machine_.In(r.data_port);
  UnmaskLine(machine_, r.irq);
  error = comm_error::kNone;
}

// Whatever the UART held from before (a byte, a status change, a stale transmitter-empty)
// is read away, so the first interrupt after the unmask is a new one.
void SerialDriver::DrainUart(PortRecord& r) {
  r.open_ticks = 0;
  uint8_t interrupt_id = 0;
  do {
    r.line_status = machine_.In(r.line_status_port);
    r.modem_status = machine_.In(r.modem_status_port);
    machine_.In(r.data_port);
    interrupt_id = machine_.In(r.interrupt_id_port);
  } while (!(interrupt_id & uart::kNothingPending) && r.open_ticks <= kDrainTicks);
}

// The UART as the board left it, and the line masked again unless another port still uses
// it. Modem control gets its old value back, so DTR stays as it was: the door never hangs up
// the caller.
void SerialDriver::RestoreUart(ChannelBlock& block) {
  PortRecord& r = block.port_record;
  if (lines_[r.irq].count <= 1) MaskLine(machine_, r.irq);
  machine_.Out(r.line_control_port,
               uint8_t(machine_.In(r.line_control_port) | uart::kDivisorLatchAccess));
  machine_.Out(r.data_port, r.saved_divisor_low);
  machine_.Out(r.interrupt_enable_port, r.saved_divisor_high);
  machine_.Out(r.line_control_port,
               uint8_t(machine_.In(r.line_control_port) & ~uart::kDivisorLatchAccess));
  // Interrupt enable before line control: a saved line control with the latch bit set
  // would otherwise turn this write into one of the divisor.
  machine_.Out(r.interrupt_enable_port, r.saved_interrupt_enable);
  machine_.Out(r.line_control_port, r.saved_line_control);
  machine_.Out(r.modem_control_port, r.saved_modem_control);
  r.open = 0;
}

void SerialDriver::CommClose(int port, int& error) {
  if (ChannelBlock* block = LookUpOpenPort(port, error)) ClosePort(*block);
}

void SerialDriver::ClosePort(ChannelBlock& block) {
  RestoreUart(block);
  LeaveLine(block);
}

platform::FarPtr SerialDriver::LineHandler(int line) {
  if (!line_handler_installed_[size_t(line)]) {
    line_handlers_[size_t(line)] = machine_.InstallRoutine(
        [this, line](platform::Registers&) { LineInterrupt(line); },
        "serial driver line " + std::to_string(line), platform::RoutineReach::kMachine);
    line_handler_installed_[size_t(line)] = true;
  }
  return line_handlers_[size_t(line)];
}

bool SerialDriver::OnItsLine(const ChannelBlock& block) const {
  const LineUse& use = lines_[block.port_record.irq];
  const int number = BlockNumber(block);
  for (int i = 0; i < use.count; ++i) {
    if (use.blocks[size_t(i)] == number) return true;
  }
  return false;
}

void SerialDriver::TakeLine(ChannelBlock& block) {
  const int line = block.port_record.irq;
  const int number = BlockNumber(block);
  LineUse& use = lines_[size_t(line)];
  // The vector is saved once per block, when its port first takes the line. A block joining
  // a line the driver already holds would find its own handler there, so it keeps the
  // vector the first block saved instead, and either can put the right one back.
  if (!block.has_saved_vector || saved_vector_line_[size_t(number - 1)] != line) {
    block.saved_vector = use.count > 0 ? Block(use.blocks[0]).saved_vector
                                       : DosGetVector(machine_, LineVector(line));
    block.has_saved_vector = true;
    saved_vector_line_[size_t(number - 1)] = line;
  }
  if (!OnItsLine(block)) use.blocks[size_t(use.count++)] = number;
  DosSetVector(machine_, LineVector(line), LineHandler(line));
}

void SerialDriver::LeaveLine(ChannelBlock& block) {
  const int line = block.port_record.irq;
  const int number = BlockNumber(block);
  LineUse& use = lines_[size_t(line)];
  int kept = 0;
  for (int i = 0; i < use.count; ++i) {
    if (use.blocks[size_t(i)] != number) use.blocks[size_t(kept++)] = use.blocks[size_t(i)];
  }
  use.count = kept;
  if (use.count == 0) DosSetVector(machine_, LineVector(line), block.saved_vector);
}

}  // namespace electa::lowlevel
