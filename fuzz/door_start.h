// A door started as a board starts it, for the targets that feed start-up its files and
// command tail: a working folder that is also drive C:, emptied before each input, caller
// lines on COM1 (3F8h, line 4) and COM2 (2F8h, line 3), a sysop at the keyboard, and
// DoorStartup run as the program runs it, where a run-time error nobody caught is reported
// and ends the program.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "door/door_startup.h"
#include "harness/fakes.h"
#include "harness/scenario.h"
#include "platform/machine.h"
#include "platform/program_end.h"
#include "runtime/run_time_error.h"
#include "runtime/runtime.h"
#include "terminal/door.h"

namespace electa::fuzz {

// One folder for the whole run: making one per input would cost more than the input.
inline testing::TempFolder& StartFolder() {
  static testing::TempFolder folder;
  return folder;
}

inline void EmptyStartFolder() {
  for (const auto& entry : std::filesystem::directory_iterator(StartFolder().path()))
    std::filesystem::remove_all(entry.path());
}

inline void WriteStartFile(const std::string& name, const std::string& bytes) {
  std::ofstream(StartFolder().File(name), std::ios::binary) << bytes;
}

struct DoorStart {
  DoorStart() : com1(pc.Line(0x3F8, 4)), com2(pc.Line(0x2F8, 3)) {
    pc.clock.Set(platform::FromCivil(2026, 12, 20, 12, 0, 0));
    // A port address that names no UART leaves the driver's open waiting out its drain
    // ticks: time has to pass while it reads.
    pc.clock.step_per_reading = 1;
    // The sysop answers the local log-on whenever it waits for keys.
    pc.waiter.on_wait = [this] {
      if (pc.keys.keys.empty()) pc.keys.Type("JOHN SMITH\rY\r");
    };
    // A wait that never ends would move the fake clock on for ever.
    pc.waiter.give_up_at = pc.clock.Now() + 4LL * 3600 * 1000000;
  }

  // True when DoorStartup came back; false when the program ended in it.
  bool Start(const std::string& command_tail) {
    platform::MachineConfig config;
    config.working_folder = StartFolder().path();
    config.drives.push_back({'C', StartFolder().path()});
    machine = &pc.Build(config);
    rt = std::make_unique<runtime::Runtime>(*machine, command_tail);
    door = std::make_unique<terminal::Door>(*machine, *rt);
    try {
      try {
        door::DoorStartup(*door);
      } catch (const runtime::RunTimeError& error) {
        rt->ReportAndEnd(error);
      }
      return true;
    } catch (const platform::ProgramEnd&) {
      return false;
    }
  }

  testing::TestPc pc;
  testing::FakeLine& com1;
  testing::FakeLine& com2;
  platform::Machine* machine = nullptr;
  std::unique_ptr<runtime::Runtime> rt;
  std::unique_ptr<terminal::Door> door;
};

}  // namespace electa::fuzz
