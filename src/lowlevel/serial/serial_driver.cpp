#include "lowlevel/serial/serial_driver.h"

#include "lowlevel/library.h"

namespace electa::lowlevel {

// Placeholder until the driver lands: every port reports that no UART answers.
SerialDriver::SerialDriver(platform::Machine& machine, runtime::Runtime& runtime,
                           LibraryState& state)
    : machine_(machine), runtime_(runtime), state_(state) {}
void SerialDriver::Initialise() { state_.initialised = true; }
void SerialDriver::CommUsePs2Ports() {}
void SerialDriver::CommSetAddress(int, int, int, int& error) { error = comm_error::kNoUart; }
void SerialDriver::CommOpen(int, int, int, int, int, int& error) { error = comm_error::kNoUart; }
void SerialDriver::CommCtsFlowOn(int, int& error) { error = comm_error::kNotOpen; }
void SerialDriver::CommCtsFlowOff(int, int& error) { error = comm_error::kNotOpen; }
void SerialDriver::CommClose(int, int& error) { error = comm_error::kNotOpen; }
void SerialDriver::CommSend(int, const std::string&, int& error) { error = comm_error::kNotOpen; }
std::string SerialDriver::CommRead(int, int, int& error) {
  error = comm_error::kNotOpen;
  return {};
}
void SerialDriver::CommRxCount(int, int& count, int& error) {
  count = 0;
  error = comm_error::kNotOpen;
}
void SerialDriver::CommTxStatus(int, int& sent, int& pending, int& error) {
  sent = pending = 0;
  error = comm_error::kNotOpen;
}
void SerialDriver::CommModemStatus(int, ModemBits&, int& error) { error = comm_error::kNotOpen; }
void SerialDriver::CommSuspend(int, int& error) { error = comm_error::kNotOpen; }
void SerialDriver::CommResume(int, int& error) { error = comm_error::kNotOpen; }
void SerialDriver::DriverShutdown() {}

}  // namespace electa::lowlevel
