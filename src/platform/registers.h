// The processor state that an interrupt routine sees: the general registers,
// the two data segment registers and the flags a service routine reports in.
#pragma once

#include <cstdint>

namespace electa::platform {

// A real-mode address, segment:offset.
struct FarPtr {
  uint16_t segment = 0;
  uint16_t offset = 0;

  // 20-bit linear address; wraps at 1 MiB as the 8088 does.
  uint32_t Linear() const { return ((uint32_t{segment} << 4) + offset) & 0xFFFFF; }
  bool operator==(const FarPtr&) const = default;
};

struct Registers {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
  uint16_t si = 0, di = 0, bp = 0;
  uint16_t ds = 0, es = 0;
  bool carry = false;  // CF: DOS and BIOS report failure here
  bool zero = false;   // ZF: the keyboard BIOS reports "no key" here

  uint8_t Al() const { return uint8_t(ax); }
  uint8_t Ah() const { return uint8_t(ax >> 8); }
  uint8_t Bl() const { return uint8_t(bx); }
  uint8_t Bh() const { return uint8_t(bx >> 8); }
  uint8_t Cl() const { return uint8_t(cx); }
  uint8_t Ch() const { return uint8_t(cx >> 8); }
  uint8_t Dl() const { return uint8_t(dx); }
  uint8_t Dh() const { return uint8_t(dx >> 8); }
  void SetAl(uint8_t v) { ax = uint16_t((ax & 0xFF00) | v); }
  void SetAh(uint8_t v) { ax = uint16_t((ax & 0x00FF) | (v << 8)); }
  void SetBl(uint8_t v) { bx = uint16_t((bx & 0xFF00) | v); }
  void SetBh(uint8_t v) { bx = uint16_t((bx & 0x00FF) | (v << 8)); }
  void SetCl(uint8_t v) { cx = uint16_t((cx & 0xFF00) | v); }
  void SetCh(uint8_t v) { cx = uint16_t((cx & 0x00FF) | (v << 8)); }
  void SetDl(uint8_t v) { dx = uint16_t((dx & 0xFF00) | v); }
  void SetDh(uint8_t v) { dx = uint16_t((dx & 0x00FF) | (v << 8)); }
  static uint16_t Word(uint8_t high, uint8_t low) { return uint16_t((high << 8) | low); }
};

}  // namespace electa::platform
