// The text-mode video adapter: text memory at B800:0000 (colour) or B000:0000 (monochrome),
// the CRT controller's index and data ports (cursor location, cursor start with its
// cursor-off bit) and the status port, whose retrace bits change between reads so waits end.
#pragma once

#include <cstdint>

#include "platform/port_device.h"
#include "platform/wiring.h"

namespace electa::platform {

class Machine;

class Video : public PortDevice {
 public:
  Video(Machine& machine, bool monochrome);

  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;

  bool monochrome() const { return monochrome_; }
  uint16_t segment() const { return monochrome_ ? 0xB000 : 0xB800; }
  uint16_t crtc_base() const { return monochrome_ ? 0x3B4 : 0x3D4; }

  // The cursor as the CRT controller shows it: cell offset from the start address.
  int cursor_row() const;
  int cursor_col() const;
  bool cursor_visible() const;
  // The displayed page (from the CRT controller's start address) and the cursor.
  ScreenImage Image() const;

 private:
  Machine& machine_;
  bool monochrome_;
  uint8_t index_ = 0;
  uint8_t registers_[32] = {};
  bool status_toggle_ = false;
};

}  // namespace electa::platform
