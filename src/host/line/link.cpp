#include "host/line/link.h"

#include <charconv>

namespace electa::host {
namespace {

// HOST:PORT, the host possibly in brackets (an IPv6 address).
bool SplitHostPort(std::string_view text, std::string& host, int& port) {
  const size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return false;
  std::string_view h = text.substr(0, colon);
  if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
  if (h.empty() || !ParseNumber(text.substr(colon + 1), 1, 65535, port)) return false;
  host = std::string(h);
  return true;
}

constexpr std::string_view kAnsiClear = "ansi-clear";

constexpr std::string_view kKinds =
    "stdio, fd:N, tcp:HOST:PORT, listen:[HOST:]PORT, inetd, a device path or none";

}  // namespace

bool ParseNumber(std::string_view text, int low, int high, int& out) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return false;
  if (value < low || value > high) return false;
  out = value;
  return true;
}

std::string Link::StreamKey() const {
  switch (kind) {
    case Kind::kNone:
      return "none";
    case Kind::kStdio:
      return "stdio";
    case Kind::kFd:
      return "fd:" + std::to_string(fd);
    case Kind::kTcp:
      return "tcp:" + host + ":" + std::to_string(port);
    case Kind::kListen:
      return "listen:" + host + ":" + std::to_string(port);
    case Kind::kInetd:
      return "inetd";
    case Kind::kDevice:
      return path;
  }
  return {};
}

bool Link::UsesFd(int n) const {
  return ((kind == Kind::kStdio || kind == Kind::kInetd) && (n == 0 || n == 1)) ||
         (kind == Kind::kFd && fd == n);
}

Result<Link> ParseLink(std::string_view text) {
  Link link;
  std::string_view base = text;
  // Suffixes come last, in any order.
  for (size_t comma; (comma = base.rfind(',')) != std::string_view::npos;) {
    const std::string_view suffix = base.substr(comma + 1);
    if (suffix == "telnet") {
      link.telnet = Link::Telnet::kInherited;
    } else if (suffix == "utf8") {
      link.utf8 = true;
    } else if (suffix == kAnsiClear) {
      link.ansi_clear = true;
    } else {
      return Error{"unknown suffix ," + std::string(suffix) + " (,telnet, ,utf8 or ,ansi-clear)"};
    }
    base = base.substr(0, comma);
  }
  if (base == "none") {
    if (link.telnet != Link::Telnet::kNone || link.utf8 || link.ansi_clear) {
      return Error{"none takes no suffix"};
    }
  } else if (base == "stdio") {
    link.kind = Link::Kind::kStdio;
  } else if (base.starts_with("fd:")) {
    link.kind = Link::Kind::kFd;
    if (!ParseNumber(base.substr(3), 0, 1 << 20, link.fd)) {
      return Error{"fd: needs a descriptor number"};
    }
  } else if (base.starts_with("tcp:")) {
    link.kind = Link::Kind::kTcp;
    if (!SplitHostPort(base.substr(4), link.host, link.port)) {
      return Error{"tcp: needs HOST:PORT with a port from 1 to 65535"};
    }
  } else if (base.starts_with("listen:")) {
    link.kind = Link::Kind::kListen;
    link.telnet = Link::Telnet::kServer;  // a caller who dials in by telnet speaks it
    const std::string_view rest = base.substr(7);
    bool ok = rest.find(':') == std::string_view::npos ? ParseNumber(rest, 1, 65535, link.port)
                                                       : SplitHostPort(rest, link.host, link.port);
    if (link.host.empty()) link.host = "127.0.0.1";
    if (!ok) {
      return Error{"listen: needs [HOST:]PORT with a port from 1 to 65535"};
    }
  } else if (base == "inetd") {
    link.kind = Link::Kind::kInetd;
    link.telnet = Link::Telnet::kServer;  // the caller's telnet client talks to the door alone
  } else if (base.starts_with("/")) {
    link.kind = Link::Kind::kDevice;
    link.path = std::string(base);
  } else {
    return Error{"unknown line side (" + std::string(kKinds) + ")"};
  }
  return link;
}

}  // namespace electa::host
