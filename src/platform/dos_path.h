// How DOS paths become host paths.
//
// Backslashes and slashes both separate components. A drive letter maps through the drive
// table (C: is the host's "/" unless given); a path with a leading separator starts at the
// drive's root, a relative one in the drive's current directory, which for C: is the working
// folder. Every component is looked up without regard to case, as DOS does: an exact match is
// preferred, else the first case-insensitive match in sorted order, so the same name always
// finds the same file. Blanks at the end of a component are dropped, as DOS ignores them.
// Names are not cut to 8.3: host names may be long.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace electa::platform {

struct MachineConfig;

// A DOS path taken apart, before any lookup.
struct DosPathParts {
  int drive = -1;                       // 0 = A:, -1 when the path names none
  bool rooted = false;                  // starts with a separator
  std::vector<std::string> components;  // trailing blanks dropped; may be empty strings
};

DosPathParts SplitDosPath(const std::string& dos_path);

// The host side of a DOS path: the folder it lies in and the name in that folder.
struct HostLocation {
  std::string folder;   // host path of the folder, without a trailing slash ("/" for the root)
  std::string name;     // the existing entry's host name, else the name as given; empty when
                        // the path names a folder itself (a trailing separator, "." or "..")
  bool exists = false;  // `name` is an existing entry of `folder`
  bool folder_is_drive_root = false;

  // folder + "/" + name, or the folder when the path names a folder.
  std::string Path() const;
};

class DosPathMap {
 public:
  static constexpr int kDriveC = 2;

  explicit DosPathMap(const MachineConfig& config);

  // 0 when the path maps: the folder exists and `location.name` is looked up in it;
  // kInvalidDrive for a drive letter with no host folder; kPathNotFound when a folder on the
  // way is missing or is not a folder.
  int Resolve(const std::string& dos_path, HostLocation& location) const;

  int current_drive() const { return current_drive_; }
  // False, and nothing changes, for a drive with no host folder.
  bool SelectDrive(int drive);
  bool DriveMapped(int drive) const;
  // The number of drive letters DOS reports (LASTDRIVE): at least E:, and every mapped one.
  int drive_count() const;

 private:
  // Host components of the folder a path starts in, and how many of them belong to the
  // drive's root (".." does not climb above a drive root).
  bool StartFolder(const DosPathParts& parts, std::vector<std::string>& folder,
                   size_t& floor) const;

  std::array<std::string, 26> drive_roots_;  // host folders; empty = not mapped
  std::string working_folder_;               // empty: the process's current directory
  int current_drive_ = kDriveC;
};

// The host path of the entry `name` of `folder`.
std::string HostEntryPath(const std::string& folder, const std::string& name);
// The names in a host folder, unsorted and without "." and ".."; none when it cannot be read.
std::vector<std::string> FolderEntries(const std::string& folder);

// The name of an entry of `folder` that equals `name` without regard to case: `name` itself
// when it exists, else the first such entry in sorted order. False when there is none.
bool FindEntryIgnoringCase(const std::string& folder, const std::string& name,
                           std::string& host_name);

// The ASCII letters in capitals; other bytes as they are.
char UpperAsciiChar(char c);
std::string UpperAscii(const std::string& text);
bool EqualIgnoringCase(const std::string& a, const std::string& b);

}  // namespace electa::platform
