// DOOR32.SYS, the drop file of doors that take their caller over a socket: 11 lines, read at
// start and never written back (boards do not read it again), so it stays as the board wrote
// it.
#pragma once

#include <string>

namespace electa::terminal {
struct Door;
}

namespace electa::door {

struct DropFileLines;

// Line 1, how the caller is connected.
enum class Door32CommType { kLocal = 0, kSerial = 1, kTelnet = 2 };

// The largest descriptor line 2 may name.
constexpr int kLargestHandle = 1 << 20;

void ReadDoor32Sys(terminal::Door& door, const std::string& irq_option_text,
                   const std::string& addr_option_text);

// The comm type of line 1 and the handle of line 2, as the host needs them to wire the caller
// before the PC starts. False when line 1 holds no number, or line 2 is not a whole decimal
// number (blanks around it aside) of at most kLargestHandle: "2.9", "1e30", "0x3" and "3abc"
// name no descriptor, and cutting them down to one would name another.
bool Door32Connection(const DropFileLines& file, int& comm_type, int& handle);

}  // namespace electa::door
