// How a program's end looks to a test: the exit code an action ended the program with.
#pragma once

#include <functional>

#include "platform/program_end.h"

namespace electa::testing {

// What EndCode gives for an action that returned instead of ending the program.
constexpr int kDidNotEnd = -1;

// Runs the action; the exit code of the program's end it unwound with, or kDidNotEnd.
inline int EndCode(const std::function<void()>& action) {
  try {
    action();
  } catch (const platform::ProgramEnd& end) {
    return end.exit_code;
  }
  return kDidNotEnd;
}

}  // namespace electa::testing
