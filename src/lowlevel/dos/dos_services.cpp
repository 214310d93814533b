#include "lowlevel/dos/dos_services.h"

#include <algorithm>

#include "platform/machine.h"

namespace electa::lowlevel {
namespace {

// The caller's name and buffer are placed in conventional memory for DOS to see: the name at
// the start of this area, the buffer after it.
constexpr uint16_t kScratchSegment = 0x9000;
constexpr uint16_t kNameOffset = 0x0000;
constexpr uint16_t kBufferOffset = 0x1000;
constexpr size_t kMaxName = kBufferOffset - kNameOffset - 1;  // room for a closing zero
constexpr size_t kMaxBuffer = 0x100;

constexpr uint8_t kSetDta = 0x1A;
constexpr uint8_t kFindFirst = 0x4E;
constexpr uint16_t kGetVersion = 0x3000;
constexpr uint16_t kShareCheck = 0x1000;
constexpr uint16_t kSetSharingRetry = 0x440B;
constexpr uint8_t kShareLoaded = 0xFF;

uint32_t Scratch(uint16_t offset) {
  return platform::FarPtr{kScratchSegment, offset}.Linear();
}

}  // namespace

void FindFirstFile(platform::Machine& machine, const std::string& file_name, int16_t attribute_mask,
                   std::string& work_buffer, int16_t& result) {
  platform::Memory& memory = machine.memory();
  // The zero after the copy only matters for a name that lacks its own.
  memory.WriteBytes(Scratch(kNameOffset), file_name.substr(0, kMaxName) + '\0');
  const size_t buffer_size = std::min(work_buffer.size(), kMaxBuffer);
  memory.WriteBytes(Scratch(kBufferOffset), work_buffer.substr(0, buffer_size));

  platform::Registers regs;
  regs.SetAh(kSetDta);
  regs.ds = kScratchSegment;
  regs.dx = kBufferOffset;
  machine.Int(0x21, regs);

  regs = platform::Registers();
  regs.SetAh(kFindFirst);
  regs.cx = uint16_t(attribute_mask) & 0x00FF;
  regs.ds = kScratchSegment;
  regs.dx = kNameOffset;
  machine.Int(0x21, regs);
  result = int16_t(regs.ax);

  work_buffer.replace(0, buffer_size,
                      memory.ReadBytes(Scratch(kBufferOffset), uint32_t(buffer_size)));
}

void ShareInstalled(platform::Machine& machine, int16_t& result) {
  result = 0;
  platform::Registers regs;
  regs.ax = kGetVersion;
  machine.Int(0x21, regs);
  if (regs.Al() < 3) return;
  regs = platform::Registers();
  regs.ax = kShareCheck;
  machine.Int(0x2F, regs);
  if (regs.Al() == kShareLoaded) result = -1;
}

void SetSharingRetry(platform::Machine& machine, int16_t retries, int16_t delay) {
  platform::Registers regs;
  regs.ax = kSetSharingRetry;
  regs.dx = uint16_t(retries);
  regs.cx = uint16_t(delay);
  machine.Int(0x21, regs);
}

}  // namespace electa::lowlevel
