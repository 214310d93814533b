#include "terminal/time_limit.h"

#include <cmath>
#include <string>

#include "platform/machine.h"
#include "platform/text_colours.h"
#include "runtime/clock.h"
#include "terminal/door.h"
#include "terminal/output_engine.h"

namespace electa::terminal {
namespace {

constexpr platform::MachineTime kMicrosPerMinute = 60 * platform::kMicrosPerSecond;
constexpr float kWarningColour = platform::kLightRed;
constexpr float kTimeUp = 99;              // LastTimeWarning once the time-up was announced
constexpr size_t kClockMinutesLength = 5;  // "hh:mm" of "hh:mm:ss"

// One warning; skipping the next check keeps the message's own print from checking the time again.
void Warn(Door& door, const char* message, float level) {
  door.input.skip_next_time_check = true;
  NewLines(door, 1);
  std::string text = message;
  PrintText(door, text, kBeep, 1, kWarningColour);
  door.input.LastTimeWarning = level;
}

}  // namespace

float WholeSeconds(platform::Machine& machine) {
  return std::floor(runtime::Timer(machine));
}

std::string ClockMinutes(platform::Machine& machine) {
  return runtime::TimeText(machine).substr(0, kClockMinutesLength);
}

float AddMinutes(float minute_of_day, float minutes) {
  return std::fmod(minute_of_day + minutes, kMinutesPerDay);
}

float ComputeMinutesLeft(Door& door) {
  const platform::MachineTime clock = door.machine.ReadClock();
  const int64_t minute = clock / kMicrosPerMinute;
  const float logoff = door.caller.LogoffTime;
  const float now = float(runtime::MinuteOfDay(clock));
  float left = now <= logoff ? logoff - now : logoff + kMinutesPerDay - now;
  // A chat credit changes LogoffTime, and so does a reader: a reading against another
  // LogoffTime says nothing. Minutes are counted with their date, so a clock put back (the
  // end of summer time) is not mistaken for a day gone by.
  TimeReading& last = door.input.last_reading;
  if (last.taken && last.logoff_time == logoff &&
      float(minute - last.minute) >= last.minutes_left) {
    left = 0;
  }
  last = {true, minute, logoff, left};
  return left;
}

void TimeCheck(Door& door) {
  InputState& input = door.input;
  if (input.skip_next_time_check) {
    input.skip_next_time_check = false;
    return;
  }
  door.caller.MinutesLeft = ComputeMinutesLeft(door);
  CheckTimeLimit(door, door.caller.MinutesLeft);
}

void CheckTimeLimit(Door& door, float minutes_left) {
  InputState& input = door.input;
  // Four independent tests: the warnings come on the exact minutes only, each once while
  // it is the last one given.
  if (input.LastTimeWarning != 5 && minutes_left == 5) {
    Warn(door, "You have 5 minutes remaining.", 5);
  }
  if (input.LastTimeWarning != 3 && minutes_left == 3) {
    Warn(door, "You have 3 minutes remaining.", 3);
  }
  if (input.LastTimeWarning != 1 && minutes_left == 1) {
    Warn(door, "You have 1 minute remaining.", 1);
  }
  if (input.LastTimeWarning != kTimeUp && minutes_left <= 0) {
    NewLines(door, 2);
    input.skip_next_time_check = true;
    // Set before the closing sequence prints, so its own checks do not announce it again.
    input.LastTimeWarning = kTimeUp;
    door.ending.Name("time up");
    std::string text = "Sorry, but your time is up!";
    PrintText(door, text, kBeep, 1, kWarningColour);
    EndDoor(door);
  }
}

}  // namespace electa::terminal
