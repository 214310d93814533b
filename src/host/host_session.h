// Everything the host puts around the emulated PC for one run, built from the machine
// options: the clock, the idle waiter, the line sides, the local screen and keyboard, the
// bell, the shell, the console copy and the sysop's console socket. It puts the terminal and
// the descriptors back when it ends, however the run ended.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/command_line/options.h"
#include "host/status.h"
#include "platform/machine.h"
#include "platform/wiring.h"

namespace electa::host {

class CallHints;
class ConsoleServer;
class HostClock;
class HostShell;
class HostWaiter;
class KeyGate;
class SharedLine;
class StderrConsole;
class StderrNotices;
class StdinKeys;
class StreamLine;
class HostCallLog;
class TerminalBell;
class TtyConsole;
class TtyKeys;

class HostSession {
 public:
  explicit HostSession(Options options);
  ~HostSession();
  HostSession(const HostSession&) = delete;
  HostSession& operator=(const HostSession&) = delete;

  // Opens what the options name; a failure reads "OPTION: what is wrong".
  Status Open();

  platform::MachineConfig machine_config() const;
  // The stream of the first port (COM1's where it has one), once open; or null.
  StreamLine* first_line() const { return streams_.empty() ? nullptr : streams_.front().get(); }
  platform::Wiring wiring() const;

  // The call log's line for a call that ended before the door started (a caller who left
  // before logging on at the line): on COM1, nobody named, ended as `ending` says.
  void LogCallBeforeDoor(const std::string& ending);

  // At the end of the run: writes the screen dump (from `machine`, when there is one), lets
  // the last output reach the callers and puts the terminal back. Fails when the dump could
  // not be written.
  Status Close(platform::Machine* machine);

 private:
  Status OpenLines();
  Status OpenLocal();
  // The sysop's console socket (--console).
  Status OpenConsole();
  void ServeLocalOnConsole();
  // The keyboard of the door's own terminal, or standard input's keys, behind their gate;
  // or null.
  platform::KeySource* LocalKeys() const;

  Options options_;
  std::unique_ptr<HostClock> clock_;
  std::unique_ptr<HostWaiter> waiter_;
  std::vector<std::unique_ptr<StreamLine>> streams_;
  std::vector<std::unique_ptr<SharedLine>> shared_;
  std::vector<platform::UartConfig> uarts_;
  std::unique_ptr<TtyConsole> console_;
  std::unique_ptr<TtyKeys> tty_keys_;
  std::unique_ptr<StdinKeys> stdin_keys_;
  std::unique_ptr<KeyGate> key_gate_;
  std::unique_ptr<CallHints> call_hints_;
  std::unique_ptr<TerminalBell> bell_;
  std::unique_ptr<HostShell> shell_;
  std::unique_ptr<StderrConsole> console_copy_;
  std::unique_ptr<StderrNotices> notices_;
  std::unique_ptr<ConsoleServer> console_server_;
  std::unique_ptr<HostCallLog> log_;
  platform::MachineTime opened_at_ = 0;
  bool closed_ = false;
};

}  // namespace electa::host
