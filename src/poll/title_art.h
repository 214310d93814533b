// The poll's title art, in colour for ANSI callers and in plain characters for the rest, and
// the two rules that frame the results line beneath it. All texts are code page 437 bytes and
// go out through PrintArtLine, one line break after each; none holds an "@", so the output
// engine passes them through untouched.
#pragma once

#include <string>
#include <vector>

namespace electa::poll {

// 30 texts that draw 17 rows, at most 77 columns wide: a flag on its pole at the left, VOTE,
// FOR and LIBERTY in block letters at the right, the name, version and credit lines under
// them. Rows 2 to 14 take two texts each: the second goes back up to the row the first just
// ended (ESC "[A") and across to where it stopped (ESC "[nC").
const std::vector<std::string>& ColourArt();

// 17 texts, one per row, the same picture in the same columns drawn with characters alone:
// rows 1 to 9 are 73 characters long, rows 10 to 17 are 77, trailing blanks included.
const std::vector<std::string>& PlainArt();

// 78 upper half blocks (223), printed above the results line.
std::string UpperRule();
// 78 lower half blocks (220), printed below it.
std::string LowerRule();

}  // namespace electa::poll
