// The one way the door ends once a caller is connected: the goodbye, the drop file written
// back, DOS's sharing retry put back, the port let go, exit code 0.
#pragma once

namespace electa::terminal {
struct Door;
}

namespace electa::door {

[[noreturn]] void CloseDoor(terminal::Door& door);
// Waits until `seconds` whole seconds of the clock have passed, watching the carrier.
void WaitWithCarrierCheck(terminal::Door& door, float seconds);
// Makes CloseDoor the door's closing sequence (terminal::EndDoor reaches it).
void InstallCloseDoor(terminal::Door& door);

}  // namespace electa::door
