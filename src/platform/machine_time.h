// Machine time: the PC's local date and time of day, in microseconds since
// 1970-01-01 00:00 local time (no time zone: DOS knows none).
#pragma once

#include <cstdint>
#include <string>

namespace electa::platform {

using MachineTime = int64_t;

constexpr MachineTime kMicrosPerSecond = 1'000'000;
constexpr MachineTime kMicrosPerDay = 86'400 * kMicrosPerSecond;

struct CivilTime {
  int year = 1980, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
  int microsecond = 0;
  int weekday = 0;  // 0 = Sunday, as DOS reports it
};

CivilTime ToCivil(MachineTime t);
MachineTime FromCivil(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                      int microsecond = 0);
// The day exists in the calendar: a month of 1 to 12, a day within it (29 February in a leap
// year only). Every date the program is given is held to this, wherever it comes from.
bool RealDay(int year, int month, int day);
// Microseconds since midnight, 0 <= us < kMicrosPerDay.
MachineTime MicrosSinceMidnight(MachineTime t);
// Seconds since midnight with the fraction, 0 <= s < 86400.
double SecondsSinceMidnight(MachineTime t);
// The first whole second strictly after t.
MachineTime NextWholeSecond(MachineTime t);
// Parses "[YYYY-MM-DDT]HH:MM:SS"; a missing date takes `date_from`'s. False on a malformed text.
bool ParseClockOption(const std::string& text, MachineTime date_from, MachineTime& out);

}  // namespace electa::platform
