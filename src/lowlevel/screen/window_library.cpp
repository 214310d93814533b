/*
 * The calls that take a window number fetch that window's record from the shared library state,
 * then read or change it directly or hand it to a WindowScreen built for that one call. The video
 * segment and the need for retrace waits are worked out at the first definition and reused for
 * later ones. A window has to be defined before text is printed to it, since the definition
 * supplies the geometry, segment and offsets that drawing uses.
 */
#include "lowlevel/screen/window_library.h"

#include "lowlevel/library.h"
#include "lowlevel/screen/video_bios.h"
#include "lowlevel/screen/window_screen.h"
#include "platform/machine.h"

namespace electa::lowlevel {
namespace {

constexpr uint16_t kMonochromeSegment = 0xB000;
constexpr uint16_t kColourSegment = 0xB800;
// Equipment word bits 4-5: the initial video mode; both set is the monochrome adapter.
constexpr uint16_t kEquipmentVideoBits = 0x0030;
// The CRT status port lies 6 above the CRT controller's index port.
constexpr uint16_t kStatusPortFromCrtc = 6;
constexpr int kLastColourPage = 3;
constexpr uint16_t kPageBytes = 4096;

}  // namespace

WindowLibrary::WindowLibrary(platform::Machine& machine, LibraryState& state,
                             std::function<void()> initialise)
    : machine_(machine), state_(state), initialise_(std::move(initialise)) {}

WindowRecord* WindowLibrary::LookUp(int window, int& error) {
  // This runs before the number is checked, so even a call with a bad window number initialises
  // the library.
  if (!state_.initialised) {
    if (initialise_) initialise_();
    state_.initialised = true;
  }
  if (window != 1 && window != 2) {
    error = window_error::kBadWindow;
    return nullptr;
  }
  error = window_error::kNone;
  return &state_.blocks[window - 1].window;
}

void WindowLibrary::DecideVideo() {
  video_decided_ = true;
  const uint16_t equipment = machine_.memory().Read16(platform::bda::kEquipment);
  const bool monochrome = (equipment & kEquipmentVideoBits) == kEquipmentVideoBits;
  video_segment_ = monochrome ? kMonochromeSegment : kColourSegment;
  // The monochrome test comes first, so the BIOS is asked about EGA only on a colour adapter.
  snow_ = !monochrome && !HasEgaOrBetter(machine_);
}

void WindowLibrary::DefineWindow(int window, int page, int top, int left, int bottom, int right,
                                 int& error) {
  WindowRecord* w = LookUp(window, error);
  if (!w) return;
  if (!video_decided_) DecideVideo();
  // Bounds are the caller's business: the door defines its two windows once, by hand.
  w->page = uint8_t(page);
  w->top = uint8_t(top - 1);
  w->left = uint8_t(left - 1);
  w->bottom = uint8_t(bottom - 1);
  w->right = uint8_t(right - 1);
  w->columns = machine_.memory().Read16(platform::bda::kColumns);
  w->screen_segment = video_segment_;
  w->retrace_port = 0;
  if (video_segment_ == kMonochromeSegment) {
    // The monochrome adapter has one page.
    w->page = 0;
    w->page_offset = 0;
  } else {
    if (snow_) {
      w->retrace_port =
          uint16_t(machine_.memory().Read16(platform::bda::kCrtcBase) + kStatusPortFromCrtc);
    }
    // The cast turns a negative page into a large number, -1 into 65535, so one comparison rejects
    // both ends; page 2 passes and starts at offset 8192.
    if (uint16_t(page) > kLastColourPage) {
      error = window_error::kBadPage;
      return;
    }
    w->page_offset = uint16_t(page * kPageBytes);
  }
  // This comes last because the screen object copies the segment and retrace port when built, and
  // Home derives the write offset from the page offset and column count.
  WindowScreen(machine_, *w).Home();
}

void WindowLibrary::SetWindowAnsi(int window, int& error) {
  WindowRecord* w = LookUp(window, error);
  if (!w) return;
  w->writer = Writer::kAnsi;
  // A half-received sequence is dropped, so the next byte is not taken as part of it.
  w->ansi_state = 0;
}

void WindowLibrary::WindowPrint(int window, const std::string& text, int& error) {
  WindowRecord* w = LookUp(window, error);
  // Empty text counts as success, even for a window not yet defined.
  if (!w || text.empty()) return;
  if (w->top == 0xFF) {
    error = window_error::kNotDefined;
    return;
  }
  WindowScreen(machine_, *w).Print(text);
}

void WindowLibrary::GetWindowCursor(int window, int& row, int& column, int& error) {
  WindowRecord* w = LookUp(window, error);
  if (!w) return;
  row = w->cursor_row + 1;
  column = w->cursor_col + 1;
}

void WindowLibrary::LocateInWindow(int window, int row, int column, int& error) {
  WindowRecord* w = LookUp(window, error);
  if (!w) return;
  WindowScreen(machine_, *w).Locate(row, column);
}

void WindowLibrary::ClearWindow(int window, int& error) {
  WindowRecord* w = LookUp(window, error);
  if (!w) return;
  WindowScreen(machine_, *w).Clear();
}

void WindowLibrary::SetWindowAttribute(int window, int attribute, int& error) {
  WindowRecord* w = LookUp(window, error);
  if (!w) return;
  w->attribute = uint8_t(attribute);
}

int WindowLibrary::MakeAttribute(int foreground, int background) {
  // Foregrounds 16 to 31 are the blinking forms: the blink bit sits above the background.
  if (foreground > 15) {
    // For example, 30 on 1 becomes 14 on 9, and 14 + 9 * 16 gives 158, or 9Eh.
    foreground -= 16;
    background += 8;
  }
  return foreground + background * 16;
}

}  // namespace electa::lowlevel
