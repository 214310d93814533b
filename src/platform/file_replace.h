// Whole new contents for a host file, put on the disk as the board and the sysop set the file
// up. A symbolic link is followed, and the file it names is the one changed; the owner, group
// and mode stay as they were; a file the program may not write is refused, not replaced.
//
// Replacing writes the contents beside the file under a unique scratch name (created
// exclusively, never through a link), brings them to the disk, gives them the file's owner
// and mode, and renames them over it, so a reader finds the old file or the new one, whole.
// Where that cannot keep the file as it was set up (the owner cannot be given, other hard
// links share the file, the folder may not be written, the rename is refused or would cross a
// file system), the file is rewritten in place instead.
//
// The folder is reached one folder at a time and held open by its descriptor (folder_walk.h):
// no folder on the way, nor the file, is another user's link, and the scratch file, the
// rename and a rewrite in place all happen in the folder that was walked.
//
// Results are errno values: 0 for success.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/regular_file.h"

namespace electa::platform {

// A file that another user may have put at the name is refused rather than written: one
// whose owner is neither this program's user nor root nor `also_trusted` (-1 for none).
struct ForeignOwner {
  long also_trusted = -1;
};

// Removes the scratch files of the replacements under way, for a signal handler that ends
// the program: async-signal-safe.
void RemoveScratchFiles();

class FileReplacement {
 public:
  FileReplacement() = default;
  ~FileReplacement();  // forgets what was not put in place
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // The new contents for `host_path` (an existing file or a new one), written and on the
  // disk; the file itself is not touched yet.
  // With `foreign`, an existing file of another user is refused (EACCES).
  int Prepare(const std::string& host_path, std::string_view contents,
              const ForeignOwner* foreign = nullptr);
  // The new contents become the file's.
  int Put();
  // Removes the scratch file, if any, and forgets the contents.
  void Drop();

  bool prepared() const { return prepared_; }
  // The file that is changed: the one the path names, links followed.
  const std::string& target() const { return target_; }
  // The scratch file's name in the target's folder, empty when the file is rewritten in
  // place.
  const std::string& scratch() const { return scratch_; }
  // Why the last Prepare() refused the file ("PATH: reason"), when a link or an owner was
  // the reason; empty otherwise.
  const std::string& refusal() const { return refusal_; }

 private:
  int PrepareScratch(bool target_exists, uid_t uid, gid_t gid, mode_t mode);
  int RewriteTarget();
  int OpenInPlace();
  void RemoveScratch();

  bool prepared_ = false;
  std::string target_;
  int folder_ = -1;   // the target's folder, as walked
  std::string name_;  // the target's name in it
  std::string scratch_;
  void* slot_ = nullptr;  // where a signal handler finds the scratch file
  std::string contents_;
  std::optional<ForeignOwner> foreign_;
  std::string refusal_;
  int in_place_fd_ = -1;  // the target, open for the rewrite in place
};

// What RewriteInPlace says when the path names another file than `expected`.
constexpr int kNotTheSameFile = -1;

// Rewrites an existing file in place, links followed: the contents whole in one write, the
// length set to theirs, then on the disk. Room for them is asked for first, so a full disk
// leaves the old contents as they were. With `expected`, the file opened must be that one
// (else kNotTheSameFile and nothing written); anything but a regular file is EINVAL with
// `not_regular` saying what it is.
int RewriteInPlace(const std::string& host_path, std::string_view contents,
                   const FileIdentity* expected = nullptr, std::string* not_regular = nullptr);

// 0 when the program may write the existing file: the system allows it, and the file is not
// read-only to everyone (which a sysop's chmod says even to root).
int MayWrite(const std::string& host_path);
// 0 when the program may make and remove entries in the folder.
int MayWriteFolder(const std::string& host_folder);

}  // namespace electa::platform
