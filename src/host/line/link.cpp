/*
 * Parses the text that names a line side and holds the tables that describe its forms and
 * suffixes. ParseLink() strips suffixes from the end, letting each row's setter mark the Link,
 * then matches the rest against kForms and hands what follows the prefix to that row's parser.
 * FormOf() leads from a Link's kind back to its row, where StreamKey() and UsesFd() find what
 * differs between forms. Error texts list the names straight from the tables, so a new row shows
 * up there by itself.
 */
#include "host/line/link.h"

#include <charconv>
#include <vector>

#include "host/line/line_opener.h"

namespace electa::host {
namespace {

// HOST:PORT, the host possibly in brackets (an IPv6 address).
bool SplitHostPort(std::string_view text, std::string& host, int& port) {
  // The last colon divides host from port, so [::1]:23 gives ::1 and 23. Both outputs are written
  // only when the whole text is valid.
  const size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return false;
  std::string_view h = text.substr(0, colon);
  if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
  if (h.empty() || !ParseNumber(text.substr(colon + 1), 1, 65535, port)) return false;
  host = std::string(h);
  return true;
}

bool ParseFd(std::string_view rest, Link& link) {
  return ParseNumber(rest, 0, 1 << 20, link.fd);
}

bool ParseTcp(std::string_view rest, Link& link) {
  return SplitHostPort(rest, link.host, link.port);
}

bool ParseListen(std::string_view rest, Link& link) {
  const bool ok = rest.find(':') == std::string_view::npos
                      ? ParseNumber(rest, 1, 65535, link.port)
                      : SplitHostPort(rest, link.host, link.port);
  if (link.host.empty()) link.host = "127.0.0.1";
  return ok;
}

// The prefix is the path's first slash.
bool ParseDevice(std::string_view rest, Link& link) {
  link.path = "/" + std::string(rest);
  return true;
}

std::string FdKey(const Link& link) {
  return "fd:" + std::to_string(link.fd);
}
std::string TcpKey(const Link& link) {
  return "tcp:" + link.host + ":" + std::to_string(link.port);
}
std::string ListenKey(const Link& link) {
  return "listen:" + link.host + ":" + std::to_string(link.port);
}
std::string DeviceKey(const Link& link) {
  return link.path;
}

using enum Link::Kind;
using Telnet = Link::Telnet;

// ParseLink() takes the first row that matches, and FormOf() falls back on the last, so kNone must
// stay at the end.
constexpr LinkForm kForms[] = {
    {kStdio, "stdio", true, "stdio", "the caller is on standard input and output", nullptr, "",
     Telnet::kNone, true, OpenStdio, nullptr},
    {kFd, "fd:", false, "fd:N", "descriptor N, a socket or pty the board passes", ParseFd,
     "needs a descriptor number", Telnet::kNone, false, OpenFd, FdKey},
    {kTcp, "tcp:", false, "tcp:HOST:PORT", "connect to the board's socket server", ParseTcp,
     "needs HOST:PORT with a port from 1 to 65535", Telnet::kNone, false, OpenTcp, TcpKey},
    // A caller who dials in by telnet speaks it.
    {kListen, "listen:", false, "listen:[HOST:]PORT",
     "wait for one telnet caller (host 127.0.0.1 unless given)", ParseListen,
     "needs [HOST:]PORT with a port from 1 to 65535", Telnet::kServer, false, OpenListened,
     ListenKey},
    // The caller's telnet client talks to the door alone.
    {kInetd, "inetd", true, "inetd",
     "the telnet caller's socket on standard input and output, as inetd or a systemd socket "
     "with Accept=yes hands it over",
     nullptr, "", Telnet::kServer, true, OpenInetd, nullptr},
    {kDevice, "/", false, "a device path", "a serial device, such as /dev/ttyS0", ParseDevice, "",
     Telnet::kNone, false, OpenDevice, DeviceKey},
    {kNone, "none", true, "none", "no UART at that address (the default)", nullptr, "",
     Telnet::kNone, false, nullptr, nullptr},
};

constexpr LinkSuffix kSuffixes[] = {
    {"telnet",
     "takes telnet out of an inherited socket (no negotiation; listen: and inetd negotiate)",
     [](Link& link) { link.telnet = Link::Telnet::kInherited; }},
    {"utf8",
     "converts code page 437 to and from UTF-8 for the caller (listen: and inetd do when "
     "the client's terminal type is a UTF-8 one, such as xterm)",
     [](Link& link) { link.utf8 = true; }},
    {"cp437",
     "sends code page 437 as it is (listen: and inetd do when the client's terminal type is "
     "PC-style, such as ANSI or SYNCTERM, or unknown)",
     [](Link& link) { link.cp437 = true; }},
    {"ansi-clear", "sends the door's clear screen as ANSI and converts nothing else",
     [](Link& link) { link.ansi_clear = true; }},
};

template <typename Row, size_t N, typename Name>
std::string ListOf(const Row (&rows)[N], Name name) {
  std::vector<std::string> names;
  for (const Row& row : rows)
    names.push_back(name(row));
  return ListOfNames(names);
}

}  // namespace

std::span<const LinkForm> LinkForms() {
  return kForms;
}

const LinkForm& FormOf(Link::Kind kind) {
  for (const LinkForm& form : kForms) {
    if (form.kind == kind) return form;
  }
  return kForms[std::size(kForms) - 1];
}

std::span<const LinkSuffix> LinkSuffixes() {
  return kSuffixes;
}

std::string ListOfNames(std::span<const std::string> names) {
  std::string list;
  for (size_t i = 0; i < names.size(); ++i) {
    // Two names give "a or b", three give "a, b or c".
    if (i > 0) list += i + 1 == names.size() ? " or " : ", ";
    list += names[i];
  }
  return list;
}

bool ParseNumber(std::string_view text, int low, int high, int& out) {
  int value = 0;
  // from_chars() takes no leading space or plus sign and reports overflow, and the end check turns
  // away 80x. `out` keeps its value on failure.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return false;
  if (value < low || value > high) return false;
  out = value;
  return true;
}

std::string Link::StreamKey() const {
  const LinkForm& form = FormOf(kind);
  // Forms without a key function carry no parameters, so the prefix alone, such as stdio,
  // identifies them.
  return form.key ? form.key(*this) : std::string(form.prefix);
}

bool Link::UsesFd(int n) const {
  // Standard error is not counted for stdio or inetd; fd:1 counts as a use of descriptor 1.
  return (FormOf(kind).standard_io && (n == 0 || n == 1)) || (kind == Kind::kFd && fd == n);
}

Result<Link> ParseLink(std::string_view text) {
  Link link;
  std::string_view base = text;
  bool suffixed = false;
  // Suffixes come last, in any order.
  for (size_t comma; (comma = base.rfind(',')) != std::string_view::npos;) {
    // fd:5,telnet,utf8 yields utf8, then telnet, and leaves fd:5. A comma in a device path is
    // therefore read as the start of a suffix.
    const std::string_view name = base.substr(comma + 1);
    const LinkSuffix* suffix = nullptr;
    for (const LinkSuffix& row : kSuffixes) {
      if (row.name == name) suffix = &row;
    }
    if (!suffix) {
      return Error{
          "unknown suffix ," + std::string(name) + " (" +
          ListOf(kSuffixes, [](const LinkSuffix& s) { return "," + std::string(s.name); }) + ")"};
    }
    suffix->set(link);
    suffixed = true;
    base = base.substr(0, comma);
  }
  // Tested after the loop, since the two may come in either order with other suffixes between.
  if (link.utf8 && link.cp437) return Error{"takes ,utf8 or ,cp437, not both"};
  for (const LinkForm& form : kForms) {
    // Whole-word forms must match exactly, so stdiox is not stdio, while the others need only
    // their prefix.
    if (form.whole ? base != form.prefix : !base.starts_with(form.prefix)) continue;
    if (form.kind == Link::Kind::kNone && suffixed) return Error{"none takes no suffix"};
    link.kind = form.kind;
    // The form's own telnet role overrides the suffix: listen:2323,telnet is set to kInherited in
    // the loop above and ends as kServer.
    if (form.telnet != Link::Telnet::kNone) link.telnet = form.telnet;
    if (form.parse && !form.parse(base.substr(form.prefix.size()), link)) {
      return Error{std::string(form.prefix) + " " + std::string(form.needs)};
    }
    return link;
  }
  return Error{"unknown line side (" +
               ListOf(kForms, [](const LinkForm& f) { return std::string(f.form); }) + ")"};
}

}  // namespace electa::host
