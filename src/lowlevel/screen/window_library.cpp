#include "lowlevel/screen/window_library.h"

#include "lowlevel/library.h"

namespace electa::lowlevel {

// Placeholder until the window library lands.
WindowLibrary::WindowLibrary(platform::Machine& machine, LibraryState& state,
                             std::function<void()> initialise)
    : machine_(machine), state_(state), initialise_(std::move(initialise)) {}
void WindowLibrary::DefineWindow(int, int, int, int, int, int, int& error) { error = 0; }
void WindowLibrary::SetWindowAnsi(int, int& error) { error = 0; }
void WindowLibrary::WindowPrint(int, const std::string&, int& error) { error = 0; }
void WindowLibrary::GetWindowCursor(int, int& row, int& column, int& error) {
  row = column = 1;
  error = 0;
}
void WindowLibrary::LocateInWindow(int, int, int, int& error) { error = 0; }
void WindowLibrary::ClearWindow(int, int& error) { error = 0; }
void WindowLibrary::SetWindowAttribute(int, int, int& error) { error = 0; }
int WindowLibrary::MakeAttribute(int foreground, int background) {
  if (foreground > 15) foreground -= 16, background += 8;
  return foreground + background * 16;
}

}  // namespace electa::lowlevel
