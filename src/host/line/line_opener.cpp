#include "host/line/line_opener.h"

#include <unistd.h>

#include <vector>

#include "host/line/ansi_clear_codec.h"
#include "host/line/codec_line.h"
#include "host/line/descriptor_line.h"
#include "host/line/inetd_link.h"
#include "host/line/serial_device_line.h"
#include "host/line/tcp_link.h"
#include "host/line/telnet_session.h"
#include "host/line/utf8_codec.h"

namespace electa::host {
namespace {

using Opened = Result<std::unique_ptr<StreamLine>>;

Opened Borrowed(int read_fd, int write_fd, const volatile sig_atomic_t* hangup) {
  return std::unique_ptr<StreamLine>(std::make_unique<DescriptorLine>(
      read_fd, write_fd, DescriptorLine::Ownership::kBorrowed, hangup));
}

Opened Owned(int fd, const volatile sig_atomic_t* hangup) {
  return std::unique_ptr<StreamLine>(
      std::make_unique<DescriptorLine>(fd, fd, DescriptorLine::Ownership::kOwned, hangup));
}

Opened OpenConnection(const Link& link, int caller_fd, const volatile sig_atomic_t* hangup,
                      int wake_fd) {
  switch (link.kind) {
    case Link::Kind::kStdio:
      return Borrowed(STDIN_FILENO, STDOUT_FILENO, hangup);
    case Link::Kind::kFd:
      return Borrowed(link.fd, link.fd, hangup);
    case Link::Kind::kTcp: {
      const Result<int> fd = ConnectTcp(link.host, link.port, wake_fd, hangup);
      if (!fd.ok()) return fd.error();
      return Owned(*fd, hangup);
    }
    case Link::Kind::kListen:
      if (caller_fd < 0) return Error{"no caller came"};
      return Owned(caller_fd, hangup);
    case Link::Kind::kInetd:
      return OpenInetdLine(hangup);
    case Link::Kind::kDevice: {
      Result<std::unique_ptr<SerialDeviceLine>> line = SerialDeviceLine::Open(link.path, hangup);
      if (!line.ok()) return line.error();
      return std::unique_ptr<StreamLine>(std::move(*line));
    }
    case Link::Kind::kNone:
      break;
  }
  return Error{"no line side"};
}

}  // namespace

Opened OpenStreamLine(const Link& link, int caller_fd, const volatile sig_atomic_t* hangup,
                      int wake_fd) {
  Opened connection = OpenConnection(link, caller_fd, hangup, wake_fd);
  const bool telnet = link.telnet != Link::Telnet::kNone;
  // ,utf8 clears the screen the same way already.
  const bool ansi_clear = link.ansi_clear && !link.utf8;
  if (!connection.ok() || !(telnet || link.utf8 || ansi_clear)) return connection;
  std::vector<std::unique_ptr<LineCodec>> codecs;
  if (telnet) {
    codecs.push_back(std::make_unique<TelnetSession>(link.telnet == Link::Telnet::kServer
                                                         ? TelnetSession::Role::kServer
                                                         : TelnetSession::Role::kInherited));
  }
  if (link.utf8) codecs.push_back(std::make_unique<Utf8Codec>());
  if (ansi_clear) codecs.push_back(std::make_unique<AnsiClearCodec>());
  return std::unique_ptr<StreamLine>(
      std::make_unique<CodecLine>(std::move(*connection), std::move(codecs), hangup));
}

}  // namespace electa::host
