/*
 * Fills the caller record for a call with no serial line, from two questions on the console and
 * fixed values for the rest. The record is started first, the answers go in next, and
 * FinishDropFileReading closes the work as it does for a drop file's reader. A last group of
 * fields is set after that call, so those values stand whatever it leaves in them.
 */
#include "door/local_logon.h"

#include <string>

#include "door/door_startup.h"
#include "door/read_drop_file.h"
#include "platform/dos_path.h"
#include "platform/text_colours.h"
#include "runtime/console.h"
#include "runtime/runtime.h"
#include "terminal/door.h"

namespace electa::door {
namespace {

constexpr double kByteLimit = 999;
constexpr double kMinutesGranted = 500;
constexpr int kNameColour = platform::kYellow;
constexpr int kAnsiColour = platform::kLightGreen;
// This flag runs opposite to the caller flags: here 0 is on, while kFlagOn is -1.
constexpr float kLocalEchoOn = 0;

}  // namespace

void LocalLogon(terminal::Door& door) {
  terminal::CallerRecord& c = door.caller;
  runtime::Console& console = door.runtime.console();
  StartCallerRecord(door);
  c.PortSpeed = terminal::kLocalPortSpeed;
  c.Password = kLocalLogonPassword;
  c.ByteLimit = kByteLimit;
  c.UserRecordNumber = 0;
  c.ConferenceNumber = 0;
  c.CallInfoLine9 = 0;

  console.Cls();
  console.Color(kNameColour, platform::kBlack);
  // UserName must be in its final form, trimmed and in capitals, before SplitUserName works on the
  // record.
  c.UserName = platform::UpperAscii(Trim(console.Input("Please enter your full complete name")));
  SplitUserName(c, OneWordName::kLastNameEmpty);
  console.Color(kAnsiColour, platform::kBlack);
  const std::string answer = console.Input("Do you want ANSI graphics (Y/N)");
  // Only the first character counts, in either case: "yes" chooses ANSI, while an empty answer or
  // one that begins with a blank gives plain text.
  c.AnsiMode = !answer.empty() && platform::UpperAscii(answer.substr(0, 1)) == "Y"
                   ? terminal::kAnsiGraphics
                   : terminal::kPlainText;
  c.CommPort = 0;

  // The frame's last part, as a reader ends: a local call opens no port.
  FinishDropFileReading(door, "", "", kMinutesGranted);
  c.PageBellOn = terminal::kFlagOn;
  c.CallerAlarmOn = terminal::kFlagOn;
  c.DisplayOn = terminal::kFlagOff;
  c.PrinterOn = terminal::kFlagOff;
  c.Node = 1;
  c.ConferenceNumber = 0;
  door.output.LocalEcho = kLocalEchoOn;
}

}  // namespace electa::door
