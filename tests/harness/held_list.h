// Another program's hold on a file, such as the voter list: an open file of its own with an
// exclusive lock on it, never handed on to a door it starts. Release() or the destructor ends
// the hold.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

namespace electa::testing {

class HeldList {
 public:
  explicit HeldList(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    flock(fd_, LOCK_EX);
  }
  ~HeldList() { Release(); }
  HeldList(const HeldList&) = delete;
  HeldList& operator=(const HeldList&) = delete;
  void Release() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

}  // namespace electa::testing
