#include "host/caller_logon.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/stat.h>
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
  const std::string parent = tmp && *tmp == '/' ? tmp : "/tmp";
  const int parent_fd = open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  struct stat st;
  if (parent_fd < 0 || fstat(parent_fd, &st) != 0) {
    const int cause = errno;
    if (parent_fd >= 0) close(parent_fd);
    return SystemError("cannot make a folder for the call's drop file in " + parent, cause);
  }
  // There anyone who may write the folder may rename the call's folder away and put a link
  // to another of that name: the door would serve and clean up through it.
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0) {
    close(parent_fd);
    return Error{parent + " (TMPDIR) may be written by others and is not sticky (chmod +t); " +
                 "give TMPDIR a folder only the door's user may write"};
  }
  std::unique_ptr<LogonDropFile> made(new LogonDropFile());
  made->parent_ = parent_fd;
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  int cause = EEXIST;
  for (int tries = 0; tries < 100 && made->folder_ < 0 && cause == EEXIST; ++tries) {
    unsigned char random[6] = {};
    if (getrandom(random, sizeof random, 0) != ssize_t(sizeof random)) {
      const uint64_t t = uint64_t(HostClock::MonotonicMicros()) ^ (uint64_t(getpid()) << 24);
      for (size_t i = 0; i < sizeof random; ++i)
        random[i] = uint8_t(t >> (8 * i + tries % 8));
    }
    std::string name = "electa-call-";
    for (unsigned char r : random)
      name += kLetters[r % (sizeof kLetters - 1)];
    if (mkdirat(parent_fd, name.c_str(), 0700) != 0) {
      cause = errno;
      continue;
    }
    // Opened once, as made: from here on the folder is used and emptied through this
    // descriptor alone, whatever is renamed or linked in its place.
    const int fd = openat(parent_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat mine;
    if (fd < 0 || fstat(fd, &mine) != 0 || mine.st_uid != geteuid()) {
      cause = fd < 0 ? errno : EPERM;
      if (fd >= 0) close(fd);
      break;
    }
    made->folder_ = fd;
    made->name_ = name;
    made->identity_ = {uint64_t(mine.st_dev), uint64_t(mine.st_ino)};
  }
  if (made->folder_ < 0) {
    return SystemError("cannot make a folder for the call's drop file in " + parent, cause);
  }
  // The door opens the drop file by its path: the process's own name for the descriptor
  // reaches the folder itself, not whatever holds its name in the parent by then.
  const std::string by_descriptor = "/proc/self/fd/" + std::to_string(made->folder_);
  struct stat seen;
  const bool proc_there =
      stat(by_descriptor.c_str(), &seen) == 0 &&
      platform::FileIdentity{uint64_t(seen.st_dev), uint64_t(seen.st_ino)} == made->identity_;
  made->path_ = (proc_there ? by_descriptor : parent + "/" + made->name_) + "/" + kDropFileName;
  // A signal that ends the door before the call does takes the folder with it too.
  SetEmergencyRemoveFolder(made->parent_, made->name_, made->folder_);
  return made;
}

LogonDropFile::~LogonDropFile() {
  SetEmergencyRemoveFolder(-1, "", -1);
  if (folder_ >= 0) {
    // The door writes the file back through files of its own beside it: all of them go,
    // each named in the folder's own descriptor.
    const int listing = dup(folder_);
    if (DIR* dir = listing >= 0 ? fdopendir(listing) : nullptr) {
      while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") unlinkat(folder_, name.c_str(), 0);
      }
      closedir(dir);
    } else if (listing >= 0) {
      close(listing);
    }
    // Only the folder itself is removed: whatever else holds its name now is left alone.
    struct stat st;
    if (parent_ >= 0 && fstatat(parent_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(st.st_mode) &&
        platform::FileIdentity{uint64_t(st.st_dev), uint64_t(st.st_ino)} == identity_) {
      unlinkat(parent_, name_.c_str(), AT_REMOVEDIR);
    }
    close(folder_);
  }
  if (parent_ >= 0) close(parent_);
}

Status LogonDropFile::Write(const LoggedOnCaller& caller) const {
  const std::string text = LogonDoorSys(caller);
  const int fd =
      openat(folder_, kDropFileName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  bool written = fd >= 0 && write(fd, text.data(), text.size()) == ssize_t(text.size());
  if (fd >= 0 && close(fd) != 0) written = false;
  const int cause = errno;
  if (!written) return SystemError(path_, cause);
  return Status();
}

}  // namespace electa::host
