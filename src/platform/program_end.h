// The end of the DOS program: thrown by DOS's terminate service once the exit routines and
// the termination chain have run, and caught where the program was started.
#pragma once

namespace electa::platform {

struct ProgramEnd {
  int exit_code = 0;
};

}  // namespace electa::platform
