#include "runtime/text_number.h"

#include "runtime/number_rule.h"

namespace electa::runtime {
namespace {

// What the rule reads after the leading spaces: a sign, then digits and the first decimal
// point. Nothing in it is ignored by the number rule or could start its exponent or radix
// forms, so the number rule gives its value, overflow and all.
std::string_view NumberPart(std::string_view text) {
  const size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  size_t end = start;
  if (text[end] == '+' || text[end] == '-') ++end;
  bool seen_point = false;
  for (; end < text.size(); ++end) {
    const char c = text[end];
    if (c == '.' && !seen_point) {
      seen_point = true;
    } else if (c < '0' || c > '9') {
      break;
    }
  }
  return text.substr(start, end - start);
}

}  // namespace

double TextNumber(std::string_view text) {
  return Val(NumberPart(text));
}

float TextNumberSingle(std::string_view text) {
  return ValSingle(NumberPart(text));
}

}  // namespace electa::runtime
