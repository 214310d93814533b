// What the host does once the door has settled its call: it opens the local keyboard to a
// local call (standard input's keys are never a caller's), and tells the sysop on standard
// error, in one line each, when a call cannot go on as set up: a local call that nobody can
// type for, or a caller's port with no line side. The lines go through the notices, which
// hold them while a local screen is up, so they stay readable once the terminal is back.
#pragma once

#include <cstdint>
#include <string>

#include "platform/wiring.h"

namespace electa::host {

class KeyGate;

class CallHints : public platform::CallObserver {
 public:
  // `gate`: the local keyboard, or null when there is none; `sysop_console`: a console
  // socket, on which a sysop may type.
  // `notices`: where the hints go.
  CallHints(KeyGate* gate, bool sysop_console, platform::NoticeSink* notices)
      : gate_(gate), sysop_console_(sysop_console), notices_(notices) {}

  bool CallSettled(bool local) override;
  void NoUartFor(int com_port, uint16_t address, int irq) override;

  // Without the "electa: " the notices put before each.
  static std::string NoKeyboardHint();
  static std::string NoUartHint(int com_port, uint16_t address, int irq);

 private:
  void Tell(const std::string& hint);
  // CallSettled's answer.
  bool Settle(bool local);

  KeyGate* gate_;
  bool sysop_console_;
  platform::NoticeSink* notices_;
};

}  // namespace electa::host
