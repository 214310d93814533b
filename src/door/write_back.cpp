#include "door/write_back.h"

namespace electa::door {

// Placeholder until the drop-file writers land.
void WriteBackDropFile(terminal::Door&) {}

}  // namespace electa::door
