// The host fails in the one form of the base layer (base/status.h): a Status, or a Result<T>
// with a value to give, holding an Error on failure. The host's code names them shortly.
#pragma once

#include "base/status.h"

namespace electa::host {

using base::Error;
using base::Result;
using base::Status;
using base::SystemError;

}  // namespace electa::host
