// The door's first act: the local screen and its two windows, the command line and the
// four-line configuration file, the kind of board, file sharing, the door's starting values,
// and then the local log-on or the drop-file reader. On the start-up errors it ends the
// program itself.
#pragma once

#include <cstdint>
#include <string>

namespace electa::platform {
class Machine;
}
namespace electa::terminal {
struct Door;
}

namespace electa::door {

void DoorStartup(terminal::Door& door);

// The command tail as start-up reads it: leading blanks removed, a to z in capitals, ended
// at the first carriage return or zero byte.
std::string NormalisedTail(const std::string& command_tail);

// The options of the tail (what is left after the configuration name), each keyword found
// anywhere and cut out before the next is looked for: IRQ=, ADDR=&H, PS2, LOCKED:, then the
// board kinds LOCAL, PCB121, PCB122, DOORSYS, RBBS and WILDCAT, the last of which present
// sets BbsType. `tail` keeps what no keyword took.
void ReadCommandOptions(terminal::Door& door, std::string& tail);

// -1 when a directory entry of any kind matches the name, 0 only when DOS answers "file not
// found" (2) or "no more files" (18).
int16_t FileExists(platform::Machine& machine, const std::string& name);

// The text without the characters from position `first` to `last` (counted from 1).
std::string CutOut(const std::string& text, int64_t first, int64_t last);
// The text without blanks at either end.
std::string Trim(const std::string& text);

}  // namespace electa::door
