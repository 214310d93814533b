#include "platform/dos_path.h"

#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <utility>

#include "platform/dos.h"
#include "platform/machine.h"

namespace electa::platform {
namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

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
    if (letter < 'A' || letter > 'Z') continue;
    drive_roots_[letter - 'A'] =
        JoinHostPath(SplitHostPath(AbsoluteHostFolder(mapping.host_folder)));
  }
}

bool DosPathMap::DriveMapped(int drive) const {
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
    if (DriveMapped(d)) count = std::max(count, d + 1);
  }
  return count;
}

bool DosPathMap::StartFolder(const DosPathParts& parts, std::vector<std::string>& folder,
                             size_t& floor) const {
  const int drive = parts.drive < 0 ? current_drive_ : parts.drive;
  if (!DriveMapped(drive)) return false;
  if (!parts.rooted && drive == kDriveC) {
    // C:'s current directory is the working folder; ".." may leave it for its host parents.
    folder = SplitHostPath(AbsoluteHostFolder(working_folder_));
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

int DosPathMap::Resolve(const std::string& dos_path, HostLocation& location) const {
  location = HostLocation();
  const DosPathParts parts = SplitDosPath(dos_path);
  std::vector<std::string> folder;
  size_t floor = 0;
  if (!StartFolder(parts, folder, floor)) return dos_error::kInvalidDrive;
  if (!IsFolder(JoinHostPath(folder))) return dos_error::kPathNotFound;

  const size_t count = parts.components.size();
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
    const bool found = FindEntryIgnoringCase(JoinHostPath(folder), component, host_name);
    // A folder that could not be looked through for want of descriptors or memory says
    // nothing about what is in it.
    if (!found && SystemShortage(errno)) return DosErrorFromErrno(errno);
    if (last) {
      location.name = found ? host_name : component;
      location.exists = found;
      break;
    }
    if (!found) return dos_error::kPathNotFound;
    folder.push_back(host_name);
    if (!IsFolder(JoinHostPath(folder))) return dos_error::kPathNotFound;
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
  DIR* dir = opendir(folder.c_str());
  if (!dir) return names;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  closedir(dir);
  errno = 0;
  return names;
}

bool FindEntryIgnoringCase(const std::string& folder, const std::string& name,
                           std::string& host_name) {
  struct stat st;
  if (lstat(HostEntryPath(folder, name).c_str(), &st) == 0) {
    host_name = name;
    return true;
  }
  bool found = false;
  for (const std::string& candidate : FolderEntries(folder)) {
    if (!EqualIgnoringCase(candidate, name)) continue;
    if (!found || candidate < host_name) host_name = candidate;
    found = true;
  }
  return found;
}

}  // namespace electa::platform
