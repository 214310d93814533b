#include "platform/memory.h"

#include <algorithm>
#include <cstring>

namespace electa::platform {

bool Memory::CountBlock(uint32_t linear, uint64_t count) {
  if (linear + count > kSize) return false;
  const uint64_t first = std::max<uint64_t>(linear, kVideoFirst);
  const uint64_t end = std::min<uint64_t>(linear + count, kVideoEnd);
  if (first < end) video_writes_ += end - first;
  return true;
}

void Memory::WriteCells(uint32_t linear, const uint8_t* characters, size_t count,
                        uint8_t attribute) {
  linear &= kSize - 1;
  if (!CountBlock(linear, 2 * uint64_t(count))) {
    // The run wraps at the top of memory: byte by byte, as each store wraps on its own.
    for (size_t i = 0; i < count; ++i) {
      Write8(uint32_t(linear + 2 * i), characters[i]);
      Write8(uint32_t(linear + 2 * i + 1), attribute);
    }
    return;
  }
  uint8_t* cell = bytes_.get() + linear;
  for (size_t i = 0; i < count; ++i, cell += 2) {
    cell[0] = characters[i];
    cell[1] = attribute;
  }
}

void Memory::FillCells(uint32_t linear, size_t count, uint16_t cell) {
  linear &= kSize - 1;
  if (!CountBlock(linear, 2 * uint64_t(count))) {
    for (size_t i = 0; i < count; ++i)
      Write16(uint32_t(linear + 2 * i), cell);
    return;
  }
  if (count == 0) return;
  // One cell, then what is already filled copied after itself.
  uint8_t* at = bytes_.get() + linear;
  at[0] = uint8_t(cell);
  at[1] = uint8_t(cell >> 8);
  const size_t bytes = 2 * count;
  for (size_t filled = 2; filled < bytes;) {
    const size_t more = std::min(filled, bytes - filled);
    std::memcpy(at + filled, at, more);
    filled += more;
  }
}

void Memory::CopyBytes(uint32_t to, uint32_t from, size_t count) {
  to &= kSize - 1;
  from &= kSize - 1;
  // Overlapping with the source ahead of the target, a forward copy reads bytes it has just
  // written; that and a wrap go byte by byte.
  const bool overlaps = to > from && to < from + count;
  if (overlaps || from + uint64_t(count) > kSize || !CountBlock(to, count)) {
    for (size_t i = 0; i < count; ++i)
      Write8(uint32_t(to + i), Read8(uint32_t(from + i)));
    return;
  }
  std::memmove(bytes_.get() + to, bytes_.get() + from, count);
}

void Memory::WriteBytes(uint32_t linear, const std::string& bytes) {
  for (size_t i = 0; i < bytes.size(); ++i)
    Write8(uint32_t(linear + i), uint8_t(bytes[i]));
}

std::string Memory::ReadBytes(uint32_t linear, uint32_t count) const {
  std::string out;
  out.reserve(count);
  for (uint32_t i = 0; i < count; ++i)
    out.push_back(char(Read8(linear + i)));
  return out;
}

std::string Memory::ReadAsciiz(uint32_t linear, uint32_t max_len) const {
  std::string out;
  // Without a zero in max_len bytes the string is cut there, unmarked.
  for (uint32_t i = 0; i < max_len; ++i) {
    uint8_t c = Read8(linear + i);
    if (c == 0) break;
    out.push_back(char(c));
  }
  return out;
}

}  // namespace electa::platform
