#include "host/command_line/door_files.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "base/regular_file.h"
#include "base/whole_file.h"
#include "door/bbsdev_drp.h"
#include "door/door32_sys.h"
#include "door/door_startup.h"
#include "door/drop_file_kinds.h"
#include "door/drop_file_lines.h"
#include "host/standard_fds.h"
#include "platform/com_ports.h"
#include "platform/dos_path.h"
#include "poll/poll_definition.h"

namespace electa::host {
namespace {

// When the current folder is "/", folder[1] is the terminator and no second slash is added, so "x"
// becomes "/x" and not "//x". If getcwd fails, the path comes back still relative.
std::string Absolute(const std::string& path) {
  if (path.starts_with('/')) return path;
  char folder[PATH_MAX];
  if (getcwd(folder, sizeof folder) == nullptr) return path;
  return std::string(folder) + (folder[1] == '\0' ? "" : "/") + path;
}

// The lines of a file's bytes, ended as the door's line reader ends them (CR LF, LF or CR).
std::vector<std::string> LinesOf(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c != '\r' && c != '\n') {
      line += c;
      continue;
    }
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    lines.push_back(std::move(line));
    line.clear();
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

// The lines of a host file of at most `largest` bytes; false when it cannot be read.
bool ReadLines(const std::string& host_path, int64_t largest, std::string_view what,
               std::vector<std::string>& lines) {
  const Result<std::string> bytes = base::ReadWholeFile(host_path, size_t(largest), what);
  if (!bytes.ok()) return false;
  lines = LinesOf(*bytes);
  return true;
}

// The PC the options describe, as far as its drives and working folder go.
platform::MachineConfig PcOf(const Options& options) {
  platform::MachineConfig config;
  config.drives = options.drives;
  config.working_folder = options.folder;
  return config;
}

// The host file a DOS path names on the PC the options describe; empty when there is none.
std::string HostFileOf(const Options& options, const std::string& dos_path) {
  platform::HostLocation where;
  if (platform::DosPathMap(PcOf(options)).Resolve(dos_path, where) != 0 || !where.exists) return {};
  return where.Path();
}

// The same by a map already made, and what the lookup saw of the file; false when there is
// none.
bool FindHostFile(const platform::DosPathMap& map, const std::string& dos_path,
                  platform::FolderListings& listings, platform::HostLocation& where) {
  return map.Resolve(dos_path, where, &listings) == 0 && where.exists;
}

// The drop file's DOS path and BbsType as start-up settles them from the configuration's
// lines, by the door's own rule; false for a configuration of no lines.
bool SettledFromLines(const Options& options, const std::vector<std::string>& lines,
                      std::string& dos_path, std::string& kind) {
  if (lines.empty()) return false;
  std::string tail = door::NormalisedTail(options.command_tail);
  door::TakeConfigurationName(tail);
  const door::CommandOptions door_options = door::TakeCommandOptions(tail);
  door::SettledDropFile settled =
      door::SettleDropFile(lines[0], options.drop_file, door_options.bbs_type);
  dos_path = std::move(settled.path);
  kind = std::move(settled.bbs_type);
  return true;
}

// The same from the configuration itself; false when it cannot be read (the door says so
// itself).
bool DropFileAndKind(const Options& options, std::string& dos_path, std::string& kind) {
  std::string tail = door::NormalisedTail(options.command_tail);
  const std::string configuration = HostFileOf(options, door::TakeConfigurationName(tail));
  std::vector<std::string> lines;
  return !configuration.empty() &&
         ReadLines(configuration, door::kLargestConfiguration, "configuration", lines) &&
         SettledFromLines(options, lines, dos_path, kind);
}

// Why a socket cannot be a caller's line: a caller is one connection, a stream both ways. A
// listening socket or one not yet connected would end the call at once, a datagram socket
// would lose bytes.
Status ConnectedStream(int fd, const std::string& named) {
  int type = 0;
  socklen_t length = sizeof type;
  if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM)
    return Error{named + " is a socket, but not a stream socket"};
  sockaddr_storage peer{};
  socklen_t peer_length = sizeof peer;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_length) != 0)
    return Error{named + " is a socket, but not connected to a caller"};
  return Status();
}

// Whether the descriptor a DOOR32.SYS names can be the caller's line, or why not: a telnet
// call's must be an open, connected stream socket, a serial call's such a socket or a
// terminal. Nothing is written to a file that happens to be open under that number.
Status UsableHandle(int comm_type, int handle) {
  const std::string named = "handle " + std::to_string(handle);
  struct stat st;
  if (StandardDescriptorWasClosed(handle) || fstat(handle, &st) != 0)
    return Error{"descriptor " + std::to_string(handle) + " is not open"};
  if (S_ISSOCK(st.st_mode)) return ConnectedStream(handle, named);
  if (comm_type == int(door::Door32CommType::kSerial) && isatty(handle)) return Status();
  return Error{
      named + " is " + base::FileKindName(st.st_mode) + ", not " +
      (comm_type == int(door::Door32CommType::kTelnet) ? "a socket" : "a socket or a terminal")};
}

// The drop file as the check before the wiring found it: its host path (empty when it is not
// there) and its bytes, where it could be read.
struct DropFileRead {
  std::string host_path;
  std::optional<std::string> bytes;
};

// COM1 on the descriptor a DOOR32.SYS names, unless the call is local.
Status WireDoor32Caller(Options& options, const DropFileRead& drop) {
  const std::string& host_path = drop.host_path;
  if (host_path.empty() || !drop.bytes) return Status();  // the door says so
  door::DropFileLines file;
  file.lines = LinesOf(*drop.bytes);
  int comm_type = 0;
  int handle = -1;
  if (!door::Door32Connection(file, comm_type, handle)) {
    return Error{host_path +
                 ": lines 1 and 2 name no comm type and handle (line 2 must be a whole "
                 "decimal number)"};
  }
  if (comm_type != int(door::Door32CommType::kSerial) &&
      comm_type != int(door::Door32CommType::kTelnet)) {
    return Status();
  }
  if (const Status usable = UsableHandle(comm_type, handle); !usable.ok())
    return Error{host_path + " line 2: " + usable.message()};
  Link link;
  link.kind = Link::Kind::kFd;
  link.fd = handle;
  // The board negotiated with the client at log-on; the door only keeps telnet's framing.
  if (comm_type == int(door::Door32CommType::kTelnet)) link.telnet = Link::Telnet::kInherited;
  options.ports.insert(options.ports.begin(),
                       PortOption{platform::kComPorts[0].base, platform::kComPorts[0].irq, link,
                                  host_path + " line 2"});
  return Status();
}

// COM1 on the caller a BBSDEV.DRP names: standard input and output, or the socket, with
// UTF-8 for a terminal that takes it; nothing for a local call or a file the door refuses
// (it says why itself).
Status WireBbsDevCaller(Options& options, const DropFileRead& read) {
  const std::string& host_path = read.host_path;
  if (host_path.empty() || !read.bytes) return Status();
  door::BbsDevDrp drop;
  std::string problem;
  if (!door::ParseBbsDevDrp(*read.bytes, drop, problem) ||
      drop.comm == door::BbsDevDrp::Comm::kLocal) {
    return Status();
  }
  Link link;
  if (drop.comm == door::BbsDevDrp::Comm::kStdio) {
    link.kind = Link::Kind::kStdio;
  } else {
    // As DOOR32.SYS's handle: the caller's connection, or the start ends before a byte is
    // written to whatever else is open under that number.
    if (const Status usable = UsableHandle(int(door::Door32CommType::kTelnet), drop.socket);
        !usable.ok()) {
      return Error{host_path + " line 3: " + usable.message()};
    }
    link.kind = Link::Kind::kFd;
    link.fd = drop.socket;
  }
  link.utf8 = drop.utf8;
  // The comm type stands on line 2, a socket's descriptor on line 3.
  const bool socket = drop.comm == door::BbsDevDrp::Comm::kSocket;
  options.ports.insert(options.ports.begin(),
                       PortOption{platform::kComPorts[0].base, platform::kComPorts[0].irq, link,
                                  host_path + (socket ? " line 3" : " line 2")});
  return Status();
}

// A board that writes BBSDEV.DRP names it in the environment; --drop-file and only it comes
// first. The door option makes the file's kind plain whatever it is called.
bool TakeBbsDevFromEnvironment(Options& options) {
  const char* path = std::getenv(std::string(door::kBbsDevDrpVariable).c_str());
  if (!options.drop_file.empty() || path == nullptr || *path == '\0') return false;
  // Without a configuration's name the door says so itself.
  if (options.command_tail.find_first_not_of(' ') == std::string::npos) return false;
  options.drop_file = path;
  options.command_tail += " " + std::string(door::kBbsDevBbsType);
  return true;
}

// A relative configuration name is where the program was started, as a shell reads it, not
// inside --folder; a name found only in --folder is still read there, as it always was.
void AnchorConfigurationName(Options& options) {
  std::string& tail = options.command_tail;
  const size_t first = tail.find_first_not_of(' ');
  if (options.folder.empty() || first == std::string::npos) return;
  const size_t end = std::min(tail.find(' ', first), tail.size());
  const std::string name = tail.substr(first, end - first);
  const bool relative = name[0] != '/' && name[0] != '\\' && !(name.size() > 1 && name[1] == ':');
  if (!relative) return;
  Options here = options;
  here.folder = Absolute(".");
  const std::string host_path = HostFileOf(here, name);
  if (host_path.empty()) return;
  const std::optional<std::string> dos_path = DosPathOfHostFile(host_path, options.drives);
  if (!dos_path) return;
  // A path with a blank would split the command tail: such a name is left as given.
  if (dos_path->find(' ') != std::string::npos) return;
  tail.replace(first, end - first, *dos_path);
}

// Fails with "PATH: is a FIFO, not a regular file" for a file that is there and is no regular
// file, and the like for another user's symbolic link: by what the lookup `where` saw of it,
// links followed where they may be.
Status Usable(const platform::HostLocation& where) {
  const std::string host_path = where.Path();
  const base::LookedEntry& looked = where.looked;
  if (looked.known ? base::LinkOfAnotherUser(looked) : base::LinkOfAnotherUser(host_path))
    return Error{host_path + ": is another user's symbolic link; it is not followed"};
  if (looked.known && !S_ISLNK(looked.mode)) {
    if (S_ISREG(looked.mode)) return Status();
    return Error{host_path + ": is " + base::FileKindName(looked.mode) + ", not a regular file"};
  }
  if (std::string error = base::NotRegularFile(host_path); !error.empty()) return Error{error};
  return Status();
}

// The same, and a file longer than any of its kind (`what`) is, as the bounded reader refuses
// it; `bytes` what was read, unless it could not be (the door reports that itself).
Status UsableRead(const platform::HostLocation& where, size_t largest, std::string_view what,
                  std::optional<std::string>& bytes) {
  const std::string host_path = where.Path();
  if (base::LinkOfAnotherUser(where.looked.known ? where.looked : base::LookAt(host_path)))
    return Error{host_path + ": is another user's symbolic link; it is not followed"};
  std::string kind;
  struct stat opened {};
  const int fd = base::OpenRegularFile(host_path, O_RDONLY, 0, &kind, nullptr,
                                       where.looked.known ? &where.looked : nullptr, &opened);
  if (fd < 0 && !kind.empty()) return Error{host_path + ": is " + kind + ", not a regular file"};
  if (fd < 0) return Status();
  Result<std::string> read =
      base::ReadWholeFile(fd, size_t(opened.st_size), host_path, largest, what);
  close(fd);
  if (read.ok()) {
    bytes = std::move(*read);
  } else if (read.system_error() == base::kTooLong) {
    return read.status();
  }
  return Status();
}

// What the check of the door's files read, for the wiring after it.
struct CheckedDoorFiles {
  bool settled = false;  // the configuration was read: the drop file's path and kind below
  std::string drop_dos_path, drop_kind;
  DropFileRead drop;
};

// The configuration, the drop file and the poll's data files, where they are there: every
// one must be a regular file, and the configuration and the drop file no longer than any of
// theirs. The door would otherwise wait for ever on a FIFO or read a device without end.
// `drop_file_named` is how the sysop gave the drop file ("--drop-file=PATH"), which its failure
// names; empty where the configuration's line 1 named it. Each file is looked up and read
// once, and a folder read once for the names not found by their own spelling.
Status CheckDoorFiles(const Options& options, const std::string& drop_file_named,
                      CheckedDoorFiles& checked) {
  const platform::DosPathMap map(PcOf(options));
  platform::FolderListings listings;
  std::string tail = door::NormalisedTail(options.command_tail);
  platform::HostLocation where;
  if (FindHostFile(map, door::TakeConfigurationName(tail), listings, where)) {
    std::optional<std::string> bytes;
    if (const Status s =
            UsableRead(where, size_t(door::kLargestConfiguration), "configuration", bytes);
        !s.ok())
      return s;
    if (bytes)
      checked.settled =
          SettledFromLines(options, LinesOf(*bytes), checked.drop_dos_path, checked.drop_kind);
  }
  if (checked.settled && checked.drop_kind != door::kLocalBbsType &&
      FindHostFile(map, checked.drop_dos_path, listings, where)) {
    const std::string host_path = where.Path();
    checked.drop.host_path = host_path;
    const Status s =
        UsableRead(where, size_t(door::kLargestDropFile), "drop file", checked.drop.bytes);
    if (!s.ok() && !drop_file_named.empty() && s.message().starts_with(host_path + ": ")) {
      return Error{drop_file_named + s.message().substr(host_path.size()), s.system_error()};
    }
    if (!s.ok()) return s;
  }
  for (const char* name : {poll::kVoterListFile, poll::kTallyFile, poll::kVotersLockFile}) {
    if (!FindHostFile(map, name, listings, where)) continue;
    if (const Status s = Usable(where); !s.ok()) return s;
  }
  return Status();
}

// The host path a DOS path names on the PC the options describe, whether or not the file is
// there yet (a new file takes the name as given); empty when its folder is not there.
std::string HostPlaceOf(const Options& options, const std::string& dos_path) {
  platform::MachineConfig config;
  config.drives = options.drives;
  config.working_folder = options.folder;
  platform::HostLocation where;
  if (platform::DosPathMap(config).Resolve(dos_path, where) != 0 || where.name.empty()) return {};
  return where.Path();
}

// Where a file is, or is to be made: the file's identity when it is there, else its folder's
// and its name.
struct FilePlace {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::string name;
};

std::optional<FilePlace> PlaceOf(const std::string& host_path) {
  if (host_path.empty()) return std::nullopt;
  FilePlace place;
  struct stat st;
  if (stat(host_path.c_str(), &st) == 0) {
    place.exists = true;
    place.device = st.st_dev;
    place.inode = st.st_ino;
    return place;
  }
  const size_t slash = host_path.rfind('/');
  const std::string folder =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : host_path.substr(0, slash));
  if (stat(folder.c_str(), &st) != 0) return std::nullopt;
  place.device = st.st_dev;
  place.inode = st.st_ino;
  place.name = host_path.substr(slash == std::string::npos ? 0 : slash + 1);
  return place;
}

// Whether the two are one file, or would be once made; `dos_names`: both are found as DOS
// finds a name, without regard to case.
bool SameFile(const FilePlace& a, const FilePlace& b, bool dos_names) {
  if (a.exists != b.exists) return false;
  if (a.device != b.device || a.inode != b.inode) return false;
  if (a.exists) return true;
  return dos_names ? platform::UpperAscii(a.name) == platform::UpperAscii(b.name)
                   : a.name == b.name;
}

// The bulletin is written whole, in place of what its path holds: it must be none of the
// files the door reads or writes, or it would take the place of the tally, the art, the log.
Status BulletinOfItsOwn(const Options& options, const std::string& given,
                        const std::string& art_file) {
  const std::optional<FilePlace> bulletin = PlaceOf(HostPlaceOf(options, options.bulletin));
  if (!bulletin) return Status();
  struct Other {
    std::string what;
    std::string host_path;
    bool dos_name;  // the door opens it by a DOS path
  };
  std::vector<Other> others;
  std::string tail = door::NormalisedTail(options.command_tail);
  others.push_back(
      {"the configuration", HostPlaceOf(options, door::TakeConfigurationName(tail)), true});
  std::string dos_path, kind;
  if (DropFileAndKind(options, dos_path, kind) && kind != door::kLocalBbsType)
    others.push_back({"the drop file", HostPlaceOf(options, dos_path), true});
  others.push_back({"the tally", HostPlaceOf(options, poll::kTallyFile), true});
  others.push_back({"the voter list", HostPlaceOf(options, poll::kVoterListFile), true});
  others.push_back({"the voters' lock", HostPlaceOf(options, poll::kVotersLockFile), true});
  others.push_back({"the poll file", options.poll_file, false});
  others.push_back({"the poll's art", art_file, false});
  others.push_back({"--log", options.log_path, false});
  others.push_back({"--screen-dump", options.screen_dump, false});
  for (const Other& other : others) {
    const std::optional<FilePlace> place = PlaceOf(other.host_path);
    if (place && SameFile(*bulletin, *place, other.dos_name)) {
      return Error{"--bulletin=" + given + ": is " + other.what + " (" + other.host_path +
                   "); the bulletin needs a file of its own"};
    }
  }
  return Status();
}

}  // namespace

std::optional<std::string> DosPathOfHostFile(const std::string& host_path,
                                             const std::vector<platform::DriveMapping>& drives) {
  const auto c = std::find_if(drives.begin(), drives.end(),
                              [](const platform::DriveMapping& d) { return d.letter == 'C'; });
  if (c == drives.end()) return host_path;  // C: is the host's root
  size_t longest = 0;
  bool found = false;
  std::string dos_path;
  for (const platform::DriveMapping& drive : drives) {
    std::string root = drive.host_folder;
    while (root.size() > 1 && root.back() == '/')
      root.pop_back();
    const bool holds = root == "/" || host_path == root || host_path.starts_with(root + "/");
    if (!holds || (found && root.size() <= longest)) continue;
    found = true;
    longest = root.size();
    const std::string rest = root == "/" ? host_path.substr(1) : host_path.substr(root.size());
    dos_path =
        std::string(1, drive.letter) + ":/" + (rest.starts_with('/') ? rest.substr(1) : rest);
  }
  if (!found) return std::nullopt;
  return dos_path;
}

Status PrepareDoorFiles(Options& options, const std::string& art_file) {
  if (!options.folder.empty()) options.folder = Absolute(options.folder);
  if (!options.log_path.empty()) options.log_path = Absolute(options.log_path);
  AnchorConfigurationName(options);
  const bool from_environment = TakeBbsDevFromEnvironment(options);
  std::string drop_file_named;
  if (!options.drop_file.empty()) {
    const std::string given = options.drop_file;
    drop_file_named =
        (from_environment ? std::string(door::kBbsDevDrpVariable) + "=" : "--drop-file=") + given;
    const std::optional<std::string> dos_path = DosPathOfHostFile(Absolute(given), options.drives);
    if (!dos_path) {
      return Error{drop_file_named + ": lies on no DOS drive (map its folder with --drive)"};
    }
    options.drop_file = *dos_path;
  }
  if (!options.bulletin.empty()) {
    const std::string given = options.bulletin;
    const std::optional<std::string> dos_path = DosPathOfHostFile(Absolute(given), options.drives);
    if (!dos_path) {
      return Error{"--bulletin=" + given + ": lies on no DOS drive (map its folder with --drive)"};
    }
    options.bulletin = *dos_path;
    if (const Status s = BulletinOfItsOwn(options, given, art_file); !s.ok()) return s;
  }
  CheckedDoorFiles checked;
  if (const Status s = CheckDoorFiles(options, drop_file_named, checked); !s.ok()) return s;
  if (options.ports_named || !checked.settled) return Status();
  if (checked.drop_kind == door::kBbsDevBbsType) return WireBbsDevCaller(options, checked.drop);
  if (checked.drop_kind != door::kDoor32BbsType) return Status();
  return WireDoor32Caller(options, checked.drop);
}

}  // namespace electa::host
