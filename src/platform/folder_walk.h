// The one way the program reaches a file it writes, appends to or reads on another's word
// (the tally and its scratch file, the bulletin, the call log, the screen dump, the poll and
// its art): the path is walked one folder at a time, each opened from the descriptor of the
// one before, so a folder renamed or swapped for a link meanwhile is never followed. A
// symbolic link on the way is followed only when it belongs to this program's user or to
// root (the sysop's or the board's own link); another user's link, at any depth, would send
// the door wherever he chose: into a file of root's as soon as the door runs as root.
//
// Results are errno values: 0 for success. A link refused is EACCES, with the link's path
// in `refused_link()`.
#pragma once

#include <string>

namespace electa::platform {

class WalkedPath {
 public:
  WalkedPath() = default;
  ~WalkedPath();
  WalkedPath(WalkedPath&& other) noexcept;
  WalkedPath& operator=(WalkedPath&& other) noexcept;
  WalkedPath(const WalkedPath&) = delete;
  WalkedPath& operator=(const WalkedPath&) = delete;

  // Walks to the folder that holds the last component of `path` (absolute, or from the
  // working folder). With `follow_last`, a link at the last component is followed as the
  // folders' links are, and the name is that of the file it finally names.
  int Walk(const std::string& path, bool follow_last);

  // The folder, open (O_PATH) for the *at() calls; -1 before a walk succeeded.
  int folder() const { return folder_; }
  // The last component, as it is in that folder.
  const std::string& name() const { return name_; }
  // The folder as an absolute path with no link in it, for messages; and the file's.
  const std::string& folder_path() const { return folder_path_; }
  std::string path() const;
  // The link that was not followed, when Walk() refused one.
  const std::string& refused_link() const { return refused_link_; }

  // The folder's descriptor, which the caller now owns.
  int ReleaseFolder();

 private:
  void Reset();

  int folder_ = -1;
  std::string name_;
  std::string folder_path_;
  std::string refused_link_;
};

// "PATH: is another user's symbolic link; it is not followed".
std::string RefusedLinkText(const std::string& link_path);

// The link at `name` in `folder` belongs to neither this program's user nor root.
bool LinkOfAnotherUserAt(int folder, const std::string& name);

// The owner of a file the program takes as it is (a lock, a bulletin): this program's user,
// root, or `also` (the owner of the data the file serves; -1 for none).
bool TrustedOwner(unsigned owner, long also = -1);

}  // namespace electa::platform
