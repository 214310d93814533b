/*
 * Carries a caller between a 29-line drop file and the caller record, in both directions.
 * ReadCallInfo copies the lines into the record, settles port and speed where the file is short,
 * local or has an odd speed code, and then runs the shared finishing steps. WriteCallInfo reads
 * the file afresh, because the record does not hold everything in it, and builds the 29 lines anew
 * from both. A field's line number must therefore agree in the two methods.
 */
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

// Code 6 is 38400 and 7 any other rate on some boards; a line side on Linux takes the
// caller's rate from the connection, so 38400 serves for both.
constexpr std::array<int32_t, 8> kSpeeds = {2400, 300, 1200, 9600, 19200, 38400, 38400, 38400};
// For a code outside the table when start-up has set no locked rate.
constexpr int32_t kUnknownCodeSpeed = 38400;
constexpr size_t kLastLineRead = 29;
constexpr LineFileNeeds kNeeds{.lines = kLastLineRead, .name_line = 1, .minutes_line = 5};
constexpr float kPortUnsaid = 1;

}  // namespace

// The code's position in the table is its meaning, and the match is exact: 3 gives 9600, while
// 2.5, 8 or -1 match nothing. `speed` is left untouched then, so the caller must act on the false.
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

  c.UserName = file.NameValue(1);
  const float speed_code = ToReal(file.NumberValue(2));
  const bool known_speed = CallInfoSpeed(speed_code, c.PortSpeed);
  c.City = file.Line(3);
  c.SecurityLevel = ToInt32(file.NumberValue(4));
  // Held aside rather than stored, as CheckLineFile may return a different figure before the time
  // limit is set up.
  double minutes_granted = ToReal(file.NumberValue(5));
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
  // Only the exact word NOVICE makes a novice; whatever else stands here counts as expert.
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
  std::string more;
  if (file.count() < kLastLineRead && !local) {
    c.CommPort = kPortUnsaid;
    more = "the port (line 29) counts as COM1";
  }
  if (local) {
    c.PortSpeed = terminal::kLocalPortSpeed;
    c.CommPort = 0;
  }
  // A code the door has no rate for would open the port at no rate at all: the locked rate,
  // which replaces the caller's anyway, or one any line side serves.
  if (!local && !known_speed) {
    const int32_t locked = door.startup.LockedBaud;
    // With code 9 and a locked rate of 19200 the caller gets 19200; with a locked rate of 0,
    // 38400.
    c.PortSpeed = locked != 0 ? locked : kUnknownCodeSpeed;
    TellSysop(door, door.startup.DropFilePath + ": speed code " + runtime::TrimmedStr(speed_code) +
                        " on line 2 is none the door knows; the caller is served at " +
                        std::to_string(c.PortSpeed) + (locked != 0 ? ", the locked rate" : ""));
  }
  // Has to follow the port check, which may have filled `more`.
  minutes_granted = CheckLineFile(door, file, kNeeds, minutes_granted, more);

  SplitUserName(c, OneWordName::kLastNameToo);
  FinishDropFileReading(door, irq_option_text, addr_option_text, minutes_granted);
  SetFlaglessDefaults(c);
}

void WriteCallInfo(terminal::Door& door) {
  const std::string& path = door.startup.DropFilePath;
  const DropFileLines old = ReadDropFileLines(door.runtime.files(), path);
  // The code comes from the file because the record has only the rate, and that cannot be turned
  // back: 5, 6 and 7 all became 38400.
  const float speed_code = ToReal(old.NumberValue(2));

  const terminal::CallerRecord& c = door.caller;
  // Both helpers pass the old line along with the new value, so `n` must be the entry's own place
  // in the list below.
  auto text = [&](size_t n, const std::string& value) { return KeptText(old, n, value); };
  auto number = [&](size_t n, auto value) { return KeptNumber(old, n, NumberForm(value)); };
  std::vector<std::string> lines = {
      text(1, c.UserName),
      number(2, speed_code),
      c.City,
      number(4, c.SecurityLevel),
      NumberForm(terminal::ComputeMinutesLeft(door)),
      c.AnsiMode == 1 ? "COLOR" : "MONO",
      text(7, c.Password),
      number(8, c.UserRecordNumber),
      number(9, c.CallInfoLine9),
      text(10, c.LogonTime),
      old.Line(11),
      text(12, c.Conferences),
      number(13, c.CallInfoLine13),
      number(14, c.CallInfoLine14),
      number(15, c.ByteLimit),
      number(16, c.DownloadBytes),
      text(17, c.HomePhone),
      text(18, c.LastDateOn),
      c.ExpertFlag.text() == "N" ? "NOVICE" : "EXPERT",
      text(20, c.DefaultProtocol),
      text(21, c.CallInfoLine21),
      number(22, c.TimesOn),
      number(23, c.PageLength),
      number(24, c.CallInfoLine24),
      number(25, c.Uploads),
      number(26, c.Downloads),
      runtime::Str(c.DataBits),  // one leading blank, none after
      c.PortSpeed == terminal::kLocalPortSpeed ? "LOCAL" : "REMOTE",
      old.Line(kLastLineRead),
  };
  // Every line after 29 is the board's, however many there are.
  RewriteDropFile(door.machine, path, old, std::move(lines));
}

}  // namespace electa::door
