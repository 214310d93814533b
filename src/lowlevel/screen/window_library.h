// Two rectangular windows on the PC text screen, written straight into video memory, with
// their own cursor, attribute and escape-sequence state. Scrolling, clearing and the hardware
// cursor go through the video BIOS. Coordinates given and returned are 1-based screen
// coordinates; errors come back through the out-parameter (0 = success).
#pragma once

#include <cstdint>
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
  // The window's record, or null with error -1; the first lookup initialises the library.
  WindowRecord* LookUp(int window, int& error);
  // The video segment and the snow flag, decided once for the whole library.
  void DecideVideo();

  platform::Machine& machine_;
  LibraryState& state_;
  std::function<void()> initialise_;
  bool video_decided_ = false;
  uint16_t video_segment_ = 0;
  bool snow_ = false;  // a colour adapter without EGA or VGA: stores wait for a retrace
};

}  // namespace electa::lowlevel
