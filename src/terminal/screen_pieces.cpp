#include "terminal/screen_pieces.h"

#include <cmath>

#include "lowlevel/screen/window_library.h"
#include "runtime/rounding.h"
#include "terminal/door.h"
#include "terminal/output_engine.h"
#include "terminal/status_line.h"

namespace electa::terminal {
namespace {

constexpr int kScreenColumns = 80;
constexpr char kFormFeed = 12;

}  // namespace

void ClearScreen(Door& door) {
  door.CurrentWindow = 1;
  // Applies the current colours to the window again, so the clear fills with them. The
  // caller's screen is cleared by the form feed, not by the sequence this returns.
  std::string sequence;
  SetColor(door, sequence, door.output.CurrentForeground, door.output.CurrentBackground);
  int error = 0;  // window 1 is always there: nothing to report
  door.library.windows().ClearWindow(1, error);
  if (!door.local()) SendRemote(door, std::string(1, kFormFeed));
  UpdateStatusLine(door);
}

void CenterNextLine(Door& door, const std::string& text) {
  const float length = float(VisibleText(door, text).size());
  // Longer than the screen: negative, which centres nothing.
  door.output.PendingCentreColumn = std::floor((kScreenColumns - length) / 2);
}

void ApplyPendingCentring(Door& door, std::string& text) {
  const int padding = runtime::CInt(CenterPadding(door));
  text = std::string(size_t(padding), ' ') + text;
  door.output.PendingCentreColumn = 0;
}

void PrintArtLine(Door& door, std::string& text, float line_breaks) {
  if (door.output.PendingCentreColumn != 0) ApplyPendingCentring(door, text);
  EmitCodedText(door, text);
  if (line_breaks > 0) NewLines(door, line_breaks);
}

}  // namespace electa::terminal
