#include "host/fd_state.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>

namespace electa::host {
namespace {

// What a signal handler needs to put descriptors back, in plain memory it may read.
struct Slot {
  // Set last when a slot is filled, so a handler that interrupts the constructor skips a
  // half-written slot.
  std::atomic<bool> used{false};
  unsigned order = 0;
  int fd = -1;
  int flags = -1;
  bool is_terminal = false;
  termios terminal{};
  // As the run had it when the program stopped.
  int running_flags = -1;
  bool running_terminal_known = false;
  termios running_terminal{};
};

constexpr int kSlots = 16;
Slot slots[kSlots];
unsigned next_order = 0;

void RestoreSlot(const Slot& s) {
  // TCSADRAIN lets output already written go out under the old settings first.
  if (s.is_terminal) tcsetattr(s.fd, TCSADRAIN, &s.terminal);
  if (s.flags != -1) fcntl(s.fd, F_SETFL, s.flags);
}

}  // namespace

SavedFdState::SavedFdState(int fd) : fd_(fd), slot_(-1) {
  flags_ = fcntl(fd, F_GETFL);
  // tcgetattr() is what isatty() asks, and fails alike for anything but a terminal.
  is_terminal_ = tcgetattr(fd, &terminal_) == 0;
  for (int i = 0; i < kSlots; ++i) {
    if (slots[i].used.load()) continue;
    slots[i].fd = fd;
    slots[i].flags = flags_;
    slots[i].is_terminal = is_terminal_;
    slots[i].terminal = terminal_;
    slots[i].running_flags = -1;
    slots[i].running_terminal_known = false;
    slots[i].order = ++next_order;
    slots[i].used.store(true);
    slot_ = i;
    break;
  }
}

SavedFdState::~SavedFdState() {
  // Restored before the slot is freed, so a signal between the two still finds it.
  Restore();
  if (slot_ >= 0) slots[slot_].used.store(false);
}

void SavedFdState::SetNonBlocking() {
  if (flags_ != -1) fcntl(fd_, F_SETFL, flags_ | O_NONBLOCK);
}

void SavedFdState::SetRaw() {
  if (!is_terminal_) return;
  // Starts from the saved settings, not the current ones, so repeated calls give the same result.
  termios raw = terminal_;
  cfmakeraw(&raw);
  // A read returns as soon as one byte is there, with no timer.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(fd_, TCSADRAIN, &raw);
}

void SavedFdState::Restore() {
  Slot s;
  s.fd = fd_;
  s.flags = flags_;
  s.is_terminal = is_terminal_;
  s.terminal = terminal_;
  RestoreSlot(s);
}

void SuspendAllFdStates() {
  // All states are noted before any is put back, since two slots may name one descriptor.
  for (Slot& s : slots) {
    if (!s.used.load()) continue;
    s.running_flags = fcntl(s.fd, F_GETFL);
    s.running_terminal_known = s.is_terminal && tcgetattr(s.fd, &s.running_terminal) == 0;
  }
  RestoreAllFdStates();
}

void ResumeAllFdStates() {
  for (Slot& s : slots) {
    if (!s.used.load()) continue;
    if (s.running_terminal_known) tcsetattr(s.fd, TCSADRAIN, &s.running_terminal);
    if (s.running_flags != -1) fcntl(s.fd, F_SETFL, s.running_flags);
  }
}

void RestoreAllFdStates() {
  // Latest first, so a descriptor saved twice ends in the state it was first found in.
  unsigned below = ~0u;
  for (;;) {
    // Each pass picks the highest order below the last one restored: orders 2, 5, 3 go 5, 3, 2,
    // and the next pass finds none.
    int latest = -1;
    for (int i = 0; i < kSlots; ++i) {
      if (slots[i].used.load() && slots[i].order < below &&
          (latest < 0 || slots[i].order > slots[latest].order))
        latest = i;
    }
    if (latest < 0) return;
    RestoreSlot(slots[latest]);
    below = slots[latest].order;
  }
}

}  // namespace electa::host
