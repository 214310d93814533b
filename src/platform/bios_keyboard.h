// The keyboard BIOS, INT 16h: wait for a key, check for a key, shift flags, and storing a
// keystroke. Keys come back with the scan code in AH and the character in AL.
#pragma once

#include <cstdint>

#include "platform/registers.h"
#include "platform/wiring.h"

namespace electa::platform {

class Machine;

class BiosKeyboard {
 public:
  explicit BiosKeyboard(Machine& machine) : machine_(machine) {}

  // Takes INT 16h.
  void Install();

 private:
  // Whether a function reports every key of the enhanced keyboard, or only those of the
  // original one.
  enum class KeySet { kOriginal, kEnhanced };

  void Service(Registers& regs);
  void WaitForKey(Registers& regs, KeySet keys);   // 00h, 10h
  void CheckForKey(Registers& regs, KeySet keys);  // 01h, 11h
  void StoreKey(Registers& regs);                  // 05h
  // The next key in the buffer that `keys` reports, dropping those it does not.
  bool NextKey(PcKey& key, KeySet keys);

  Machine& machine_;
};

}  // namespace electa::platform
