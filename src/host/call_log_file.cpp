#include "host/call_log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/command_line/options.h"
#include "host/console/sysop_lines.h"
#include "host/control_characters.h"
#include "host/cp437.h"
#include "platform/folder_walk.h"
#include "platform/regular_file.h"

namespace electa::host {
namespace {

// The standard COM ports' addresses, COM1 to COM4.
constexpr uint16_t kComBases[] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};

// A field's text on one line and inside its quotes, with no control character raw.
std::string Field(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (uint8_t(c) < 32 || c == 127) c = ' ';
    if (c == '"') c = '\'';
    out += c;
  }
  return ShownSafely(out);
}

}  // namespace

std::string CallLogLine(const platform::CallSummary& call, const std::string& line_side) {
  const platform::CivilTime t = platform::ToCivil(call.started);
  char when[32];
  std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  // Minutes begun, as a board counts a caller's time.
  const platform::MachineTime took = call.ended > call.started ? call.ended - call.started : 0;
  const int64_t minutes =
      (took + 60 * platform::kMicrosPerSecond - 1) / (60 * platform::kMicrosPerSecond);
  return std::string(when) + " node=" + std::to_string(call.node) + " caller=\"" +
         Field(Cp437ToUtf8(call.caller)) + "\" line=" + Field(line_side) + " ended=\"" +
         Field(call.ending) + "\" minutes=" + std::to_string(minutes) + "\n";
}

HostCallLog::HostCallLog(const Options& options) : log_path_(options.log_path) {
  for (const PortOption& port : options.ports) {
    const size_t equals = port.option.find('=');
    ports_.push_back(
        {port.base, equals == std::string::npos ? port.option : port.option.substr(equals + 1)});
  }
}

HostCallLog::~HostCallLog() {
  if (log_fd_ < 0) return;
  SysopLinesToLog(-1);
  close(log_fd_);
}

Status HostCallLog::Open() {
  if (log_path_.empty()) return Status();
  const std::string what = "--log=" + log_path_;
  const std::string option = what + ": ";
  // Never through a link planted at its name, never another user's file: the door may run
  // as root, and a line appended to a file of root's is a line in the wrong place. A new
  // log is never writable by others.
  // The folders on the way are walked one at a time, another user's link refused at any
  // depth.
  std::string kind, refused_link;
  log_fd_ = platform::OpenWalkedFile(log_path_, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW, 0664,
                                     &kind, nullptr, &refused_link);
  const int cause = errno;
  if (log_fd_ < 0 && !kind.empty()) return Error{option + "is " + kind + ", not a regular file"};
  if (log_fd_ < 0 && !refused_link.empty())
    return Error{what + ": " + platform::RefusedLinkText(refused_link), cause};
  if (log_fd_ < 0 && cause == ELOOP) {
    return Error{option + "is a symbolic link; it is not followed", cause};
  }
  if (log_fd_ < 0) return SystemError(what, cause);
  struct stat st;
  if (fstat(log_fd_, &st) == 0 && st.st_uid != geteuid() && st.st_uid != 0) {
    close(log_fd_);
    log_fd_ = -1;
    return Error{option + "belongs to another user (uid " + std::to_string(st.st_uid) + ")"};
  }
  SysopLinesToLog(log_fd_);
  return Status();
}

std::string HostCallLog::LineSide(const platform::CallSummary& call) const {
  if (call.local) return "local";
  if (call.port >= 1 && call.port <= 4) {
    for (const NamedPort& port : ports_) {
      if (port.base == kComBases[call.port - 1]) return port.link;
    }
  }
  // A port at an address of its own (IRQ= and ADDR=), or none named yet.
  if (ports_.size() == 1) return ports_.front().link;
  return call.port > 0 ? "COM" + std::to_string(call.port) : "none";
}

void HostCallLog::CallEnded(const platform::CallSummary& call) {
  if (log_fd_ < 0) return;
  const std::string line = CallLogLine(call, LineSide(call));
  // One write of the whole line: O_APPEND puts it at the end in one piece, whoever else
  // writes to the file meanwhile.
  ssize_t written;
  do {
    written = write(log_fd_, line.data(), line.size());
  } while (written < 0 && errno == EINTR);
  if (written != ssize_t(line.size())) {
    ComplainOnStandardError(
        "--log=" + log_path_ + ": " +
        (written < 0 ? std::string(std::strerror(errno)) : "the line was cut short"));
  }
}

}  // namespace electa::host
