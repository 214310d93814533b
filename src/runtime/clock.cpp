#include "runtime/clock.h"

#include <cmath>
#include <cstdio>

#include "platform/machine.h"

namespace electa::runtime {

float Timer(platform::MachineTime now) {
  // Cut to hundredths before narrowing: a float of x.99 stays below x + 1, so the whole
  // second that the door takes with INT() is the clock's own, even just before midnight.
  const double hundredths = std::floor(platform::SecondsSinceMidnight(now) * 100.0);
  return float(hundredths / 100.0);
}

std::string TimeText(platform::MachineTime now) {
  // A door that waits for a key shows the clock at every look: each second's text is made
  // once.
  static platform::MachineTime made_for = -1;
  static char text[16];
  const platform::MachineTime second =
      now - platform::MicrosSinceMidnight(now) % platform::kMicrosPerSecond;
  if (second != made_for) {
    // By hand rather than through printf, whose code an idle door would otherwise bring into
    // the cache at every wake-up for eight characters.
    const platform::CivilTime c = platform::ToCivil(now);
    const int parts[3] = {c.hour, c.minute, c.second};
    char* at = text;
    for (int i = 0; i < 3; ++i) {
      if (i > 0) *at++ = ':';
      *at++ = char('0' + parts[i] / 10 % 10);
      *at++ = char('0' + parts[i] % 10);
    }
    *at = '\0';
    made_for = second;
  }
  return text;
}

std::string DateText(platform::MachineTime now) {
  const platform::CivilTime c = platform::ToCivil(now);
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", c.month, c.day, c.year);
  return text;
}

int MinuteOfDay(platform::MachineTime now) {
  const platform::CivilTime c = platform::ToCivil(now);
  return c.hour * 60 + c.minute;
}

float Timer(platform::Machine& machine) {
  return Timer(machine.ReadClock());
}
std::string TimeText(platform::Machine& machine) {
  return TimeText(machine.ReadClock());
}
std::string DateText(platform::Machine& machine) {
  return DateText(machine.ReadClock());
}
int MinuteOfDay(platform::Machine& machine) {
  return MinuteOfDay(machine.ReadClock());
}

}  // namespace electa::runtime
