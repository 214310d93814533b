// Two rectangular windows on the PC text screen, written straight into video memory, with
// their own cursor, attribute and escape-sequence state. Scrolling, clearing and the hardware
// cursor go through the video BIOS. Coordinates given and returned are 1-based screen
// coordinates; errors come back through the out-parameter (0 = success).
#pragma once

#include <functional>
#include <string>

#include "lowlevel/channel_block.h"

namespace electa::platform {
class Machine;
}

namespace electa::lowlevel {

struct LibraryState;

namespace window_error {
constexpr int kNone = 0;
constexpr int kBadWindow = -1;
constexpr int kBadPage = -10;
constexpr int kNotDefined = -11;
}  // namespace window_error

class WindowLibrary {
 public:
  // `initialise` runs the library's one-time initialisation (shared with the serial driver).
  WindowLibrary(platform::Machine& machine, LibraryState& state, std::function<void()> initialise);

  void DefineWindow(int window, int page, int top, int left, int bottom, int right, int& error);
  void SetWindowAnsi(int window, int& error);
  void WindowPrint(int window, const std::string& text, int& error);
  void GetWindowCursor(int window, int& row, int& column, int& error);
  void LocateInWindow(int window, int row, int column, int& error);
  void ClearWindow(int window, int& error);
  void SetWindowAttribute(int window, int attribute, int& error);
  static int MakeAttribute(int foreground, int background);

 private:
  platform::Machine& machine_;
  LibraryState& state_;
  std::function<void()> initialise_;
};

}  // namespace electa::lowlevel
