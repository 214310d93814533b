// Readable names for the cases of a parameterized test, so that a failing case and the test
// list say which case it is: CaseName{} as the last argument of INSTANTIATE_TEST_SUITE_P.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

namespace electa::testing {

// `text` as a test name may hold it: letters and digits as they are, a leading minus sign
// as "Minus", a decimal point as "Point", anything else as one underscore between words.
std::string NameFrom(std::string_view text);

// A case's own `name` where it carries one; else its place in the table and what PrintTo
// says of it ("3_Minus1Point5").
struct CaseName {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    if constexpr (requires { std::string_view(info.param.name); }) {
      return NameFrom(info.param.name);
    } else {
      return std::to_string(info.index) + "_" + NameFrom(::testing::PrintToString(info.param));
    }
  }
};

// What a test list prints of a case that carries a name (`GetParam() = ...`): its name. A
// test file brings it in with `using testing::PrintTo;` beside its cases.
template <typename Case>
requires requires(const Case& c) {
  std::string_view(c.name);
}
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

}  // namespace electa::testing
