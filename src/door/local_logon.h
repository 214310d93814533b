// The local log-on: with nobody on the serial line, whoever sits at the machine types a name
// and the ANSI choice on the plain console, and the caller record is filled as a reader
// would fill it, for a local call.
#pragma once

#include <string_view>

namespace electa::terminal {
struct Door;
}

namespace electa::door {

// The password every local log-on gets.
inline constexpr std::string_view kLocalLogonPassword = "MARZIPANE";

void LocalLogon(terminal::Door& door);

}  // namespace electa::door
