/*
 * Decodes the first record of a PCBOARD.SYS into door.caller when the door starts, and updates a
 * few of its fields in the file when the door ends. Both readers take the same path:
 * BeginDropFileReading, the record fetched and checked, the fields that settle port and name,
 * FinishDropFileReading, then the board flags. Both writers go through PatchRecord, which fetches
 * the record afresh instead of keeping the one read at the start. The byte helpers rely on a
 * record of full length.
 */
#include "door/pcboard_sys.h"

#include <bit>
#include <cmath>

#include "door/drop_file_kinds.h"
#include "door/drop_file_lines.h"
#include "door/drop_file_message.h"
#include "door/number_kinds.h"
#include "door/read_drop_file.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "runtime/file_channels.h"
#include "runtime/number_text.h"
#include "runtime/run_time_error.h"
#include "runtime/runtime.h"
#include "terminal/door.h"
#include "terminal/time_limit.h"

namespace electa::door {

namespace pcboard_sys {

std::string Text(const std::string& record, Field field) {
  return record.substr(field.offset, field.width);
}

// The bytes go through uint8_t so that one above 127 does not sign-extend into the other half: 2C
// 01 gives 300, FF FF gives -1.
int16_t Int16(const std::string& record, Field field) {
  const auto low = uint8_t(record[field.offset]);
  const auto high = uint8_t(record[field.offset + 1]);
  return int16_t(uint16_t(low | high << 8));
}

// The bits are put together low byte first, whatever the machine's own byte order, then taken as
// an IEEE single: 00 00 61 45 becomes 0x45610000, which is 3600.0.
float Real32(const std::string& record, Field field) {
  uint32_t bits = 0;
  for (size_t i = 0; i < 4; ++i)
    bits |= uint32_t(uint8_t(record[field.offset + i])) << (8 * i);
  return std::bit_cast<float>(bits);
}

void SetText(std::string& record, Field field, const std::string& text) {
  std::string fitted = text.substr(0, field.width);
  // Exactly field.width bytes replace field.width bytes, so the record keeps its length and no
  // later offset moves.
  fitted.resize(field.width, ' ');
  record.replace(field.offset, field.width, fitted);
}

void SetInt16(std::string& record, Field field, int16_t value) {
  const auto bits = uint16_t(value);
  record[field.offset] = char(bits & 0xFF);
  record[field.offset + 1] = char(bits >> 8);
}

void SetReal32(std::string& record, Field field, float value) {
  const auto bits = std::bit_cast<uint32_t>(value);
  for (size_t i = 0; i < 4; ++i)
    record[field.offset + i] = char((bits >> (8 * i)) & 0xFF);
}

std::string FlagText(float flag) {
  std::string text = runtime::Str(flag);
  // Leading blanks go first, so that " 0" ends up as "0 " and not as " 0".
  text.erase(0, text.find_first_not_of(' '));
  text.resize(2, ' ');
  return text;
}

std::string SysopFlagLetter(float sysop_next, float exit_to_dos) {
  std::string letter = " ";
  if (sysop_next == terminal::kFlagOn) letter = "N";
  if (exit_to_dos == terminal::kFlagOn) letter = "X";
  return letter;
}

}  // namespace pcboard_sys

namespace {

using namespace pcboard_sys;

std::string TrimRight(std::string text) {
  // For a text of blanks alone find_last_not_of gives npos, and npos + 1 wraps to 0, so everything
  // is erased and the result is empty.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

float TextNumberAt(const std::string& record, Field field) {
  return ToReal(TextNumberHeld(Text(record, field)));
}

// 32 bits because a speed such as "38400" is beyond int16.
int32_t WholeTextNumberAt(const std::string& record, Field field) {
  return ToInt32(TextNumberHeld(Text(record, field)));
}

bool LocalSpeed(const std::string& record, Field speed) {
  return record[speed.offset] == 'L';
}

// The record opens with four flags, each "-1", " 0" or "0 " as the board and the door write
// them (blanks, digits and a minus sign). A line file named PCBOARD.SYS, or named nothing
// the door knows, has its text there instead: read as the record, it would put the caller on
// no port and have the door write the board's file over at the record's offsets.
bool HoldsFlags(const std::string& record) {
  constexpr size_t kFlagBytes = 8;
  for (size_t i = 0; i < kFlagBytes; ++i) {
    const char c = record[i];
    // A record that starts "-1 0 0-1" passes, while a line file that starts "COM1:" fails on its
    // first letter. A zero byte fails too.
    if (c != ' ' && c != '-' && (c < '0' || c > '9')) return false;
  }
  return true;
}

// Record 1. A file too short to hold it ends the door with a message: its missing bytes
// would otherwise read as zeros and give a nameless caller on no port. Nor does a file
// whose bytes cannot be the record serve a call, and it is never written back.
std::string ReadRecordOrEnd(terminal::Door& door) {
  const std::string& path = door.startup.DropFilePath;
  runtime::FileChannels& files = door.runtime.files();
  std::string record;
  bool whole = false;
  // Stays 0 until FreeChannel succeeds, which tells the handler below whether there is a channel
  // to close.
  int channel = 0;
  // Cleared first, so that a failure text found in the handler belongs to this attempt and not to
  // an earlier one.
  door.machine.dos().ClearLastFailure();
  try {
    channel = FreeChannel(files);
    files.Open(channel, path, runtime::FileMode::kRandom, int(kRecordLength));
    record = files.Get(channel, 1);
    whole = !files.Eof(channel);
  } catch (const runtime::RunTimeError& error) {
    if (channel != 0) files.Close(channel);
    // What the system said goes into the line for whoever started the door; the runtime's
    // reason where it said nothing.
    const std::string failure = door.machine.dos().last_failure();
    EndWithDropFileMessage(door, CannotOpenMessage(error, path),
                           "(" + (failure.empty() ? error.message() : failure) + ")");
  }
  // Closed ahead of both checks, since either of them can end the door.
  files.Close(channel);
  if (!whole) {
    // The hint about another kind of file is added only when the flags do not fit; a short file
    // that does begin with flags is told its length alone.
    EndWithDropFileMessage(door, "( " + path + " ) is shorter than 128 bytes!",
                           HoldsFlags(record) ? "" : NotThisKindHint());
  }
  if (!HoldsFlags(record)) {
    EndWithDropFileMessage(door, "( " + path + " ) is no PCBOARD.SYS!", NotThisKindHint());
  }
  return record;
}

// The four Field parameters share one type, so a swapped pair at a call compiles and silently
// mixes up the flags.
void ReadBoardFlags(terminal::CallerRecord& caller, const std::string& record, Field display,
                    Field printer, Field page_bell, Field caller_alarm) {
  caller.PageBellOn = TextNumberAt(record, page_bell);
  caller.CallerAlarmOn = TextNumberAt(record, caller_alarm);
  caller.PrinterOn = TextNumberAt(record, printer);
  caller.DisplayOn = TextNumberAt(record, display);
}

void WriteBoardFlags(const terminal::CallerRecord& caller, std::string& record, Field display,
                     Field printer, Field page_bell, Field caller_alarm) {
  SetText(record, display, FlagText(caller.DisplayOn));
  SetText(record, printer, FlagText(caller.PrinterOn));
  SetText(record, page_bell, FlagText(caller.PageBellOn));
  SetText(record, caller_alarm, FlagText(caller.CallerAlarmOn));
}

// A blank or any other letter leaves both flags as they were. The comparison is with one
// character, so the two-byte 12.x field has to be trimmed before it comes here.
void ReadSysopFlag(terminal::CallerRecord& caller, const std::string& letter) {
  if (letter == "N") caller.SysopNext = terminal::kFlagOn;
  if (letter == "X") caller.ExitToDos = terminal::kFlagOn;
}

// Record 1 read, changed and written back in place, on a free channel.
template <typename Patch>
void PatchRecord(terminal::Door& door, Patch patch) {
  runtime::FileChannels& files = door.runtime.files();
  // Taken outside the try: if no channel can be had, there is nothing to close.
  const int channel = FreeChannel(files);
  try {
    files.Open(channel, door.startup.DropFilePath, runtime::FileMode::kRandom, int(kRecordLength));
    std::string record = files.Get(channel, 1);
    // Thrown before the patch and the Put, so a short file is not written to. The error passes
    // through the handler, which closes the channel, up to WriteBackDropFile, which reports it.
    if (files.Eof(channel)) throw runtime::RunTimeError(runtime::error_number::kInputPastEnd);
    patch(record);
    files.Put(channel, 1, record);
  } catch (const runtime::RunTimeError&) {
    files.Close(channel);
    throw;
  }
  files.Close(channel);
}

}  // namespace

void ReadPcboardSys12(terminal::Door& door, const std::string& irq_option_text,
                      const std::string& addr_option_text, const std::string& port_name) {
  BeginDropFileReading(door);
  const std::string record = ReadRecordOrEnd(door);
  terminal::CallerRecord& caller = door.caller;

  // The local marker keeps FinishDropFileReading from opening a port, although CommPort is still
  // set below.
  caller.PortSpeed = LocalSpeed(record, v12::kSpeed) ? terminal::kLocalPortSpeed
                                                     : WholeTextNumberAt(record, v12::kSpeed);
  caller.PortName = port_name;
  caller.CommPort = caller.PortName == "COM1:" ? 1 : 2;
  caller.UserRecordNumber = Int16(record, v12::kUserRecord);
  caller.UserName = TrimRight(Text(record, v12::kUserName));
  SplitUserName(caller, OneWordName::kLastNameEmpty);
  caller.AnsiMode = TrimRight(Text(record, v12::kGraphics)) == "Y" ? 1 : 0;
  // Whole minutes only: 3599 seconds grant 59.
  const double minutes_granted = std::floor(Real32(record, v12::kSecondsLeft) / 60.0f);

  // Needs PortSpeed, CommPort and UserName already filled in: it refuses an empty name and opens
  // the port from them.
  FinishDropFileReading(door, irq_option_text, addr_option_text, minutes_granted);
  ReadBoardFlags(caller, record, v12::kDisplay, v12::kPrinter, v12::kPageBell, v12::kCallerAlarm);
  ReadSysopFlag(caller, TrimRight(Text(record, v12::kSysopFlag)));
}

void ReadPcboardSys14(terminal::Door& door, const std::string& irq_option_text,
                      const std::string& addr_option_text) {
  BeginDropFileReading(door);
  const std::string record = ReadRecordOrEnd(door);
  terminal::CallerRecord& caller = door.caller;

  // The rate between computer and modem, else the call's own.
  int32_t speed = WholeTextNumberAt(record, v14::kPortSpeed);
  if (speed == 0) speed = WholeTextNumberAt(record, v14::kCallSpeed);
  // The call's own speed field decides whether the call is local, even when the modem rate before
  // it holds a number.
  caller.PortSpeed = LocalSpeed(record, v14::kCallSpeed) ? terminal::kLocalPortSpeed : speed;
  caller.Password = Text(record, v14::kPassword);
  caller.ByteLimit = Int16(record, v14::kByteLimit);
  caller.UserRecordNumber = Int16(record, v14::kUserRecord);
  caller.PortName = "COM" + Text(record, v14::kPortDigit) + ":";
  caller.UserName = TrimRight(Text(record, v14::kUserName));
  SplitUserName(caller, OneWordName::kLastNameEmpty);
  const char graphics = record[v14::kGraphics.offset];
  caller.AnsiMode = graphics == 'Y' ? 1 : 0;
  // Replaces the 8 set by BeginDropFileReading, and must come before FinishDropFileReading, where
  // OpenCommPort picks 7E1 for it. AnsiMode is 0 in this case.
  if (graphics == '7') caller.DataBits = 7;
  const double minutes_granted = Int16(record, v14::kMinutesLeft);
  caller.CommPort = DigitAt(caller.PortName, 4);
  // No port digit means a local call whatever speed was read, so this overrides the choice made
  // above.
  if (caller.PortName == "COM0:" || caller.PortName == "COM :") {
    caller.PortSpeed = terminal::kLocalPortSpeed;
    caller.CommPort = 0;
  }

  FinishDropFileReading(door, irq_option_text, addr_option_text, minutes_granted);
  ReadBoardFlags(caller, record, v14::kDisplay, v14::kPrinter, v14::kPageBell, v14::kCallerAlarm);
  ReadSysopFlag(caller, Text(record, v14::kSysopFlag));
  // Through uint8_t, or a node above 127 could come out negative where char is signed: 200 would
  // read as -56.
  caller.Node = uint8_t(record[v14::kNode.offset]);
  caller.ConferenceNumber = uint8_t(record[v14::kConference.offset]);
}

void WritePcboardSys12(terminal::Door& door) {
  terminal::CallerRecord& caller = door.caller;
  caller.MinutesLeft = terminal::ComputeMinutesLeft(door);
  // Overdrawn time is raised to 0 before the added minutes are counted: 3 minutes over with 5
  // added leaves 5, not 2.
  if (caller.MinutesLeft <= 0) caller.MinutesLeft = 0;
  caller.MinutesLeft = caller.MinutesLeft + caller.MinutesAdded;
  PatchRecord(door, [&](std::string& record) {
    WriteBoardFlags(caller, record, v12::kDisplay, v12::kPrinter, v12::kPageBell,
                    v12::kCallerAlarm);
    SetText(record, v12::kSysopFlag, SysopFlagLetter(caller.SysopNext, caller.ExitToDos));
    // The field holds seconds, so 35 minutes are stored as 2100.
    SetReal32(record, v12::kSecondsLeft, caller.MinutesLeft * 60);
  });
}

// Unlike the 12.x writer, this leaves the minutes-left field alone and adds to the credit already
// in the file: 5 there and 10 added give 15. A second run would therefore add the same minutes
// again.
void WritePcboardSys14(terminal::Door& door) {
  const terminal::CallerRecord& caller = door.caller;
  PatchRecord(door, [&](std::string& record) {
    const int16_t credit = Int16(record, v14::kCreditMinutes);
    WriteBoardFlags(caller, record, v14::kDisplay, v14::kPrinter, v14::kPageBell,
                    v14::kCallerAlarm);
    SetText(record, v14::kSysopFlag, SysopFlagLetter(caller.SysopNext, caller.ExitToDos));
    // The minutes given back for chat reach the board as credit.
    SetInt16(record, v14::kCreditMinutes, ToInt16(double(credit) + caller.MinutesAdded));
  });
}

}  // namespace electa::door
