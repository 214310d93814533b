#include "terminal/sysop_keys.h"

#include "platform/scan_codes.h"
#include "platform/text_colours.h"
#include "terminal/door.h"
#include "terminal/output_engine.h"
#include "terminal/status_line.h"

namespace electa::terminal {
namespace {

// A board flag: kFlagOn or kFlagOff. Any other value it may hold stays as it is. True when
// it was switched.
bool Toggle(float& flag) {
  if (flag == kFlagOn) {
    flag = kFlagOff;
  } else if (flag == kFlagOff) {
    flag = kFlagOn;
  } else {
    return false;
  }
  return true;
}

void ToggleAndShow(Door& door, float& flag) {
  Toggle(flag);
  UpdateStatusLine(door);
}

// Exit-to-DOS and sysop-next exclude each other: switching one clears the other.
void TogglePaired(Door& door, float& flag, float& other) {
  if (Toggle(flag)) other = kFlagOff;
  UpdateStatusLine(door);
}

[[noreturn]] void ReturnToBoard(Door& door) {
  door.ending.Name("returned by the sysop");
  NewLines(door, 3);
  std::string text = "Sysop requested you return to " + door.startup.BoardName + "...";
  PrintText(door, text, kBeep, 1, platform::kLightRed);
  EndDoor(door);
}

}  // namespace

void HandleSysopKey(Door& door, const std::string& key, float& deadline) {
  if (key.size() < 2) return;
  CallerRecord& c = door.caller;
  namespace scan = platform::scan;
  // The key is code 0 followed by its scan code; Alt with a letter is the letter key's.
  switch (uint8_t(key[1])) {
    case scan::kF3:
      ToggleAndShow(door, c.PrinterOn);
      break;
    case scan::kF4:
      ToggleAndShow(door, c.PageBellOn);
      break;
    case scan::kF5:
      ExitToDos(door, deadline);
      break;
    case scan::kF7:
      ToggleAndShow(door, c.CallerAlarmOn);
      break;
    case scan::kF8:
      ReturnToBoard(door);
    case scan::KeyOf('x'):  // Alt-X
      TogglePaired(door, c.ExitToDos, c.SysopNext);
      break;
    case scan::KeyOf('n'):  // Alt-N
      TogglePaired(door, c.SysopNext, c.ExitToDos);
      break;
    default:
      break;  // F10 is InputLine's; every other extended key means nothing here
  }
}

}  // namespace electa::terminal
