// The PC's text screen as plain UTF-8 lines, so what it last showed stays readable in the
// terminal (or a log) after the program ended.
#pragma once

#include <cstdint>
#include <string>

namespace electa::host {

// 25 rows of 80 character and attribute cells; each row ends in a line feed, without its
// trailing blanks, and the blank rows at the bottom are left out.
std::string ScreenAsText(const uint8_t* cells);

}  // namespace electa::host
