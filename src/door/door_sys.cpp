#include "door/door_sys.h"

#include <vector>

#include "door/door_startup.h"
#include "door/drop_file_lines.h"
#include "door/number_kinds.h"
#include "door/read_drop_file.h"
#include "platform/dos_path.h"
#include "runtime/runtime.h"
#include "terminal/door.h"
#include "terminal/time_limit.h"

namespace electa::door {
namespace {

constexpr int32_t kLockedSpeed = 19200;

// These numbers count in the standard layout, so they are checked against the shifted lines, not
// the raw ones.
constexpr LineFileNeeds kNeeds{.lines = 31, .name_line = 10, .minutes_line = 19};
constexpr size_t kLockLine = 5;
constexpr size_t kNameLine = 10;

// Blanks and case are forgiven, so " y " passes; an empty line does not.
bool YesNoLine(const std::string& line) {
  const std::string value = platform::UpperAscii(Trim(line));
  return value == "Y" || value == "N";
}

// Everything but a capital "Y", an empty value included, counts as off.
float YesFlag(const std::string& value) {
  return value == "Y" ? terminal::kFlagOn : terminal::kFlagOff;
}

}  // namespace

LineShift DoorSysShape(const DropFileLines& file) {
  const std::string ninth = file.Line(kNameLine - 1);
  if (file.count() < kNameLine - 1 || BlankLine(ninth) || YesNoLine(ninth)) return {};
  for (size_t n = kLockLine; n < kNameLine - 1; ++n) {
    if (!YesNoLine(file.Line(n))) return {};
  }
  return {.missing = kLockLine};
}

// ANSI is tested first, so an ANSI caller on seven data bits is "GR", not "7E".
std::string DoorSysGraphics(float ansi_mode, float data_bits) {
  if (ansi_mode != 0) return "GR";
  return data_bits == 7 ? "7E" : "NG";
}

void ReadDoorSys(terminal::Door& door, const std::string& irq_option_text,
                 const std::string& addr_option_text) {
  BeginDropFileReading(door);
  const DropFileLines as_written = ReadDropFileLinesOrEnd(door);
  const DropFileLines file = InStandardLayout(as_written, DoorSysShape(as_written));
  terminal::CallerRecord& c = door.caller;

  const std::string port = file.TextValue(1);
  // The position counts from 1: "COM2:" gives port 2.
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
  c.UserName = file.NameValue(10);
  c.City = file.Line(11);  // line read: a city, a comma and a state stay together
  c.HomePhone = file.TextValue(12);
  c.DataPhone = file.TextValue(13);
  c.Password = file.TextValue(14);
  c.SecurityLevel = ToInt32(file.NumberValue(15));
  c.TimesOn = ToInt16(file.NumberValue(16));
  c.LastDateOn = file.TextValue(17);
  // Line 18, the seconds left, says the same as line 19.
  const double minutes_granted = CheckLineFile(door, file, kNeeds, ToReal(file.NumberValue(19)));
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
  const DropFileLines as_written = ReadDropFileLines(door.runtime.files(), path);
  const LineShift shape = DoorSysShape(as_written);
  const DropFileLines old = InStandardLayout(as_written, shape);
  // These come from the file because the record no longer holds them as written: a locked 2400
  // stands there as 19200, and a local log-on has the local speed and port 0.
  const std::string port = old.TextValue(1);
  const int32_t speed = ToInt32(old.NumberValue(2));
  const float data_bits = ToReal(old.NumberValue(3));
  const std::string locked = old.TextValue(5);

  const terminal::CallerRecord& c = door.caller;
  // One reading serves both time lines, so they agree.
  const float minutes_left = terminal::ComputeMinutesLeft(door);
  auto text = [&](size_t n, const std::string& value) { return KeptText(old, n, value); };
  auto number = [&](size_t n, auto value) { return KeptNumber(old, n, NumberForm(value)); };
  std::vector<std::string> lines = {
      text(1, port),
      number(2, speed),
      number(3, data_bits),
      number(4, c.Node),
      text(5, locked),
      YesNo(c.DisplayOn),
      YesNo(c.PrinterOn),
      YesNo(c.PageBellOn),
      YesNo(c.CallerAlarmOn),
      text(10, c.UserName),
      c.City,
      text(12, c.HomePhone),
      text(13, c.DataPhone),
      text(14, c.Password),
      number(15, c.SecurityLevel),
      number(16, c.TimesOn),
      text(17, c.LastDateOn),
      NumberForm(minutes_left * 60),
      NumberForm(minutes_left),
      DoorSysGraphics(c.AnsiMode, data_bits),
      number(21, c.PageLength),
      text(22, c.ExpertFlag),
      text(23, c.Conferences),
      number(24, c.ConferenceNumber),
      text(25, c.DoorSysExpiration),
      number(26, c.UserRecordNumber),
      text(27, c.DefaultProtocol),
      number(28, c.Uploads),
      number(29, c.Downloads),
      number(30, c.DownloadBytes),
      number(31, c.ByteLimit),
  };
  // The lines of the longer form belong to the board: they go back as they were.
  RewriteDropFile(door.machine, path, as_written, std::move(lines), shape);
}

}  // namespace electa::door
