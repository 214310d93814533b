// Screen pieces the poll and the @CLS@ macro share: clearing, centring, art lines.
#pragma once

#include <string>

namespace electa::terminal {

struct Door;

// Clears the caller area locally and, with a caller connected, on the caller's screen.
void ClearScreen(Door& door);
// The next printed text starts so that `text`'s visible characters are centred.
void CenterNextLine(Door& door, const std::string& text);
// Prints the text held in `text` (after pending centring, stored back), then line breaks.
void PrintArtLine(Door& door, std::string& text, float line_breaks);
// Prepends the pending centring to `text` and clears it; used by PrintText too.
void ApplyPendingCentring(Door& door, std::string& text);

}  // namespace electa::terminal
