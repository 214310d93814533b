// What start-up leaves in a door, for tests that begin after it: both local windows defined
// (window 1 rows 1-23, window 2 rows 24-25, both with the ANSI writer), window 1 current,
// a DOOR.SYS start on THE TEST BOARD with every key allowed, and a caller record as the
// reader fills it for JOHN SMITH, read at 12:00 with 45 minutes left. The call is local
// until a test opens the port.
#pragma once

#include "terminal/door.h"

namespace electa::testing {

inline void SetUpStartedDoor(terminal::Door& door) {
  int error = 0;
  auto& windows = door.library.windows();
  windows.DefineWindow(1, 0, 1, 1, 23, 80, error);
  windows.SetWindowAnsi(1, error);
  windows.DefineWindow(2, 0, 24, 1, 25, 80, error);
  windows.SetWindowAnsi(2, error);
  door.CurrentWindow = 1;

  terminal::CallerRecord& c = door.caller;
  c.UserName = "JOHN SMITH";
  c.FirstName = "JOHN";
  c.LastName = "SMITH";
  c.SysopName = "SYSOP ONE";
  c.DataBits = 8;
  c.Node = 1;
  c.AnsiMode = 1;
  c.LogoffTime = 12 * 60 + 45;
  c.MinutesLeft = 45;
  c.StartTime = "12:00";
  c.LogonTime = "12:00";
  c.PortSpeed = terminal::kLocalPortSpeed;
  c.CommPort = 0;
  c.PortName.clear();

  terminal::StartupState& s = door.startup;
  s.BbsType = "DOORSYS";
  s.BoardName = "THE TEST BOARD";
  s.SysopFirstName = "SYSOP";
  s.SysopLastName = "ONE";
  s.SharingActive = 1;
  for (int code = 1; code <= 255; ++code)
    s.DefaultAllowedKeys.push_back(char(code));
  s.AllowedKeys = s.DefaultAllowedKeys;

  door.output.CurrentForeground = 7;
  door.output.CurrentBackground = 0;
  door.ProgramName = "ELECTA.EXE";
  door.ProgramVersion = "1.0";
}

}  // namespace electa::testing
