#include "door/write_back.h"

#include <string>

#include "door/door_startup.h"
#include "door/drop_file_kinds.h"
#include "door/drop_file_message.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "runtime/run_time_error.h"
#include "terminal/door.h"

namespace electa::door {

// The door is ending: a drop file that went missing or cannot be written is reported on the
// local screen and the door ends in order all the same. A missing file is not made anew.
void WriteBackDropFile(terminal::Door& door) {
  const DropFileKind* kind = FindDropFileKind(door.startup.BbsType);
  if (kind == nullptr || kind->write == nullptr) return;
  const std::string& path = door.startup.DropFilePath;
  if (FileExists(door.machine, path) == 0) {
    ShowDropFileMessage(door, MissingDropFileMessage(path));
    return;
  }
  door.machine.dos().ClearLastFailure();
  try {
    kind->write(door);
  } catch (const runtime::RunTimeError&) {
    ShowDropFileMessage(door, UnwritableDropFileMessage(path));
    // Why, for whoever started the door: a file swapped meanwhile is left alone.
    const std::string why = door.machine.dos().last_failure();
    if (!why.empty()) TellSysop(door, "drop file not written back: " + why);
  }
}

}  // namespace electa::door
