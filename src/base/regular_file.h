// Opening a file by a path that someone else may have put anything at. The open never waits
// (a FIFO with nobody at its other end, a device that is slow to answer) and the descriptor is
// kept only when it is a regular file; the file is then used as any other.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

struct stat;

namespace electa::base {

// What a file of this mode is, for a message: "a FIFO", "a character device", "a folder", ...
std::string FileKindName(mode_t mode);

// Which file a descriptor or a path is, whatever names it.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// What lstat(2) said of a name a moment ago, for a caller that has looked already: the
// checks below take it in place of a look of their own. `known` is false when nothing was
// there or the look was not made.
struct LookedEntry {
  bool known = false;
  mode_t mode = 0;  // st_mode: a link's own, links not followed
  uid_t owner = 0;
  off_t size = 0;
  time_t modified = 0;  // st_mtime
};
// What `st`, from lstat(2), says.
LookedEntry LookedAt(const struct stat& st);

// open(2) of `path` with `flags` (and `mode` for a new file), with O_NONBLOCK during the open
// only and O_CLOEXEC always. Anything but a regular file is closed again: the result is then
// -1, errno 0 and `kind` (when given) says what was there. Any other failure is -1 with errno
// (ELOOP for a symbolic link at the last component when `flags` hold O_NOFOLLOW). `looked`,
// when known, is what the name was a moment ago: anything but a link is taken as the look
// before the open (the descriptor is still looked at). `opened` (when given) is what fstat(2)
// said of the file opened.
int OpenRegularFile(const std::string& path, int flags, mode_t mode = 0,
                    std::string* kind = nullptr, FileIdentity* identity = nullptr,
                    const LookedEntry* looked = nullptr, struct stat* opened = nullptr);
// The same for `path` relative to the open folder `folder` (AT_FDCWD: the working folder).
int OpenRegularFileAt(int folder, const std::string& path, int flags, mode_t mode = 0,
                      std::string* kind = nullptr, FileIdentity* identity = nullptr,
                      const LookedEntry* looked = nullptr, struct stat* opened = nullptr);
// The same for a file reached through WalkedPath (folder_walk.h): no folder on the way is
// another user's link, nor the last component unless `flags` hold O_NOFOLLOW (then no link
// at all is). Another user's link is -1 with errno EACCES and `refused_link` its path.
int OpenWalkedFile(const std::string& path, int flags, mode_t mode = 0, std::string* kind = nullptr,
                   FileIdentity* identity = nullptr, std::string* refused_link = nullptr,
                   struct stat* opened = nullptr);

// The last component of `path` is a symbolic link that neither this program's user nor root
// owns. The sysop's or the board's own link is followed; someone else's, put where the
// program reads and writes, would send it wherever he chose: into a file of root's as soon
// as the door runs as root, or a secret's numbers into the standing a caller sees.
bool LinkOfAnotherUser(const std::string& path);
// The same of what a look found (nothing, when it found nothing).
bool LinkOfAnotherUser(const LookedEntry& looked);
// lstat(2) of `path`; not known when nothing is there.
LookedEntry LookAt(const std::string& path);

// "PATH: is a FIFO, not a regular file" and the like; empty when `path` names nothing or a
// regular file (links followed).
std::string NotRegularFile(const std::string& path);

}  // namespace electa::base
