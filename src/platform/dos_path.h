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
#include <map>
#include <string>
#include <vector>

#include "base/regular_file.h"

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
  // What lstat(2) said of the entry as it was looked up, where it was found by its own name;
  // not known where it was found in a listing of the folder.
  base::LookedEntry looked;

  // folder + "/" + name, or the folder when the path names a folder.
  std::string Path() const;
};

// The names in host folders, each folder read once for as long as this lives: for one check
// of several names at one moment (the host's look at the door's files before the PC starts).
// The DOS services keep none, so a file another node makes meanwhile is found the next time
// the program looks.
class FolderListings {
 public:
  // The names in `folder` (FolderEntries()), errno as that read left it.
  const std::vector<std::string>& Of(const std::string& folder);

 private:
  struct Listing {
    std::vector<std::string> names;
    int error = 0;
  };
  std::map<std::string, Listing> listed_;
};

class DosPathMap {
 public:
  static constexpr int kDriveC = 2;

  explicit DosPathMap(const MachineConfig& config);

  // 0 when the path maps: the folder exists and `location.name` is looked up in it;
  // kInvalidDrive for a drive letter with no host folder; kPathNotFound when a folder on the
  // way is missing or is not a folder.
  // With `listings`, a folder is read from there where a name must be looked for in it.
  int Resolve(const std::string& dos_path, HostLocation& location,
              FolderListings* listings = nullptr) const;

  int current_drive() const { return current_drive_; }
  // False, and nothing changes, for a drive with no host folder.
  bool SelectDrive(int drive);
  bool DriveMapped(int drive) const;
  // The number of drive letters DOS reports (LASTDRIVE): at least E:, and every mapped one.
  int drive_count() const;

 private:
  // Host components of the folder a path starts in, and how many of them belong to the
  // drive's root (".." does not climb above a drive root).
  // `process_folder`: the folder is the process's directory, as ProcessFolder() had it.
  bool StartFolder(const DosPathParts& parts, std::vector<std::string>& folder, size_t& floor,
                   bool& process_folder) const;

  // The process's directory as a path. The program never changes its own directory, so the
  // path is asked for once, and again where a lookup finds no folder there any more (the
  // folder renamed or removed meanwhile).
  std::string ProcessFolder() const;
  // Resolve() once; kFolderMoved where the process's directory by the path taken before is
  // not there, unless `ask_again`, which asks for that path first.
  static constexpr int kFolderMoved = -1;
  int ResolveParts(const DosPathParts& parts, HostLocation& location, FolderListings* listings,
                   bool ask_again) const;

  std::array<std::string, 26> drive_roots_;  // host folders; empty = not mapped
  std::string working_folder_;               // empty: the process's current directory
  int current_drive_ = kDriveC;
  mutable std::string process_folder_;  // empty until asked for
};

// The host path of the entry `name` of `folder`.
std::string HostEntryPath(const std::string& folder, const std::string& name);
// The names in a host folder, unsorted and without "." and ".."; none when it cannot be read.
std::vector<std::string> FolderEntries(const std::string& folder);

// The name of an entry of `folder` that equals `name` without regard to case: `name` itself
// when it exists, else the first such entry in sorted order. False when there is none.
// `looked` (when given) is what lstat(2) said of `name` where it exists by that name.
bool FindEntryIgnoringCase(const std::string& folder, const std::string& name,
                           std::string& host_name, base::LookedEntry* looked = nullptr,
                           FolderListings* listings = nullptr);

// The same among the names of a folder's listing.
bool FindListed(const std::vector<std::string>& names, const std::string& name,
                std::string& host_name);

// The ASCII letters in capitals; other bytes as they are.
char UpperAsciiChar(char c);
std::string UpperAscii(const std::string& text);
bool EqualIgnoringCase(const std::string& a, const std::string& b);

}  // namespace electa::platform
