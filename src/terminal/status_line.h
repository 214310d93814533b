// The sysop's two status rows at the bottom of the local screen (window 2).
#pragma once

namespace electa::terminal {

struct Door;

// Redraws both rows from the caller record, then puts the cursor back in window 1.
void UpdateStatusLine(Door& door);

}  // namespace electa::terminal
