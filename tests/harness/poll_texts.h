// The door's own poll's texts as the tests look for them in what a caller received, taken
// from the poll's definition so that the tests follow its wording.
#pragma once

#include <string>

#include "poll/poll_definition.h"

namespace electa::testing {

// A text without the blanks that place it on its line.
inline std::string Shown(const char* text) {
  const std::string t = text;
  return t.substr(t.find_first_not_of(' '));
}

// Its first ten characters: enough to tell that a text began to show at all.
inline std::string Beginning(const char* text) {
  return Shown(text).substr(0, 10);
}

// The title line of a board called `board`.
inline std::string TitleLine(const std::string& board) {
  return board + poll::kTitleAfterBoardName;
}

}  // namespace electa::testing
