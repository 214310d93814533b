#include "platform/video.h"

#include "platform/machine.h"

namespace electa::platform {
namespace {

// A 14-bit cell address: the controller's address counter wraps there.
constexpr uint16_t kAddressMask = 0x3FFF;

}  // namespace

Video::Video(Machine& machine, bool monochrome) : machine_(machine), monochrome_(monochrome) {
  machine_.MapPorts(crtc_base(), crtc_port::kStatus + 1, this);
}

uint8_t Video::In(uint16_t port) {
  switch (port - crtc_base()) {
    case crtc_port::kIndex:
      return index_;
    case crtc_port::kData:
      return registers_[index_];
    case crtc_port::kStatus: {
      // Each read moves the beam on: bit 0 alternates, and every fourth read is also in the
      // vertical retrace (which is always a time of disabled display). A wait for 0 and then
      // 1 on either bit ends within a few reads.
      const uint32_t phase = status_reads_++ & 3;
      uint8_t status = 0;
      if (phase & 1) status |= crtc_status::kDisplayDisabled;
      if (phase == 3) status |= crtc_status::kVerticalRetrace;
      return status;
    }
  }
  return 0xFF;  // the mode and colour registers are write-only
}

void Video::Out(uint16_t port, uint8_t value) {
  switch (port - crtc_base()) {
    case crtc_port::kIndex:
      index_ = value & crtc_register::kIndexMask;
      return;
    case crtc_port::kData:
      registers_[index_] = value;
      return;
  }
}

uint16_t Video::start_address() const {
  using namespace crtc_register;
  return uint16_t(((registers_[kStartAddressHigh] << 8) | registers_[kStartAddressLow]) &
                  kAddressMask);
}

uint16_t Video::CursorCell() const {
  using namespace crtc_register;
  const uint16_t location =
      uint16_t((registers_[kCursorLocationHigh] << 8) | registers_[kCursorLocationLow]);
  return uint16_t((location - start_address()) & kAddressMask);
}

int Video::cursor_row() const {
  return CursorCell() / kColumns;
}
int Video::cursor_col() const {
  return CursorCell() % kColumns;
}

bool Video::cursor_visible() const {
  // Programs hide the cursor either with the cursor-off bit or by parking it below the last
  // row; neither shows on the screen.
  if (registers_[crtc_register::kCursorStart] & crtc_cursor_start::kCursorOff) return false;
  return CursorCell() < kColumns * kRows;
}

ScreenImage Video::Image() const {
  ScreenImage image;
  image.cells = machine_.memory().Data((uint32_t(segment()) << 4) + 2u * start_address());
  image.cursor_visible = cursor_visible();
  // A cursor parked off the page has no cell to name; the host gets the corner.
  if (CursorCell() < kColumns * kRows) {
    image.cursor_row = cursor_row();
    image.cursor_col = cursor_col();
  }
  image.monochrome = monochrome_;
  return image;
}

}  // namespace electa::platform
