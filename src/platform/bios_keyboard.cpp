#include "platform/bios_keyboard.h"

#include "platform/keyboard.h"
#include "platform/machine.h"

namespace electa::platform {
namespace {

// INT 16h
constexpr uint8_t kWaitForKey = 0x00;
constexpr uint8_t kCheckForKey = 0x01;
constexpr uint8_t kShiftFlags = 0x02;
constexpr uint8_t kStoreKey = 0x05;
constexpr uint8_t kWaitForEnhancedKey = 0x10;
constexpr uint8_t kCheckForEnhancedKey = 0x11;
constexpr uint8_t kEnhancedShiftFlags = 0x12;

constexpr uint32_t kExtendedShiftFlags = 0x418;  // byte: the keys held on the 101-key board
// The first scan code the original keyboard never sent (F11).
constexpr uint8_t kFirstEnhancedScan = 0x85;
// The prefix byte of the enhanced keyboard's grey keys, in place of the character code.
constexpr uint8_t kGreyKeyPrefix = 0xE0;

uint16_t KeyWord(PcKey key) {
  return uint16_t((key.scan << 8) | key.ascii);
}

}  // namespace

void BiosKeyboard::Install() {
  machine_.SetVector(0x16, machine_.InstallRoutine([this](Registers& regs) { Service(regs); },
                                                   "BIOS INT 16h", RoutineReach::kMachine));
}

void BiosKeyboard::Service(Registers& regs) {
  // The keyboard BIOS runs with interrupts on, so the clock and the lines go on while a
  // program waits for a key.
  machine_.Sti();
  Memory& memory = machine_.memory();
  switch (regs.Ah()) {
    case kWaitForKey:
      return WaitForKey(regs, KeySet::kOriginal);
    case kWaitForEnhancedKey:
      return WaitForKey(regs, KeySet::kEnhanced);
    case kCheckForKey:
      return CheckForKey(regs, KeySet::kOriginal);
    case kCheckForEnhancedKey:
      return CheckForKey(regs, KeySet::kEnhanced);
    case kShiftFlags:
      return regs.SetAl(memory.Read8(bda::kKeyboardFlags));
    case kEnhancedShiftFlags:
      regs.SetAl(memory.Read8(bda::kKeyboardFlags));
      regs.SetAh(memory.Read8(kExtendedShiftFlags));
      return;
    case kStoreKey:
      return StoreKey(regs);
  }
}

bool BiosKeyboard::NextKey(PcKey& key, KeySet keys) {
  Keyboard& keyboard = machine_.keyboard();
  while (keyboard.Peek(key)) {
    if (keys == KeySet::kEnhanced) return true;
    // The original functions never report a key the original keyboard lacked, and show a
    // grey key as its plain counterpart.
    if (key.scan >= kFirstEnhancedScan) {
      keyboard.Take(key);
      continue;
    }
    if (key.ascii == kGreyKeyPrefix && key.scan != 0) key.ascii = 0;
    return true;
  }
  return false;
}

void BiosKeyboard::WaitForKey(Registers& regs, KeySet keys) {
  PcKey key;
  while (!NextKey(key, keys))
    machine_.IdlePoll();
  PcKey taken;
  machine_.keyboard().Take(taken);
  regs.ax = KeyWord(key);
}

void BiosKeyboard::CheckForKey(Registers& regs, KeySet keys) {
  PcKey key;
  if (!NextKey(key, keys)) {
    regs.zero = true;
    // A program polling the keyboard is idle when nothing comes.
    machine_.IdlePoll();
    return;
  }
  regs.zero = false;
  regs.ax = KeyWord(key);
}

void BiosKeyboard::StoreKey(Registers& regs) {
  const bool stored = machine_.keyboard().Store({regs.Cl(), regs.Ch()});
  regs.SetAl(stored ? 0 : 1);
}

}  // namespace electa::platform
