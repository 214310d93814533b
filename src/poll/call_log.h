// The sysop's call log: when the program ends, however it ends in order, what the call came
// to goes to the host's log (which writes it when the sysop asked for one).
#pragma once

namespace electa::terminal {
struct Door;
}

namespace electa::poll {

// From now on the end of the program reports the call; the call starts now.
void InstallCallLog(terminal::Door& door);

}  // namespace electa::poll
