// Every line the program has for the sysop, "electa: TEXT", leaves through Complain. It goes
// to standard error, where a board's log finds it, and to the --log file once that is open.
// Once the door has started its call with a log, the log alone takes the lines: a board may
// show the door's standard error to its caller (Synchronet's Standard I/O does), and a
// failure of the start still goes to both, since the sysop may not yet know the log is set.
#pragma once

#include <string_view>

namespace electa::host {

// "electa: TEXT" for the sysop, TEXT in UTF-8.
void Complain(std::string_view text);
// A line for standard error alone, whatever the route: about the log itself (it cannot be
// written), or a word to whoever watches the start (a listener waiting for its caller).
void ComplainOnStandardError(std::string_view text);

// From now on the lines are also appended to the log open on `fd`; -1: no log (any more).
void SysopLinesToLog(int fd);
// The door's call is under way: with a log, standard error stays silent from now on.
void SysopLinesStarted();
// Standard error is a caller's line: no line is ever written there.
void SysopLinesOffStandardError();
// While a local screen holds the terminal, the lines for standard error wait; Release lets
// out those that waited and every later one at once.
void HoldSysopLines();
void ReleaseSysopLines();

}  // namespace electa::host
