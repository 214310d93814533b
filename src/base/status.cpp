/*
 * Builds the Error for a failed system call, wording it through strerror.
 */
#include "base/status.h"

#include <cstring>

namespace electa::base {

Error SystemError(std::string_view what, int system_error) {
  return Error{std::string(what) + ": " + std::strerror(system_error), system_error};
}

}  // namespace electa::base
