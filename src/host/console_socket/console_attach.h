// `electa --attach PATH`: the sysop's console of a door that serves one on PATH
// (--console=PATH), in this terminal. The door's local screen is drawn live, with the same
// renderer as a door's own terminal, and the keys typed here go to the door's keyboard as
// PC keys, through the same decoder (F-keys and Alt-keys included).
//
// It attaches only to a door run by its own user: another user's socket at the path is
// refused before anything is sent to it, also when root asks.
//
// Ctrl-] detaches: it is never passed to the door, and the door goes on. When the door ends,
// the viewer closes with a message. Several viewers may watch one door.
#pragma once

#include <string>

namespace electa::host {

// The Ctrl key that detaches: Ctrl-] (group separator), as in other tools that attach to
// something running. A door has no use for it.
constexpr unsigned char kDetachByte = 0x1D;

// Exit codes: 0 when the sysop detached or the door ended; 1 when there was no door to
// attach to, it refused, or the connection broke; 2 when this is not a terminal.
int RunAttach(const std::string& path);

}  // namespace electa::host
