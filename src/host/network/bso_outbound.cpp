/*
 * Puts a file in a node's spool folder and then edits that node's flow file while holding its busy
 * flag, so a line is added only once its file is written. QueueFile drives it all: it makes the
 * folders, writes the file, takes a BusyFlag, rebuilds the flow lines in memory and replaces the
 * flow file if they changed. Superseded files are deleted last, after their lines are gone. The
 * flag is held until QueueFile returns, and the destructor gives it up on early returns too.
 */
#include "host/network/bso_outbound.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <thread>
#include <vector>

#include "host/poll_file.h"
#include "platform/file_replace.h"
#include "platform/regular_file.h"

namespace electa::host::network {
namespace {

constexpr const char* kSpoolName = "electa.spl";
constexpr mode_t kFolderMode = 0775;
constexpr int kBusyRetryMillis = 50;
constexpr size_t kLargestFlowFile = 1024 * 1024;

bool IsFolder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A folder already there counts as made, so it can be asked for again on each call; EEXIST alone
// is not enough, as a plain file of that name gives it too. Parents are not made.
Status MakeFolder(const std::string& path) {
  if (mkdir(path.c_str(), kFolderMode) == 0 || (errno == EEXIST && IsFolder(path))) return Status();
  return SystemError(path, errno);
}

Status Replace(const std::string& path, std::string_view contents) {
  // Whoever else may write the outbound could send the write anywhere through a link.
  if (platform::LinkOfAnotherUser(path))
    return Error{path + ": is a symbolic link of another user; it is not followed"};
  platform::FileReplacement replacement;
  int e = replacement.Prepare(path, contents);
  if (e == 0) e = replacement.Put();
  if (e != 0) return SystemError(path, e);
  return Status();
}

// The node's .bsy, made exclusively and removed again when done.
class BusyFlag {
 public:
  explicit BusyFlag(std::string path) : path_(std::move(path)) {}
  ~BusyFlag() {
    // Only a flag this object made is removed: after a failed Take the file belongs to someone
    // else and must stay.
    if (held_) unlink(path_.c_str());
  }
  BusyFlag(const BusyFlag&) = delete;
  BusyFlag& operator=(const BusyFlag&) = delete;

  Status Take() {
    for (int waited = 0;; waited += kBusyRetryMillis) {
      // O_EXCL makes the test and the creation one step, so of two programs only one gets the
      // flag.
      const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0664);
      if (fd >= 0) {
        const std::string pid = std::to_string(getpid()) + "\n";
        (void)!write(fd, pid.data(), pid.size());
        close(fd);
        held_ = true;
        return Status();
      }
      if (errno != EEXIST) return SystemError(path_, errno);
      struct stat st {};
      if (stat(path_.c_str(), &st) == 0 && std::time(nullptr) - st.st_mtime > kStaleBusySeconds) {
        unlink(path_.c_str());  // left by a program that crashed long ago
        continue;
      }
      // Tries come at 0, 50, 100 and so on up to 1000 milliseconds waited, so 21 in all before
      // giving up.
      if (waited >= kBusyPatienceMillis) {
        return Error{path_ +
                     ": the mailer is using this node's outbound; the count waits for "
                     "the next vote or --network-sync"};
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(kBusyRetryMillis));
    }
  }

 private:
  std::string path_;
  bool held_ = false;
};

std::string NameOf(std::string_view path) {
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

// A point's base holds a slash, which becomes a dot so that the spool stays one folder deep:
// 21:1/100.5 gives electa.spl/00010064.pnt.00000005.
std::string SpoolFolder(const Outbound& outbound, const FtnAddress& node) {
  std::string base = OutboundBase(node);
  for (char& c : base) {
    if (c == '/') c = '.';
  }
  return ZoneOutbound(outbound.folder, outbound.default_zone, node.zone) + "/" + kSpoolName + "/" +
         base;
}

Status QueueFile(const Outbound& outbound, const FtnAddress& node, const std::string& name,
                 std::string_view bytes, const std::string& replaces) {
  const std::string own_zone =
      ZoneOutbound(outbound.folder, outbound.default_zone, outbound.default_zone);
  if (!IsFolder(own_zone))
    return Error{own_zone + ": the outbound is not there (is the mailer set up?)"};
  const std::string zone = ZoneOutbound(outbound.folder, outbound.default_zone, node.zone);
  std::string base = zone + "/" + OutboundBase(node);
  if (const Status made = MakeFolder(zone); !made.ok()) return made;
  // A point's flow and busy files lie in a folder of their node's, which must exist before the
  // flag can be made there.
  if (node.point != 0) {
    if (const Status made = MakeFolder(base.substr(0, base.rfind('/'))); !made.ok()) return made;
  }
  const std::string spool = SpoolFolder(outbound, node);
  if (const Status made = MakeFolder(zone + "/" + kSpoolName); !made.ok()) return made;
  if (const Status made = MakeFolder(spool); !made.ok()) return made;
  const std::string file = spool + "/" + name;
  if (const Status written = Replace(file, bytes); !written.ok()) return written;

  BusyFlag busy(base + ".bsy");
  if (const Status taken = busy.Take(); !taken.ok()) return taken;
  const std::string flow = base + ".flo";
  std::string lines;
  // No flow file yet means no lines. One that can't be read ends the call, since writing a new one
  // would lose the mailer's entries.
  if (access(flow.c_str(), F_OK) == 0) {
    const Result<std::string> old = ReadRegularFile(flow, kLargestFlowFile);
    if (!old.ok()) return old.error();
    lines = *old;
  }
  // The mailer's lines and every other file stay; an earlier count of the same board that
  // still waits goes, and this one is listed once.
  std::string kept;
  std::vector<std::string> superseded;
  std::string_view rest = lines;
  const std::string line = "^" + file;
  bool listed = false;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    std::string_view entry = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    std::string_view path = entry;
    // The CR is dropped for comparing only; a kept entry goes back with it.
    if (path.ends_with('\r')) path.remove_suffix(1);
    if (path.empty()) continue;
    if (path == line) {
      if (listed) continue;
      listed = true;
    } else {
      const std::string_view bare =
          path[0] == '^' || path[0] == '#' || path[0] == '~' ? path.substr(1) : path;
      const std::string entry_name = NameOf(bare);
      // The slash after the spool folder matters: without it node 00010064 would also match the
      // spool 00010064.pnt.00000005 of its point.
      if (bare.starts_with(spool + "/") && entry_name.starts_with(replaces) && entry_name != name) {
        superseded.emplace_back(bare);
        continue;
      }
    }
    kept += std::string(entry) + "\n";
  }
  if (!listed) kept += line + "\n";
  if (kept != lines) {
    if (const Status written = Replace(flow, kept); !written.ok()) return written;
  }
  for (const std::string& old : superseded)
    unlink(old.c_str());
  // One that never reached the flow file (its node's outbound was busy then) is as old.
  if (DIR* folder = opendir(spool.c_str())) {
    while (const dirent* entry = readdir(folder)) {
      const std::string entry_name = entry->d_name;
      // The slash and line end around the name make it match a whole file name, so a file that a
      // kept line still lists is not deleted.
      if (entry_name.starts_with(replaces) && entry_name != name &&
          kept.find("/" + entry_name + "\n") == std::string::npos)
        unlinkat(dirfd(folder), entry->d_name, 0);
    }
    closedir(folder);
  }
  return Status();
}

}  // namespace electa::host::network
