/*
 * Checks how a client's terminal type name is turned into a character set, first with chosen names
 * that probe the matching rules and then with each row of the family table itself.
 */
#include "host/line/terminal_types.h"

#include <gtest/gtest.h>

#include <string>

namespace electa::host {
namespace {

TEST(TerminalTypes, AFamilyNamesItsTypesInAnyCaseAndWithAnyVariant) {
  struct Case {
    const char* type;
    TerminalCharset charset;
  };
  // A hyphen ends the first word and a dot does not: "screen-256color" matches the screen family,
  // while "SCREEN.XTERM-256COLOR" matches none.
  for (const Case& c : {
           Case{"XTERM", TerminalCharset::kUtf8},
           Case{"xterm-256color", TerminalCharset::kUtf8},
           Case{"SCREEN.XTERM-256COLOR", TerminalCharset::kUnknown},
           Case{"screen-256color", TerminalCharset::kUtf8},
           Case{"ST", TerminalCharset::kUtf8},
           Case{"STX", TerminalCharset::kUnknown},  // a family's name is the whole first word
           Case{"ANSI", TerminalCharset::kCp437},
           Case{"ansi-bbs", TerminalCharset::kCp437},
           Case{"SyncTERM", TerminalCharset::kCp437},
           Case{"NETRUNNER", TerminalCharset::kCp437},
           Case{"VT100", TerminalCharset::kUnknown},
           Case{"DUMB", TerminalCharset::kUnknown},
           Case{"", TerminalCharset::kUnknown},
       }) {
    EXPECT_EQ(CharsetOfTerminalType(c.type), c.charset) << c.type;
  }
  // Every row stands for itself, whatever case the client writes it in.
  for (const TerminalFamily& family : TerminalFamilies()) {
    // The cast below matters because std::toupper is undefined for a negative char.
    std::string upper;
    for (char ch : family.name)
      upper.push_back(char(std::toupper(uint8_t(ch))));
    EXPECT_EQ(CharsetOfTerminalType(upper), family.charset) << family.name;
  }
}

}  // namespace
}  // namespace electa::host
