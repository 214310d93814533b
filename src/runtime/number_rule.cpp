#include "runtime/number_rule.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "runtime/run_time_error.h"

namespace electa::runtime {
namespace {

// Exponents beyond this are out of every range anyway; capping keeps the count in an int.
constexpr int kExponentCap = 100000;

// A walk over the text that steps over what the rule ignores.
class NumberCursor {
 public:
  explicit NumberCursor(std::string_view text) : text_(text) {}

  int Peek() {
    while (pos_ < text_.size() && Ignored(text_[pos_]))
      ++pos_;
    return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : -1;
  }
  void Skip() { ++pos_; }

 private:
  static bool Ignored(char c) { return c == ' ' || c == '\t' || c == '\n'; }
  std::string_view text_;
  size_t pos_ = 0;
};

int HexDigit(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// &H... or &O... / &...: the cursor stands after the ampersand.
double ReadRadixConstant(NumberCursor& in) {
  int base = 8;
  const int letter = in.Peek();
  if (letter == 'H' || letter == 'h') {
    base = 16;
    in.Skip();
  } else if (letter == 'O' || letter == 'o') {
    in.Skip();
  }
  uint64_t value = 0;
  for (;;) {
    const int digit = HexDigit(in.Peek());
    if (digit < 0 || digit >= base) break;
    in.Skip();
    value = value * uint64_t(base) + uint64_t(digit);
    if (value > 0xFFFFFFFFu) throw RunTimeError(error_number::kOverflow);
  }
  if (value <= 0xFFFF) return int16_t(uint16_t(value));
  return int32_t(uint32_t(value));
}

// The decimal form, gathered into a plain text that from_chars reads without any locale.
struct DecimalNumber {
  std::string text;      // "-123.45e-6"
  int magnitude = 0;     // the value is about 0.d times 10 to this: tells overflow from underflow
  bool all_zero = true;  // no digit other than 0 in the mantissa
};

DecimalNumber GatherDecimal(NumberCursor& in) {
  DecimalNumber number;
  int c = in.Peek();
  if (c == '+' || c == '-') {
    if (c == '-') number.text += '-';
    in.Skip();
  }
  bool seen_point = false, seen_digit = false;
  int whole_digits = 0;       // significant digits before the point
  int zeros_after_point = 0;  // zeros after the point before the first other digit
  for (c = in.Peek();; c = in.Peek()) {
    if (c >= '0' && c <= '9') {
      seen_digit = true;
      if (c != '0') number.all_zero = false;
      if (!seen_point && !number.all_zero) ++whole_digits;
      if (seen_point && number.all_zero) ++zeros_after_point;
      number.text += char(c);
    } else if (c == '.' && !seen_point) {
      seen_point = true;
      number.text += '.';
    } else {
      break;
    }
    in.Skip();
  }
  if (!seen_digit) number.text += '0';
  int exponent = 0;
  if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
    in.Skip();
    bool negative = false;
    c = in.Peek();
    if (c == '+' || c == '-') {
      negative = c == '-';
      in.Skip();
    }
    for (c = in.Peek(); c >= '0' && c <= '9'; c = in.Peek()) {
      in.Skip();
      if (exponent < kExponentCap) exponent = exponent * 10 + (c - '0');
    }
    if (negative) exponent = -exponent;
    number.text += 'e' + std::to_string(exponent);
  }
  number.magnitude = exponent + (whole_digits > 0 ? whole_digits : -zeros_after_point);
  return number;
}

template <typename T>
T ReadNumber(std::string_view text) {
  NumberCursor in(text);
  if (in.Peek() == '&') {
    in.Skip();
    return T(ReadRadixConstant(in));
  }
  const DecimalNumber number = GatherDecimal(in);
  if (number.all_zero) return T(0);
  T value{};
  const char* first = number.text.data();
  const auto [end, error] = std::from_chars(first, first + number.text.size(), value);
  (void)end;
  if (error == std::errc::result_out_of_range) {
    // Too large is an overflow; too small is nothing.
    if (number.magnitude > 0) throw RunTimeError(error_number::kOverflow);
    return T(0);
  }
  if (std::isinf(value)) throw RunTimeError(error_number::kOverflow);
  return value;
}

}  // namespace

double Val(std::string_view text) {
  return ReadNumber<double>(text);
}

float ValSingle(std::string_view text) {
  return ReadNumber<float>(text);
}

bool StartsWithNumber(std::string_view text) {
  NumberCursor in(text);
  auto digit_follows = [&in](int base) {
    const int digit = HexDigit(in.Peek());
    return digit >= 0 && digit < base;
  };
  int c = in.Peek();
  if (c == '&') {
    in.Skip();
    c = in.Peek();
    if (c == 'H' || c == 'h') {
      in.Skip();
      return digit_follows(16);
    }
    if (c == 'O' || c == 'o') in.Skip();
    return digit_follows(8);
  }
  if (c == '+' || c == '-') {
    in.Skip();
    c = in.Peek();
  }
  if (c == '.') {
    in.Skip();
    c = in.Peek();
  }
  return c >= '0' && c <= '9';
}

}  // namespace electa::runtime
