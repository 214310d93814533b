/*
 * Turns a parsed link into an open stream. OpenStreamLine() calls the opener in the link's table
 * row, and returns its connection unchanged when no layer is wanted. Otherwise a CodecLine takes
 * the connection over, with a telnet session first if there is one, and the character layer is
 * added last, because its choice may depend on a terminal type that only arrives over the running
 * line.
 */
#include "host/line/line_opener.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "host/host_clock.h"
#include "host/line/ansi_clear_codec.h"
#include "host/line/codec_line.h"
#include "host/line/descriptor_line.h"
#include "host/line/inetd_link.h"
#include "host/line/serial_device_line.h"
#include "host/line/tcp_link.h"
#include "host/line/telnet_session.h"
#include "host/line/terminal_types.h"
#include "host/line/utf8_codec.h"
#include "host/signals.h"

namespace electa::host {
namespace {

OpenedLine Borrowed(int read_fd, int write_fd, const volatile sig_atomic_t* hangup) {
  return std::unique_ptr<StreamLine>(std::make_unique<DescriptorLine>(
      read_fd, write_fd, DescriptorLine::Ownership::kBorrowed, hangup));
}

// The same descriptor serves both directions, and the line closes it, so callers must not close it
// themselves.
OpenedLine Owned(int fd, const volatile sig_atomic_t* hangup) {
  return std::unique_ptr<StreamLine>(
      std::make_unique<DescriptorLine>(fd, fd, DescriptorLine::Ownership::kOwned, hangup));
}

// Takes what the caller sends (and answers its negotiation) until the telnet session knows
// the client's terminal type, the caller leaves, a hang-up comes or `wait_ms` pass.
void AwaitTerminalType(CodecLine& line, const TelnetSession& telnet, const LineContext& context,
                       int wait_ms) {
  const int64_t give_up = HostClock::MonotonicMicros() + int64_t(wait_ms) * 1000;
  std::vector<pollfd> fds;
  // What the connection already read (at the opening's flush) and the answers it brings.
  line.Flush();
  // The hang-up flag is looked at along with the carrier, so a signal that interrupts poll() ends
  // the wait on the next pass.
  while (!telnet.terminal_type_settled() && line.Inputs().dcd &&
         !(context.hangup && *context.hangup)) {
    const int64_t left = give_up - HostClock::MonotonicMicros();
    if (left <= 0) return;
    fds.clear();
    line.AddPollFds(fds);
    // The line's entries come first and the wake descriptor last, so PollResult() gets only its
    // own and fds.back() is the wake descriptor below.
    const size_t line_fds = fds.size();
    if (context.wake_fd >= 0) fds.push_back({context.wake_fd, POLLIN, 0});
    // Rounding up makes a remainder of 400 microseconds a 1 ms sleep; as 0 it would spin until the
    // deadline.
    if (poll(fds.data(), fds.size(), int(left / 1000 + 1)) < 0 && errno != EINTR) return;
    line.PollResult(std::span<const pollfd>(fds.data(), line_fds));
    if (context.wake_fd >= 0 && (fds.back().revents & POLLIN)) DrainSignalWake();
    line.Flush();
  }
}

}  // namespace

OpenedLine OpenStdio(const Link&, const LineContext& context) {
  return Borrowed(STDIN_FILENO, STDOUT_FILENO, context.hangup);
}

OpenedLine OpenFd(const Link& link, const LineContext& context) {
  return Borrowed(link.fd, link.fd, context.hangup);
}

OpenedLine OpenTcp(const Link& link, const LineContext& context) {
  const Result<int> fd = ConnectTcp(link.host, link.port, context.wake_fd, context.hangup);
  if (!fd.ok()) return fd.error();
  return Owned(*fd, context.hangup);
}

OpenedLine OpenListened(const Link&, const LineContext& context) {
  if (context.caller_fd < 0) return Error{"no caller came"};
  return Owned(context.caller_fd, context.hangup);
}

OpenedLine OpenInetd(const Link&, const LineContext& context) {
  return OpenInetdLine(context.hangup);
}

OpenedLine OpenDevice(const Link& link, const LineContext& context) {
  Result<std::unique_ptr<SerialDeviceLine>> line =
      SerialDeviceLine::Open(link.path, context.hangup);
  if (!line.ok()) return line.error();
  return std::unique_ptr<StreamLine>(std::move(*line));
}

OpenedLine OpenStreamLine(const Link& link, const LineContext& context) {
  const LinkForm& form = FormOf(link.kind);
  if (!form.open) return Error{"no line side"};
  OpenedLine connection = form.open(link, context);
  const bool telnet = link.telnet != Link::Telnet::kNone;
  const bool ask_type = link.AsksTerminalType();
  // Errors leave here too, before the connection is dereferenced below.
  if (!connection.ok() || !(telnet || link.utf8 || link.ansi_clear)) return connection;
  std::vector<std::unique_ptr<LineCodec>> codecs;
  TelnetSession* session = nullptr;
  if (telnet) {
    auto made = std::make_unique<TelnetSession>(
        link.telnet == Link::Telnet::kServer ? TelnetSession::Role::kServer
                                             : TelnetSession::Role::kInherited,
        ask_type ? TelnetSession::AskType::kYes : TelnetSession::AskType::kNo);
    // Moving the unique_ptr leaves the session where it is, so this pointer still reaches it after
    // the codec list has gone to the line.
    session = made.get();
    codecs.push_back(std::move(made));
  }
  auto line =
      std::make_unique<CodecLine>(std::move(*connection), std::move(codecs), context.hangup);
  bool utf8 = link.utf8;
  if (ask_type) {
    // The session is dereferenced here, so AsksTerminalType() may hold only for links with telnet.
    AwaitTerminalType(*line, *session, context, kTerminalTypeWaitMs);
    // The terminal type's answer replaces the suffix flag copied above.
    utf8 = CharsetOfTerminalType(session->terminal_type()) == TerminalCharset::kUtf8;
  }
  // ,utf8 clears the screen the same way already.
  if (utf8) {
    line->AddLayer(std::make_unique<Utf8Codec>());
  } else if (link.ansi_clear) {
    line->AddLayer(std::make_unique<AnsiClearCodec>());
  }
  return std::unique_ptr<StreamLine>(std::move(line));
}

}  // namespace electa::host
