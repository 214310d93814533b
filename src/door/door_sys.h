// DOOR.SYS: the caller's data as 31 lines (boards that write the 52-line form put more after
// them, which the door keeps but does not read).
#pragma once

#include <string>

#include "door/drop_file_lines.h"

namespace electa::terminal {
struct Door;
}

namespace electa::door {

void ReadDoorSys(terminal::Door& door, const std::string& irq_option_text,
                 const std::string& addr_option_text);
// Rewrites the file: lines 1, 2, 3 and 5 as they stand, the others from the caller record,
// every line after 31 kept as it stood.
void WriteDoorSys(terminal::Door& door);

// The file's shape: a board that leaves out line 5 (the rate lock) writes the caller's name
// on line 9, after four Y/N flags where the standard has five.
LineShift DoorSysShape(const DropFileLines& file);

// Line 20: "GR" for ANSI (any AnsiMode but 0), "7E" for plain text on seven data bits, else
// "NG".
std::string DoorSysGraphics(float ansi_mode, float data_bits);

}  // namespace electa::door
