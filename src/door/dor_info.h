// The DORINFO file of RBBS-style boards: 12 lines, the caller's first and last name apart.
#pragma once

#include <cstdint>
#include <string>

#include "door/drop_file_lines.h"

namespace electa::terminal {
struct Door;
}

namespace electa::door {

void ReadDorInfo(terminal::Door& door, const std::string& irq_option_text,
                 const std::string& addr_option_text);
// Rewrites the file: lines 1 to 8 and 10 as they stand, 9, 11 and 12 from the caller record,
// every line after 12 kept as it stood.
void WriteDorInfo(terminal::Door& door);

// The file's shape: a board that writes an empty line after the rate puts the network flag on
// line 7 and every later line one further on; one that leaves the network flag out puts the
// caller's first name on line 6.
LineShift DorInfoShape(const DropFileLines& file);

// Line 5, "2400 BAUD,N,8,1": the rate before the first blank and the data-bits digit 8
// characters after it. A line without a blank ("57600") is all rate; where no digit stands
// at the data-bits place, `data_bits` is left as it was.
void ReadDorInfoSpeed(const std::string& line, int32_t& speed, float& data_bits);

}  // namespace electa::door
