// The text-mode video adapter: text memory at B800:0000 (colour) or B000:0000 (monochrome),
// the CRT controller's index and data ports (cursor location, cursor start with its
// cursor-off bit) and the status port, whose retrace bits change between reads so waits end.
//
// It answers as a VGA in an 80 x 25 text mode: every CRT controller register reads back, and
// memory may be stored into at any time without snow.
#pragma once

#include <cstdint>

#include "platform/port_device.h"
#include "platform/wiring.h"

namespace electa::platform {

class Machine;

// CRT controller registers (index written to crtc_base(), value through crtc_base() + 1).
//
//   index  register           bits
//   0Ah    cursor start       4-0 first scan line of the cursor; 5 cursor off
//   0Bh    cursor end         4-0 last scan line of the cursor
//   0Ch    start address high 7-0 bits 15-8 of the cell shown in the top-left corner
//   0Dh    start address low  7-0 bits 7-0
//   0Eh    cursor location high
//   0Fh    cursor location low  (a cell address, counted from the start of video memory)
namespace crtc_register {
constexpr uint8_t kCursorStart = 0x0A;
constexpr uint8_t kCursorEnd = 0x0B;
constexpr uint8_t kStartAddressHigh = 0x0C;
constexpr uint8_t kStartAddressLow = 0x0D;
constexpr uint8_t kCursorLocationHigh = 0x0E;
constexpr uint8_t kCursorLocationLow = 0x0F;
constexpr uint8_t kIndexMask = 0x1F;  // the index register has five bits
}  // namespace crtc_register

namespace crtc_cursor_start {
constexpr uint8_t kScanLineMask = 0x1F;
constexpr uint8_t kCursorOff = 0x20;
}  // namespace crtc_cursor_start

// Status register (crtc_base() + 6, read only).
//
//   bit 0  display disabled: the beam is in a horizontal or vertical retrace, so memory may
//          be touched without snow on a colour graphics adapter
//   bit 3  vertical retrace (on a monochrome adapter: the video dot; it toggles all the same)
//   other bits read 0
namespace crtc_status {
constexpr uint8_t kDisplayDisabled = 0x01;
constexpr uint8_t kVerticalRetrace = 0x08;
}  // namespace crtc_status

// Port offsets from crtc_base().
namespace crtc_port {
constexpr uint16_t kIndex = 0;
constexpr uint16_t kData = 1;
constexpr uint16_t kStatus = 6;
}  // namespace crtc_port

class Video : public PortDevice {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;
  static constexpr uint32_t kScreenBytes = kColumns * kRows * 2;  // 4000: one page of cells

  // Maps its ports, crtc_base() to crtc_base() + 6.
  Video(Machine& machine, bool monochrome);

  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;
  // What an OUT of `index` to the index port and then of `value` to the data port leave.
  void Program(uint8_t index, uint8_t value) {
    index_ = index & crtc_register::kIndexMask;
    registers_[index_] = value;
  }

  bool monochrome() const { return monochrome_; }
  uint16_t segment() const { return monochrome_ ? 0xB000 : 0xB800; }
  uint16_t crtc_base() const { return monochrome_ ? 0x3B4 : 0x3D4; }

  // A CRT controller register as last programmed.
  uint8_t crtc(uint8_t index) const { return registers_[index & crtc_register::kIndexMask]; }
  // The cell shown in the top-left corner, counted from the start of video memory.
  uint16_t start_address() const;

  // The cursor as the CRT controller shows it: cell offset from the start address.
  int cursor_row() const;
  int cursor_col() const;
  // Shown when the cursor-off bit is clear and the location lies on the displayed page.
  bool cursor_visible() const;
  // The displayed page (from the CRT controller's start address) and the cursor.
  ScreenImage Image() const;

 private:
  // The cursor's cell counted from the top-left corner of the displayed page.
  uint16_t CursorCell() const;

  Machine& machine_;
  bool monochrome_;
  uint8_t index_ = 0;
  uint8_t registers_[32] = {};
  uint32_t status_reads_ = 0;
};

}  // namespace electa::platform
