#include "runtime/text_number.h"

#include <charconv>
#include <string>

#include "runtime/run_time_error.h"

namespace electa::runtime {
namespace {

template <typename T>
T ReadTextNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ')
    ++i;
  std::string digits;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') digits += '-';
    ++i;
  }
  bool seen_point = false, seen_digit = false, whole_part = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      seen_digit = true;
      if (!seen_point && c != '0') whole_part = true;
    } else if (c == '.' && !seen_point) {
      seen_point = true;
    } else {
      break;
    }
    digits += c;
  }
  if (!seen_digit) return T(0);
  T value{};
  // Only a run of some forty whole digits leaves the range of a float: an overflow, as
  // anywhere. A fraction too small for the type is nothing, as in the number rule.
  const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (result.ec != std::errc()) {
    if (whole_part) throw RunTimeError(error_number::kOverflow);
    return T(0);
  }
  return value + T(0);  // no negative zero
}

}  // namespace

double TextNumber(std::string_view text) {
  return ReadTextNumber<double>(text);
}

float TextNumberSingle(std::string_view text) {
  return ReadTextNumber<float>(text);
}

}  // namespace electa::runtime
