// The door's one record of the caller, the board and the connection. A drop-file reader (or
// the local log-on) fills it at start-up; every other part reads it; the write-back copies a
// subset of it into the drop file at the end. Names are those the door has always used.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/fixed_text.h"

namespace electa::terminal {

using runtime::FixedText;

struct CallerRecord {
  std::string SysopName;

  // The caller.
  std::string UserName;
  std::string FirstName;
  std::string LastName;
  FixedText<24> City;
  FixedText<13> HomePhone;
  FixedText<13> DataPhone;
  FixedText<12> Password;
  int32_t SecurityLevel = 0;
  float UserRecordNumber = 0;
  int16_t TimesOn = 0;
  FixedText<20> LastDateOn;
  FixedText<5> LastTimeOn;
  FixedText<20> ExpirationDate;
  FixedText<10> DoorSysExpiration;
  FixedText<1> ExpertFlag;
  FixedText<5> DefaultProtocol;
  int16_t PageLength = 0;
  FixedText<50> Conferences;
  int16_t ConferenceNumber = 0;
  int16_t Uploads = 0;
  int16_t Downloads = 0;
  double DownloadBytes = 0;
  double UploadBytes = 0;
  double BytesLeft = 0;
  double ByteLimit = 0;
  int16_t CallInfoLine9 = 0;
  int16_t CallInfoLine13 = 0;
  double CallInfoLine14 = 0;
  FixedText<10> CallInfoLine21;
  int16_t CallInfoLine24 = 0;

  // The connection. PortSpeed 1 marks a local call (also after a lost carrier): every part
  // that would talk to the serial port tests it first.
  int32_t PortSpeed = 0;
  float CommPort = 0;
  std::string PortName;
  float DataBits = 0;
  float Node = 0;
  float AnsiMode = 0;

  // Time.
  float LogoffTime = 0;  // minute of the day, 0 to 1439
  float MinutesLeft = 0;
  float MinutesAdded = 0;
  std::string StartTime;
  FixedText<5> LogonTime;

  // Board flags: kFlagOn (-1) or kFlagOff (0), as the drop files hold them.
  float DisplayOn = 0;
  float PrinterOn = 0;
  float PageBellOn = 0;
  float CallerAlarmOn = 0;
  float SysopNext = 0;
  float ExitToDos = 0;
};

// A board flag's values, as the record and the drop files hold them.
constexpr float kFlagOn = -1;
constexpr float kFlagOff = 0;

// PortSpeed's value for a local call.
constexpr int32_t kLocalPortSpeed = 1;

// AnsiMode's values: what the caller's terminal is sent.
constexpr float kPlainText = 0;
constexpr float kAnsiGraphics = 1;
constexpr float kAvatarGraphics = 2;  // a drop file may say so; the status line shows it

}  // namespace electa::terminal
