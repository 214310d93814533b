// LINK, the line side of a UART as the command line names it: stdio, fd:N, tcp:HOST:PORT,
// listen:[HOST:]PORT, inetd, a device path or none, with the suffixes ,telnet and ,utf8.
#pragma once

#include <string>
#include <string_view>

namespace electa::host {

struct Link {
  enum class Kind { kNone, kStdio, kFd, kTcp, kListen, kInetd, kDevice };
  Kind kind = Kind::kNone;
  int fd = -1;       // fd:N
  std::string host;  // tcp: and listen:
  int port = 0;
  std::string path;  // a device
  bool telnet = false;
  bool utf8 = false;

  // Ports whose links name the same stream share it.
  std::string StreamKey() const;
  // Uses standard input or output (stdio, fd:0, fd:1), where a local terminal would be.
  bool UsesFd(int n) const;
};

// False with the reason in `error` for a text that names no line side.
bool ParseLink(std::string_view text, Link& out, std::string& error);

// A decimal number from `low` to `high` that is the whole of `text`, for the command line.
bool ParseNumber(std::string_view text, int low, int high, int& out);

}  // namespace electa::host
