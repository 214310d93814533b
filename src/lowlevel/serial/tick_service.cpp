// The timer-tick service on INT 1Ch: it keeps every claimed port going when its interrupts
// do not come (a wrong line, a lost edge) by polling it after two quiet ticks, and restarts a
// transmission that CTS held up.
#include "lowlevel/library.h"
#include "lowlevel/serial/irq_line.h"
#include "lowlevel/serial/serial_driver.h"
#include "platform/machine.h"

namespace electa::lowlevel {
namespace {

constexpr uint16_t kPollAfterTicks = 2;  // about 110 ms

}  // namespace

void SerialDriver::TickService(platform::Registers& regs) {
  if (service_depth_ > 0 || tick_busy_) {
    machine_.CallRoutine(previous_tick_, regs);
    return;
  }
  tick_busy_ = true;
  // The BIOS ends the timer interrupt only after INT 1Ch returns; ending it here lets the
  // serial lines in while the ports are polled.
  machine_.Out(pic::kMasterCommand, pic::kNonSpecificEoi);
  machine_.Sti();
  machine_.CallRoutine(previous_tick_, regs);
  for (ChannelBlock& block : state_.blocks) {
    if (block.port == 0) continue;
    PortRecord& r = block.port_record;
    ++r.ticks_since_service;
    ++r.open_ticks;
    if (r.tx_retry > 0) {
      if (--r.tx_retry == 0) KickTransmitter(block);
    } else if (r.ticks_since_service >= kPollAfterTicks) {
      KickTransmitter(block);
    }
  }
  tick_busy_ = false;
}

}  // namespace electa::lowlevel
