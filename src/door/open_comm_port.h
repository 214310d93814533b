// Opening the caller's port from the caller record and the command-line options, as every
// drop-file reader does once it knows the call is not local.
#pragma once

#include <cstdint>
#include <string>

namespace electa::terminal {
struct Door;
}

namespace electa::door {

// Opens port CommPort at PortSpeed (or the locked rate, which then replaces PortSpeed) with
// 8N1, or 7E1 when DataBits is 7, and CTS handshake on. The option texts are the command
// line's "IRQ=n" and "ADDR=&Hhhhh", each empty when absent; given together they move the
// port first. A failure is shown on the local screen and ends the program.
void OpenCommPort(terminal::Door& door, const std::string& irq_option_text,
                  const std::string& addr_option_text);

// The port can be programmed at `speed` bits per second.
bool PortRunsAt(int32_t speed);

}  // namespace electa::door
