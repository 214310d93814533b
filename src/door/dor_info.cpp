#include "door/dor_info.h"

#include <vector>

#include "door/door_startup.h"
#include "door/drop_file_lines.h"
#include "door/number_kinds.h"
#include "door/read_drop_file.h"
#include "runtime/runtime.h"
#include "terminal/door.h"
#include "terminal/time_limit.h"

namespace electa::door {
namespace {

constexpr size_t kDataBitsAfterBlank = 8;
constexpr LineFileNeeds kNeeds{.lines = 12, .name_line = 7, .minutes_line = 12};
constexpr size_t kNetworkLine = 6;

}  // namespace

LineShift DorInfoShape(const DropFileLines& file) {
  const std::string network = file.Line(kNetworkLine);
  if (file.count() <= kNetworkLine || NumberLine(network)) return {};
  if (BlankLine(network)) {
    return NumberLine(file.Line(kNetworkLine + 1)) ? LineShift{.extra = kNetworkLine} : LineShift{};
  }
  return {.missing = kNetworkLine};
}

void ReadDorInfoSpeed(const std::string& line, int32_t& speed, float& data_bits) {
  const size_t blank = line.find(' ');
  speed = ToInt32(TextNumberHeld(line.substr(0, blank)));
  if (blank == std::string::npos) return;
  // In "2400 BAUD,N,8,1" the blank is at index 4, so the place is 4 + 1 + 8 = 13, where the 8
  // stands.
  const size_t digit_position = blank + 1 + kDataBitsAfterBlank;  // counted from 1
  if (digit_position <= line.size() && line[digit_position - 1] >= '0' &&
      line[digit_position - 1] <= '9') {
    data_bits = DigitAt(line, digit_position);
  }
}

void ReadDorInfo(terminal::Door& door, const std::string& irq_option_text,
                 const std::string& addr_option_text) {
  BeginDropFileReading(door);
  const DropFileLines as_written = ReadDropFileLinesOrEnd(door);
  const DropFileLines file = InStandardLayout(as_written, DorInfoShape(as_written));
  terminal::CallerRecord& c = door.caller;

  // Lines 1 to 3 (board and sysop) and 6 (network) say nothing the door uses.
  c.CommPort = DigitAt(file.Line(4), 4);
  ReadDorInfoSpeed(file.Line(5), c.PortSpeed, c.DataBits);
  // "57600" alone, as some boards write line 5, gives the rate but no data bits: 8 stay.
  const bool no_data_bits = c.PortSpeed != 0 && file.Line(5).find(',') == std::string::npos;
  c.FirstName = file.Line(7);
  c.LastName = file.Line(8);
  c.City = file.Line(9);
  c.AnsiMode = ToReal(file.NumberValue(10));
  c.SecurityLevel = ToInt32(file.NumberValue(11));
  const double minutes_granted =
      CheckLineFile(door, file, kNeeds, ToReal(file.NumberValue(12)),
                    no_data_bits && file.count() >= 5 ? "line 5 gives no data bits, so 8" : "");
  if (c.FirstName == c.LastName && !BlankLine(c.FirstName)) {
    // The whole name written on both lines: the caller is called so once.
    c.UserName = Trim(c.FirstName);
    SplitUserName(c, OneWordName::kLastNameToo);
  } else {
    c.UserName = c.FirstName + " " + c.LastName;
  }
  // A local log-on: a rate of 0, or COM0 with the board's usual rate beside it (Synchronet
  // and Mystic write "COM0" and "38400 BAUD,N,8,1"), as DOOR.SYS's COM0: is one.
  if (c.PortSpeed == 0 || file.Line(4).substr(0, 4) == "COM0") {
    c.PortSpeed = terminal::kLocalPortSpeed;
    c.CommPort = 0;
  }

  FinishDropFileReading(door, irq_option_text, addr_option_text, minutes_granted);
  SetFlaglessDefaults(c);
}

void WriteDorInfo(terminal::Door& door) {
  const std::string& path = door.startup.DropFilePath;
  const DropFileLines as_written = ReadDropFileLines(door.runtime.files(), path);
  const LineShift shape = DorInfoShape(as_written);
  const DropFileLines old = InStandardLayout(as_written, shape);

  const terminal::CallerRecord& c = door.caller;
  auto number = [&](size_t n, float value) { return KeptNumber(old, n, NumberForm(value)); };
  std::vector<std::string> lines = {
      old.Line(1),
      old.Line(2),
      old.Line(3),
      old.Line(4),
      old.Line(5),
      number(6, ToReal(old.NumberValue(6))),
      old.Line(7),
      old.Line(8),
      c.City,
      number(10, ToReal(old.NumberValue(10))),
      KeptNumber(old, 11, NumberForm(c.SecurityLevel)),
      NumberForm(terminal::ComputeMinutesLeft(door)),
  };
  // Lines after 12 are the board's: they go back as they were.
  RewriteDropFile(door.machine, path, as_written, std::move(lines), shape);
}

}  // namespace electa::door
