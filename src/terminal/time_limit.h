// The caller's time on the board, counted against LogoffTime, and its warnings.
#pragma once

#include <string>

namespace electa::platform {
class Machine;
}

namespace electa::terminal {

struct Door;

// The clock's day in the two units the door counts time in.
constexpr float kSecondsPerDay = 86400;
constexpr float kMinutesPerDay = 1440;

// The minute of the day `minutes` (0 or more) after `minute_of_day`, round midnight: where a
// grant or a credit of time moves the log-off minute.
float AddMinutes(float minute_of_day, float minutes);
// Minutes until LogoffTime; a log-off minute below the current one lies after midnight.
float ComputeMinutesLeft(Door& door);
// The 5-, 3- and 1-minute warnings, and the end of the door at time-up.
void CheckTimeLimit(Door& door, float minutes_left);
// The check PrintText runs before printing (skipped once when skip_next_time_check is set).
void TimeCheck(Door& door);

// The clock in whole seconds since midnight, as the door's waits and deadlines count.
float WholeSeconds(platform::Machine& machine);
// The clock's hours and minutes, "hh:mm", as the status line and the door's records show it.
std::string ClockMinutes(platform::Machine& machine);

}  // namespace electa::terminal
