// The 1 MiB real-mode address space.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "platform/registers.h"

namespace electa::platform {

class Memory {
 public:
  static constexpr uint32_t kSize = 0x100000;
  // Text video memory lies in the B000h-BFFFFh window; writes there are noted so the
  // host knows the screen changed.
  static constexpr uint32_t kVideoFirst = 0xB0000;
  static constexpr uint32_t kVideoEnd = 0xC0000;

  // Zeroed by the host's allocator, which maps fresh pages for a block this size: only the
  // pages the program touches are ever cleared, which keeps the start of a call short.
  Memory() : bytes_(static_cast<uint8_t*>(std::calloc(kSize, 1))) {
    if (!bytes_) throw std::bad_alloc();
  }

  uint8_t Read8(uint32_t linear) const { return bytes_[linear & (kSize - 1)]; }
  void Write8(uint32_t linear, uint8_t v) {
    linear &= kSize - 1;
    bytes_[linear] = v;
    if (linear >= kVideoFirst && linear < kVideoEnd) ++video_writes_;
  }
  uint16_t Read16(uint32_t linear) const {
    return uint16_t(Read8(linear) | (Read8(linear + 1) << 8));
  }
  void Write16(uint32_t linear, uint16_t v) {
    Write8(linear, uint8_t(v));
    Write8(linear + 1, uint8_t(v >> 8));
  }
  uint32_t Read32(uint32_t linear) const {
    return uint32_t(Read16(linear)) | (uint32_t(Read16(linear + 2)) << 16);
  }
  void Write32(uint32_t linear, uint32_t v) {
    Write16(linear, uint16_t(v));
    Write16(linear + 2, uint16_t(v >> 16));
  }
  uint8_t Read8(FarPtr p) const { return Read8(p.Linear()); }
  void Write8(FarPtr p, uint8_t v) { Write8(p.Linear(), v); }
  uint16_t Read16(FarPtr p) const { return Read16(p.Linear()); }
  void Write16(FarPtr p, uint16_t v) { Write16(p.Linear(), v); }

  // Text cells from `linear` on: each of the `count` characters followed by `attribute`, as
  // that many pairs of Write8 would store them, counted as video writes the same way.
  void WriteCells(uint32_t linear, const uint8_t* characters, size_t count, uint8_t attribute);
  // `count` words of `cell` (character low, attribute high) from `linear` on, as that many
  // Write16 calls would store them.
  void FillCells(uint32_t linear, size_t count, uint16_t cell);
  // `count` bytes from `from` to `to`, as a loop of Read8 and Write8 from the first byte on
  // would copy them.
  void CopyBytes(uint32_t to, uint32_t from, size_t count);

  // Byte strings in and out of memory (buffers handed to DOS, ASCIZ names).
  void WriteBytes(uint32_t linear, const std::string& bytes);
  std::string ReadBytes(uint32_t linear, uint32_t count) const;
  // A zero-terminated string, at most max_len bytes long.
  std::string ReadAsciiz(uint32_t linear, uint32_t max_len = 256) const;

  // Counts stores into video memory, so the machine can tell whether the screen changed.
  uint64_t video_writes() const { return video_writes_; }
  const uint8_t* Data(uint32_t linear) const { return bytes_.get() + (linear & (kSize - 1)); }

 private:
  struct Free {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  // Whether `count` bytes from `linear` (already within memory) run to its end without
  // wrapping; if so, their stores in the video window are counted.
  bool CountBlock(uint32_t linear, uint64_t count);

  std::unique_ptr<uint8_t[], Free> bytes_;
  uint64_t video_writes_ = 0;
};

// Fixed places in the BIOS data area (segment 0040h) that the door and its library read.
namespace bda {
constexpr uint32_t kSerialPorts = 0x400;      // 4 words: COM1..COM4 base addresses
constexpr uint32_t kEquipment = 0x410;        // equipment word; bits 4-5 = 11b: monochrome
constexpr uint32_t kKeyboardFlags = 0x417;    // shift state
constexpr uint32_t kVideoMode = 0x449;        // byte
constexpr uint32_t kColumns = 0x44A;          // word: 80
constexpr uint32_t kPageSize = 0x44C;         // word: 4096
constexpr uint32_t kPageStart = 0x44E;        // word
constexpr uint32_t kCursorPositions = 0x450;  // 8 words: column (low), row (high) per page
constexpr uint32_t kCursorShape = 0x460;      // word: end line (low), start line (high)
constexpr uint32_t kActivePage = 0x462;       // byte
constexpr uint32_t kCrtcBase = 0x463;         // word: 3D4h colour, 3B4h monochrome
constexpr uint32_t kTickCount = 0x46C;        // dword: ticks since midnight
constexpr uint32_t kMidnightFlag = 0x470;     // byte: set when the tick count rolled over
constexpr uint32_t kRows = 0x484;             // byte: rows - 1
}  // namespace bda

}  // namespace electa::platform
