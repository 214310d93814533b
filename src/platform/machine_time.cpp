/*
 * Converts between a signed microsecond count and calendar fields, and reads a clock setting from
 * text. Floor division first splits off the day number, so times before 1970 still count forward
 * from their own midnight. Two inverse day-number conversions then handle the date. FromCivil
 * checks no ranges, so ParseClockOption does that before calling it.
 */
#include "platform/machine_time.h"

#include <cstdio>

namespace electa::platform {
namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian calendar).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years run from March here, which puts the leap day last; January and February belong to the
  // year before.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  // March counts as month 0, so 1 April gives (153 * 1 + 2) / 5 + 1 - 1 = 31.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + int64_t(doe) - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  // Takes out the leap days before dividing. On an era's last day, 146096, the final term gives
  // 145999 / 365 = 399; without it the result would be 400, outside the era.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = int64_t(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = int(doy - (153 * mp + 2) / 5 + 1);
  m = int(mp < 10 ? mp + 3 : mp - 9);
  y = int(yy + (m <= 2));
}

int64_t FloorDiv(int64_t a, int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

}  // namespace

CivilTime ToCivil(MachineTime t) {
  CivilTime c;
  const int64_t days = FloorDiv(t, kMicrosPerDay);
  // For t = -1, days is -1 and rest is 86399999999, which is 23:59:59.999999.
  int64_t rest = t - days * kMicrosPerDay;
  CivilFromDays(days, c.year, c.month, c.day);
  c.hour = int(rest / (3600 * kMicrosPerSecond));
  rest %= 3600 * kMicrosPerSecond;
  c.minute = int(rest / (60 * kMicrosPerSecond));
  rest %= 60 * kMicrosPerSecond;
  c.second = int(rest / kMicrosPerSecond);
  c.microsecond = int(rest % kMicrosPerSecond);
  c.weekday = int(((days % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
  return c;
}

MachineTime FromCivil(int year, int month, int day, int hour, int minute, int second,
                      int microsecond) {
  return DaysFromCivil(year, unsigned(month), unsigned(day)) * kMicrosPerDay +
         ((int64_t(hour) * 60 + minute) * 60 + second) * kMicrosPerSecond + microsecond;
}

MachineTime MicrosSinceMidnight(MachineTime t) {
  return t - FloorDiv(t, kMicrosPerDay) * kMicrosPerDay;
}

double SecondsSinceMidnight(MachineTime t) {
  return double(MicrosSinceMidnight(t)) / double(kMicrosPerSecond);
}

MachineTime NextWholeSecond(MachineTime t) {
  return (FloorDiv(t, kMicrosPerSecond) + 1) * kMicrosPerSecond;
}

bool RealDay(int year, int month, int day) {
  if (month < 1 || month > 12 || day < 1) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

bool ParseClockOption(const std::string& text, MachineTime date_from, MachineTime& out) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  char tail = 0;
  // The trailing %c must stay unmatched: any extra character makes the count 7 and the text is
  // refused.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) ==
      6) {
    if (y < 1980 || y > 2099 || !RealDay(y, mo, d)) return false;
  } else if (std::sscanf(text.c_str(), "%2d:%2d:%2d%c", &h, &mi, &s, &tail) == 3) {
    CivilTime c = ToCivil(date_from);
    y = c.year, mo = c.month, d = c.day;
  } else {
    return false;
  }
  // %2d accepts a sign, so negatives can get this far.
  if (h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59) return false;
  out = FromCivil(y, mo, d, h, mi, s);
  return true;
}

}  // namespace electa::platform
