#include "platform/keyboard.h"

#include "platform/machine.h"

namespace electa::platform {

void Keyboard::Sync() {
  PcKey key;
  while (source_ && buffer_.size() < kBufferKeys && source_->TakeKey(key)) {
    buffer_.push_back(key);
    machine_.NoteActivity();
  }
}

bool Keyboard::Peek(PcKey& key) const {
  if (buffer_.empty()) return false;
  key = buffer_.front();
  return true;
}

bool Keyboard::Take(PcKey& key) {
  if (!Peek(key)) return false;
  buffer_.pop_front();
  return true;
}

}  // namespace electa::platform
