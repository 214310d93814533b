#include "door/door32_sys.h"

#include "door/door_startup.h"
#include "door/drop_file_lines.h"
#include "door/number_kinds.h"
#include "door/open_comm_port.h"
#include "door/read_drop_file.h"
#include "terminal/door.h"

namespace electa::door {
namespace {

// The host wires the caller the file names to COM1.
constexpr float kCallerPort = 1;
// The rate of a call whose line side takes no rate from the UART (a socket), when the file
// gives none the port can be programmed at.
constexpr int32_t kSocketRate = 38400;
constexpr float kAscii = 0;
constexpr LineFileNeeds kNeeds{.lines = 11, .name_line = 6, .minutes_line = 9};

}  // namespace

bool Door32Connection(const DropFileLines& file, int& comm_type, int& handle) {
  auto starts_with_digit = [&](size_t n) {
    const std::string line = Trim(file.Line(n));
    return !line.empty() && line[0] >= '0' && line[0] <= '9';
  };
  if (!starts_with_digit(1) || !starts_with_digit(2)) return false;
  const std::string handle_text = Trim(file.Line(2));
  if (handle_text.find_first_not_of("0123456789") != std::string::npos) return false;
  comm_type = ToInt16(file.NumberValue(1));
  const double number = file.NumberValue(2);
  if (number < 0 || number > kLargestHandle) return false;
  handle = int(number);
  return true;
}

void ReadDoor32Sys(terminal::Door& door, const std::string& irq_option_text,
                   const std::string& addr_option_text) {
  BeginDropFileReading(door);
  const DropFileLines file = ReadDropFileLinesOrEnd(door);
  terminal::CallerRecord& c = door.caller;

  // Line 2, the handle, is the host's: it has wired the caller to COM1 before the door ran.
  const bool local = ToInt16(file.NumberValue(1)) == int(Door32CommType::kLocal);
  if (local) {
    c.PortSpeed = terminal::kLocalPortSpeed;
    c.CommPort = 0;
  } else {
    const int32_t rate = ToInt32(file.NumberValue(3));
    c.PortSpeed = PortRunsAt(rate) ? rate : kSocketRate;
    c.CommPort = kCallerPort;
  }
  // Line 4, the board's name and version, and line 7, the caller's handle, say nothing the
  // door uses: the poll counts the real name.
  c.UserRecordNumber = ToReal(file.NumberValue(5));
  c.UserName = file.NameValue(6);
  c.SecurityLevel = ToInt32(file.NumberValue(8));
  const double minutes_granted = CheckLineFile(door, file, kNeeds, ToReal(file.NumberValue(9)));
  // ANSI, AVATAR and RIP terminals all take ANSI colour.
  c.AnsiMode = ToReal(file.NumberValue(10)) == kAscii ? 0 : 1;
  const float node = ToReal(file.NumberValue(11));

  SplitUserName(c, OneWordName::kLastNameToo);
  FinishDropFileReading(door, irq_option_text, addr_option_text, minutes_granted);
  SetFlaglessDefaults(c);
  if (node > 0) c.Node = node;
}

}  // namespace electa::door
