#include "platform/dos_path.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string_view>
#include <utility>

#include "platform/dos.h"
#include "platform/machine.h"

namespace electa::platform {
namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// Empty components vanish here, so "/srv//bbs/" gives "srv" and "bbs", and joining them again
// yields "/srv/bbs". A "." or ".." stays as an ordinary component.
std::vector<std::string> SplitHostPath(const std::string& host_path) {
  std::vector<std::string> out;
  std::string part;
  for (char c : host_path) {
    if (c == '/') {
      if (!part.empty()) out.push_back(part);
      part.clear();
    } else {
      part.push_back(c);
    }
  }
  if (!part.empty()) out.push_back(part);
  return out;
}

std::string JoinHostPath(const std::vector<std::string>& components) {
  if (components.empty()) return "/";
  std::string out;
  for (const std::string& c : components)
    out += "/" + c;
  return out;
}

std::string CurrentHostFolder() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string("/");
}

// A host folder as an absolute path; a relative one is taken from the process's directory.
std::string AbsoluteHostFolder(const std::string& folder) {
  if (!folder.empty() && folder[0] == '/') return folder;
  const std::string cwd = CurrentHostFolder();
  return folder.empty() ? cwd : cwd + "/" + folder;
}

// stat follows links, so a link to a folder counts as a folder.
bool IsFolder(const std::string& host_path) {
  struct stat st;
  return stat(host_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

char UpperAsciiChar(char c) {
  return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

std::string UpperAscii(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    c = UpperAsciiChar(c);
  return out;
}

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperAsciiChar(a[i]) != UpperAsciiChar(b[i])) return false;
  }
  return true;
}

// "c:\BBS\" gives drive 2, rooted, and the components "BBS" and "". The empty last one is how
// Resolve recognizes a trailing separator. "C:\" alone gives no components at all.
DosPathParts SplitDosPath(const std::string& dos_path) {
  DosPathParts parts;
  // A DOS string ends at its first zero byte.
  std::string path = dos_path.substr(0, dos_path.find('\0'));
  size_t i = 0;
  if (path.size() >= 2 && path[1] == ':') {
    const char letter = UpperAsciiChar(path[0]);
    if (letter >= 'A' && letter <= 'Z') {
      parts.drive = letter - 'A';
      i = 2;
    }
  }
  if (i < path.size() && IsSeparator(path[i])) {
    parts.rooted = true;
    ++i;
  }
  std::string component;
  bool any = false;
  for (; i < path.size(); ++i) {
    if (IsSeparator(path[i])) {
      parts.components.push_back(component);
      component.clear();
      any = true;
    } else {
      component.push_back(path[i]);
    }
  }
  if (any || !component.empty()) parts.components.push_back(component);
  // Blanks go only after the split, so a component of nothing but blanks stays in the list as an
  // empty one.
  for (std::string& c : parts.components) {
    while (!c.empty() && c.back() == ' ')
      c.pop_back();
  }
  return parts;
}

std::string HostLocation::Path() const {
  return name.empty() ? folder : HostEntryPath(folder, name);
}

DosPathMap::DosPathMap(const MachineConfig& config) : working_folder_(config.working_folder) {
  drive_roots_[kDriveC].assign(1, '/');
  for (const DriveMapping& mapping : config.drives) {
    const char letter = UpperAsciiChar(mapping.letter);
    // Anything but a letter would index outside the 26 roots. When a letter is mapped twice, the
    // later mapping wins.
    if (letter < 'A' || letter > 'Z') continue;
    // The round trip through split and join gives the root the same spelling Resolve builds, which
    // its drive root comparison needs.
    drive_roots_[letter - 'A'] =
        JoinHostPath(SplitHostPath(AbsoluteHostFolder(mapping.host_folder)));
  }
}

bool DosPathMap::DriveMapped(int drive) const {
  // The range is tested before the array is indexed, because SelectDrive passes on numbers it has
  // not checked.
  return drive >= 0 && drive < 26 && !drive_roots_[drive].empty();
}

bool DosPathMap::SelectDrive(int drive) {
  if (!DriveMapped(drive)) return false;
  current_drive_ = drive;
  return true;
}

int DosPathMap::drive_count() const {
  int count = 5;
  for (int d = 0; d < 26; ++d) {
    // Counts up to the highest mapped letter, gaps included: with F: (index 5) mapped the result
    // is 6.
    if (DriveMapped(d)) count = std::max(count, d + 1);
  }
  return count;
}

std::string DosPathMap::ProcessFolder() const {
  if (process_folder_.empty()) {
    char buffer[PATH_MAX];
    // A directory with no path left to it: the root, and the path asked for again next time.
    if (!getcwd(buffer, sizeof buffer)) return "/";
    process_folder_ = buffer;
  }
  return process_folder_;
}

bool DosPathMap::StartFolder(const DosPathParts& parts, std::vector<std::string>& folder,
                             size_t& floor, bool& process_folder) const {
  process_folder = false;
  const int drive = parts.drive < 0 ? current_drive_ : parts.drive;
  if (!DriveMapped(drive)) return false;
  if (!parts.rooted && drive == kDriveC) {
    // C:'s current directory is the working folder; ".." may leave it for its host parents.
    process_folder = working_folder_.empty();
    folder = SplitHostPath(process_folder ? ProcessFolder() : AbsoluteHostFolder(working_folder_));
    floor = 0;
  } else {
    folder = SplitHostPath(drive_roots_[drive]);
    floor = folder.size();
  }
  return true;
}

namespace {

bool SystemShortage(int e) {
  return e == EMFILE || e == ENFILE || e == ENOMEM;
}

}  // namespace

int DosPathMap::Resolve(const std::string& dos_path, HostLocation& location,
                        FolderListings* listings) const {
  const DosPathParts parts = SplitDosPath(dos_path);
  const int result = ResolveParts(parts, location, listings, false);
  if (result != kFolderMoved) return result;
  // The process's directory has been renamed or removed since its path was taken.
  const int again = ResolveParts(parts, location, listings, true);
  return again == kFolderMoved ? dos_error::kPathNotFound : again;
}

int DosPathMap::ResolveParts(const DosPathParts& parts, HostLocation& location,
                             FolderListings* listings, bool ask_again) const {
  location = HostLocation();
  std::vector<std::string> folder;
  size_t floor = 0;
  bool process_folder = false;
  const bool asked_before = !process_folder_.empty() && !ask_again;
  if (ask_again) process_folder_.clear();
  if (!StartFolder(parts, folder, floor, process_folder)) return dos_error::kInvalidDrive;
  // A start folder that is not there: where it is the process's directory by a path taken
  // before, the path is asked for again.
  const int not_there =
      process_folder && asked_before ? kFolderMoved : int(dos_error::kPathNotFound);
  const size_t count = parts.components.size();
  const std::string& head = count > 0 ? parts.components[0] : std::string();
  // A name in the start folder is looked for at once: there, it shows the folder is; not
  // there, the folder's listing shows whether the folder is.
  const bool head_is_name = !head.empty() && head != "." && head != "..";
  struct stat head_st;
  bool head_found = false, head_looked = false;
  std::string head_host_name;
  if (head_is_name) {
    const std::string start = JoinHostPath(folder);
    head_looked = lstat(HostEntryPath(start, head).c_str(), &head_st) == 0;
    head_found = head_looked;
    if (head_found) {
      head_host_name = head;
    } else {
      std::vector<std::string> read;
      if (!listings) read = FolderEntries(start);
      const std::vector<std::string>& names = listings ? listings->Of(start) : read;
      const int e = errno;  // 0 when the folder was read
      if (e == ENOENT || e == ENOTDIR) return not_there;
      if (e != 0 && !IsFolder(start)) return not_there;
      head_found = FindListed(names, head, head_host_name);
      errno = e;
    }
  } else if (!IsFolder(JoinHostPath(folder))) {
    return not_there;
  }

  for (size_t i = 0; i < count; ++i) {
    const std::string& component = parts.components[i];
    const bool last = i + 1 == count;
    if (component == ".") continue;
    if (component == "..") {
      if (folder.size() > floor) folder.pop_back();
      continue;
    }
    if (component.empty()) {
      if (last) break;  // a trailing separator: the path names the folder
      continue;         // repeated separators are one (a board's folder ending in '/')
    }
    std::string host_name;
    base::LookedEntry looked;
    bool found;
    if (i == 0) {
      found = head_found;
      host_name = head_host_name;
      if (head_looked) looked = base::LookedAt(head_st);
    } else {
      found = FindEntryIgnoringCase(JoinHostPath(folder), component, host_name, &looked, listings);
    }
    // A folder that could not be looked through for want of descriptors or memory says
    // nothing about what is in it.
    if (!found && SystemShortage(errno)) return DosErrorFromErrno(errno);
    if (last) {
      location.name = found ? host_name : component;
      location.exists = found;
      location.looked = looked;
      break;
    }
    if (!found) return dos_error::kPathNotFound;
    folder.push_back(host_name);
    // A folder that is no link is one whether links are followed or not.
    const bool plain_folder = looked.known && S_ISDIR(looked.mode);
    if (!plain_folder && !IsFolder(JoinHostPath(folder))) return dos_error::kPathNotFound;
  }
  location.folder = JoinHostPath(folder);
  const int drive = parts.drive < 0 ? current_drive_ : parts.drive;
  location.folder_is_drive_root = location.folder == drive_roots_[drive];
  return dos_error::kNone;
}

std::string HostEntryPath(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return names;
  // Read straight from the folder, in pieces as large as the C library's own.
  constexpr size_t kPiece = 32768;
  const std::unique_ptr<char[]> piece(new char[kPiece]);
  for (;;) {
    const ssize_t n = getdents64(fd, piece.get(), kPiece);
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* entry = reinterpret_cast<const dirent64*>(piece.get() + at);
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") names.emplace_back(name);
      at += entry->d_reclen;
    }
  }
  close(fd);
  errno = 0;
  return names;
}

const std::vector<std::string>& FolderListings::Of(const std::string& folder) {
  auto it = listed_.find(folder);
  if (it == listed_.end()) {
    Listing listing;
    listing.names = FolderEntries(folder);
    listing.error = errno;
    it = listed_.emplace(folder, std::move(listing)).first;
  }
  errno = it->second.error;
  return it->second.names;
}

bool FindListed(const std::vector<std::string>& names, const std::string& name,
                std::string& host_name) {
  bool found = false;
  for (const std::string& candidate : names) {
    if (!EqualIgnoringCase(candidate, name)) continue;
    if (!found || candidate < host_name) host_name = candidate;
    found = true;
  }
  return found;
}

bool FindEntryIgnoringCase(const std::string& folder, const std::string& name,
                           std::string& host_name, base::LookedEntry* looked,
                           FolderListings* listings) {
  struct stat st;
  if (lstat(HostEntryPath(folder, name).c_str(), &st) == 0) {
    host_name = name;
    if (looked) *looked = base::LookedAt(st);
    return true;
  }
  if (looked) *looked = {};
  std::vector<std::string> read;
  if (!listings) read = FolderEntries(folder);
  const std::vector<std::string>& names = listings ? listings->Of(folder) : read;
  const int error = errno;
  const bool found = FindListed(names, name, host_name);
  errno = error;
  return found;
}

}  // namespace electa::platform
