// Macros: a name between two "@" in any printed text, replaced by a field of the caller
// record or the clock; "@BEEP@", "@CLS@", "@MORE@" and "@WAIT@" act instead.
#pragma once

#include <string>

namespace electa::terminal {

struct Door;

// The value of one token, "@" name "@", compared exactly (case included); unknown: empty.
std::string ExpandMacro(Door& door, const std::string& token);

}  // namespace electa::terminal
