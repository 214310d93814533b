#include "door/read_drop_file.h"

#include <cmath>

#include "door/door_startup.h"
#include "door/drop_file_kinds.h"
#include "door/drop_file_message.h"
#include "door/open_comm_port.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/program_end.h"
#include "runtime/clock.h"
#include "runtime/rounding.h"
#include "runtime/run_time_error.h"
#include "runtime/runtime.h"
#include "terminal/door.h"
#include "terminal/time_limit.h"

namespace electa::door {
namespace {

constexpr double kLongestGrant = terminal::kMinutesPerDay - 1;
constexpr float kDataBits = 8;
constexpr float kCallerForeground = 7;
// What a caller gets when the drop file does not say.
constexpr double kMinutesUnsaid = 60;

// Tells the host where the caller is before any key is read; false for a local call that
// nobody can type for.
bool SettleCall(terminal::Door& door, bool local) {
  platform::CallObserver* observer = door.machine.wiring().call;
  // With no observer there is nobody to say a keyboard is absent, so the call goes ahead.
  if (!observer) return true;
  const bool keyboard = observer->CallSettled(local);
  return keyboard || !local;
}

}  // namespace

bool NamesSomeone(const std::string& user_name) {
  return user_name.find_first_not_of(" \"\t") != std::string::npos;
}

std::string NoCallerMessage(const std::string& path) {
  return "( " + path + " ) names no caller!";
}

void ReadDropFile(terminal::Door& door) {
  const bool local_logon = door.startup.BbsType == kLocalBbsType;
  // With nobody to type a name the door ends before its log-on, as at a start-up error.
  if (local_logon && !SettleCall(door, true)) door.runtime.End(platform::exit_code::kStartupFailed);
  const DropFileKind* kind = FindDropFileKind(door.startup.BbsType);
  if (kind != nullptr) kind->read(door, door.startup.IrqOptionText, door.startup.AddrOptionText);
  // A local call by its drop file that nobody can type for closes at once, in order, rather
  // than wait at its first prompt for keys that cannot come.
  if (!local_logon && !SettleCall(door, door.local())) terminal::EndDoor(door);
}

void StartCallerRecord(terminal::Door& door) {
  terminal::CallerRecord& caller = door.caller;
  caller.DataBits = kDataBits;
  caller.SysopName = door.startup.SysopFirstName + " " + door.startup.SysopLastName;
}

void BeginDropFileReading(terminal::Door& door) {
  StartCallerRecord(door);
  const std::string& path = door.startup.DropFilePath;
  if (FileExists(door.machine, path) == 0)
    EndWithDropFileMessage(door, MissingDropFileMessage(path));
  // The file written back at the end is the one read now, whatever the path names by then.
  door.machine.dos().HoldFile(path);
}

DropFileLines ReadDropFileLinesOrEnd(terminal::Door& door) {
  const std::string& path = door.startup.DropFilePath;
  door.machine.dos().ClearLastFailure();
  try {
    return ReadDropFileLines(door.runtime.files(), path);
  } catch (const runtime::RunTimeError& error) {
    // What the system said goes into the line for whoever started the door; the runtime's
    // reason where it said nothing.
    const std::string failure = door.machine.dos().last_failure();
    EndWithDropFileMessage(door, CannotOpenMessage(error, path),
                           "(" + (failure.empty() ? error.message() : failure) + ")");
  }
}

// Only the first blank splits: "ANN LEE SMITH" gives "ANN" and "LEE SMITH". A second blank right
// after the first stays at the start of LastName.
void SplitUserName(terminal::CallerRecord& caller, OneWordName one_word) {
  const size_t blank = caller.UserName.find(' ');
  if (blank == std::string::npos) {
    caller.FirstName = caller.UserName;
    if (one_word == OneWordName::kLastNameToo) caller.LastName = caller.UserName;
    return;
  }
  caller.FirstName = caller.UserName.substr(0, blank);
  caller.LastName = caller.UserName.substr(blank + 1);
}

float LogoffMinute(int minute_of_day, double minutes_granted) {
  double grant = std::isnan(minutes_granted) ? 0 : runtime::RoundHalfEven(minutes_granted);
  if (grant < 0) grant = 0;
  if (grant > kLongestGrant) grant = kLongestGrant;
  return terminal::AddMinutes(float(minute_of_day), float(grant));
}

void FinishDropFileReading(terminal::Door& door, const std::string& irq_option_text,
                           const std::string& addr_option_text, double minutes_granted) {
  terminal::CallerRecord& caller = door.caller;
  // Such a name would be listed as an empty line, and every caller so named would share it.
  if (door.startup.BbsType != kLocalBbsType && !NamesSomeone(caller.UserName))
    EndWithDropFileMessage(door, NoCallerMessage(door.startup.DropFilePath));
  if (caller.PortSpeed != terminal::kLocalPortSpeed) {
    OpenCommPort(door, irq_option_text, addr_option_text);
  }
  caller.LogoffTime = LogoffMinute(runtime::MinuteOfDay(door.machine), minutes_granted);
  caller.MinutesLeft = terminal::ComputeMinutesLeft(door);
  caller.StartTime = terminal::ClockMinutes(door.machine);
  door.output.CurrentForeground = kCallerForeground;
}

double CheckLineFile(terminal::Door& door, const DropFileLines& file, LineFileNeeds needs,
                     double minutes, const std::string& more) {
  const size_t count = file.count();
  const bool no_caller = count < needs.name_line;
  const bool no_minutes = count < needs.minutes_line;
  std::string told;
  if (count < needs.lines) {
    told = "it has " + std::to_string(count) + " of the " + std::to_string(needs.lines) +
           " lines the door reads";
    told += no_caller ? ", and without the caller's name (line " + std::to_string(needs.name_line) +
                            ") it serves nobody"
                      : ", the rest count as empty";
  }
  auto add = [&](const std::string& part) { told += (told.empty() ? "" : "; ") + part; };
  if (no_minutes && !no_caller) {
    add("the minutes left (line " + std::to_string(needs.minutes_line) + ") count as 60");
  }
  if (!more.empty() && !no_caller) add(more);
  const std::string& path = door.startup.DropFilePath;
  if (!told.empty()) TellSysop(door, path + ": " + told);
  if (no_caller) EndWithDropFileMessage(door, NoCallerMessage(path));
  return no_minutes ? kMinutesUnsaid : minutes;
}

void SetFlaglessDefaults(terminal::CallerRecord& caller) {
  caller.PageBellOn = 0;
  caller.CallerAlarmOn = 0;
  caller.Node = 1;
}

}  // namespace electa::door
