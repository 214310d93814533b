#include "host/console/local_keyboard.h"

#include "host/console/pc_keys.h"
#include "host/host_clock.h"

namespace electa::host {

bool KeyGate::TakeKey(platform::PcKey& key) {
  if (!open()) return false;
  if (keyboard_.TakeKey(key)) return true;
  if (!at_end_ || !keyboard_.AtEnd()) return false;
  // The door may still be busy with the last keys (a vote and its goodbye): it gets a while
  // before the end counts.
  const int64_t now = HostClock::MonotonicMicros();
  if (ended_at_ == 0) ended_at_ = now;
  if (now - ended_at_ < kGraceMicros) return false;
  const std::function<void()> at_end = std::move(at_end_);
  at_end_ = nullptr;
  at_end();
  key = scan::FunctionKey(8, false, false, false);
  return true;
}

}  // namespace electa::host
