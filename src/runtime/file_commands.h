// Files by name: deleting, renaming and replacing.
#pragma once

#include <string>
#include <string_view>

namespace electa::platform {
class Machine;
}

namespace electa::runtime {

// Error 53 when there is no such file.
void DeleteFile(platform::Machine& machine, const std::string& name);
// Error 53 when `from` is missing. An existing file called `to` is replaced in one step,
// as DOS's rename does here, so a file rewritten under a temporary name can take the place
// of the old one without a moment in which neither exists.
void RenameFile(platform::Machine& machine, const std::string& from, const std::string& to);

// Whole new contents for a file that keeps what the board and the sysop gave it (its links,
// owner and mode): Prepare writes them beside it and on the disk, Put makes them the file's.
// A file the program may not write, a full disk and the like are run-time errors; whatever was
// not put in place when the object goes is removed. With `owner_of` (a file's name), an
// existing file owned by neither the program's user, root nor that file's owner is refused:
// one that another user put there.
class FileReplacement {
 public:
  FileReplacement(platform::Machine& machine, const std::string& name, std::string_view contents,
                  const std::string& owner_of = {});
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  void Put();

 private:
  platform::Machine& machine_;
  bool pending_ = true;
};

// Rewrites an existing file in place: the contents whole in one write, then on the disk.
void RewriteFile(platform::Machine& machine, const std::string& name, std::string_view contents);

// A run-time error unless the program may write the named file (or make it, when there is none).
void CheckWritable(platform::Machine& machine, const std::string& name);

// "PATH: reason" for the last file operation that failed, in the host's words.
std::string LastFileFailure(platform::Machine& machine);

}  // namespace electa::runtime
