/*
 * Each function fills a fresh register set with a service number and its arguments and raises INT
 * 10h; only the adapter check reads a register back, so the other two report no result.
 */
#include "lowlevel/screen/video_bios.h"

#include "platform/machine.h"

namespace electa::lowlevel {
namespace {

constexpr uint8_t kVideoBios = 0x10;
constexpr uint8_t kSetCursorPosition = 0x02;
constexpr uint8_t kScrollUp = 0x06;
constexpr uint8_t kAlternateSelect = 0x12;
constexpr uint8_t kEgaInformation = 0x10;

}  // namespace

void SetCursorPosition(platform::Machine& machine, uint8_t page, uint8_t row, uint8_t column) {
  platform::Registers regs;
  regs.SetAh(kSetCursorPosition);
  regs.SetBh(page);
  regs.SetDh(row);
  regs.SetDl(column);
  machine.Int(kVideoBios, regs);
}

void ScrollUp(platform::Machine& machine, uint8_t lines, uint8_t attribute, ScreenRectangle area) {
  platform::Registers regs;
  regs.SetAh(kScrollUp);
  regs.SetAl(lines);
  regs.SetBh(attribute);
  regs.SetCh(area.top);
  regs.SetCl(area.left);
  regs.SetDh(area.bottom);
  regs.SetDl(area.right);
  machine.Int(kVideoBios, regs);
}

bool HasEgaOrBetter(platform::Machine& machine) {
  platform::Registers regs;
  regs.SetAh(kAlternateSelect);
  regs.SetBl(kEgaInformation);
  machine.Int(kVideoBios, regs);
  // BL carries the subfunction in and the answer out: still 10h means the call went unanswered,
  // while an EGA or VGA leaves its memory size code, 0 to 3.
  return regs.Bl() != kEgaInformation;
}

}  // namespace electa::lowlevel
