#include "door/close_door.h"

#include <string>

#include "door/closing_steps.h"
#include "lowlevel/dos/dos_services.h"
#include "lowlevel/serial/serial_driver.h"
#include "platform/text_colours.h"
#include "runtime/runtime.h"
#include "terminal/door.h"
#include "terminal/output_engine.h"
#include "terminal/time_limit.h"

namespace electa::door {
namespace {

// DOS's own sharing retry values; start-up had set others.
constexpr int16_t kDosRetries = 3;
constexpr int16_t kDosRetryDelay = 1;

void Say(terminal::Door& door, const char* what, float line_breaks, float colour) {
  std::string text = what;
  terminal::PrintText(door, text, terminal::kNoBeep, line_breaks, colour);
}

void SayGoodbye(terminal::Door& door) {
  using namespace platform;  // the colours
  Say(door, "Closing Door ", 0, kLightGreen);
  for (int dot = 0; dot < 3; ++dot) {
    WaitWithCarrierCheck(door, 1);
    Say(door, ". ", 0, kLightMagenta);
  }
  Say(door, "@X0CClick!", 1, kLightRed);
  Say(door, "@X0EReturning you to @BOARDNAME@ @X0D. . . @X0FPlease wait @X0D. . .", 1, kYellow);
}

void CarrierTest(terminal::Door& door) {
  if (terminal::CarrierPresent(door) == terminal::kNoCarrier) terminal::CarrierLostSequence(door);
}

}  // namespace

void CloseDoor(terminal::Door& door, const ClosingSteps& steps) {
  // A lost carrier or a time-up during the goodbye starts a closing of its own, which ends
  // the program: this pass never comes back to write the drop file a second time.
  SayGoodbye(door);
  steps.write_back(door);
  if (door.startup.SharingActive == terminal::kSharingActive) {
    lowlevel::SetSharingRetry(door.machine, kDosRetries, kDosRetryDelay);
  }
  if (!door.local() && door.caller.PortName != "COM0:") {
    // The port gets its registers back as before the door; the call itself stays up. The
    // port is the open one (terminal::Door::port): neither call fails on it.
    int error = 0;
    door.library.serial().CommCtsFlowOff(door.port(), error);
    door.library.serial().CommClose(door.port(), error);
  }
  door.runtime.End(uint8_t(door.exit_code));
}

void CloseDoor(terminal::Door& door) {
  CloseDoor(door, ClosingSteps{});
}

void WaitWithCarrierCheck(terminal::Door& door, float seconds) {
  float target = terminal::WholeSeconds(door.machine) + seconds;
  if (target >= terminal::kSecondsPerDay) target -= terminal::kSecondsPerDay;
  if (terminal::WholeSeconds(door.machine) > target) {
    // The end lies after midnight: the wait ends when the clock goes round.
    while (terminal::WholeSeconds(door.machine) > target)
      CarrierTest(door);
  } else {
    while (terminal::WholeSeconds(door.machine) < target)
      CarrierTest(door);
  }
}

void InstallCloseDoor(terminal::Door& door, ClosingSteps steps) {
  door.closing = [steps = std::move(steps)](terminal::Door& d) { CloseDoor(d, steps); };
}

void InstallCloseDoor(terminal::Door& door) {
  InstallCloseDoor(door, ClosingSteps{});
}

}  // namespace electa::door
