#include "host/caller_logon.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "host/host_clock.h"
#include "host/line/stream_line.h"
#include "host/signals.h"

namespace electa::host {
namespace {

// The questions of the door's own local log-on, each on a line of its own.
constexpr std::string_view kNameQuestion = "\r\nPlease enter your full complete name? ";
constexpr std::string_view kAnsiQuestion = "\r\nDo you want ANSI graphics (Y/N)? ";
constexpr uint8_t kBackspace = 8, kDelete = 127, kBell = 7;

void Send(StreamLine& line, std::string_view text) {
  for (char c : text)
    line.PutByte(uint8_t(c));
  line.Flush();
}

// Characters a name may hold: printable code page 437, never a control code, so nothing
// typed can start a new line in the drop file or the voter list.
bool Printable(uint8_t byte) {
  return (byte >= 0x20 && byte < 0x7F) || (byte >= 0x80 && byte < 0xFF);
}

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  }
  return text;
}

class LineReader {
 public:
  LineReader(StreamLine& line, int wake_fd, const volatile sig_atomic_t* hangup, int idle_seconds)
      : line_(line),
        wake_fd_(wake_fd),
        hangup_(hangup),
        idle_micros_(int64_t(idle_seconds) * 1000000) {}

  // One line, ended by Enter, of at most `limit` characters; false when the caller left.
  bool Read(size_t limit, std::string& text) {
    text.clear();
    int64_t give_up = HostClock::MonotonicMicros() + idle_micros_;
    for (;;) {
      line_.Flush();
      uint8_t byte = 0;
      while (line_.TakeByte(byte)) {
        give_up = HostClock::MonotonicMicros() + idle_micros_;
        // Enter as CR, LF or CR LF (a line without telnet brings the pair as it came).
        const bool pair_end = after_cr_ && byte == '\n';
        after_cr_ = byte == '\r';
        if (pair_end) continue;
        if (byte == '\r' || byte == '\n') {
          Send(line_, "\r\n");
          return true;
        }
        if ((byte == kBackspace || byte == kDelete) && !text.empty()) {
          text.pop_back();
          Send(line_, "\b \b");
        } else if (Printable(byte) && text.size() < limit) {
          text += char(byte);
          line_.PutByte(byte);
        } else if (Printable(byte)) {
          line_.PutByte(kBell);
        }
      }
      if (!Present()) return false;
      const int64_t left = give_up - HostClock::MonotonicMicros();
      if (left <= 0) return false;
      fds_.clear();
      line_.AddPollFds(fds_);
      const size_t line_fds = fds_.size();
      if (wake_fd_ >= 0) fds_.push_back({wake_fd_, POLLIN, 0});
      const int ready =
          poll(fds_.data(), fds_.size(), int(std::min<int64_t>(left / 1000 + 1, 1000)));
      if (ready < 0 && errno != EINTR) return false;
      line_.PollResult(std::span<const pollfd>(fds_.data(), line_fds));
      if (wake_fd_ >= 0 && (fds_.back().revents & POLLIN)) DrainSignalWake();
    }
  }

 private:
  bool Present() { return !(hangup_ && *hangup_) && line_.Inputs().dcd; }

  StreamLine& line_;
  int wake_fd_;
  const volatile sig_atomic_t* hangup_;
  int64_t idle_micros_;
  bool after_cr_ = false;  // the last byte ended a line: an LF next is its pair
  std::vector<pollfd> fds_;
};

}  // namespace

bool LogOnCaller(StreamLine& line, int wake_fd, const volatile sig_atomic_t* hangup,
                 int idle_seconds, LoggedOnCaller& caller) {
  LineReader reader(line, wake_fd, hangup, idle_seconds);
  std::string answer;
  do {
    Send(line, kNameQuestion);
    if (!reader.Read(kLogonNameLength, answer)) return false;
    caller.name = Upper(Trim(answer));
  } while (caller.name.empty());
  Send(line, kAnsiQuestion);
  if (!reader.Read(kLogonNameLength, answer)) return false;
  const std::string yes = Upper(Trim(answer));
  caller.ansi = !yes.empty() && yes[0] == 'Y';
  return true;
}

std::string LogonDoorSys(const LoggedOnCaller& caller) {
  // Lines 1 to 31 of DOOR.SYS: the port, its rate, data bits and the node, the board's
  // switches, the caller, then the account; the time left twice (seconds and minutes).
  const std::string lines[] = {"COM1:", "38400",    "8",    "1",  "N",
                               "Y",     "N",        "Y",    "N",  caller.name,
                               "",      "",         "",     "",   "10",
                               "1",     "01-01-80", "3600", "60", caller.ansi ? "GR" : "NG",
                               "24",    "N",        "1",    "1",  "12-31-99",
                               "1",     "Z",        "0",    "0",  "0",
                               "9999"};
  std::string text;
  for (const std::string& l : lines)
    text += l + "\r\n";
  return text;
}

Result<std::unique_ptr<LogonDropFile>> LogonDropFile::Make() {
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/electa-call-XXXXXX";
  if (mkdtemp(folder.data()) == nullptr) {
    const int cause = errno;
    return SystemError(
        "cannot make a folder for the call's drop file in " + folder.substr(0, folder.rfind('/')),
        cause);
  }
  return std::unique_ptr<LogonDropFile>(new LogonDropFile(folder));
}

LogonDropFile::LogonDropFile(std::string folder)
    : folder_(std::move(folder)), path_(folder_ + "/DOOR.SYS") {}

LogonDropFile::~LogonDropFile() {
  // The door writes the file back through files of its own beside it: all of them go.
  if (DIR* dir = opendir(folder_.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") unlink((folder_ + "/" + name).c_str());
    }
    closedir(dir);
  }
  rmdir(folder_.c_str());
}

Status LogonDropFile::Write(const LoggedOnCaller& caller) const {
  const std::string text = LogonDoorSys(caller);
  const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  bool written = fd >= 0 && write(fd, text.data(), text.size()) == ssize_t(text.size());
  if (fd >= 0 && close(fd) != 0) written = false;
  const int cause = errno;
  if (!written) return SystemError(path_, cause);
  return Status();
}

}  // namespace electa::host
