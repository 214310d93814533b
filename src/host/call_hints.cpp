#include "host/call_hints.h"

#include <cstdio>

#include "host/console/local_keyboard.h"
#include "host/console/sysop_lines.h"

namespace electa::host {

void CallHints::Tell(const std::string& hint) {
  if (notices_) notices_->Notice(hint);
}

bool CallHints::CallSettled(bool local) {
  const bool keyboard = Settle(local);
  // A caller on a line, or a local one someone can type for: the call is under way, and the
  // sysop's lines go to the log alone from here, where one is kept.
  if (keyboard || !local) SysopLinesStarted();
  return keyboard;
}

bool CallHints::Settle(bool local) {
  if (!gate_) {
    if (local && !sysop_console_) Tell(NoKeyboardHint());
    return sysop_console_;
  }
  if (!local) {
    // The --screen=tty keyboard is the sysop's for the whole call; any other is shut.
    if (!gate_->open()) gate_->Shut();
    return true;
  }
  gate_->Open();
  if (sysop_console_) return true;
  if (gate_->keyboard().Ended()) {
    Tell(NoKeyboardHint());
    return false;
  }
  gate_->CloseAtEnd([this] { Tell(NoKeyboardHint()); });
  return true;
}

void CallHints::NoUartFor(int com_port, uint16_t address, int irq) {
  Tell(NoUartHint(com_port, address, irq));
}

std::string CallHints::NoKeyboardHint() {
  return "this call is local (LOCAL, or a drop file that names no port) and no "
         "keyboard can type for it, so the door ends; run it at a terminal or with "
         "--console=PATH, or have the drop file name the caller's port (COM1; a board that "
         "writes DOOR32.SYS comm type 0 for a caller on standard input and output, as Envy "
         "does, serves the door through its DOOR.SYS)";
}

std::string CallHints::NoUartHint(int com_port, uint16_t address, int irq) {
  if (address != 0) {
    char where[16];
    std::snprintf(where, sizeof where, "%X:%d", address, irq);
    return std::string("the door's IRQ= and ADDR=&H options put the caller's port at ") + where +
           ", which has no line side: give --uart=" + where + "=LINK";
  }
  const std::string port = "COM" + std::to_string(com_port);
  if (com_port >= 1 && com_port <= 4) {
    return "the drop file puts the caller on " + port + ", which has no line side: give --com" +
           std::to_string(com_port) + "=LINK, or --com=LINK for every port";
  }
  return "the drop file puts the caller on " + port +
         ", which a PC has at no standard address: give the door IRQ= and ADDR=&H options "
         "and --uart=ADDR:IRQ=LINK";
}

}  // namespace electa::host
