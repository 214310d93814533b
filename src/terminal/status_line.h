// The sysop's two status rows at the bottom of the local screen (window 2).
#pragma once

#include <string>

namespace electa::terminal {

struct Door;

// Redraws both rows from the caller record, then puts the cursor back in window 1.
void UpdateStatusLine(Door& door);

// A caller's name as the local windows may show it: the bytes a window acts on (BEL, BS, TAB,
// LF, FF, CR, ESC) become a small square, so a name from a drop file cannot move, clear or
// scroll them.
std::string Displayable(const std::string& name);

}  // namespace electa::terminal
