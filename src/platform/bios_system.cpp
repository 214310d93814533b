#include "platform/bios_system.h"

#include "platform/machine.h"

namespace electa::platform {
namespace {

constexpr uint32_t kMemorySize = 0x413;  // word: kilobytes of conventional memory
constexpr uint16_t kConventionalKb = 640;

// INT 15h
constexpr uint8_t kGetConfiguration = 0xC0;
constexpr uint8_t kUnsupported = 0x86;  // AH when a function is not served

// The configuration table: a word giving the length of what follows, then model, submodel,
// BIOS revision and five feature bytes.
constexpr uint16_t kTableLength = 8;
// Feature byte 1:
//   bit 7 hard disk BIOS uses DMA 3    bit 6 second interrupt controller present
//   bit 5 real-time clock present      bit 4 INT 15h 4Fh called on each keystroke
//   bit 3 wait for external event      bit 2 extended BIOS data area    bit 1 Micro Channel
// Only the cascaded controller is here.
constexpr uint8_t kSecondPic = 0x40;
constexpr uint8_t kBiosRevision = 0x00;

}  // namespace

void BiosSystem::Install() {
  Memory& memory = machine_.memory();
  memory.Write16(bda::kEquipment,
                 machine_.config().monochrome ? equipment::kMonochrome80 : equipment::kColour80);
  memory.Write16(kMemorySize, kConventionalKb);
  WriteConfigurationTable();

  machine_.SetVector(
      0x11, machine_.InstallRoutine(
                [this](Registers& regs) { regs.ax = machine_.memory().Read16(bda::kEquipment); },
                "BIOS INT 11h", RoutineReach::kMachine));
  machine_.SetVector(
      0x12, machine_.InstallRoutine(
                [this](Registers& regs) { regs.ax = machine_.memory().Read16(kMemorySize); },
                "BIOS INT 12h", RoutineReach::kMachine));
  machine_.SetVector(0x15, machine_.InstallRoutine([this](Registers& regs) { Service(regs); },
                                                   "BIOS INT 15h", RoutineReach::kMachine));
}

void BiosSystem::WriteConfigurationTable() {
  Memory& memory = machine_.memory();
  const MachineConfig& config = machine_.config();
  const uint32_t at = kConfigurationTable.Linear();
  memory.Write16(at, kTableLength);
  memory.Write8(at + 2, config.model);
  memory.Write8(at + 3, config.submodel);
  memory.Write8(at + 4, kBiosRevision);
  memory.Write8(at + 5, kSecondPic);
  for (uint32_t i = 6; i < 2 + kTableLength; ++i)
    memory.Write8(at + i, 0);
  // Older programs read the model straight from the ROM instead of asking.
  memory.Write8(kModelByte.Linear(), config.model);
}

void BiosSystem::Service(Registers& regs) {
  if (regs.Ah() == kGetConfiguration) {
    regs.es = kConfigurationTable.segment;
    regs.bx = kConfigurationTable.offset;
    regs.SetAh(0);
    regs.carry = false;
    return;
  }
  regs.SetAh(kUnsupported);
  regs.carry = true;
}

}  // namespace electa::platform
