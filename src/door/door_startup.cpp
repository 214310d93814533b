#include "door/door_startup.h"

#include <algorithm>
#include <string_view>

#include "door/drop_file_kinds.h"
#include "door/drop_file_lines.h"
#include "door/drop_file_message.h"
#include "door/number_kinds.h"
#include "door/read_drop_file.h"
#include "lowlevel/dos/dos_services.h"
#include "platform/dos.h"
#include "platform/dos_path.h"
#include "platform/machine.h"
#include "platform/program_end.h"
#include "platform/text_colours.h"
#include "runtime/console.h"
#include "runtime/run_time_error.h"
#include "runtime/runtime.h"
#include "terminal/door.h"
#include "terminal/input_line.h"
#include "terminal/output_engine.h"
#include "terminal/time_limit.h"

namespace electa::door {
namespace {

using std::string_view;
constexpr size_t kAbsent = std::string::npos;

// The BIOS equipment byte; bits 4 and 5 both set mean an 80x25 monochrome start-up mode.
constexpr uint32_t kEquipmentByte = 0x0410;
constexpr uint8_t kMonochromeBits = 0x30;
constexpr uint16_t kMonochromeSegment = 0xB000;
constexpr uint16_t kColourSegment = 0xB800;

struct WindowFrame {
  int16_t number;
  int top, left, bottom, right;
};
constexpr WindowFrame kCallerWindow{1, 1, 1, 23, 80};
constexpr WindowFrame kStatusWindow{2, 24, 1, 25, 80};
constexpr int kVideoPage = 0;

constexpr int kMessageColour = platform::kLightRed;
constexpr int kExampleColour = platform::kYellow;
constexpr string_view kExampleRemote =
    "Example: DOOR DOORCONF.CFG        (for local or remote use)";
constexpr string_view kExampleLocal = "         DOOR DOORCONF.CFG LOCAL  (for local mode use)";

constexpr int kConfigurationChannel = 1;

// find first: every kind of entry, into a buffer of the size DOS's find data needs.
constexpr int16_t kEveryAttribute = 63;
constexpr size_t kSearchBufferLength = 45;

constexpr int16_t kSharingRetries = 5;
constexpr int16_t kSharingDelay = 2;

constexpr float kInputColour = platform::kLightCyan;
constexpr float kInactivitySeconds = 300;
constexpr float kLineBreaksAfterPrint = 1;
constexpr float kBellAfterPrint = terminal::kNoBeep;
constexpr float kMoreAnswerLength = terminal::kOneKey;  // the first accepted key is the answer

void SetVideoSegment(terminal::Door& door) {
  const uint8_t equipment = door.machine.memory().Read8(kEquipmentByte);
  door.startup.VideoSegment =
      (equipment & kMonochromeBits) == kMonochromeBits ? kMonochromeSegment : kColourSegment;
}

void DefineDoorWindow(terminal::Door& door, const WindowFrame& frame) {
  // The door's windows are 1 and 2, the only numbers the library knows, and their one error
  // is a number outside them: the code has nothing to say.
  int error = 0;
  door.CurrentWindow = frame.number;
  door.library.windows().DefineWindow(frame.number, kVideoPage, frame.top, frame.left, frame.bottom,
                                      frame.right, error);
  door.library.windows().SetWindowAnsi(frame.number, error);
}

[[noreturn]] void EndWithMessage(terminal::Door& door, const std::string& message,
                                 bool with_examples) {
  runtime::Console& console = door.runtime.console();
  console.Color(kMessageColour);
  console.Print(message);
  if (with_examples) {
    console.Color(kExampleColour);
    console.Print(kExampleRemote);
    console.Print(kExampleLocal);
  }
  EndStartup(door, message,
             with_examples ? "(electa [MACHINE OPTIONS] CONFIG-FILE [DOOR OPTIONS])" : "");
}

// What kept the configuration from being read, with its name: the runtime's report alone
// would leave the sysop guessing which file and why.
std::string ConfigurationTrouble(const runtime::RunTimeError& error, const std::string& name,
                                 size_t lines_read) {
  namespace number = runtime::error_number;
  std::string why;
  switch (error.number()) {
    case number::kInputPastEnd:
      why = name + " has " + std::to_string(lines_read) + " of the 4 lines the door reads";
      break;
    case number::kPathNotFound:
      why = "the folder of " + name + " is not there";
      break;
    case number::kPathFileAccessError:
    case number::kPermissionDenied:
      why = name + " is a folder or cannot be read";
      break;
    default:
      why = "reading " + name;
  }
  return "Run-time error " + std::to_string(error.number()) + ": " + error.message() + ": " + why;
}

void CheckConfigurationName(terminal::Door& door, const std::string& name) {
  if (name.empty()) EndWithMessage(door, "No configuration file given!", true);
  if (name == kLocalBbsType) {
    EndWithMessage(door, "Must still include a configuration file for local mode use!", true);
  }
  if (FileExists(door.machine, name) == 0) {
    EndWithMessage(door, "Configuration file ( " + name + " ) not found!", false);
  }
}

// Four whole lines, on channel 1, which stays open; line 1 as it stands, which SettleDropFile
// makes the drop file's name. Lines may end in CR LF or, as a Linux editor leaves them, in a
// line feed alone. A file that is short or cannot be read ends the start with the runtime's
// report, naming the file and what is wrong with it.
void ReadConfiguration(terminal::Door& door, const std::string& name) {
  runtime::FileChannels& files = door.runtime.files();
  terminal::StartupState& s = door.startup;
  size_t lines_read = 0;
  door.machine.dos().ClearLastFailure();
  try {
    files.Open(kConfigurationChannel, name, runtime::FileMode::kInput);
    ChannelLines lines(files, kConfigurationChannel);
    for (std::string* line : {&s.DropFilePath, &s.BoardName, &s.SysopFirstName, &s.SysopLastName}) {
      *line = lines.Next();
      ++lines_read;
    }
  } catch (const runtime::RunTimeError& error) {
    runtime::Console& console = door.runtime.console();
    if (console.column() != 0) console.Print("");
    const std::string report = ConfigurationTrouble(error, name, lines_read);
    console.Print(report);
    // What the system said goes into the line for whoever started the door.
    const std::string failure = door.machine.dos().last_failure();
    EndStartup(door, report, failure.empty() ? "" : "(" + failure + ")");
  }
}

// A keyword and its value up to the next blank, cut out with that blank; `option` gets the
// keyword and the value.
bool TakeOption(std::string& tail, string_view keyword, std::string& option) {
  const size_t p = tail.find(keyword);
  if (p == kAbsent) return false;
  const size_t blank = tail.find(' ', p);
  const size_t end = blank == kAbsent ? tail.size() : blank;
  option = tail.substr(p, end - p);
  tail = CutOut(tail, int64_t(p) + 1, int64_t(blank == kAbsent ? tail.size() : blank + 1));
  return true;
}

// The locked rate by the number rule, rounded; one too large for 32 bits is held at the
// limit rather than stopping the door with an overflow.
int32_t LockedRate(const std::string& number) {
  return ToInt32(ValHeld(number));
}

void SetSharing(terminal::Door& door, std::string& tail) {
  int16_t installed = 0;
  lowlevel::ShareInstalled(door.machine, installed);
  if (installed != 0) {
    door.startup.SharingActive = 1;
    lowlevel::SetSharingRetry(door.machine, kSharingRetries, kSharingDelay);
  } else {
    door.startup.SharingActive = 0;
  }
  // A network without SHARE still shares files; the retry count is left to DOS then.
  if (TakeKeyword(tail, "NETWORK")) door.startup.SharingActive = 1;
}

void SetStartingValues(terminal::Door& door) {
  terminal::StartupState& s = door.startup;
  s.InputColor = kInputColour;
  s.InactivityLimit = kInactivitySeconds;
  s.DefaultAllowedKeys.clear();
  for (int code = 1; code <= 255; ++code)
    s.DefaultAllowedKeys.push_back(char(code));
  s.AllowedKeys = s.DefaultAllowedKeys;
  s.PrintLineBreaks = kLineBreaksAfterPrint;
  s.PrintBeep = kBellAfterPrint;
  s.MoreAnswerLength = kMoreAnswerLength;
  door.caller.LogonTime = terminal::ClockMinutes(door.machine);
}

}  // namespace

void DoorStartup(terminal::Door& door) {
  SetVideoSegment(door);
  DefineDoorWindow(door, kCallerWindow);
  DefineDoorWindow(door, kStatusWindow);
  door.CurrentWindow = kCallerWindow.number;
  door.startup.BbsType = kDefaultBbsType;

  std::string tail = NormalisedTail(door.runtime.CommandTail());
  const std::string configuration_name = TakeConfigurationName(tail);
  CheckConfigurationName(door, configuration_name);
  ReadConfiguration(door, configuration_name);
  // The drop file's path and kind as the host settled them before the PC started.
  const std::string kind_option = ReadCommandOptions(door, tail);
  SettledDropFile settled =
      SettleDropFile(door.startup.DropFilePath, door.startup.DropFileOption, kind_option);
  door.startup.DropFilePath = std::move(settled.path);
  door.startup.BbsType = std::move(settled.bbs_type);
  SetSharing(door, tail);
  SetStartingValues(door);

  ReadDropFile(door);  // the local log-on for "LOCAL"
  door.caller.MinutesAdded = 0;
}

std::string NormalisedTail(const std::string& command_tail) {
  std::string tail = command_tail.substr(0, command_tail.find_first_of(std::string("\r\0", 2)));
  tail.erase(0, tail.find_first_not_of(' '));
  return platform::UpperAscii(tail);
}

std::string ReadCommandOptions(terminal::Door& door, std::string& tail) {
  terminal::StartupState& s = door.startup;
  CommandOptions options = TakeCommandOptions(tail);
  s.IrqOptionText = std::move(options.irq_option_text);
  s.AddrOptionText = std::move(options.addr_option_text);
  if (options.ps2) door.library.serial().CommUsePs2Ports();
  s.LockedBaud = options.locked_baud;
  return options.bbs_type;
}

CommandOptions TakeCommandOptions(std::string& tail) {
  CommandOptions options;
  TakeOption(tail, "IRQ=", options.irq_option_text);
  TakeOption(tail, "ADDR=&H", options.addr_option_text);
  options.ps2 = TakeKeyword(tail, "PS2");
  constexpr string_view kLocked = "LOCKED:";
  std::string locked;
  if (TakeOption(tail, kLocked, locked)) {
    options.locked_baud = LockedRate(locked.substr(kLocked.size()));
  }
  options.bbs_type = TakeKindOptions(tail);
  return options;
}

// The first blank of the tail ends the name and stays with it: DOS ignores a blank at the
// end of a name, and the not-found message shows the name as taken.
std::string TakeConfigurationName(std::string& tail) {
  const size_t blank = tail.find(' ');
  const size_t length = blank == kAbsent ? tail.size() : blank + 1;
  std::string name = tail.substr(0, length);
  tail = CutOut(tail, 1, int64_t(length));
  return name;
}

bool TakeKeyword(std::string& tail, string_view keyword) {
  const size_t p = tail.find(keyword);
  if (p == kAbsent) return false;
  tail = CutOut(tail, int64_t(p) + 1, int64_t(p + keyword.size()));
  return true;
}

int16_t FileExists(platform::Machine& machine, const std::string& name) {
  std::string buffer(kSearchBufferLength, ' ');
  int16_t result = 0;
  lowlevel::FindFirstFile(machine, name + '\0', kEveryAttribute, buffer, result);
  namespace dos_error = platform::dos_error;
  return result == dos_error::kFileNotFound || result == dos_error::kNoMoreFiles ? 0 : -1;
}

std::string CutOut(const std::string& text, int64_t first, int64_t last) {
  const auto size = int64_t(text.size());
  std::string kept = first <= 1 ? std::string() : text.substr(0, size_t(std::min(first - 1, size)));
  if (last < size) kept += text.substr(size_t(std::max<int64_t>(last, 0)));
  return kept;
}

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == kAbsent) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace electa::door
