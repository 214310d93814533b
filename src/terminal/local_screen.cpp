#include "terminal/local_screen.h"

#include "lowlevel/screen/window_library.h"
#include "runtime/rounding.h"
#include "terminal/door.h"

namespace electa::terminal {

// The door's reals become the library's integers as every conversion of the door does:
// to the nearest, halves to even. The window library's one error is a window other than 1
// and 2, and CurrentWindow is always one of them: its codes have nothing to say here.

LocalCursorPosition LocalCursor(Door& door) {
  LocalCursorPosition at;
  int error = 0;
  door.library.windows().GetWindowCursor(door.CurrentWindow, at.row, at.column, error);
  return at;
}

void LocalLocate(Door& door, float row, float column) {
  int error = 0;
  door.library.windows().LocateInWindow(door.CurrentWindow, runtime::CInt(row),
                                        runtime::CInt(column), error);
}

void LocalPadTo(Door& door, float column) {
  const int n = runtime::CInt(column) - LocalCursor(door).column;
  if (n > 0) LocalPrint(door, std::string(size_t(n), ' '), kSameLine);
}

void LocalColor(Door& door, float foreground, float background) {
  int error = 0;
  const int attribute =
      lowlevel::WindowLibrary::MakeAttribute(runtime::CInt(foreground), runtime::CInt(background));
  door.library.windows().SetWindowAttribute(door.CurrentWindow, attribute, error);
}

void LocalPrint(Door& door, const std::string& text, float newline) {
  int error = 0;
  lowlevel::WindowLibrary& windows = door.library.windows();
  if (newline == kNewLine) {
    windows.WindowPrint(door.CurrentWindow, text + "\r\n", error);
  } else {
    windows.WindowPrint(door.CurrentWindow, text, error);
  }
}

}  // namespace electa::terminal
