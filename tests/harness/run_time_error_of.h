// How a run-time error looks to a test: the number of the error an action raised.
#pragma once

#include <functional>

#include "runtime/run_time_error.h"

namespace electa::testing {

// Runs the action; the number of the run-time error it raised, or 0 when it raised none.
inline int ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const runtime::RunTimeError& e) {
    return e.number();
  }
  return 0;
}

}  // namespace electa::testing
