#include "lowlevel/screen/video_store.h"

#include "platform/machine.h"

namespace electa::lowlevel {
namespace {

// Bit 0 of the CRT status port: the display is in a retrace and memory can be touched.
constexpr uint8_t kRetrace = 0x01;

}  // namespace

VideoStore::VideoStore(platform::Machine& machine, uint16_t segment, uint16_t retrace_port)
    : machine_(machine), segment_(segment), retrace_port_(retrace_port) {}

uint32_t VideoStore::Linear(uint16_t offset) const {
  return platform::FarPtr{segment_, offset}.Linear();
}

void VideoStore::WaitForRetrace() {
  // Let a retrace already under way pass, then catch the start of the next one with
  // interrupts off, so the store lands inside it and not after an interrupt routine ran.
  while (machine_.In(retrace_port_) & kRetrace) {
  }
  machine_.Cli();
  while (!(machine_.In(retrace_port_) & kRetrace)) {
  }
  machine_.Sti();
}

void VideoStore::Store(uint16_t offset, Cell cell) {
  if (retrace_port_ != 0) WaitForRetrace();
  platform::Memory& memory = machine_.memory();
  memory.Write8(Linear(offset), cell.character);
  memory.Write8(Linear(uint16_t(offset + 1)), cell.attribute);
}

void VideoStore::StoreRun(uint16_t offset, const uint8_t* characters, size_t count,
                          uint8_t attribute) {
  // Without retrace waits nothing comes between the stores: the cells go in as one block,
  // unless the run would wrap at the end of the segment, where each store wraps on its own.
  if (retrace_port_ != 0 || uint32_t(offset) + 2 * uint64_t(count) > 0x10000) {
    for (size_t i = 0; i < count; ++i)
      Store(uint16_t(offset + 2 * i), {characters[i], attribute});
    return;
  }
  machine_.memory().WriteCells(Linear(offset), characters, count, attribute);
}

Cell VideoStore::Read(uint16_t offset) const {
  const platform::Memory& memory = machine_.memory();
  return {memory.Read8(Linear(offset)), memory.Read8(Linear(uint16_t(offset + 1)))};
}

}  // namespace electa::lowlevel
