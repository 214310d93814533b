#include "door/open_comm_port.h"

#include <cstdint>

#include "door/drop_file_message.h"
#include "door/number_kinds.h"
#include "lowlevel/serial/line_settings.h"
#include "lowlevel/serial/serial_driver.h"
#include "platform/machine.h"
#include "platform/text_colours.h"
#include "runtime/rounding.h"
#include "runtime/runtime.h"
#include "terminal/door.h"
#include "terminal/local_screen.h"

namespace electa::door {
namespace {

constexpr size_t kIrqValueStart = 4;   // after "IRQ="
constexpr size_t kAddrValueStart = 5;  // after "ADDR=", so "&H..." reads as hexadecimal

// The option's number from its value on, rounded; 0 for an absent option. A figure too large
// for any line or address is held at the limit, so the driver refuses it with its own code
// instead of the start-up failing on an overflow.
int OptionValue(const std::string& option_text, size_t value_start) {
  if (option_text.empty()) return 0;
  const std::string value = option_text.size() > value_start ? option_text.substr(value_start) : "";
  return ToInt32(ValHeld(value));
}

// The driver's BaudCode for a rate in bits per second.
int BaudCodeForSpeed(int32_t speed) {
  switch (speed) {
    case 38400:
      return -384;
    case 57600:
      return -576;
    // The UART has no 76800; 115200 is the nearest rate it can do above it, and a line side
    // on Linux takes the caller's rate from the connection anyway.
    case 76800:
      return -1152;
    case 115200:
      return -1152;
    default:
      return int16_t(speed);  // the rate's low 16 bits
  }
}

}  // namespace

bool PortRunsAt(int32_t speed) {
  uint16_t divisor = 0;
  return speed > 0 && lowlevel::DivisorForBaudCode(BaudCodeForSpeed(speed), divisor);
}

void OpenCommPort(terminal::Door& door, const std::string& irq_option_text,
                  const std::string& addr_option_text) {
  lowlevel::SerialDriver& driver = door.library.serial();
  terminal::CallerRecord& caller = door.caller;
  const int port = runtime::CInt(caller.CommPort);
  const int irq = OptionValue(irq_option_text, kIrqValueStart);
  const int address = OptionValue(addr_option_text, kAddrValueStart);

  int error = 0;
  if (irq != 0 && address != 0) {
    driver.CommSetAddress(port, address, irq, error);
    if (error != 0) EndWithLocalMessage(door, "Not able to set new IRQ and Address");
  }

  // From here on the door, and its status line, see the locked rate.
  if (door.startup.LockedBaud != 0) caller.PortSpeed = door.startup.LockedBaud;
  const int baud_code = BaudCodeForSpeed(caller.PortSpeed);

  int parity = 0;  // none
  int data_bits = 8;
  if (caller.DataBits == 7) {
    parity = 2;  // even
    data_bits = 7;
  }
  constexpr int kStopBits = 1;

  int open_error = 0;
  driver.CommOpen(port, baud_code, parity, kStopBits, data_bits, open_error);
  // The handshake switch fails only where the open failed as well (no such port, no block
  // free, no UART), and the open's code ends the door below.
  driver.CommCtsFlowOn(port, error);
  if (open_error != 0) {
    platform::CallObserver* observer = door.machine.wiring().call;
    if (open_error == lowlevel::comm_error::kNoUart && observer) {
      observer->NoUartFor(port, uint16_t(irq != 0 && address != 0 ? address : 0), irq);
    }
    terminal::LocalColor(door, platform::kLightRed, platform::kBlack);
    EndWithLocalMessage(door, "Error " + std::to_string(open_error) + " opening comm port");
  }
}

}  // namespace electa::door
