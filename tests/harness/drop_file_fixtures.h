// Drop files as a board writes them, for tests: the bytes, CR LF line ends.
#pragma once

#include <string>

namespace electa::testing {

// A 31-line DOOR.SYS for an ANSI caller on COM1 at 2400 with an hour left.
inline std::string DoorSysFor(const std::string& name = "JOHN DOE") {
  const char* lines[] = {"COM1:",
                         "2400",
                         "8",
                         "1",
                         "N",
                         "Y",
                         "N",
                         "Y",
                         "N",
                         name.c_str(),
                         "SPRINGFIELD, IL",
                         "555-1234",
                         "555-5678",
                         "SECRET",
                         "100",
                         "5",
                         "12-01-26",
                         "3600",
                         "60",
                         "GR",
                         "24",
                         "N",
                         "1,2,3",
                         "1",
                         "12-31-99",
                         "42",
                         "Z",
                         "3",
                         "4",
                         "1024",
                         "2048"};
  std::string file;
  for (const char* line : lines)
    file += std::string(line) + "\r\n";
  return file;
}

}  // namespace electa::testing
