// The per-port switches: CTS handshake, and suspending the interrupt service while another
// program has the port (the sysop's command shell).
#include "lowlevel/serial/serial_driver.h"

#include "lowlevel/library.h"

namespace electa::lowlevel {

void SerialDriver::CommCtsFlowOn(int port, int& error) {
  if (ChannelBlock* block = LookUpPort(port, error)) block->port_record.cts_flow = 1;
}

void SerialDriver::CommCtsFlowOff(int port, int& error) {
  if (ChannelBlock* block = LookUpPort(port, error)) block->port_record.cts_flow = 0;
}

void SerialDriver::CommSuspend(int port, int& error) {
  if (ChannelBlock* block = LookUpOpenPort(port, error)) block->port_record.suspended = 1;
}

void SerialDriver::CommResume(int port, int& error) {
  ChannelBlock* block = LookUpOpenPort(port, error);
  if (!block) return;
  block->port_record.suspended = 0;
  // Whatever the UART raised while the port was left alone was not served; the next tick
  // takes up the transmission again.
  block->port_record.tx_retry = 1;
}

}  // namespace electa::lowlevel
