/*
 * Builds the name in one pass from left to right, where the end of the name so far decides whether
 * a minus is a sign and whether another underscore is due.
 */
#include "harness/case_name.h"

#include <cctype>

namespace electa::testing {

std::string NameFrom(std::string_view text) {
  std::string name;
  const auto digit_at = [&](size_t i) {
    return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]));
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const bool word_start = name.empty() || name.back() == '_';
    if (std::isalnum(c)) {
      name += char(c);
    } else if (c == '-' && word_start && (digit_at(i + 1) || text.substr(i + 1, 1) == ".")) {
      // "-.5" becomes "MinusPoint5", but "3-1" becomes "3_1".
      name += "Minus";
    } else if (c == '.' && digit_at(i + 1)) {
      name += "Point";
    } else if (!name.empty() && name.back() != '_') {
      name += '_';
    }
  }
  while (!name.empty() && name.back() == '_')
    name.pop_back();
  return name.empty() ? "Empty" : name;
}

}  // namespace electa::testing
