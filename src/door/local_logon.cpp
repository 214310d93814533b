#include "door/local_logon.h"

#include <string>

#include "door/door_startup.h"
#include "door/read_drop_file.h"
#include "runtime/clock.h"
#include "runtime/console.h"
#include "runtime/runtime.h"
#include "terminal/door.h"
#include "terminal/time_limit.h"

namespace electa::door {
namespace {

constexpr float kDataBits = 8;
constexpr double kByteLimit = 999;
constexpr double kMinutesGranted = 500;
constexpr int kNameColour = 14;  // yellow
constexpr int kAnsiColour = 10;  // light green
constexpr int kBlack = 0;
constexpr float kOn = -1;
constexpr float kLocalEchoOn = 0;
constexpr float kCallerForeground = 7;
constexpr size_t kClockMinutesLength = 5;

std::string UpperAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  }
  return text;
}

}  // namespace

void LocalLogon(terminal::Door& door) {
  terminal::CallerRecord& c = door.caller;
  runtime::Console& console = door.rt.console();
  c.DataBits = kDataBits;
  c.SysopName = door.startup.SysopFirstName + " " + door.startup.SysopLastName;
  c.PortSpeed = terminal::kLocalPortSpeed;
  c.Password = kLocalLogonPassword;
  c.ByteLimit = kByteLimit;
  c.UserRecordNumber = 0;
  c.ConferenceNumber = 0;
  c.CallInfoLine9 = 0;

  console.Cls();
  console.Color(kNameColour, kBlack);
  c.UserName = UpperAscii(Trim(console.Input("Please enter your full complete name")));
  SplitUserName(c, OneWordName::kLastNameEmpty);
  console.Color(kAnsiColour, kBlack);
  const std::string answer = console.Input("Do you want ANSI graphics (Y/N)");
  c.AnsiMode = !answer.empty() && UpperAscii(answer.substr(0, 1)) == "Y" ? 1 : 0;
  c.CommPort = 0;

  c.LogoffTime = LogoffMinute(runtime::MinuteOfDay(door.machine), kMinutesGranted);
  c.MinutesLeft = terminal::ComputeMinutesLeft(door);
  c.StartTime = runtime::TimeText(door.machine).substr(0, kClockMinutesLength);
  c.PageBellOn = kOn;
  c.CallerAlarmOn = kOn;
  c.DisplayOn = 0;
  c.PrinterOn = 0;
  c.Node = 1;
  c.ConferenceNumber = 0;
  door.output.LocalEcho = kLocalEchoOn;
  door.output.CurrentForeground = kCallerForeground;
}

}  // namespace electa::door
