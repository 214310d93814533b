// The interrupt side of a port: the handler of each line the driver holds, the service loop
// that moves bytes between the UART and the rings, and the kick that starts a transmission
// from outside an interrupt.
#include "lowlevel/library.h"
#include "lowlevel/serial/irq_line.h"
#include "lowlevel/serial/serial_driver.h"
#include "lowlevel/serial/uart_registers.h"
#include "platform/machine.h"

namespace electa::lowlevel {
namespace {

// A UART whose conditions keep coming moves a byte in or out on nearly every pass. An
// address with no UART behind it (a sysop's mistyped ADDR: a register of another device
// where the interrupt identification should be) can report a pending condition for ever
// and move nothing; after this many passes in a row that stored no byte and sent none,
// the service ends, and the tick's poll comes back to the port.
constexpr int kMostIdlePasses = 256;

}  // namespace

// Runs on the interrupted program's stack and never passes the interrupt on: the line is
// the driver's while a port holds it. This and the service loop are built with every port
// access expanded in place: they are most of what a byte sent costs.
[[gnu::flatten]] void SerialDriver::LineInterrupt(int line) {
  const LineUse use = lines_[size_t(line)];
  for (int i = 0; i < use.count; ++i)
    ServiceUart(Block(use.blocks[size_t(i)]));
  if (line >= 8) machine_.Out(pic::kSlaveCommand, pic::kNonSpecificEoi);
  machine_.Out(pic::kMasterCommand, pic::kNonSpecificEoi);
  machine_.Sti();
}

// One byte out per transmitter-empty, every byte in, until the UART reports nothing
// pending, so conditions that come together are served in one pass; on a port where that
// never comes, until a long run of passes has moved nothing.
[[gnu::flatten]] void SerialDriver::ServiceUart(ChannelBlock& block) {
  ++service_depth_;
  const int outer_block = block_in_service_;
  block_in_service_ = BlockNumber(block);
  PortRecord& r = block.port_record;
  r.ticks_since_service = 0;
  if (!r.suspended && r.data_port != 0) {
    uint8_t interrupt_id = 0;
    int idle_passes = 0;
    do {
      bool moved = false;
      r.modem_status = machine_.In(r.modem_status_port);
      r.line_status = machine_.In(r.line_status_port);
      if ((r.line_status & uart::kHoldingEmpty) && r.tx_count > 0) {
        if (r.cts_flow && !(r.modem_status & uart::kClearToSend)) {
          r.tx_retry = 1;  // the next tick looks again
        } else {
          const uint8_t byte = block.tx_buffer[r.tx_read];
          r.tx_read = uint16_t((r.tx_read + 1) % r.tx_size);
          --r.tx_count;
          machine_.Out(r.data_port, byte);
          ++r.sent_count;
          moved = true;
        }
      }
      if (r.line_status & uart::kDataReady) {
        const uint8_t byte = machine_.In(r.data_port);
        // A full ring loses the byte; the door is not told.
        if (r.rx_count < r.rx_size) {
          block.rx_buffer[r.rx_write] = byte;
          r.rx_write = uint16_t((r.rx_write + 1) % r.rx_size);
          ++r.rx_count;
          moved = true;
        }
      }
      interrupt_id = machine_.In(r.interrupt_id_port);
      idle_passes = moved ? 0 : idle_passes + 1;
    } while (!(interrupt_id & uart::kNothingPending) && idle_passes < kMostIdlePasses);
  }
  block_in_service_ = outer_block;
  --service_depth_;
}

void SerialDriver::KickTransmitter(ChannelBlock& block) {
  machine_.Cli();
  if (service_depth_ == 0 || block_in_service_ != BlockNumber(block)) ServiceUart(block);
  machine_.Sti();
}

}  // namespace electa::lowlevel
