// A copy of the PC's memory outside page 0 of the colour text screen and outside the BIOS
// data area (where the cursor positions and the tick count live), to tell afterwards that a
// writer of the screen stored nothing anywhere else. Memory wraps at 1 MiB, so a stray
// store is no address fault the sanitizers would see: only this comparison finds it.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/memory.h"

namespace electa::fuzz {

class MemoryBesideScreen {
 public:
  static constexpr uint32_t kScreenFirst = 0xB8000;
  static constexpr uint32_t kScreenEnd = kScreenFirst + 80 * 25 * 2;
  static constexpr uint32_t kBiosDataFirst = 0x400;
  static constexpr uint32_t kBiosDataEnd = 0x500;

  MemoryBesideScreen() = default;
  explicit MemoryBesideScreen(const platform::Memory& memory) { Take(memory); }

  // Takes the copy; a copy kept from one input to the next reuses its storage, which
  // spares a megabyte of fresh pages on every run.
  void Take(const platform::Memory& memory) {
    copy_.assign(memory.Data(0), memory.Data(0) + platform::Memory::kSize);
  }

  bool Unchanged(const platform::Memory& memory) const {
    return Same(memory, 0, kBiosDataFirst) && Same(memory, kBiosDataEnd, kScreenFirst) &&
           Same(memory, kScreenEnd, platform::Memory::kSize);
  }

 private:
  bool Same(const platform::Memory& memory, uint32_t first, uint32_t end) const {
    return std::memcmp(memory.Data(first), copy_.data() + first, end - first) == 0;
  }

  std::vector<uint8_t> copy_;
};

}  // namespace electa::fuzz
