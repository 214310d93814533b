#include "runtime/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "runtime/run_time_error.h"

namespace electa::runtime {
namespace {

struct RealFormat {
  int precision;       // significant digits
  double exact_limit;  // whole numbers below this are exact in the type
  char exponent_letter;
};

constexpr RealFormat kSingle{7, 16777216.0, 'E'};           // 2^24
constexpr RealFormat kDouble{16, 9007199254740992.0, 'D'};  // 2^53

std::string FormatReal(double value, const RealFormat& format) {
  // The runtime never lets a real become infinite or undefined: that was an overflow.
  if (!std::isfinite(value)) throw RunTimeError(error_number::kOverflow);
  const std::string sign = value < 0 ? "-" : " ";
  const double magnitude = std::fabs(value);
  if (magnitude == 0) return " 0";
  char buffer[64];
  if (magnitude < format.exact_limit && magnitude == std::floor(magnitude)) {
    // A whole number below the limit is exactly a whole number of 53 bits at most: its digits
    // are those of the integer, without printf's floating-point code (a door prints such
    // numbers, the minutes left among them, at every key).
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, uint64_t(magnitude)).ptr;
    return sign + std::string(buffer, end);
  }
  // Correctly rounded significant digits and the decimal exponent of the first of them.
  std::snprintf(buffer, sizeof buffer, "%.*e", format.precision - 1, magnitude);
  std::string digits;
  const char* p = buffer;
  for (; *p && *p != 'e'; ++p) {
    if (*p != '.') digits += *p;
  }
  const int exponent = std::atoi(p + 1);
  while (digits.size() > 1 && digits.back() == '0')
    digits.pop_back();
  const int count = int(digits.size());

  std::string text;
  if (exponent >= 0 && exponent < format.precision) {
    if (count <= exponent + 1) {
      text = digits + std::string(size_t(exponent + 1 - count), '0');
    } else {
      text = digits.substr(0, size_t(exponent + 1)) + "." + digits.substr(size_t(exponent + 1));
    }
  } else if (exponent < 0 && -exponent - 1 + count <= format.precision) {
    text = "." + std::string(size_t(-exponent - 1), '0') + digits;
  } else {
    text = digits.substr(0, 1);
    if (count > 1) text += "." + digits.substr(1);
    std::snprintf(buffer, sizeof buffer, "%c%c%02d", format.exponent_letter,
                  exponent < 0 ? '-' : '+', std::abs(exponent));
    text += buffer;
  }
  return sign + text;
}

}  // namespace

std::string Str(float value) {
  return FormatReal(value, kSingle);
}

std::string Str(double value) {
  return FormatReal(value, kDouble);
}

std::string Str(int32_t value) {
  return value < 0 ? std::to_string(value) : " " + std::to_string(value);
}

std::string TrimmedStr(float value) {
  std::string text = Str(value);
  if (!text.empty() && text[0] == ' ') text.erase(0, 1);
  return text;
}

}  // namespace electa::runtime
