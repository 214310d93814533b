#include "terminal/status_line.h"

#include <cmath>
#include <string>
#include <string_view>

#include "lowlevel/screen/window_library.h"
#include "platform/machine.h"
#include "platform/registers.h"
#include "platform/text_colours.h"
#include "platform/video.h"
#include "runtime/number_text.h"
#include "terminal/door.h"
#include "terminal/local_screen.h"
#include "terminal/time_limit.h"

namespace electa::terminal {
namespace {

constexpr int kBlinkingLightGrey = platform::kBlinking + platform::kLightGrey;

constexpr char kBanner[] = " Quillwork 4.0B";
constexpr int kProgramFieldWidth = 48;  // the banner's row, up to where the name is centred

// INT 10h service 01h: the cursor shape; bit 5 of the start line hides the cursor.
constexpr uint8_t kSetCursorShape = 0x01;
constexpr uint16_t kCursorOffBit = 0x2000;
constexpr uint16_t kColourCursorShape = 0x0607;
constexpr uint16_t kMonochromeCursorShape = 0x0B0C;

void SetCursorShape(Door& door, uint16_t shape) {
  platform::Registers regs;
  regs.SetAh(kSetCursorShape);
  regs.cx = shape;
  door.machine.Int(0x10, regs);
}

uint16_t NormalCursorShape(Door& door) {
  return door.machine.video().monochrome() ? kMonochromeCursorShape : kColourCursorShape;
}

std::string Flag(float flag, const char* letter) {
  return flag == kFlagOn ? letter : "";
}

std::string GraphicsText(float ansi_mode) {
  if (ansi_mode == kAvatarGraphics) return "AVT";
  if (ansi_mode == kAnsiGraphics) return "GR";
  if (ansi_mode == kPlainText) return "NGR";
  return "";
}

void DrawCallerRow(Door& door) {
  const CallerRecord& c = door.caller;
  const std::string rate = door.local() ? "Local" : std::to_string(c.PortSpeed);
  std::string node = runtime::TrimmedStr(c.Node);
  if (node.size() == 1) node += ' ';

  LocalLocate(door, 24, 1);
  if (door.startup.SharingActive == kSharingActive) {
    LocalColor(door, platform::kYellow, platform::kRed);
    LocalPrint(door, node, kSameLine);
  } else {
    LocalColor(door, platform::kBlack, platform::kLightGrey);
    LocalPrint(door, "  ", kSameLine);
  }
  LocalLocate(door, 24, 3);
  LocalColor(door, platform::kBlack, platform::kLightGrey);
  // A long name pushes the fields after it right, but only so far that the row still ends
  // within 80 columns: past them it would wrap and scroll window 2 away.
  constexpr size_t kCallerFieldMost = 50;
  LocalPrint(door, (" (" + rate + ") " + Displayable(c.UserName)).substr(0, kCallerFieldMost),
             kSameLine);
  LocalPadTo(door, 40);
  LocalPrint(
      door,
      "(" + Flag(c.PrinterOn, "P") + Flag(c.PageBellOn, "B") + Flag(c.CallerAlarmOn, "A") + ")",
      kSameLine);
  LocalPadTo(door, 46);
  LocalPrint(door, "(" + GraphicsText(c.AnsiMode) + ")", kSameLine);
  LocalPadTo(door, 62);
  LocalPrint(door, "Timeleft : " + runtime::Str(c.MinutesLeft), kSameLine);
  LocalPadTo(door, 80);
}

void DrawProgramRow(Door& door) {
  const CallerRecord& c = door.caller;
  const std::string program = door.ProgramName + " " + door.ProgramVersion;
  const int padding = int(std::floor((kProgramFieldWidth - double(program.size())) / 2));

  LocalLocate(door, 25, 1);
  LocalColor(door, platform::kBlue, platform::kLightGrey);
  LocalPrint(door, kBanner, kSameLine);
  LocalColor(door, platform::kBlack, platform::kLightGrey);
  // A name too long for its field is not centred; it follows the banner.
  LocalPrint(door, std::string(size_t(padding > 0 ? padding : 0), ' ') + program, kSameLine);
  LocalPadTo(door, 68);
  LocalPrint(door, c.StartTime, kSameLine);
  LocalColor(door, kBlinkingLightGrey, platform::kBlack);
  LocalPrint(door, Flag(c.ExitToDos, "X") + Flag(c.SysopNext, "N"), kSameLine);
  LocalColor(door, platform::kBlack, platform::kLightGrey);
  if (c.ExitToDos == kFlagOff && c.SysopNext == kFlagOff) LocalPrint(door, " ", kSameLine);
  LocalPrint(door, ClockMinutes(door.machine), kSameLine);
  LocalPadTo(door, 80);
}

}  // namespace

// The window acts on these bytes (and interprets escape sequences): in a name from a drop
// file they would move the cursor, clear or scroll window 2 or even write into the caller's
// window. They are shown as a small square instead; every other byte shows as its glyph.
std::string Displayable(const std::string& name) {
  constexpr std::string_view kActedOn = "\a\b\t\n\f\r\x1b";
  constexpr char kStandIn = char(254);
  std::string shown = name;
  for (char& c : shown) {
    if (kActedOn.find(c) != std::string_view::npos) c = kStandIn;
  }
  return shown;
}

void UpdateStatusLine(Door& door) {
  const LocalCursorPosition cursor = LocalCursor(door);
  // The cursor would flicker across the status rows while they are drawn.
  SetCursorShape(door, NormalCursorShape(door) | kCursorOffBit);
  door.CurrentWindow = 2;

  DrawCallerRow(door);
  DrawProgramRow(door);

  SetCursorShape(door, NormalCursorShape(door));
  LocalColor(door, door.startup.InputColor, door.output.CurrentBackground);
  door.CurrentWindow = 1;
  LocalLocate(door, float(cursor.row), float(cursor.column));
}

}  // namespace electa::terminal
