/*
 * Moves byte strings one byte at a time through Read8 and Write8, so addresses wrap at 1 MiB and
 * video stores are counted.
 */
#include "platform/memory.h"

namespace electa::platform {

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
