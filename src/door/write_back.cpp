#include "door/write_back.h"

#include <string>

#include "door/bbs_type.h"
#include "door/call_info.h"
#include "door/door_startup.h"
#include "door/door_sys.h"
#include "door/dor_info.h"
#include "door/drop_file_message.h"
#include "door/pcboard_sys.h"
#include "runtime/run_time_error.h"
#include "terminal/door.h"

namespace electa::door {
namespace {

using Writer = void (*)(terminal::Door&);

Writer WriterFor(const std::string& kind) {
  if (kind == bbs_type::kPcb14) return WritePcboardSys14;
  if (bbs_type::IsPcb12(kind)) return WritePcboardSys12;
  if (kind == bbs_type::kDoorSys) return WriteDoorSys;
  if (kind == bbs_type::kWildcat) return WriteCallInfo;
  if (kind == bbs_type::kRbbs) return WriteDorInfo;
  return nullptr;  // a local call has no drop file
}

}  // namespace

// The door is ending: a drop file that went missing or cannot be written is reported on the
// local screen and the door ends in order all the same. A missing file is not made anew.
void WriteBackDropFile(terminal::Door& door) {
  const Writer writer = WriterFor(door.startup.BbsType);
  if (writer == nullptr) return;
  const std::string& path = door.startup.DropFilePath;
  if (FileExists(door.machine, path) == 0) {
    ShowDropFileMessage(door, MissingDropFileMessage(path));
    return;
  }
  try {
    writer(door);
  } catch (const runtime::RunTimeError&) {
    ShowDropFileMessage(door, UnwritableDropFileMessage(path));
  }
}

}  // namespace electa::door
