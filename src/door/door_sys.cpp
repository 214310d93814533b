#include "door/door_sys.h"

#include <vector>

#include "door/drop_file_lines.h"
#include "door/number_kinds.h"
#include "door/read_drop_file.h"
#include "runtime/runtime.h"
#include "terminal/door.h"
#include "terminal/time_limit.h"

namespace electa::door {
namespace {

constexpr int32_t kLockedSpeed = 19200;

float YesFlag(const std::string& value) {
  return value == "Y" ? terminal::kFlagOn : terminal::kFlagOff;
}

}  // namespace

std::string DoorSysGraphics(float ansi_mode, float data_bits) {
  if (ansi_mode != 0) return "GR";
  return data_bits == 7 ? "7E" : "NG";
}

void ReadDoorSys(terminal::Door& door, const std::string& irq_option_text,
                 const std::string& addr_option_text) {
  BeginDropFileReading(door);
  const DropFileLines file = ReadDropFileLinesOrEnd(door);
  terminal::CallerRecord& c = door.caller;

  const std::string port = file.TextValue(1);
  c.CommPort = DigitAt(port, 4);
  const bool local = port.substr(0, 4) == "COM0";
  if (local) {
    c.PortSpeed = terminal::kLocalPortSpeed;
    c.CommPort = 0;
  } else {
    c.PortSpeed = ToInt32(file.NumberValue(2));
  }
  c.DataBits = ToReal(file.NumberValue(3));
  c.Node = ToReal(file.NumberValue(4));
  if (!local && file.TextValue(5) == "Y") c.PortSpeed = kLockedSpeed;
  c.DisplayOn = YesFlag(file.TextValue(6));
  c.PrinterOn = YesFlag(file.TextValue(7));
  c.PageBellOn = YesFlag(file.TextValue(8));
  c.CallerAlarmOn = YesFlag(file.TextValue(9));
  c.UserName = file.TextValue(10);
  c.City = file.Line(11);  // line read: a city, a comma and a state stay together
  c.HomePhone = file.TextValue(12);
  c.DataPhone = file.TextValue(13);
  c.Password = file.TextValue(14);
  c.SecurityLevel = ToInt32(file.NumberValue(15));
  c.TimesOn = ToInt16(file.NumberValue(16));
  c.LastDateOn = file.TextValue(17);
  // Line 18, the seconds left, says the same as line 19.
  const double minutes_granted = ToReal(file.NumberValue(19));
  c.AnsiMode = file.TextValue(20) == "GR" ? 1 : 0;
  c.PageLength = ToInt16(file.NumberValue(21));
  c.ExpertFlag = file.TextValue(22);
  c.Conferences = file.TextValue(23);
  c.ConferenceNumber = ToInt16(file.NumberValue(24));
  c.DoorSysExpiration = file.TextValue(25);
  c.UserRecordNumber = ToReal(file.NumberValue(26));
  c.DefaultProtocol = file.TextValue(27);
  c.Uploads = ToInt16(file.NumberValue(28));
  c.Downloads = ToInt16(file.NumberValue(29));
  c.DownloadBytes = file.NumberValue(30);
  c.ByteLimit = file.NumberValue(31);

  SplitUserName(c, OneWordName::kLastNameToo);
  FinishDropFileReading(door, irq_option_text, addr_option_text, minutes_granted);
}

void WriteDoorSys(terminal::Door& door) {
  const std::string& path = door.startup.DropFilePath;
  const DropFileLines old = ReadDropFileLines(door.rt.files(), path);
  const std::string port = old.TextValue(1);
  const int32_t speed = ToInt32(old.NumberValue(2));
  const float data_bits = ToReal(old.NumberValue(3));
  const std::string locked = old.TextValue(5);

  const terminal::CallerRecord& c = door.caller;
  // One reading serves both time lines, so they agree.
  const float minutes_left = terminal::ComputeMinutesLeft(door);
  std::vector<std::string> lines = {
      port,
      NumberForm(speed),
      NumberForm(data_bits),
      NumberForm(c.Node),
      locked,
      YesNo(c.DisplayOn),
      YesNo(c.PrinterOn),
      YesNo(c.PageBellOn),
      YesNo(c.CallerAlarmOn),
      c.UserName,
      c.City,
      c.HomePhone,
      c.DataPhone,
      c.Password,
      NumberForm(c.SecurityLevel),
      NumberForm(c.TimesOn),
      c.LastDateOn,
      NumberForm(minutes_left * 60),
      NumberForm(minutes_left),
      DoorSysGraphics(c.AnsiMode, data_bits),
      NumberForm(c.PageLength),
      c.ExpertFlag,
      c.Conferences,
      NumberForm(c.ConferenceNumber),
      c.DoorSysExpiration,
      NumberForm(c.UserRecordNumber),
      c.DefaultProtocol,
      NumberForm(c.Uploads),
      NumberForm(c.Downloads),
      NumberForm(c.DownloadBytes),
      NumberForm(c.ByteLimit),
  };
  // The lines of the longer form belong to the board: they go back as they were.
  RewriteDropFile(door.machine, door.rt.files(), path, old, std::move(lines));
}

}  // namespace electa::door
