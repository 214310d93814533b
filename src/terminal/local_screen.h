// The door-level calls on the local screen: they act on the window named by CurrentWindow
// and take the door's real-valued numbers, rounded halves to even.
#pragma once

#include <string>

namespace electa::terminal {

struct Door;

// LocalPrint's newline: CR LF after the text, or the cursor stays after it.
constexpr float kNewLine = 1;
constexpr float kSameLine = 0;

struct LocalCursorPosition {
  int row = 0;
  int column = 0;
};

// Where the cursor stands in the current window, counted from 1.
LocalCursorPosition LocalCursor(Door& door);
void LocalLocate(Door& door, float row, float column);
void LocalPadTo(Door& door, float column);
void LocalColor(Door& door, float foreground, float background);
// With newline exactly kNewLine, CR LF follows the text.
void LocalPrint(Door& door, const std::string& text, float newline);

}  // namespace electa::terminal
