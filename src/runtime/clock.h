// The clock as the runtime gives it to the program: seconds since midnight, the time of day
// "hh:mm:ss", the date "mm-dd-yyyy", and the minute of the day.
//
// The Machine forms read the PC's clock, which is an instruction boundary and an idle poll:
// a loop that waits on the clock lets interrupts in and, when nothing else happens, lets the
// machine wait for the host. The MachineTime forms give the same texts for one reading, for
// a caller that needs several of them to agree.
#pragma once

#include <string>

#include "platform/machine_time.h"

namespace electa::platform {
class Machine;
}

namespace electa::runtime {

// Seconds since midnight in single precision, in hundredths, 0 <= t < 86400.
float Timer(platform::Machine& machine);
std::string TimeText(platform::Machine& machine);
std::string DateText(platform::Machine& machine);
// 0 to 1439.
int MinuteOfDay(platform::Machine& machine);

float Timer(platform::MachineTime now);
std::string TimeText(platform::MachineTime now);
std::string DateText(platform::MachineTime now);
int MinuteOfDay(platform::MachineTime now);

}  // namespace electa::runtime
