#include "runtime/in_key.h"

#include "platform/machine.h"

namespace electa::runtime {
namespace {
constexpr uint8_t kKeyboardBios = 0x16;
constexpr uint16_t kReadKey = 0x0000;   // waits; AL character, AH scan code
constexpr uint16_t kCheckKey = 0x0100;  // ZF set when no key is waiting
}  // namespace

std::string InKey(platform::Machine& machine) {
  platform::Registers regs;
  regs.ax = kCheckKey;
  machine.Int(kKeyboardBios, regs);
  if (regs.zero) return {};
  regs = {};
  regs.ax = kReadKey;
  machine.Int(kKeyboardBios, regs);
  if (regs.Al() == 0) return std::string(1, '\0') + char(regs.Ah());
  return std::string(1, char(regs.Al()));
}

}  // namespace electa::runtime
