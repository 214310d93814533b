#include "poll/call_log.h"

#include "platform/machine.h"
#include "poll/poll_files.h"
#include "runtime/runtime.h"
#include "terminal/door.h"

namespace electa::poll {

void InstallCallLog(terminal::Door& door) {
  const platform::MachineTime started = door.machine.Now();
  door.runtime.OnExit([&door, started] {
    platform::CallLog* log = door.machine.wiring().call_log;
    if (log == nullptr) return;
    platform::CallSummary call;
    call.started = started;
    call.ended = door.machine.Now();
    call.node = int(door.caller.Node);
    call.caller = ListedName(door.caller.UserName);
    call.local = door.startup.BbsType == "LOCAL";
    call.port = door.port();
    // A program that ends without naming how (a sysop's exit from the shell) just ended.
    call.ending = door.ending.text.empty() ? "ended" : door.ending.text;
    log->CallEnded(call);
  });
}

}  // namespace electa::poll
