// What a telnet client's terminal type (as it answers TERMINAL-TYPE) says of the characters
// it shows: a UTF-8 terminal (xterm and its kin, which take the door's code page 437 only as
// UTF-8 and a form feed as a line feed) or a PC-style BBS terminal (which takes the door's
// bytes as they are). Each family is one row; a type is of a family when its name, in any
// case, is the family's or begins with it and a hyphen (xterm-256color).
#pragma once

#include <span>
#include <string_view>

namespace electa::host {

enum class TerminalCharset {
  kUnknown,  // no type, or none of the rows: the line side's own default
  kUtf8,
  kCp437,
};

struct TerminalFamily {
  std::string_view name;  // in lower case
  TerminalCharset charset;
};

std::span<const TerminalFamily> TerminalFamilies();
TerminalCharset CharsetOfTerminalType(std::string_view type);

}  // namespace electa::host
