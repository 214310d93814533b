// Text from outside on its way to standard error or the call log: no control character
// reaches a terminal raw.
#include "host/control_characters.h"

#include <gtest/gtest.h>

#include <string>

namespace electa::host {
namespace {

TEST(ShownSafely, ControlsAreShownByTheirNumbersAndTheRestAsItIs) {
  const struct {
    std::string text, shown;
  } kCases[] = {
      {"plain /bbs/DOOR.SYS", "plain /bbs/DOOR.SYS"},
      {"Caf\xC3\xA9 \xE2\x82\xAC", "Caf\xC3\xA9 \xE2\x82\xAC"},  // UTF-8 stays
      {"a\x1b]0;owned\x07z", "a\\x1b]0;owned\\x07z"},            // C0, a title change
      {"line\nnext\x7f", "line\\x0anext\\x7f"},
      {"\xC2\x9B"
       "2J",
       "U+009B2J"},  // C1 as UTF-8: a CSI
      {"\x9B"
       "2J \xC3",
       "\\x9b2J \\xc3"},           // no UTF-8 at all
      {"\xC0\xAF", "\\xc0\\xaf"},  // an overlong slash
  };
  for (const auto& c : kCases)
    EXPECT_EQ(ShownSafely(c.text), c.shown) << c.text;
}

}  // namespace
}  // namespace electa::host
