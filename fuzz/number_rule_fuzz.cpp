// The number rule (Val, ValSingle) and the drop files' numeric-text rule (TextNumber) over
// any text, and the standard number text of every value they give: it must read back as
// the same number, exactly for whole numbers the type holds, else within its precision.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "runtime/number_rule.h"
#include "runtime/number_text.h"
#include "runtime/run_time_error.h"
#include "runtime/text_number.h"

namespace {

using electa::fuzz::Check;
using electa::runtime::RunTimeError;
namespace error_number = electa::runtime::error_number;

// The precision a type's number text keeps, and the whole numbers it writes in full.
template <typename T>
struct TextPrecision;
template <>
struct TextPrecision<float> {
  static constexpr double kRelative = 1e-6;  // 7 digits, then the read's own rounding
  static constexpr double kExactBelow = 16777216.0;
};
template <>
struct TextPrecision<double> {
  static constexpr double kRelative = 1e-15;  // 16 digits
  static constexpr double kExactBelow = 9007199254740992.0;
};

template <typename T>
void CheckWrittenAndReadBack(T value, T (*read)(std::string_view)) {
  Check(std::isfinite(value), "a number read is finite");
  const std::string text = electa::runtime::Str(value);
  Check(!text.empty() && (text[0] == ' ' || text[0] == '-'), "a number text starts with a sign");
  T back{};
  try {
    back = read(text);
  } catch (const RunTimeError&) {
    Check(false, "a number's own text reads without error");
  }
  const double magnitude = std::fabs(double(value));
  if (magnitude == std::floor(magnitude) && magnitude < TextPrecision<T>::kExactBelow) {
    Check(back == value, "a whole number's text reads back exactly");
  } else if (std::isnormal(value)) {
    const double error = std::fabs(double(back) - double(value));
    Check(error <= magnitude * TextPrecision<T>::kRelative, "a number's text reads back close");
  }
}

// Digits before the decimal point, leading zeros aside: only some forty of them leave a
// float's range, some three hundred a double's.
size_t WholeDigits(std::string_view text) {
  size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos) return 0;
  if (text[i] == '+' || text[i] == '-') ++i;
  while (i < text.size() && text[i] == '0')
    ++i;
  size_t digits = 0;
  while (i + digits < text.size() && text[i + digits] >= '0' && text[i + digits] <= '9')
    ++digits;
  return digits;
}

template <typename T>
void TryNumberRule(std::string_view text, T (*read)(std::string_view)) {
  T value{};
  try {
    value = read(text);
  } catch (const RunTimeError& e) {
    Check(e.number() == error_number::kOverflow, "the number rule fails only on overflow");
    return;
  }
  CheckWrittenAndReadBack(value, read);
}

template <typename T>
void TryTextNumber(std::string_view text, T (*read)(std::string_view), size_t digits_out_of_range) {
  T value{};
  try {
    value = read(text);
  } catch (const RunTimeError& e) {
    Check(e.number() == error_number::kOverflow, "the numeric-text rule fails only on overflow");
    Check(WholeDigits(text) >= digits_out_of_range, "an overflow has a whole part out of range");
    return;
  }
  Check(std::isfinite(value), "a numeric text reads as a finite number");
  electa::runtime::Str(value);
}

double Val(std::string_view text) {
  return electa::runtime::Val(text);
}
float ValSingle(std::string_view text) {
  return electa::runtime::ValSingle(text);
}
double TextNumber(std::string_view text) {
  return electa::runtime::TextNumber(text);
}
float TextNumberSingle(std::string_view text) {
  return electa::runtime::TextNumberSingle(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TryNumberRule<double>(text, Val);
  TryNumberRule<float>(text, ValSingle);
  TryTextNumber<double>(text, TextNumber, 309);
  TryTextNumber<float>(text, TextNumberSingle, 39);
  return 0;
}
