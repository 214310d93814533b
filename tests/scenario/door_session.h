// A door on a scenario's machine as start-up would leave it, for flows that need the
// scenario's working folder and script: both local windows, JOHN SMITH on COM1 (3F8h, line
// 4, 2400 8N1 with the CTS handshake, ANSI) with his time ending at 12:45, and the door's
// own closing sequence. Built inside the program the scenario runs:
//
//   s.Run([&](platform::Machine& m) {
//     DoorSession session(m);
//     terminal::InputLine(session.door, "Enter candidates number: ", 0, 1, 14);
//     door::CloseDoor(session.door);
//   });
#pragma once

#include <gtest/gtest.h>

#include "door/close_door.h"
#include "harness/started_door.h"
#include "platform/machine.h"
#include "runtime/runtime.h"
#include "terminal/door.h"

namespace electa::testing {

class DoorSession {
 public:
  static constexpr int kComPort = 1;

  explicit DoorSession(platform::Machine& machine) : rt(machine, ""), door(machine, rt) {
    SetUpStartedDoor(door);
    terminal::CallerRecord& c = door.caller;
    c.PortSpeed = 2400;
    c.CommPort = kComPort;
    c.PortName = "COM1:";
    int error = 0;
    door.library.serial().CommOpen(kComPort, 2400, 0, 1, 8, error);
    EXPECT_EQ(error, 0) << "CommOpen";
    door.library.serial().CommCtsFlowOn(kComPort, error);

    door::InstallCloseDoor(door);
  }

  // The driver's record of COM1.
  const lowlevel::PortRecord& Port() {
    for (const lowlevel::ChannelBlock& block : door.library.state().blocks) {
      if (block.port == kComPort) return block.port_record;
    }
    static const lowlevel::PortRecord none;
    return none;
  }

  runtime::Runtime rt;
  terminal::Door door;
};

}  // namespace electa::testing
