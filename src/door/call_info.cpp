#include "door/call_info.h"

#include <array>
#include <vector>

#include "door/drop_file_lines.h"
#include "door/drop_file_message.h"
#include "door/number_kinds.h"
#include "door/read_drop_file.h"
#include "runtime/number_text.h"
#include "runtime/runtime.h"
#include "terminal/door.h"
#include "terminal/time_limit.h"

namespace electa::door {
namespace {

constexpr std::array<int32_t, 6> kSpeeds = {2400, 300, 1200, 9600, 19200, 38400};
constexpr size_t kLastLineRead = 29;

}  // namespace

bool CallInfoSpeed(float code, int32_t& speed) {
  for (size_t i = 0; i < kSpeeds.size(); ++i) {
    if (code == float(i)) {
      speed = kSpeeds[i];
      return true;
    }
  }
  return false;
}

void ReadCallInfo(terminal::Door& door, const std::string& irq_option_text,
                  const std::string& addr_option_text) {
  BeginDropFileReading(door);
  const DropFileLines file = ReadDropFileLinesOrEnd(door);
  terminal::CallerRecord& c = door.caller;

  c.UserName = file.TextValue(1);
  const float speed_code = ToReal(file.NumberValue(2));
  const bool known_speed = CallInfoSpeed(speed_code, c.PortSpeed);
  c.City = file.Line(3);
  c.SecurityLevel = ToInt32(file.NumberValue(4));
  const double minutes_granted = ToReal(file.NumberValue(5));
  c.AnsiMode = file.TextValue(6) == "COLOR" ? 1 : 0;
  c.Password = file.TextValue(7);
  c.UserRecordNumber = ToReal(file.NumberValue(8));
  c.CallInfoLine9 = ToInt16(file.NumberValue(9));
  c.LogonTime = file.TextValue(10);
  c.Conferences = file.TextValue(12);
  c.CallInfoLine13 = ToInt16(file.NumberValue(13));
  c.CallInfoLine14 = file.NumberValue(14);
  c.ByteLimit = file.NumberValue(15);
  c.DownloadBytes = file.NumberValue(16);
  c.HomePhone = file.TextValue(17);
  c.LastDateOn = file.TextValue(18);
  c.ExpertFlag = file.TextValue(19) == "NOVICE" ? "N" : "Y";
  c.DefaultProtocol = file.TextValue(20);
  c.CallInfoLine21 = file.TextValue(21);
  c.TimesOn = ToInt16(file.NumberValue(22));
  c.PageLength = ToInt16(file.NumberValue(23));
  c.CallInfoLine24 = ToInt16(file.NumberValue(24));
  c.Uploads = ToInt16(file.NumberValue(25));
  c.Downloads = ToInt16(file.NumberValue(26));
  c.DataBits = file.TextValue(27) == "7" ? 7 : 8;
  const std::string where = file.TextValue(28);
  const std::string port = file.TextValue(kLastLineRead);
  c.CommPort = DigitAt(port, port.size());
  const bool local = where == "LOCAL";
  if (local) {
    c.PortSpeed = terminal::kLocalPortSpeed;
    c.CommPort = 0;
  }
  // A code the door has no rate for would open the port at no rate at all; a locked rate
  // replaces the caller's anyway.
  if (!local && !known_speed && door.startup.LockedBaud == 0) {
    EndWithDropFileMessage(door, "Unknown speed code" + runtime::Str(speed_code) + " in ( " +
                                     door.startup.DropFilePath + " )!");
  }

  SplitUserName(c, OneWordName::kLastNameToo);
  FinishDropFileReading(door, irq_option_text, addr_option_text, minutes_granted);
  SetFlaglessDefaults(c);
}

void WriteCallInfo(terminal::Door& door) {
  const std::string& path = door.startup.DropFilePath;
  const DropFileLines old = ReadDropFileLines(door.rt.files(), path);
  const float speed_code = ToReal(old.NumberValue(2));

  const terminal::CallerRecord& c = door.caller;
  std::vector<std::string> lines = {
      c.UserName,
      NumberForm(speed_code),
      c.City,
      NumberForm(c.SecurityLevel),
      NumberForm(terminal::ComputeMinutesLeft(door)),
      c.AnsiMode == 1 ? "COLOR" : "MONO",
      c.Password,
      NumberForm(c.UserRecordNumber),
      NumberForm(c.CallInfoLine9),
      c.LogonTime,
      old.Line(11),
      c.Conferences,
      NumberForm(c.CallInfoLine13),
      NumberForm(c.CallInfoLine14),
      NumberForm(c.ByteLimit),
      NumberForm(c.DownloadBytes),
      c.HomePhone,
      c.LastDateOn,
      c.ExpertFlag.text() == "N" ? "NOVICE" : "EXPERT",
      c.DefaultProtocol,
      c.CallInfoLine21,
      NumberForm(c.TimesOn),
      NumberForm(c.PageLength),
      NumberForm(c.CallInfoLine24),
      NumberForm(c.Uploads),
      NumberForm(c.Downloads),
      runtime::Str(c.DataBits),  // one leading blank, none after
      c.PortSpeed == terminal::kLocalPortSpeed ? "LOCAL" : "REMOTE",
      old.Line(kLastLineRead),
  };
  // Every line after 29 is the board's, however many there are.
  RewriteDropFile(door.machine, door.rt.files(), path, old, std::move(lines));
}

}  // namespace electa::door
