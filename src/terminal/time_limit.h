// The caller's time on the board, counted against LogoffTime, and its warnings.
#pragma once

namespace electa::terminal {

struct Door;

// Minutes until LogoffTime; a log-off minute below the current one lies after midnight.
float ComputeMinutesLeft(Door& door);
// The 5-, 3- and 1-minute warnings, and the end of the door at time-up.
void CheckTimeLimit(Door& door, float minutes_left);
// The check PrintText runs before printing (skipped once when TimeCheckGuard is "N").
void TimeCheck(Door& door);

}  // namespace electa::terminal
