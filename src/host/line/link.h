// LINK, the line side of a UART as the command line names it: stdio, fd:N, tcp:HOST:PORT,
// listen:[HOST:]PORT, inetd, a device path or none, with the suffixes ,telnet, ,utf8, ,cp437
// and ,ansi-clear. Each form and each suffix is one row of a table (LinkForms(),
// LinkSuffixes()) that the parsing, the errors, --help and the opening all read.
#pragma once

#include <csignal>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "host/status.h"

namespace electa::host {

class StreamLine;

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
  // The door's code page 437 as it is, chosen: where the door is the telnet server, it then
  // does not ask the client's terminal type.
  bool cp437 = false;
  // The door's clear screen (a form feed) as ANSI erase and cursor home, nothing else
  // converted: for a board that converts code page 437 itself but passes the form feed on.
  // ,utf8 does it too.
  bool ansi_clear = false;

  // Ports whose links name the same stream share it.
  std::string StreamKey() const;
  // Uses standard input or output (stdio, fd:0, fd:1), where a local terminal would be.
  bool UsesFd(int n) const;
  // The door is the caller's telnet server and no suffix chose the character set: the
  // client's terminal type chooses it.
  bool AsksTerminalType() const { return telnet == Telnet::kServer && !utf8 && !cp437; }
};

// What opening a line side may need besides its Link: the connection a listen: link's
// listener took (owned from then on; -1 for the other forms), the process's hang-up flag and
// its signal wake-up (both may be absent).
struct LineContext {
  int caller_fd = -1;
  const volatile sig_atomic_t* hangup = nullptr;
  int wake_fd = -1;
};
using OpenedLine = Result<std::unique_ptr<StreamLine>>;

// One form of LINK.
struct LinkForm {
  Link::Kind kind;
  std::string_view prefix;  // what the LINK begins with, or all it is where `whole`
  bool whole;
  std::string_view form;  // as --help and the errors write it
  std::string_view help;  // what --help says of it
  // Reads what follows the prefix into `link`; false when that is no good, and `needs`
  // (after the form's name) says what it must be. Null: nothing may follow.
  bool (*parse)(std::string_view rest, Link& link);
  std::string_view needs;
  // What telnet the connection carries whatever the suffixes say.
  Link::Telnet telnet;
  bool standard_io;  // the caller is on standard input and output
  // The stream of this form's link; null for none.
  OpenedLine (*open)(const Link& link, const LineContext& context);
  // The part of the stream key after the prefix; null: the prefix alone.
  std::string (*key)(const Link& link);
};

// One suffix of LINK: ",name".
struct LinkSuffix {
  std::string_view name;  // without the comma
  std::string_view help;  // what --help says of it
  void (*set)(Link& link);
};

// Every form, in the order --help and the errors list them.
std::span<const LinkForm> LinkForms();
// The row of a kind.
const LinkForm& FormOf(Link::Kind kind);
// Every suffix, in the order --help and the errors list them.
std::span<const LinkSuffix> LinkSuffixes();

// The line side `text` names, or why it names none.
Result<Link> ParseLink(std::string_view text);

// A decimal number from `low` to `high` that is the whole of `text`, for the command line.
bool ParseNumber(std::string_view text, int low, int high, int& out);

// "a, b, c or d" of the names, for the messages that list them.
std::string ListOfNames(std::span<const std::string> names);

}  // namespace electa::host
