// Another program's hold on a file: an open file of its own with an exclusive lock on it,
// never handed on to a door it starts. Release() or the destructor ends the hold.
//   HeldList(path)                     another door's hold on the voters' lock file (made
//                                      when missing, as a door makes it)
//   HeldList(path, HeldList::kReader)  a user who may only read the file, locking it
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

namespace electa::testing {

class HeldList {
 public:
  enum Access { kDoor, kReader };
  explicit HeldList(const std::string& path, Access access = kDoor)
      : fd_(access == kDoor ? open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)
                            : open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    flock(fd_, LOCK_EX);
  }
  ~HeldList() { Release(); }
  HeldList(const HeldList&) = delete;
  HeldList& operator=(const HeldList&) = delete;
  void Release() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  bool held() const { return fd_ >= 0; }

 private:
  int fd_;
};

}  // namespace electa::testing
