#include "platform/keyboard.h"

#include "platform/machine.h"

namespace electa::platform {
namespace {

constexpr uint32_t kBdaBase = 0x400;
constexpr uint32_t kHead = 0x41A;         // word: offset of the next key to take
constexpr uint32_t kTail = 0x41C;         // word: offset of the next free slot
constexpr uint32_t kBufferStart = 0x480;  // word
constexpr uint32_t kBufferEnd = 0x482;    // word
// The PC's own ring: 16 slots from 0040:001E, one always free, so 15 keys.
constexpr uint16_t kDefaultStart = 0x1E;
constexpr uint16_t kDefaultEnd = 0x3E;

}  // namespace

Keyboard::Keyboard(Machine& machine, KeySource* source) : machine_(machine), source_(source) {
  Memory& memory = machine_.memory();
  memory.Write16(kBufferStart, kDefaultStart);
  memory.Write16(kBufferEnd, kDefaultEnd);
  memory.Write16(kHead, kDefaultStart);
  memory.Write16(kTail, kDefaultStart);
}

Keyboard::Ring Keyboard::Bounds() const {
  const Memory& memory = machine_.memory();
  Ring ring{memory.Read16(kBufferStart), memory.Read16(kBufferEnd)};
  // Pointers a program has spoilt would send the ring through the whole segment; the
  // PC's own ring is the sane reading of them.
  if (ring.end <= ring.start || (ring.end - ring.start) % 2 || ring.end - ring.start < 4) {
    ring = {kDefaultStart, kDefaultEnd};
  }
  return ring;
}

uint16_t Keyboard::Next(uint16_t offset) const {
  const Ring ring = Bounds();
  offset = uint16_t(offset + 2);
  return offset >= ring.end ? ring.start : offset;
}

bool Keyboard::Sync() {
  PcKey key;
  bool came = false;
  while (source_ && Next(machine_.memory().Read16(kTail)) != machine_.memory().Read16(kHead) &&
         source_->TakeKey(key)) {
    Store(key);
    machine_.NoteActivity();
    came = true;
  }
  return came;
}

bool Keyboard::Peek(PcKey& key) const {
  const Memory& memory = machine_.memory();
  const uint16_t head = memory.Read16(kHead);
  if (head == memory.Read16(kTail)) return false;
  const uint16_t word = memory.Read16(kBdaBase + head);
  key = {uint8_t(word), uint8_t(word >> 8)};
  return true;
}

bool Keyboard::Take(PcKey& key) {
  if (!Peek(key)) return false;
  Memory& memory = machine_.memory();
  memory.Write16(kHead, Next(memory.Read16(kHead)));
  return true;
}

bool Keyboard::Store(PcKey key) {
  Memory& memory = machine_.memory();
  const uint16_t tail = memory.Read16(kTail);
  const uint16_t next = Next(tail);
  if (next == memory.Read16(kHead)) return false;
  memory.Write16(kBdaBase + tail, uint16_t((key.scan << 8) | key.ascii));
  memory.Write16(kTail, next);
  return true;
}

size_t Keyboard::pending() const {
  const Memory& memory = machine_.memory();
  const Ring ring = Bounds();
  const int size = ring.end - ring.start;
  const int used = ((memory.Read16(kTail) - memory.Read16(kHead)) % size + size) % size;
  return size_t(used / 2);
}

}  // namespace electa::platform
