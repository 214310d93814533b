// LINK, the line side of a UART as the command line names it: stdio, fd:N, tcp:HOST:PORT,
// listen:[HOST:]PORT, inetd, a device path or none, with the suffixes ,telnet, ,utf8 and
// ,ansi-clear.
#pragma once

#include <string>
#include <string_view>

#include "host/status.h"

namespace electa::host {

struct Link {
  enum class Kind { kNone, kStdio, kFd, kTcp, kListen, kInetd, kDevice };
  // How the connection carries telnet.
  enum class Telnet {
    kNone,
    // A socket the board hands over after it negotiated with the client at log-on (fd:N with
    // ,telnet, a DOOR32.SYS of comm type 2): the door takes the commands out of what the
    // caller sends and doubles its own 0xFF, and says nothing of its own, since a second
    // negotiation would reach a board that relays the socket as text.
    kInherited,
    // A connection on which the door is the caller's telnet server (listen:, and inetd,
    // the socket a super-server accepted for the door): it negotiates the session itself.
    kServer,
  };
  Kind kind = Kind::kNone;
  int fd = -1;       // fd:N
  std::string host;  // tcp: and listen:
  int port = 0;
  std::string path;  // a device
  Telnet telnet = Telnet::kNone;
  bool utf8 = false;
  // The door's clear screen (a form feed) as ANSI erase and cursor home, nothing else
  // converted: for a board that converts code page 437 itself but passes the form feed on.
  // ,utf8 does it too.
  bool ansi_clear = false;

  // Ports whose links name the same stream share it.
  std::string StreamKey() const;
  // Uses standard input or output (stdio, fd:0, fd:1), where a local terminal would be.
  bool UsesFd(int n) const;
};

// The line side `text` names, or why it names none.
Result<Link> ParseLink(std::string_view text);

// A decimal number from `low` to `high` that is the whole of `text`, for the command line.
bool ParseNumber(std::string_view text, int low, int high, int& out);

}  // namespace electa::host
