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

std::unique_ptr<StreamLine> OpenConnection(const Link& link, int caller_fd,
                                           const volatile sig_atomic_t* hangup, int wake_fd,
                                           std::string& error) {
  using Ownership = DescriptorLine::Ownership;
  switch (link.kind) {
    case Link::Kind::kStdio:
      return std::make_unique<DescriptorLine>(STDIN_FILENO, STDOUT_FILENO, Ownership::kBorrowed,
                                              hangup);
    case Link::Kind::kFd:
      return std::make_unique<DescriptorLine>(link.fd, link.fd, Ownership::kBorrowed, hangup);
    case Link::Kind::kTcp: {
      const Result<int> fd = ConnectTcp(link.host, link.port, wake_fd, hangup);
      if (!fd.ok()) {
        error = fd.message();
        return nullptr;
      }
      return std::make_unique<DescriptorLine>(*fd, *fd, Ownership::kOwned, hangup);
    }
    case Link::Kind::kListen:
      if (caller_fd < 0) {
        error = "no caller came";
        return nullptr;
      }
      return std::make_unique<DescriptorLine>(caller_fd, caller_fd, Ownership::kOwned, hangup);
    case Link::Kind::kInetd:
      return OpenInetdLine(hangup, error);
    case Link::Kind::kDevice: {
      Result<std::unique_ptr<SerialDeviceLine>> line = SerialDeviceLine::Open(link.path, hangup);
      if (!line.ok()) {
        error = line.message();
        return nullptr;
      }
      return std::move(*line);
    }
    case Link::Kind::kNone:
      break;
  }
  error = "no line side";
  return nullptr;
}

}  // namespace

std::unique_ptr<StreamLine> OpenStreamLine(const Link& link, int caller_fd,
                                           const volatile sig_atomic_t* hangup, int wake_fd,
                                           std::string& error) {
  std::unique_ptr<StreamLine> connection = OpenConnection(link, caller_fd, hangup, wake_fd, error);
  const bool telnet = link.telnet != Link::Telnet::kNone;
  // ,utf8 clears the screen the same way already.
  const bool ansi_clear = link.ansi_clear && !link.utf8;
  if (!connection || !(telnet || link.utf8 || ansi_clear)) return connection;
  std::vector<std::unique_ptr<LineCodec>> codecs;
  if (telnet) {
    codecs.push_back(std::make_unique<TelnetSession>(link.telnet == Link::Telnet::kServer
                                                         ? TelnetSession::Role::kServer
                                                         : TelnetSession::Role::kInherited));
  }
  if (link.utf8) codecs.push_back(std::make_unique<Utf8Codec>());
  if (ansi_clear) codecs.push_back(std::make_unique<AnsiClearCodec>());
  return std::make_unique<CodecLine>(std::move(connection), std::move(codecs), hangup);
}

}  // namespace electa::host
