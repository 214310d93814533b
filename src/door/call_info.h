// CALLINFO.BBS as Wildcat boards write it: 29 lines the door reads, and any after them,
// which the write-back keeps.
#pragma once

#include <string>

namespace electa::terminal {
struct Door;
}

namespace electa::door {

void ReadCallInfo(terminal::Door& door, const std::string& irq_option_text,
                  const std::string& addr_option_text);
// Rewrites the file from the caller record; lines 2, 11 and 29 and every line from 30 on as
// they stand.
void WriteCallInfo(terminal::Door& door);

// The speed of a line 2 code (0 = 2400, 1 = 300, 2 = 1200, 3 = 9600, 4 = 19200,
// 5 = 38400, and 38400 for the 6 and 7 that some boards write for 38400 and for any other
// rate); false for any other code.
bool CallInfoSpeed(float code, int32_t& speed);

}  // namespace electa::door
